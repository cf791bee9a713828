// The calls that only Linux answers, each with its fallback, in one unit: the seam a port to
// another system replaces. Each one answers as a system call does (-1 with errno, or a value that
// says "can't tell"), so the file layer above keeps its fault seam and its words; nothing here
// passes the seam or raises.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Windows' runtime has no number for a disk quota exceeded: one of Tessel's own there, beyond its
// others, so that a full quota is told as a full disk is.
#if defined(_WIN32) && !defined(EDQUOT)
#define EDQUOT 141
#endif

namespace tessel::sys {

/// Renames from to to within the folder, and fails with EEXIST rather than replace an existing
/// to. Where the file system lacks RENAME_NOREPLACE: a hard link to to (which refuses an existing
/// target too), then from unlinked.
int renameNoReplace(int folder, const char* from, const char* to);

/// As renameNoReplace, for a to that is a fresh random name of ours. Where the file system lacks
/// RENAME_NOREPLACE, a plain rename: it could only replace a file made under that very name since
/// we chose it, and it works where hard links don't.
int renameToFreshName(int folder, const char* from, const char* to);

/// Opens a new unnamed regular file in the folder, for reading and writing, mode 0600. Fails
/// with EOPNOTSUPP where the file system makes no such files, or where one couldn't be given a
/// name later (no /proc): the caller then takes a name of its own.
int openUnnamed(int folder);

/// Gives the unnamed file fd the name in the folder; fails with EEXIST rather than replace.
int nameUnnamed(int fd, int folder, const char* name);

/// What chattr's protecting flags say of a file or folder.
enum class Protection { None, Immutable, AppendOnly };
/// The open file's protection; None where the file system keeps no such flags.
Protection protectionOf(int fd) noexcept;
/// Sets the protection (None clears it), the file's other flags kept. False where the file
/// system or the user can't (it takes root on ext4, xfs, btrfs).
bool setProtection(int fd, Protection protection) noexcept;
/// Whether an error opening an existing file for writing means it is immutable or append-only.
bool meansProtected(int openError);

/// Writes out the file systems that hold these open files, one syncfs each, where the system
/// holds little else unwritten: a syncfs writes other programs' data too. True only where that
/// made every one of the files as durable as its own flush would: each file system is one whose
/// syncfs waits for the data and metadata of all its files to reach the disk (ext4, xfs, btrfs),
/// on a kernel whose syncfs reports an error in writing any of them since the descriptor it is
/// given was opened (5.8 on), and each went through that file system's first descriptor given,
/// which the caller opened first. Never fails: false, and each file's own flush makes it durable.
bool writeOutFileSystemsOf(const std::vector<int>& descriptors) noexcept;

/// Has every file system write out and commit what it holds (sync): blocks set free are free for
/// use again only once their file system committed that (ext4 waits for its journal). Slow, so
/// only for a disk that was found full.
void commitEverything() noexcept;

/// Asks the system to start writing a range of the file to the disk now, without waiting.
void startWriteback(int fd, std::uint64_t offset, std::uint64_t length) noexcept;
/// Waits until a range handed to the disk before is written (errors are the final flush's to tell).
void awaitWriteback(int fd, std::uint64_t offset, std::uint64_t length) noexcept;

/// Writes the data of every regular file the process holds open to its device and waits for it,
/// without flushing the file systems' journals or folders (sync_file_range): what the system's
/// writeback may write on its own at any moment. For the test seam's power cuts; never fails.
void writeBackDataOfOpenFiles() noexcept;

/// Where the open file or folder is now, as an absolute path; empty where that can't be told
/// (no /proc, or it was removed).
std::optional<std::string> pathOf(int fd);

/// How many descriptors the process may hold at once; empty where there is no limit.
std::optional<std::size_t> openFileLimit() noexcept;

/// Flushes the open file's data to the disk (fsync); 0, or -1 with errno.
int flushFile(int fd) noexcept;

/// A second descriptor for the open file (dup): one another thread may flush and close on its
/// own. -1 with errno where there is none to be had.
int duplicate(int fd) noexcept;

/// The descriptors the process holds; 0 where that can't be told.
std::size_t openDescriptorCount() noexcept;

/// Grows the process's table of descriptors now to hold this many (within the limit of open
/// files). The kernel grows it as descriptors are opened, and in a process of several threads
/// each growth first waits for every processor to pass through the scheduler (milliseconds on a
/// virtual machine); grown before any thread is started, it waits for none. Only advice.
void reserveDescriptorTable(std::size_t count) noexcept;

/// Keeps the process out of core dumps for its whole life: not dumpable (which also keeps other
/// processes of the same user from attaching to read its memory) and a core size limit of 0,
/// hard and soft, so that a child or a later call can't raise it back. Key words and keys sit in
/// this process's memory; a crash must not leave them in a file. Call first thing in main().
/// False when either call failed (the process then runs as it would have before).
bool disableCoreDumps() noexcept;

} // namespace tessel::sys
