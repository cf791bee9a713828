// Pure functions on "/"-separated paths: no system call, so they can be tested by tables.
#pragma once

#include <optional>
#include <string>

namespace tessel {

/// The directory part of a path ("." for a bare name, "/" for the root).
std::string directoryPart(const std::string& path);
/// The last part of a path.
std::string fileNamePart(const std::string& path);
/// dir and name as one path; a bare name when dir is empty or ".".
std::string joinPath(const std::string& dir, const std::string& name);
/// path made absolute against cwd (itself absolute); an absolute path stays as it is. ".." is
/// kept: the kernel resolves it through links, and a lexical shortcut could land elsewhere.
std::string absolutePath(const std::string& path, const std::string& cwd);
/// dir with one "/" at its end.
std::string withSlash(const std::string& dir);
/// Whether the name has the exact shape of one Tessel gives its files while it works on them
/// (scratchName with a tag of 16 lowercase hex digits); a name that merely starts alike is not.
bool isScratchName(const std::string& name);
/// What a scratch name of ours was made from: the name it stands beside, cut as scratchName cuts
/// it; empty when name does not have the shape of ours.
std::optional<std::string> scratchNameSource(const std::string& name);
/// A name of ours beside name, hidden and unique by its tag, short enough for any file system
/// even when name itself is at the limit.
std::string scratchName(const std::string& name, const std::string& tag);
/// Fresh scratch names tried, one after another, before a clash with an existing name (EEXIST)
/// counts as a failure: with 64 random bits each, even a second clash is somebody's doing.
inline constexpr int ScratchNameTries = 10;
/// Names tried for a file of the user's that has to be kept in sight: NAME.kept, NAME.kept-2 up
/// to NAME.kept-99.
inline constexpr int KeptNameTries = 99;
/// name as scratchName keeps it.
std::string scratchNamePart(const std::string& name);

} // namespace tessel
