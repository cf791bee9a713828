// The Windows calls that go by a name: what the held folder does with the names in it.
#include "files/windows/WindowsCalls.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace tessel::win {

namespace {

int failWithLastError() {
    errno = errnoOf(GetLastError());
    return -1;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What stands at path, opened as itself for this access, whichever kind it is.
Handle openEntry(const std::string& path, DWORD access, DWORD share) {
    const auto name = longPath(path);
    if (!name) {
        return Handle();
    }
    const HANDLE handle = CreateFileW(name->c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return Handle();
    }
    return Handle(handle);
}

} // namespace

int descriptorOf(Handle handle) {
    // The C runtime's table of descriptors holds the handles: the file layer keeps its ints.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        errno = EMFILE;
        return -1;
    }
    static_cast<void>(handle.release());
    return fd;
}

void* handleOf(int descriptor) {
    // The runtime hands a handle out as an integer; it is a pointer-sized value all along.
    return reinterpret_cast<void*>(_get_osfhandle(descriptor)); // NOLINT(performance-no-int-to-ptr)
}

bool isReparsePoint(std::uint32_t attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool isFolder(std::uint32_t attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isReadOnly(std::uint32_t attributes) {
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

Handle openToLook(const std::string& path) {
    return openEntry(path, FILE_READ_ATTRIBUTES, kShareAll);
}

int renamePath(const std::string& from, const std::string& to) {
    const auto target = longPath(to);
    if (!target) {
        return -1;
    }
    // Shared with everyone: a rename leaves whoever has the file open undisturbed, the operation
    // that holds it for its removal too.
    const Handle entry = openEntry(from, DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES, kShareAll);
    if (!entry.isOpen()) {
        return -1;
    }
    return renameByHandle(entry.get(), *target, false) ? 0 : failWithLastError();
}

int removePath(const std::string& path) {
    const Handle entry = openEntry(path, DELETE | FILE_READ_ATTRIBUTES, kShareAll);
    if (!entry.isOpen()) {
        return -1;
    }
    return removeByHandle(entry.get());
}

Handle createExclusive(const std::string& path) {
    const auto name = longPath(path);
    if (!name) {
        return Handle();
    }
    const HANDLE handle = CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return Handle();
    }
    return Handle(handle);
}

int eachName(const std::string& path, void (*take)(const std::string& name, void* context), void* context) {
    // A drive's root ends in its separator already; the long form takes no doubled one.
    const bool separated = !path.empty() && (path.back() == '\\' || path.back() == '/');
    const auto pattern = longPath(path + (separated ? "*" : "\\*"));
    if (!pattern) {
        return -1;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty folder still has "." and ".."; only the root of a drive has neither.
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : failWithLastError();
    }
    int status = 0;
    do {
        const std::wstring wide = found.cFileName;
        if (wide == L"." || wide == L"..") {
            continue;
        }
        const auto name = utf8Of(wide);
        if (!name) {
            status = -1;
            break;
        }
        take(*name, context);
    } while (FindNextFileW(search, &found) != 0);
    const DWORD error = status == 0 ? GetLastError() : ERROR_SUCCESS;
    FindClose(search);
    if (status == 0 && error != ERROR_NO_MORE_FILES) {
        errno = errnoOf(error);
        return -1;
    }
    return status;
}

std::optional<std::string> currentDirectory() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) {
        failWithLastError();
        return std::nullopt;
    }
    std::wstring path(needed, L'\0');
    const DWORD written = GetCurrentDirectoryW(needed, path.data());
    if (written == 0 || written >= needed) {
        failWithLastError();
        return std::nullopt;
    }
    path.resize(written);
    return utf8Of(path);
}

} // namespace tessel::win
