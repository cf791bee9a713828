// The files a batch works on: the FILEs as given, and with -r the files found in the folders
// among them, sorted, without ever following a symbolic link.
#pragma once

#include "files/Folder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessel::cli {

/// A folder the walk listed. While the walk holds few folders open it stays open; beyond that it
/// is opened again when a file in it is worked on, and closed once nothing works in it: by its
/// name in its parent, never through a link, and only while it is the very folder that was listed.
class WalkedFolder {
public:
    /// folder: the folder as listed, open; parent and name: where it was found (none for a folder
    /// named by the user); hold: keep it open for good.
    WalkedFolder(const std::shared_ptr<const Folder>& folder, std::shared_ptr<const WalkedFolder> parent,
                 std::string name, bool hold);
    /// The folder, open. Raises FileError when it can't be opened again, or is another one now.
    std::shared_ptr<const Folder> open() const;

private:
    std::shared_ptr<const WalkedFolder> m_parent;
    std::string m_name;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::shared_ptr<const Folder> m_held;
    // Shared by the files worked on in it at the same time; closed with the last of them.
    mutable std::weak_ptr<const Folder> m_open;
};

struct FoundFile {
    /// As given, or the folder as given joined with the names below it: how messages name it.
    std::string path;
    /// The folder it was found in; empty for a FILE as given, which is looked up from the current
    /// directory.
    std::shared_ptr<const WalkedFolder> folder;
    /// Its name in folder (path itself when folder is empty).
    std::string name;
    /// Its size when it was found, for the progress of the whole batch (0 when unknown).
    std::uint64_t size = 0;
    /// Device and inode when it was found (0 when unknown): which file it is.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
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
/// are opened relative to the open parent and never through a link, so that each file is later
/// worked on in the very folder it was found in (WalkedFolder). Our own temporary files, left by
/// a run that was killed, are named and skipped: only a name of their exact shape beside a file
/// it can belong to (the file it was made for, or that file's locked or opened name); any other
/// name is an ordinary file.
std::vector<FoundFile> findFiles(const std::vector<std::string>& files, bool recursive, const WalkCallbacks& callbacks);

} // namespace tessel::cli
