#include "files/windows/WindowsCalls.h"

#include "files/SystemCalls.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace tessel::win {

namespace {

// The class of FILE_DISPOSITION_INFO_EX, which the headers declare only for programs that need
// Windows 10: Tessel runs on older Windows too, where the call refuses it and the classic mark is
// taken instead.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDiskQuotaExceeded = 1295; // ERROR_DISK_QUOTA_EXCEEDED, not in mingw's headers

// Sets errno from the thread's last Windows error; returns -1 for the caller to pass on.
int failWithLastError() {
    errno = errnoOf(GetLastError());
    return -1;
}

Handle handleOf(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return Handle();
    }
    return Handle(handle);
}

bool setDeleteOnClose(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool setHidden(HANDLE file, bool hidden) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) == 0) {
        return false;
    }
    DWORD attributes = hidden ? (basic.FileAttributes | FILE_ATTRIBUTE_HIDDEN)
                              : (basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN});
    // No attribute at all is said as "normal"; the times stay as they are (zero: unchanged).
    basic = FILE_BASIC_INFO{};
    basic.FileAttributes = attributes == 0 ? DWORD{FILE_ATTRIBUTE_NORMAL} : attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// A read or write at offset on a handle opened for synchronous calls.
OVERLAPPED atOffset(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// What one call moves at most; the callers loop for the rest, as after a short read or write.
DWORD oneCall(std::size_t n) {
    return n > MAXDWORD ? MAXDWORD : static_cast<DWORD>(n);
}

} // namespace

bool renameByHandle(void* file, const std::wstring& longName, bool replace) {
    // The long form's "\\?\" is the NT form's "\??\" as written for a rename by handle.
    std::wstring ntName = longName;
    ntName[1] = L'?';
    const std::size_t nameBytes = ntName.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, ntName.data(), nameBytes);
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

int Handle::close() noexcept {
    if (m_handle == nullptr) {
        return 0;
    }
    return CloseHandle(std::exchange(m_handle, nullptr)) != 0 ? 0 : failWithLastError();
}

int errnoOf(unsigned long windowsError) {
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case kDiskQuotaExceeded:
        return EDQUOT;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EOPNOTSUPP;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_NO_UNICODE_TRANSLATION:
        return EILSEQ;
    default:
        return EIO;
    }
}

std::optional<std::wstring> longPath(const std::string& path) {
    if (path.empty() || path.size() > INT_MAX) {
        errno = ENOENT;
        return std::nullopt;
    }
    const int size = static_cast<int>(path.size());
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (wide <= 0) {
        errno = EILSEQ;
        return std::nullopt;
    }
    std::wstring name(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, name.data(), wide);
    // "/" parts a path as a backslash does, also after a long form's prefix, where no name holds one.
    for (auto& c : name) {
        c = c == L'/' ? L'\\' : c;
    }
    if (name.rfind(L"\\\\?\\", 0) == 0) {
        return name;
    }
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        failWithLastError();
        return std::nullopt;
    }
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) {
        failWithLastError();
        return std::nullopt;
    }
    full.resize(written);
    // A share (\\server\share\...) takes the long form's UNC prefix in place of its two slashes.
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::optional<std::string> utf8Of(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        errno = EILSEQ;
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

// A folder opens at all only with backup semantics.
Handle openAsItself(const std::string& path, unsigned long access, unsigned long share, bool wantFolder) {
    const auto name = longPath(path);
    if (!name) {
        return Handle();
    }
    Handle opened = handleOf(CreateFileW(name->c_str(), access, share, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.isOpen()) {
        return opened;
    }
    const auto facts = factsOf(opened.get());
    if (!facts) {
        return Handle();
    }
    const bool isFolder = (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    int refusal = 0;
    if ((facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        refusal = ELOOP;
    } else if (isFolder != wantFolder) {
        refusal = wantFolder ? ENOTDIR : EISDIR;
    } else if (!wantFolder && GetFileType(opened.get()) != FILE_TYPE_DISK) {
        refusal = EINVAL;
    }
    if (refusal != 0) {
        opened.reset();
        errno = refusal;
    }
    return opened;
}

Handle openExisting(const std::string& path, Access access) {
    DWORD rights = GENERIC_READ;
    if (access != Access::Read) {
        rights |= GENERIC_WRITE;
    }
    if (access == Access::ReadWriteRemove) {
        rights |= DELETE;
    }
    // A file to be removed shares its removal too: its own folder moves it aside and removes it
    // through handles of their own, and what stands at its name is checked to be it each time.
    const DWORD share =
        FILE_SHARE_READ | FILE_SHARE_WRITE | (access == Access::ReadWriteRemove ? FILE_SHARE_DELETE : 0);
    return openAsItself(path, rights, share, false);
}

int removeByHandle(void* file) {
    FILE_DISPOSITION_INFO_EX disposition{};
    disposition.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
    if (SetFileInformationByHandle(file, kFileDispositionInfoEx, &disposition, sizeof disposition) != 0) {
        return 0;
    }
    // Before Windows 10, and on file systems without POSIX semantics: the classic mark.
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) {
        errno = errnoOf(error);
        return -1;
    }
    return setDeleteOnClose(file, true) ? 0 : failWithLastError();
}

Handle openFolder(const std::string& path) {
    return openAsItself(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
}

std::optional<std::string> currentPath(void* handle) {
    // Asked with room to spare, and asked again with the room it says it needs: a name can grow
    // between two calls, and the size some systems give for a long path is short of the truth.
    std::wstring path(1024, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD written =
            GetFinalPathNameByHandleW(handle, path.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (written == 0 && GetLastError() != ERROR_MORE_DATA && GetLastError() != ERROR_NOT_ENOUGH_MEMORY) {
            break;
        }
        if (written != 0 && written < size) {
            path.resize(written);
            return utf8Of(path);
        }
        path.assign(std::max<std::size_t>(path.size() * 4, written + 1), L'\0');
    }
    failWithLastError();
    return std::nullopt;
}

std::optional<BasicFacts> basicFactsOf(void* file) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) == 0) {
        failWithLastError();
        return std::nullopt;
    }
    return BasicFacts{basic.CreationTime.QuadPart, basic.LastAccessTime.QuadPart, basic.LastWriteTime.QuadPart,
                      basic.ChangeTime.QuadPart, basic.FileAttributes};
}

int setBasicFacts(void* file, const BasicFacts& facts) {
    FILE_BASIC_INFO basic{};
    basic.CreationTime.QuadPart = facts.created;
    basic.LastAccessTime.QuadPart = facts.accessed;
    basic.LastWriteTime.QuadPart = facts.written;
    basic.FileAttributes = facts.attributes == 0 ? DWORD{FILE_ATTRIBUTE_NORMAL} : facts.attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0 ? 0 : failWithLastError();
}

Handle createHidden(const std::string& folder, const std::string& name, bool markForRemoval) {
    const auto path = longPath(folder + "\\" + name);
    if (!path) {
        return Handle();
    }
    Handle file = handleOf(CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (file.isOpen() && markForRemoval && !setDeleteOnClose(file.get(), true)) {
        // A file system that can't mark it: it goes now, by the name we just made it under.
        const int error = errnoOf(GetLastError());
        file.reset();
        DeleteFileW(path->c_str());
        errno = error;
    }
    return file;
}

int publish(void* file, const std::string& path, bool replace) {
    const auto name = longPath(path);
    if (!name) {
        return -1;
    }
    if (!setHidden(file, false) || !setDeleteOnClose(file, false)) {
        return failWithLastError();
    }
    if (!renameByHandle(file, *name, replace)) {
        const int error = errnoOf(GetLastError());
        // Marked again, so that the file still goes with its handle.
        setDeleteOnClose(file, true);
        setHidden(file, true);
        errno = error;
        return -1;
    }
    return 0;
}

int makeDirectory(const std::string& path) {
    const auto name = longPath(path);
    if (!name) {
        return -1;
    }
    return CreateDirectoryW(name->c_str(), nullptr) != 0 ? 0 : failWithLastError();
}

long long readAt(void* file, void* buffer, std::size_t n, std::uint64_t offset) {
    OVERLAPPED at = atOffset(offset);
    DWORD done = 0;
    if (ReadFile(file, buffer, oneCall(n), &done, &at) == 0) {
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : failWithLastError();
    }
    return done;
}

long long writeAt(void* file, const void* buffer, std::size_t n, std::uint64_t offset) {
    OVERLAPPED at = atOffset(offset);
    DWORD done = 0;
    if (WriteFile(file, buffer, oneCall(n), &done, &at) == 0) {
        return failWithLastError();
    }
    return done;
}

int flush(void* file) {
    return FlushFileBuffers(file) != 0 ? 0 : failWithLastError();
}

bool hasNamedStreams(void* file) {
    DWORD flags = 0;
    return GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) != 0 &&
           (flags & FILE_NAMED_STREAMS) != 0;
}

namespace {

// The stream's handle, opened by the long form of "path:stream".
Handle openStream(const std::string& path, const std::string& stream, DWORD access, DWORD disposition) {
    const auto name = longPath(path + ":" + stream);
    if (!name) {
        return Handle();
    }
    return handleOf(CreateFileW(name->c_str(), access, FILE_SHARE_READ, nullptr, disposition, 0, nullptr));
}

} // namespace

std::optional<std::string> readStream(void* file, const std::string& path, const std::string& stream) {
    if (!hasNamedStreams(file)) {
        errno = EOPNOTSUPP;
        return std::nullopt;
    }
    Handle record = openStream(path, stream, GENERIC_READ, OPEN_EXISTING);
    if (!record.isOpen()) {
        errno = errno == ENOENT ? ENODATA : errno;
        return std::nullopt;
    }
    std::string value;
    std::string buffer(4096, '\0');
    for (;;) {
        const long long n = readAt(record.get(), buffer.data(), buffer.size(), value.size());
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return value;
        }
        value.append(buffer, 0, static_cast<std::size_t>(n));
    }
}

int writeStream(void* file, const std::string& path, const std::string& stream, const std::string& value) {
    if (!hasNamedStreams(file)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    Handle record = openStream(path, stream, GENERIC_WRITE, CREATE_ALWAYS);
    if (!record.isOpen()) {
        return -1;
    }
    for (std::size_t done = 0; done < value.size();) {
        const long long n = writeAt(record.get(), value.data() + done, value.size() - done, done);
        if (n <= 0) {
            return n == 0 ? (errno = EIO, -1) : -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return flush(record.get()) == 0 ? record.close() : -1;
}

std::optional<HandleFacts> factsOf(void* file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) == 0) {
        failWithLastError();
        return std::nullopt;
    }
    HandleFacts facts;
    // 64 bits of index: what NTFS and FAT give; ReFS's 128-bit identities would need FILE_ID_INFO.
    facts.identity.volume = info.dwVolumeSerialNumber;
    facts.identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    facts.attributes = info.dwFileAttributes;
    facts.links = info.nNumberOfLinks;
    return facts;
}

} // namespace tessel::win
