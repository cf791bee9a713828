// An open file and what the system says about it.
#pragma once

#include "facts/Failure.h"
#include "files/Descriptor.h"
#include "files/SystemCalls.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#ifdef _WIN32
// Windows keeps no owner or group by number: such fields stay 0 there.
using uid_t = unsigned int;
using gid_t = unsigned int;
#endif

namespace tessel {

/// What a file is and the state it is in, as the system reports it.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    struct timespec accessed {};
    struct timespec modified {};
    struct timespec changed {};
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;

    static FileState of(const struct stat& info);
    bool isRegular() const;
    bool isDirectory() const;
    bool isSymbolicLink() const;
    /// The same file (device and inode).
    bool sameFile(const FileState& other) const;
    /// The same file, and nothing written to it or changed about it since (size, times).
    bool sameFileUnchanged(const FileState& other) const;
    /// The same file with the same contents (size, modification time); its status may have
    /// changed (a rename changes it).
    bool sameFileSameData(const FileState& other) const;
    /// What differs from an earlier state, in a few words ("written to", "its size changed").
    Change changeSince(const FileState& earlier) const;
};

/// An open file descriptor, closed with the object. close() reports its failure; the destructor cannot.
/// Every call passes the fault seam and raises FileError naming the file.
class File {
public:
    File() = default;
    /// Takes ownership of an open descriptor; path is how messages name the file.
    File(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

    /// Opens an existing regular file for reading and writing. A directory, a FIFO or device, or a
    /// file whose permission bits give write access to nobody is refused, even for root: such a
    /// file is read-only.
    static File openExisting(const std::string& path);
    /// Opens an existing regular file for reading only.
    static File openForReading(const std::string& path);
    /// Creates the file anew: whatever stands at the name is removed first (a planted link too,
    /// never its target), then the file is made exclusively, without following links, mode 0600.
    /// For scratch files of tests and tools; operations write through NewFile.
    static File createNew(const std::string& path);
    /// Opens name in the folder fd for an operation (see Folder::openInput).
    static File openAt(int folder, const std::string& name, const std::string& shownPath, bool forWriting,
                       bool followLinks);

    /// Reads exactly n bytes; fewer available is an error.
    void readExact(void* buffer, std::size_t n);
    /// Reads up to n bytes, fewer only at the end of the file. Returns the count.
    std::size_t readUpTo(void* buffer, std::size_t n);
    /// Reads up to n bytes at the given offset, without moving the file position. Returns the count.
    std::size_t readAt(void* buffer, std::size_t n, std::uint64_t offset);
    /// Reads exactly n bytes at the given offset; fewer available is an error.
    void readExactAt(void* buffer, std::size_t n, std::uint64_t offset);
    /// Reads at least atLeast bytes at the given offset (fewer only at the end of the file), and
    /// takes up to atMost if one call brings them. Asking for a byte more than a file should
    /// hold learns in the same call whether it ends there. Returns the count.
    std::size_t readAtLeast(void* buffer, std::size_t atLeast, std::size_t atMost, std::uint64_t offset);
    /// Writes all n bytes at the file position.
    void writeAll(const void* buffer, std::size_t n);
    /// Writes all n bytes at the given offset, without moving the file position.
    void writeAllAt(const void* buffer, std::size_t n, std::uint64_t offset);
    /// Flushes the data to the disk.
    void sync();
    std::uint64_t size();
    /// What the open file is now.
    FileState state();
    /// What the file was when openAt opened it (and found it usable), without asking again.
    const FileState& openedState() const { return m_opened; }
    /// The permission bits of the open file.
    mode_t mode();
    void setMode(mode_t mode);
    /// Gives the file an owner and group (either may be -1: unchanged).
    void setOwner(uid_t owner, gid_t group);
    /// Gives this new file what it can keep of input's: owner and group where we may give them,
    /// the permission bits (set-id bits only with the owner or group they were given for, as cp
    /// does) and the times.
    void takeAttributesOf(const FileState& input);
    /// Gives the file these access and modification times.
    void setTimes(const struct timespec& accessed, const struct timespec& modified);
    /// Whether chattr made the file immutable or append-only (None where the file system can't).
    sys::Protection protection() noexcept;
    /// An extended attribute's value; empty when the file has none of that name or the file
    /// system keeps none.
    std::optional<std::string> attribute(const char* name);
    /// The names of the file's extended attributes that we may read; empty where the file system
    /// keeps none.
    std::vector<std::string> attributeNames();
    /// Stores an extended attribute. Returns false, storing nothing, where the file system
    /// keeps no such attributes; other failures raise.
    bool setAttribute(const char* name, const std::string& value);
    /// The first range [start, end) at or after offset that holds data, holes (never written)
    /// left out; empty past the last data. Where the file system can't tell, the rest of the file
    /// is data. Leaves the file position as it was.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> dataRange(std::uint64_t offset);
    /// Tells the system the file will be read from start to end once.
    void adviseSequential() noexcept;
    /// Asks the system to start writing a range to the disk now, without waiting for it. Only
    /// advice: sync() is what makes the data durable and reports failures.
    void startWriteback(std::uint64_t offset, std::uint64_t length) noexcept;
    /// Waits until a range handed to the disk before is written.
    void awaitWriteback(std::uint64_t offset, std::uint64_t length) noexcept;
    void close();

    bool isOpen() const { return m_fd.get() >= 0; }
    int descriptor() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }

private:
    // Reads until at least atLeast bytes (up to atMost) or the end of the file, going on after
    // interruptions.
    template <typename ReadCall>
    std::size_t readLoop(void* buffer, std::size_t atLeast, std::size_t atMost, ReadCall readCall);
    // Writes until all n bytes are written, going on after interruptions and short writes.
    template <typename WriteCall> void writeLoop(const void* buffer, std::size_t n, WriteCall writeCall);

    Descriptor m_fd;
    std::string m_path;
    FileState m_opened;
#ifdef _WIN32
    // Where reading and writing at the file position go on: Windows moves a handle's own position
    // with every read or write at an offset too.
    std::uint64_t m_position = 0;
#endif
};

} // namespace tessel
