// A folder held open: every name in it is looked up relative to its descriptor, once, never
// through a symbolic link, so a folder renamed or swapped for a link meanwhile can't redirect
// what Tessel opens, creates, renames or removes.
#pragma once

#include "files/Descriptor.h"
#include "files/File.h"
#include "files/SystemCalls.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessel {

class Folder {
public:
    Folder() = default;

    /// The folder at path as the user gave it, relative to base (absolute paths ignore it); links
    /// on the way are followed, since the user named them. Messages call it shownPath.
    static Folder open(const Folder* base, const std::string& path, const std::string& shownPath);
    /// As open, for a path that may run through folders other users can write to: each part is
    /// opened relative to the last, and a symbolic link on the way is followed only where the
    /// kernel's protected-symlink rule would follow it (the folder holding it is not both sticky
    /// and writable by everyone, or the link is ours or that folder's owner's). Raises FileError
    /// (Step::Folder) naming the reason for a link it won't follow.
    static Folder openGuarded(const Folder* base, const std::string& path, const std::string& shownPath);
    /// The process's current directory, named "." in nothing (bare names in messages).
    static Folder current();
    /// The folder name inside this one, never through a symbolic link (that fails with ELOOP).
    Folder child(const std::string& name) const;
    /// The folder this one is in now (".."), named as the one it was opened from by child; a
    /// caller that needs the very folder it came from checks which one it is.
    Folder parent() const;
    /// The same folder, held through the same descriptor: it stays open as long as any copy
    /// does. Nothing here changes the descriptor's state, so copies never disturb each other.
    Folder duplicate() const { return *this; }

    int descriptor() const { return m_held ? m_held->fd.get() : -1; }
    /// How messages name the folder; empty for the current directory.
    const std::string& path() const;
    /// How messages name a file in it.
    std::string shown(const std::string& name) const;

    /// Where the folder is now, as an absolute path the system gives for the open descriptor;
    /// empty where it can't tell (no /proc, or the folder was removed).
    std::optional<std::string> currentPath() const;
    /// The names in the folder, "." and ".." left out, sorted byte by byte.
    std::vector<std::string> names() const;
    /// Each name in the folder, "." and ".." left out, in the order the system gives them.
    void eachName(const std::function<void(std::string_view name)>& take) const;
    /// What the folder itself is.
    FileState state() const;
    /// Which folder this is (device and inode), looked at once for the descriptor: a folder held
    /// open keeps its number, and no other folder can get it meanwhile.
    std::pair<std::uint64_t, std::uint64_t> identity() const;
    /// What stands at name, links not followed; empty when nothing does.
    std::optional<FileState> stateOf(const std::string& name) const;
    /// Where the symbolic link name points, as written in the link.
    std::string linkTarget(const std::string& name) const;
    /// Opens an existing regular file for reading and writing, never through a symbolic link.
    File openInput(const std::string& name) const;
    /// Opens an existing regular file for reading only, never through a symbolic link.
    File openForReading(const std::string& name) const;
    /// Reads up to n bytes from the start of the file name, never through a symbolic link, for a
    /// first look at what it holds; 0 where nothing can be read (no file, a folder, a pipe).
    /// Checks nothing else: an operation opens the file again and checks it then.
    std::size_t peek(const std::string& name, void* buffer, std::size_t n) const noexcept;
    /// Renames within the folder; fails with EEXIST rather than replace an existing target.
    void renameNoReplace(const std::string& from, const std::string& to) const;
    /// Moves name to a new private name of ours and returns it. Never replaces a file of the
    /// user's: with RENAME_NOREPLACE, or where the file system lacks it, onto a fresh random name.
    std::string moveAside(const std::string& name) const;
    /// Removes the file name.
    void remove(const std::string& name) const;
    /// Creates the folder name.
    void makeDirectory(const std::string& name) const;
    /// Flushes the folder, so names given or removed in it survive a crash.
    void sync() const;
    /// Raises FileError(Step::Check) naming the reason when the folder would not let file (in it)
    /// be removed: not writable and searchable for us, sticky and neither file nor folder ours,
    /// or the folder or the file immutable or append-only. What the folder is counts as first
    /// looked at through this descriptor (or its copies): a check ahead of the removal, which
    /// refuses by itself what the folder no longer allows.
    void checkRemovable(File& file, const FileState& fileState) const;

private:
    // What decides whether files can be removed from the folder, looked at once for all of them.
    struct RemovalFacts {
        FileState state;
        // From faccessat(W_OK | X_OK): 0 when we may remove names.
        int accessError = 0;
        sys::Protection protection = sys::Protection::None;
    };
    struct Held {
        explicit Held(int descriptor) : fd(descriptor) {}
        Descriptor fd;
        std::mutex mutex;
        std::optional<RemovalFacts> facts;
        // The path, joined the first time it is asked for: every name a message or a checkpoint
        // gives is made from it, and in a deep tree it is long.
        std::once_flag joined;
        std::string path;
        // Under mutex, not a once: a failure raised from a call_once leaves it taken for good
        // with some threading libraries (winpthreads, on Windows).
        std::optional<std::pair<std::uint64_t, std::uint64_t>> identity;
    };

    // How messages name a folder: the name of the one it was opened in and its own last part, so
    // that a deep tree costs memory in proportion to its depth, not to the sum of its paths.
    struct Shown {
        std::shared_ptr<const Shown> parent;
        std::string part;
    };

    Folder(int fd, std::string path)
        : m_held(std::make_shared<Held>(fd)), m_shown(std::make_shared<const Shown>(Shown{nullptr, std::move(path)})) {}
    Folder(int fd, std::shared_ptr<const Shown> shown)
        : m_held(std::make_shared<Held>(fd)), m_shown(std::move(shown)) {}
    const RemovalFacts& removalFacts() const;
    static std::string join(const Shown* shown);

    // Shared: every operation on many files of one folder holds it, and a descriptor each would
    // cost two system calls per file and the limit of open files.
    std::shared_ptr<Held> m_held;
    std::shared_ptr<const Shown> m_shown;
};

/// A random tag for names of our own (hex digits).
std::string randomTag();

} // namespace tessel
