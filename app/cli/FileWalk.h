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

/// A folder the walk listed: where it was found, and which folder it was. A few are held open for
/// good; any other is opened again (FolderCursor) when a file in it is worked on: from a folder
/// near it that is open, by its name in its parent or as the parent of a folder below it, never
/// through a link, and only while it is the very folder that was listed.
class WalkedFolder {
public:
    /// folder: the folder as listed, open; parent and name: where it was found (none for a folder
    /// named by the user, which is always held); hold: keep it open for good.
    WalkedFolder(const std::shared_ptr<const Folder>& folder, std::shared_ptr<const WalkedFolder> parent,
                 std::string name, bool hold);

    const std::shared_ptr<const WalkedFolder>& parent() const { return m_parent; }
    const std::string& name() const { return m_name; }
    /// Folders above it up to the one named by the user.
    std::size_t depth() const { return m_depth; }
    /// How messages name it, made from the names on the way down from the nearest held folder.
    std::string path() const;
    /// The folder when it is held for good; empty otherwise.
    const std::shared_ptr<const Folder>& held() const { return m_held; }
    /// folder, now that it was opened again. Raises FileError when it is another folder.
    std::shared_ptr<const Folder> check(Folder folder) const;

private:
    std::shared_ptr<const WalkedFolder> m_parent;
    std::string m_name;
    std::size_t m_depth = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::shared_ptr<const Folder> m_held;
};

/// Opens walked folders one after another, in about the order they were walked, at a cost in
/// proportion to how far apart they are: it keeps the chain of folders from a held one down to
/// the one opened last, the deepest few of them open, and reaches the next one from the nearest
/// of those, going up by ".." and down by name, each step checked to be the folder listed.
class FolderCursor {
public:
    /// window: how many folders of the chain stay open (at least one).
    explicit FolderCursor(std::size_t window) : m_window(window < 1 ? 1 : window) {}
    /// The folder, open. Raises FileError when it can't be opened again, or is another one now.
    std::shared_ptr<const Folder> open(const std::shared_ptr<const WalkedFolder>& walked);
    /// walked was just opened as folder, from the folder opened last (its parent).
    void enter(const std::shared_ptr<const WalkedFolder>& walked, std::shared_ptr<const Folder> folder);

private:
    struct Link {
        std::shared_ptr<const WalkedFolder> walked;
        std::shared_ptr<const Folder> folder;
    };
    void push(Link link);
    void release(std::size_t index);
    std::shared_ptr<const Folder> openAt(std::size_t index);

    std::size_t m_window;
    // The chain, by depth from m_chain.front(); its last folder is always open.
    std::vector<Link> m_chain;
};

/// The folders a cursor keeps open: its share of the descriptors the process may open.
std::size_t cursorWindow();

struct FoundFile {
    /// The folder it was found in; empty for a FILE as given, which is looked up from the current
    /// directory.
    std::shared_ptr<const WalkedFolder> folder;
    /// Its name in folder (the FILE as given when folder is empty).
    std::string name;
    /// Its size when it was found, for the progress of the whole batch (0 when unknown).
    std::uint64_t size = 0;
    /// Device and inode when it was found (0 when unknown): which file it is.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    /// How many names it has (0 when unknown): one that has one is met once in a walked tree.
    std::uint64_t links = 0;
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
    /// A file left by a run of ours that is gone, which its record named and this run cleaned up.
    std::function<void(const std::string& path, const std::string& note)> cleaned;
    /// A folder (or an entry in it) that could not be read, with the system's words.
    std::function<void(const std::string& path, const std::string& reason)> failed;
    /// A file to work on, in order; path: how messages name it (the FILE as given, or the folder
    /// as given joined with the names below it).
    std::function<void(const FoundFile& file, const std::string& path)> found;
};

/// Tells the files to work on, in order, as they are found (callbacks.found). Without recursive every FILE is taken as
/// it is, for the component to judge. With recursive a FILE that is a folder (by its own name, not through a link) is
/// replaced by the files in it and below, each folder's entries sorted byte by byte; folders are opened relative to the
/// open parent and never through a link, so that each file is later worked on in the very folder it was found in
/// (WalkedFolder). Our own temporary files, left by a run that was killed, are named and skipped: only a name of their
/// exact shape beside a file it can belong to (the file it was made for, or that file's locked or opened name); any
/// other name is an ordinary file. Before a folder is looked at (the folder of a FILE, or each walked one), what runs
/// that are gone listed in their records there is cleaned up (Leftovers.h) and told (callbacks.cleaned).
void findFiles(const std::vector<std::string>& files, bool recursive, const WalkCallbacks& callbacks);

} // namespace tessel::cli
