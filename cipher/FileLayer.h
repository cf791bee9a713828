// The one way Tessel reaches the disk. Every call can fail with FileError, and a test can make
// any single call fail on purpose (FaultInjection) to prove the paths that handle it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <utility>

namespace tessel {

/// A failed file operation: carries the system's error text and the file it was about.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& operation, const std::string& path, int errorNumber);
    FileError(const std::string& operation, const std::string& path, const std::string& reason);
    const std::string& path() const { return m_path; }
    int errorNumber() const { return m_errorNumber; }

private:
    std::string m_path;
    int m_errorNumber = 0;
};

/// Test seam: counts the calls into the file layer and fails exactly one chosen call.
/// Counting starts at 1 with every arm(); a disarmed injector fails nothing.
class FaultInjection {
public:
    static void arm(std::uint64_t failingCall);
    static void disarm();
    /// Calls made since the last arm() (or disarm()).
    static std::uint64_t calls();
    /// True once the armed call has been made to fail.
    static bool fired();
    /// Instead of failing, ends the process at call N with _exit(CrashExitStatus), as a power
    /// cut or a kill would: what is on the disk then is what a user would find.
    static void armCrash(std::uint64_t crashingCall);
    static constexpr int CrashExitStatus = 86;
    /// Called by every operation of the layer before it touches the system.
    static void checkpoint(const char* operation, const std::string& path);
};

/// What a file is and the state it is in, as the system reports it.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    mode_t mode = 0;
    uid_t owner = 0;

    bool isRegular() const;
    bool isSymbolicLink() const;
    /// The same file (device and inode).
    bool sameFile(const FileState& other) const;
    /// The same file, and nothing written to it or changed about it since (size, times).
    bool sameFileUnchanged(const FileState& other) const;
};

/// An open file descriptor, closed with the object. close() reports its failure; the destructor cannot.
class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    /// Opens an existing regular file for reading and writing. A directory, or a file whose
    /// permission bits give write access to nobody, is refused even for root: such a file is read-only.
    static File openExisting(const std::string& path);
    /// Opens an existing regular file for reading only (read-back and copy sources).
    static File openForReading(const std::string& path);
    /// Opens the file an operation works on, for reading and writing, never through a symbolic
    /// link (that fails with ELOOP). Refuses what openExisting refuses.
    static File openInput(const std::string& path);
    /// Creates the file anew: whatever stands at the name is removed first (a planted link too,
    /// never its target), then the file is made exclusively, without following links, mode 0600.
    /// For scratch files of tests and tools; operations write through NewFile.
    static File createNew(const std::string& path);

    /// Reads exactly n bytes; fewer available is an error.
    void readExact(void* buffer, std::size_t n);
    /// Reads up to n bytes, fewer only at the end of the file. Returns the count.
    std::size_t readUpTo(void* buffer, std::size_t n);
    /// Reads up to n bytes at the given offset, without moving the file position; fewer only at
    /// the end of the file. Returns the count.
    std::size_t readAt(void* buffer, std::size_t n, std::uint64_t offset);
    /// Reads exactly n bytes at the given offset; fewer available is an error.
    void readExactAt(void* buffer, std::size_t n, std::uint64_t offset);
    /// Writes all n bytes.
    void writeAll(const void* buffer, std::size_t n);
    /// Writes all n bytes at the given offset, without moving the file position.
    void writeAllAt(const void* buffer, std::size_t n, std::uint64_t offset);
    /// Flushes the data to the disk.
    void sync();
    std::uint64_t size();
    /// What the open file is now.
    FileState state();
    /// The permission bits of the open file.
    mode_t mode();
    void setMode(mode_t mode);
    /// Tells the system the file will be read from start to end once.
    void adviseSequential() noexcept;
    /// Asks the system to start writing a range to the disk now, without waiting for it. Only
    /// advice: sync() is what makes the data durable and reports failures.
    void startWriteback(std::uint64_t offset, std::uint64_t length) noexcept;
    void close();

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    const std::string& path() const { return m_path; }

    /// Takes ownership of an open descriptor.
    File(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

private:
    // Reads until n bytes or the end of the file, going on after interruptions.
    template <typename ReadCall> std::size_t readLoop(void* buffer, std::size_t n, ReadCall readCall);

    int m_fd = -1;
    std::string m_path;
};

/// A file being written that has no name yet. It lives in the directory of the name it will get
/// (so giving it that name never copies), as an anonymous file where the file system can make
/// one, otherwise under a unique name of its own that it removes again unless it was published.
/// Until publish() nobody can see it, and a crash leaves nothing behind.
class NewFile {
public:
    /// Starts a file that will be named path. Mode 0600 until setMode.
    static NewFile createFor(const std::string& path);
    /// Test seam: makes every NewFile take a name of its own, as on a file system without
    /// anonymous files.
    static void useOwnNamesOnly(bool value);
    NewFile(NewFile&& other) noexcept = default;
    NewFile& operator=(NewFile&& other) = delete;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    File& file() { return m_file; }
    /// Gives the file its name. Never replaces: an existing name fails with EEXIST.
    void publish();
    /// Gives the file its name, replacing whatever file has it.
    void publishReplacing();
    /// The name, once the file has it, is removed again when it still leads to this file.
    void unpublish() noexcept;
    const std::string& path() const { return m_path; }

private:
    NewFile(File file, std::string path, std::string scratchName)
        : m_file(std::move(file)), m_path(std::move(path)), m_scratchName(std::move(scratchName)) {}
    void linkTo(const std::string& name);

    File m_file;
    std::string m_path;
    // Empty for an anonymous file; otherwise our own unique name beside path.
    std::string m_scratchName;
    bool m_published = false;
};

/// What stands at the path, links not followed; empty when nothing does. Raises on other failures.
std::optional<FileState> stateAt(const std::string& path);
/// Where a symbolic link points, as it is written in the link.
std::string linkTarget(const std::string& path);
/// Raises, naming the reason, when the directory holding path would refuse to remove a file
/// like file: the directory is not writable and searchable for us, or it is sticky and neither
/// the file nor the directory is ours.
void checkRemovable(const std::string& path, const FileState& file);
/// The directory part of a "/"-separated path ("." for a bare name, "/" for the root).
std::string directoryPart(const std::string& path);
/// The last part of a "/"-separated path.
std::string fileNamePart(const std::string& path);

/// Renames, failing when the target exists; an existing target is never replaced.
void renameNoReplace(const std::string& from, const std::string& to);
/// Copies the contents of source (from its start, whatever its position) to to, replacing to,
/// and gives the copy the permission bits mode. The copy is written as a NewFile, flushed, and
/// only then named, so a failure or a crash never leaves a half-written copy behind.
void copyReplace(File& source, const std::string& to, mode_t mode);
/// The same from a file name, with the source's permission bits.
void copyReplace(const std::string& from, const std::string& to);
/// Deletes a file.
void removeFile(const std::string& path);
/// Deletes a file when it exists; a missing file is not an error. Returns whether it existed.
bool removeIfExists(const std::string& path);
/// Creates one directory.
void makeDirectory(const std::string& path);
/// Whether the path names an existing directory (links followed). Never raises.
bool isDirectory(const std::string& path);
/// Whether anything stands at the path (links not followed). Never raises.
bool exists(const std::string& path);
/// Flushes the directory that holds the path, so a new name in it survives a crash.
void syncDirectoryOf(const std::string& path);
/// The process's current directory.
std::string currentDirectory();

} // namespace tessel
