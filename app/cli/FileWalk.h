// The files a batch works on: the FILEs as given, and with -r the files found in the folders
// among them, sorted, without ever following a symbolic link.
#pragma once

#include "Folder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessel::cli {

struct FoundFile {
    /// As given, or the folder as given joined with the names below it: how messages name it.
    std::string path;
    /// The folder it was found in, held open since the walk; empty for a FILE as given, which
    /// is looked up from the current directory.
    std::shared_ptr<const Folder> folder;
    /// Its name in folder (path itself when folder is empty).
    std::string name;
    /// Its size when it was found, for the progress of the whole batch (0 when unknown).
    std::uint64_t size = 0;
};

/// What to do with a regular file found in a walked folder.
struct Choice {
    bool take = false;
    /// Why a file is left out, said to the user; empty leaves it out without a word.
    std::string note;
};

struct WalkCallbacks {
    /// Decides about each regular file found in a folder (not about the FILEs themselves).
    std::function<Choice(const Folder& folder, const std::string& name, const std::string& path)> choose;
    /// A link, or a thing that is neither a file nor a folder, left out of a walked folder.
    std::function<void(const std::string& path, const std::string& note)> skipped;
    /// A file of ours left by an interrupted run, never worked on.
    std::function<void(const std::string& path, const std::string& note)> leftover;
    /// A folder (or an entry in it) that could not be read, with the system's words.
    std::function<void(const std::string& path, const std::string& reason)> failed;
};

/// Lists the files to work on, in order. Without recursive every FILE is taken as it is, for the
/// component to judge. With recursive a FILE that is a folder (by its own name, not through a link)
/// is replaced by the files in it and below, each folder's entries sorted byte by byte; folders
/// are opened relative to the open parent and never through a link, and stay open, so that each
/// file is later worked on in the very folder it was found in. Our own temporary files, left by
/// a run that was killed, are named and skipped: only a name of their exact shape beside a file
/// it can belong to (the file it was made for, or that file's locked or opened name); any other
/// name is an ordinary file.
std::vector<FoundFile> findFiles(const std::vector<std::string>& files, bool recursive, const WalkCallbacks& callbacks);

} // namespace tessel::cli
