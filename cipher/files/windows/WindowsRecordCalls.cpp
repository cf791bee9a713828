// The Windows calls a run's record needs: made and held so that another run can tell whether its
// run is alive, written through to the disk, and whose a file is.
#include "files/windows/WindowsCalls.h"

#include <windows.h>

#include <aclapi.h>

#include <cerrno>
#include <vector>

namespace tessel::win {

namespace {

// The record's lock: one byte far past any data it will ever hold, so that holding it keeps
// nobody from reading what the record says.
constexpr DWORD kLockOffsetHigh = 0x40000000;

int failWithLastError() {
    errno = errnoOf(GetLastError());
    return -1;
}

// A SID's bytes, copied out of the buffer Windows gave it in.
std::vector<unsigned char> copyOf(PSID sid) {
    if (sid == nullptr || IsValidSid(sid) == 0) {
        return {};
    }
    std::vector<unsigned char> bytes(GetLengthSid(sid));
    if (CopySid(static_cast<DWORD>(bytes.size()), bytes.data(), sid) == 0) {
        return {};
    }
    return bytes;
}

// One fact of the process's token, as Windows lays it out; empty where it can't be told.
std::vector<unsigned char> tokenFact(HANDLE token, TOKEN_INFORMATION_CLASS which) {
    DWORD size = 0;
    GetTokenInformation(token, which, nullptr, 0, &size);
    std::vector<unsigned char> fact(size);
    if (size == 0 || GetTokenInformation(token, which, fact.data(), size, &size) == 0) {
        return {};
    }
    return fact;
}

// Whose the files of this process are: the user it runs as, and the owner it gives what it makes
// (the Administrators group, for a program run elevated).
struct Owners {
    std::vector<unsigned char> user;
    std::vector<unsigned char> maker;
};

const Owners& thisProcess() {
    static const Owners owners = [] {
        Owners found;
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
            return found;
        }
        const auto user = tokenFact(token, TokenUser);
        const auto maker = tokenFact(token, TokenOwner);
        if (!user.empty()) {
            found.user = copyOf(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
        }
        if (!maker.empty()) {
            found.maker = copyOf(reinterpret_cast<const TOKEN_OWNER*>(maker.data())->Owner);
        }
        CloseHandle(token);
        return found;
    }();
    return owners;
}

bool isSid(PSID sid, const std::vector<unsigned char>& known) {
    // Windows takes the SID it only reads as a pointer to change.
    return !known.empty() && EqualSid(sid, const_cast<unsigned char*>(known.data())) != 0;
}

} // namespace

Handle createRecord(const std::string& path) {
    const auto name = longPath(path);
    if (!name) {
        return Handle();
    }
    // Never a link followed to make it elsewhere; read by anyone, but written, renamed or removed
    // through this handle only while it is open.
    const HANDLE handle =
        CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return Handle();
    }
    return Handle(handle);
}

Handle openRecord(const std::string& path) {
    // Its run's handle shares no removal: while that is open, this fails.
    return openAsItself(path, GENERIC_READ | DELETE, FILE_SHARE_READ, false);
}

bool lockRecord(void* file) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0) {
        return true;
    }
    failWithLastError();
    return false;
}

long long writeOn(void* file, const void* buffer, std::size_t n) {
    DWORD done = 0;
    if (WriteFile(file, buffer, n > MAXDWORD ? MAXDWORD : static_cast<DWORD>(n), &done, nullptr) == 0) {
        return failWithLastError();
    }
    return done;
}

Handle openToLookAtOwner(const std::string& path) {
    return openAsItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
}

bool ownedByThisUser(void* file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const Owners& owners = thisProcess();
    const bool ours =
        owner != nullptr && IsValidSid(owner) != 0 && (isSid(owner, owners.user) || isSid(owner, owners.maker));
    LocalFree(descriptor);
    return ours;
}

} // namespace tessel::win
