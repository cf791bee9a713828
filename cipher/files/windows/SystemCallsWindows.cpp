// The seam's calls on Windows. What only Linux has (unnamed files, chattr's flags, writeback
// ranges, a table of descriptors to grow) answers as a file system without it does on Linux.
#include "files/SystemCalls.h"

#include "files/windows/WindowsCalls.h"

#include <windows.h>

#include <cerrno>
#include <io.h>

namespace tessel::sys {

int renameNoReplace(int, const char*, const char*) {
    // The held folder renames by name on Windows (win::renamePath).
    errno = ENOSYS;
    return -1;
}

int renameToFreshName(int folder, const char* from, const char* to) {
    return renameNoReplace(folder, from, to);
}

int openUnnamed(int) {
    errno = EOPNOTSUPP;
    return -1;
}

int nameUnnamed(int, int, const char*) {
    errno = EOPNOTSUPP;
    return -1;
}

Protection protectionOf(int) noexcept {
    return Protection::None;
}

bool setProtection(int, Protection) noexcept {
    return false;
}

bool meansProtected(int) {
    // A read-only file is refused before it is opened for writing, with its own reason.
    return false;
}

// No volume-wide flush that makes each file durable: every file is flushed on its own.
bool writeOutFileSystemsOf(const std::vector<int>&) noexcept {
    return false;
}

void commitEverything() noexcept {}

void startWriteback(int, std::uint64_t, std::uint64_t) noexcept {}

void awaitWriteback(int, std::uint64_t, std::uint64_t) noexcept {}

void writeBackDataOfOpenFiles() noexcept {}

std::optional<std::string> pathOf(int fd) {
    return win::currentPath(win::handleOf(fd));
}

std::optional<std::size_t> openFileLimit() noexcept {
    // The C runtime's table holds the layer's handles, and it has room for this many.
    constexpr std::size_t kRuntimeDescriptors = 2048;
    return kRuntimeDescriptors;
}

int flushFile(int fd) noexcept {
    return win::flush(win::handleOf(fd));
}

int duplicate(int fd) noexcept {
    // The runtime's table holds the handle: its dup duplicates the handle as well.
    return ::_dup(fd);
}

std::size_t openDescriptorCount() noexcept {
    return 0;
}

void reserveDescriptorTable(std::size_t) noexcept {}

bool disableCoreDumps() noexcept {
    // No error box waiting on a crashed process, and no error report of it (with its memory, and
    // the key words in it) kept or sent by Windows Error Reporting. Its calls are looked up, not
    // linked: a Windows without them still runs Tessel, and says false.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    HMODULE wer = LoadLibraryExW(L"wer.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (wer == nullptr) {
        return false;
    }
    using Exclude = HRESULT(WINAPI*)(PCWSTR, BOOL);
    using SetFlags = HRESULT(WINAPI*)(DWORD);
    const auto exclude =
        reinterpret_cast<Exclude>(reinterpret_cast<void*>(GetProcAddress(wer, "WerAddExcludedApplication")));
    const auto setFlags = reinterpret_cast<SetFlags>(reinterpret_cast<void*>(GetProcAddress(wer, "WerSetFlags")));
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (exclude == nullptr || setFlags == nullptr || length == 0 || length >= MAX_PATH) {
        return false;
    }
    const wchar_t* name = program;
    for (const wchar_t* at = program; *at != L'\0'; ++at) {
        name = *at == L'\\' ? at + 1 : name;
    }
    constexpr DWORD kNoReportingUi = 0x20;
    return SUCCEEDED(exclude(name, FALSE)) && SUCCEEDED(setFlags(kNoReportingUi));
}

} // namespace tessel::sys
