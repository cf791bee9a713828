// Questions about paths, for front ends and tools. Operations work through Folder instead.
#pragma once

#include "facts/Failure.h"
#include "files/File.h"

#include <optional>
#include <string>

namespace tessel {

/// What stands at the path, links not followed; empty when nothing does. Raises on other failures.
std::optional<FileState> stateAt(const std::string& path);
/// Whether the path names an existing directory (links followed). Never raises.
bool isDirectory(const std::string& path);
/// Why path is no folder to work in: 0 when it is one, ENOTDIR when it is something else, or the
/// system's error looking it up (ENOENT, ENAMETOOLONG, EACCES, ...).
int whyNotDirectory(const std::string& path);
/// Whether anything stands at the path (links not followed). Never raises.
bool exists(const std::string& path);
/// Whether both paths lead to one file (device and inode, links followed). False when either
/// can't be looked at.
bool sameFile(const std::string& a, const std::string& b);
/// Creates one directory.
void makeDirectory(const std::string& path);
/// Creates every missing directory of a "/"-separated path. Goes on past a level it can't make,
/// and returns the first such failure that isn't "exists"; empty when there was none.
std::optional<Failure> makeDirPath(const std::string& dir);
/// Deletes a file when it exists; a missing file is not an error. Returns whether it existed.
bool removeIfExists(const std::string& path);
/// The process's current directory.
std::string currentDirectory();
/// Opens the standard streams that are closed on /dev/null, so that no file opened later gets
/// descriptor 0, 1 or 2 and has messages written into it. Call first thing in main().
void guardStandardStreams() noexcept;
/// Raises the limit of open descriptors to the most allowed (descriptors::raiseToHardLimit).
void raiseOpenFileLimit() noexcept;

} // namespace tessel
