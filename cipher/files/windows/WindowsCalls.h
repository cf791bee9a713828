// The file calls Windows answers, for the file layer's Windows side: the counterpart of
// SystemCalls.h. Each answers as that seam does (-1 or an empty value, with errno set from
// Windows' own error), so the layer above keeps its fault seam and its words. Paths are UTF-8,
// as everywhere in Tessel; here they become UTF-16 in the long form (\\?\), so neither the
// 260-character limit nor the rewriting of names that end in a dot or a space applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tessel::win {

/// A handle Windows gave, closed with the object.
class Handle {
public:
    Handle() = default;
    explicit Handle(void* handle) : m_handle(handle) {}
    Handle(Handle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    void* get() const { return m_handle; }
    bool isOpen() const { return m_handle != nullptr; }
    /// Closes it; 0, or -1 with errno.
    int close() noexcept;
    void reset() noexcept { close(); }
    /// Gives up ownership: the caller closes it.
    void* release() noexcept { return std::exchange(m_handle, nullptr); }

private:
    void* m_handle = nullptr;
};

/// The file layer's descriptor for the handle, which it takes over (closing the descriptor
/// closes it); -1 with errno, the handle closed, where the runtime has no room for it.
int descriptorOf(Handle handle);
/// The handle behind a descriptor of the file layer.
void* handleOf(int descriptor);

/// The errno that stands for a Windows error code (EIO for those with no counterpart).
int errnoOf(unsigned long windowsError);

/// path (UTF-8, "/" or "\" between parts, relative to the current directory or absolute) as
/// Windows' long UTF-16 form: absolute, "." and ".." resolved as Windows resolves them, "\\?\"
/// (or "\\?\UNC\" for a share) before it. Empty with EILSEQ for bytes that are not UTF-8.
std::optional<std::wstring> longPath(const std::string& path);
/// UTF-16 from Windows as UTF-8; empty with EILSEQ for a lone surrogate.
std::optional<std::string> utf8Of(const std::wstring& text);

/// What a file is opened for.
enum class Access {
    Read,
    ReadWrite,
    /// Reading, writing, and removing it through the handle (removeByHandle).
    ReadWriteRemove,
};
/// Opens an existing regular file, reading and writing shared with others as they share it with
/// us. A link, junction or any other reparse point is refused (ELOOP) and so is a folder
/// (EISDIR): they are opened, never followed.
Handle openExisting(const std::string& path, Access access);

/// Removes the file opened with Access::ReadWriteRemove: at once where the file system has
/// POSIX semantics (NTFS on Windows 10 and later), else when its last handle closes, as Windows
/// has always done; either way by the handle, never by a name someone could have swapped.
int removeByHandle(void* file);

/// Holds the folder at path: opened as itself (a reparse point is refused, ELOOP; a file too,
/// ENOTDIR), and shared for reading and writing but not for removal, so that while it is held
/// nobody renames, moves or removes it and the names built from currentPath stay in it.
Handle openFolder(const std::string& path);
/// Where the open file or folder is now, in the long form; empty with errno where it can't be told.
std::optional<std::string> currentPath(void* handle);

/// A file's dates (100 ns since 1601, as Windows counts them) and attributes.
struct BasicFacts {
    std::int64_t created = 0;
    std::int64_t accessed = 0;
    std::int64_t written = 0;
    /// When the file's data or facts last changed (Windows' change time, as Linux's ctime).
    std::int64_t changed = 0;
    std::uint32_t attributes = 0;
};
std::optional<BasicFacts> basicFactsOf(void* file);
/// Gives the file these dates and attributes (a date of 0 stays as it is).
int setBasicFacts(void* file, const BasicFacts& facts);

/// Makes a new file beside the output in folder (UTF-8), under name: hidden, for reading and
/// writing, and marked for removal, so that it is gone when its handle closes (or the process
/// ends) unless publish named it first. Fails with EEXIST rather than open an existing name.
/// Unmarked (markForRemoval false) it stays as a power cut leaves one: for tests.
Handle createHidden(const std::string& folder, const std::string& name, bool markForRemoval = true);
/// Gives the hidden file its final name (a full path, UTF-8) in the same folder; never replaces
/// what stands there (EEXIST, the file then still marked for removal), unless told to replace.
/// Unmarks it and shows it.
int publish(void* file, const std::string& path, bool replace = false);

/// Creates the folder at path; EEXIST when something stands there.
int makeDirectory(const std::string& path);

/// Reads up to n bytes at offset; the count (0 at the end), or -1 with errno.
long long readAt(void* file, void* buffer, std::size_t n, std::uint64_t offset);
/// Writes n bytes at offset; the count, or -1 with errno.
long long writeAt(void* file, const void* buffer, std::size_t n, std::uint64_t offset);
/// Writes the file's data and its size out to the disk (FlushFileBuffers).
int flush(void* file);

/// Whether the file's volume keeps named streams beside a file's data (NTFS does; FAT, and
/// wine's Linux file systems, do not).
bool hasNamedStreams(void* file);
/// The named stream of the open file at path (its alternate data stream "path:stream"), read
/// whole: a small record kept beside the file's data, as Linux keeps an extended attribute.
/// Empty with ENODATA when the file has none, EOPNOTSUPP where the volume keeps no streams.
/// The file is held open without sharing its removal, so its name leads to it while it is.
std::optional<std::string> readStream(void* file, const std::string& path, const std::string& stream);
/// Writes the stream whole and flushes it; -1 with EOPNOTSUPP, writing nothing, where the
/// volume keeps no streams.
int writeStream(void* file, const std::string& path, const std::string& stream, const std::string& value);

/// What tells one file from every other: the volume's serial number and the file's index on it.
struct Identity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const Identity&) const = default;
};
/// The open file's identity, size and attributes.
struct HandleFacts {
    Identity identity;
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;
    std::uint32_t links = 0;
};
std::optional<HandleFacts> factsOf(void* file);

// A run's record of the hidden names it gives (WindowsRecordCalls.cpp).

/// Creates the record at path, hidden, never opening or following what stands there (EEXIST),
/// each write through to the disk before it returns. While this handle is open no other may
/// write, rename or remove the file; reading it is shared.
Handle createRecord(const std::string& path);
/// Opens the existing record at path as itself (a regular file) to read and remove it, sharing
/// only reading: fails (EBUSY) while its run still holds it, and holds it from other runs.
Handle openRecord(const std::string& path);
/// Takes the record's lock (a byte far past its data) without waiting; false (EBUSY) while another
/// handle holds it. Windows lets it go with the handle, and with the process.
bool lockRecord(void* file);
/// Writes up to n bytes at the handle's own position, which moves on; the count or -1 with errno.
long long writeOn(void* file, const void* buffer, std::size_t n);
/// Opens the regular file at path as itself, only to look at its facts and whose it is.
Handle openToLookAtOwner(const std::string& path);
/// Whether the open file's owner is the user this process runs as, or the owner it gives the
/// files it makes; false where it can't be told.
bool ownedByThisUser(void* file);

// The calls by name, for the held folder's files (WindowsPaths.cpp).

/// Opens what stands at path as itself (a reparse point is not followed), with these rights and
/// this sharing; wantFolder tells which of a file or a folder it must be (ENOTDIR, EISDIR), and
/// a reparse point is refused (ELOOP).
Handle openAsItself(const std::string& path, unsigned long access, unsigned long share, bool wantFolder);
/// Opens whatever stands at path (a link, a folder, a file) only to look at its facts, sharing
/// everything, so that looking never gets in anybody's way.
Handle openToLook(const std::string& path);
/// Renames the open file to longName (Windows' long form), replacing what stands there only
/// when told to; false with the thread's last error set.
bool renameByHandle(void* file, const std::wstring& longName, bool replace);
/// Renames what stands at from (a link itself, never its target) to to, never replacing (EEXIST).
int renamePath(const std::string& from, const std::string& to);
/// Removes what stands at path (a link itself, never its target), through its handle.
int removePath(const std::string& path);
/// Creates a new file at path for writing, never opening an existing one (EEXIST).
Handle createExclusive(const std::string& path);
/// Calls take with each name in the folder at path, "." and ".." left out; 0, or -1 with errno.
int eachName(const std::string& path, void (*take)(const std::string& name, void* context), void* context);
/// The process's current directory, UTF-8; empty with errno where it can't be told.
std::optional<std::string> currentDirectory();
/// Whether the attributes say a link, a junction or another reparse point.
bool isReparsePoint(std::uint32_t attributes);
bool isFolder(std::uint32_t attributes);
bool isReadOnly(std::uint32_t attributes);

} // namespace tessel::win
