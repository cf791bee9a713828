// The one way Tessel reaches the disk. Every call can fail with FileError, and a test can make
// any single call fail on purpose (FaultInjection) to prove the paths that handle it.
#pragma once

#include <cstddef>
#include <cstdint>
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
    /// Called by every operation of the layer before it touches the system.
    static void checkpoint(const char* operation, const std::string& path);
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
    /// Creates the file anew: whatever stands at the name is removed first (a planted link too,
    /// never its target), then the file is made exclusively, without following links, mode 0600.
    static File createNew(const std::string& path);

    /// Reads exactly n bytes; fewer available is an error.
    void readExact(void* buffer, std::size_t n);
    /// Reads up to n bytes, fewer only at the end of the file. Returns the count.
    std::size_t readUpTo(void* buffer, std::size_t n);
    /// Writes all n bytes.
    void writeAll(const void* buffer, std::size_t n);
    /// Writes all n bytes at the given offset, without moving the file position.
    void writeAllAt(const void* buffer, std::size_t n, std::uint64_t offset);
    /// Flushes the data to the disk.
    void sync();
    std::uint64_t size();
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
    const std::string& path() const { return m_path; }

    /// Takes ownership of an open descriptor.
    File(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

private:
    int m_fd = -1;
    std::string m_path;
};

/// Renames, failing when the target exists; an existing target is never replaced.
void renameNoReplace(const std::string& from, const std::string& to);
/// Copies the contents of from to to, replacing to. The copy is written beside the target
/// and renamed over it, so a failed copy never leaves a half-written target behind.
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
