#include "FileWalk.h"

#include "FileLayer.h"
#include "Quarnel.h"
#include "Quote.h"
#include "platform/ErrorText.h"

#include <cstdint>
#include <optional>
#include <set>
#include <sys/resource.h>

namespace tessel::cli {

namespace {

// Goes down the tree with a list of the folders open on the way rather than by recursion: a tree
// tens of thousands of folders deep needs no more than a few small things per level.
class Walker {
public:
    Walker(const WalkCallbacks& callbacks, std::vector<FoundFile>& found, std::size_t holdAtMost)
        : m_callbacks(callbacks), m_found(found), m_holdAtMost(holdAtMost) {}

    void walk(const std::shared_ptr<const Folder>& top) {
        enter(top, nullptr, {});
        while (!m_levels.empty()) {
            Level& level = m_levels.back();
            if (level.next == level.names.size()) {
                m_levels.pop_back();
                continue;
            }
            const std::string name = level.names[level.next++];
            visit(level, name);
        }
    }

private:
    // A folder being listed: its entries, the next one to look at, and the names a scratch name
    // of ours could be made from there, gathered once the first name of that shape is met.
    struct Level {
        std::shared_ptr<const Folder> folder;
        std::shared_ptr<const WalkedFolder> walked;
        std::vector<std::string> names;
        std::size_t next = 0;
        std::optional<std::set<std::string>> ours;
    };

    void enter(const std::shared_ptr<const Folder>& folder, std::shared_ptr<const WalkedFolder> parent,
               const std::string& nameInParent) {
        const bool hold = m_held < m_holdAtMost;
        m_held += hold ? 1 : 0;
        Level level;
        level.folder = folder;
        level.walked = std::make_shared<const WalkedFolder>(folder, std::move(parent), nameInParent, hold);
        try {
            level.names = folder->names();
        } catch (const FileError& error) {
            m_callbacks.failed(folder->path(), sys::errorText(error.errorNumber()));
            return;
        }
        m_levels.push_back(std::move(level));
    }

    // Whether name has the shape of our scratch names and stands beside a file a run of ours
    // could have made it for: the input moved aside beside its new file, or a new file not yet
    // named beside its input (or a backup beside the copy it replaces).
    static bool isOurLeftover(Level& level, const std::string& name) {
        const auto source = scratchNameSource(name);
        if (!source) {
            return false;
        }
        ensureOurs(level);
        return level.ours->count(*source) != 0;
    }

    // What a leftover of ours holds, told by the files beside it (a name cut to fit says too
    // little); whichever way a run left it, the file beside it is whole. ".tessel-X.Tessel.TAG"
    // beside X alone is locked: a new file not yet named (X untouched), or a locked input moved
    // aside once X was opened from it. ".tessel-X.TAG" beside X.Tessel alone is plain: an input
    // moved aside once X.Tessel was written, or an opened file not yet named, perhaps cut short.
    static std::string leftoverNote(const Level& level, const std::string& name) {
        std::string note = "skipped: a temporary file left by an interrupted run of Tessel";
        const std::string source = scratchNameSource(name).value_or("");
        const std::string suffix = kLockedSuffix;
        const std::set<std::string> names(level.names.begin(), level.names.end());
        const auto beside = [&names](const std::string& sibling) { return names.count(sibling) != 0; };
        for (const auto& sibling : level.names) {
            if (sibling + suffix == source && !beside(source)) {
                return note + " (a locked copy of " + quoteName(level.folder->shown(sibling)) +
                       ", which is whole: delete it)";
            }
            if (sibling.ends_with(suffix) && sibling.size() > suffix.size()) {
                const std::string plain = sibling.substr(0, sibling.size() - suffix.size());
                if (plain == source && !beside(plain)) {
                    return note + " (plain bytes of " + quoteName(level.folder->shown(sibling)) +
                           ", perhaps cut short: once that opens, delete them with a tool that overwrites)";
                }
            }
        }
        return note;
    }

    static void ensureOurs(Level& level) {
        if (!level.ours) {
            const std::string suffix = kLockedSuffix;
            level.ours.emplace();
            for (const auto& sibling : level.names) {
                level.ours->insert(scratchNamePart(sibling));
                level.ours->insert(scratchNamePart(sibling + suffix));
                if (sibling.size() > suffix.size() && sibling.ends_with(suffix)) {
                    level.ours->insert(scratchNamePart(sibling.substr(0, sibling.size() - suffix.size())));
                }
            }
        }
    }

    // Takes level by reference: entering a folder below adds a level, after which it must not be
    // used any more.
    void visit(Level& level, const std::string& name) {
        const std::shared_ptr<const Folder> folder = level.folder;
        // Made when needed, and never kept per level: a deep tree would hold a path for each.
        const auto path = [&folder, &name] { return folder->shown(name); };
        std::optional<FileState> info;
        try {
            info = folder->stateOf(name);
        } catch (const FileError& error) {
            m_callbacks.failed(path(), sys::errorText(error.errorNumber()));
            return;
        }
        if (!info) {
            // Gone since the folder was read (another run took it): nothing left to do with it.
            return;
        }
        if (info->isSymbolicLink()) {
            m_callbacks.skipped(path(), "skipped: a symbolic link, not followed");
        } else if (info->isDirectory()) {
            try {
                // Never through a link: a folder swapped for one since it was looked at is refused.
                enter(std::make_shared<const Folder>(folder->child(name)), level.walked, name);
            } catch (const FileError& error) {
                m_callbacks.failed(path(), sys::errorText(error.errorNumber()));
            }
        } else if (info->isRegular() && isOurLeftover(level, name)) {
            m_callbacks.leftover(path(), leftoverNote(level, name));
        } else if (info->isRegular()) {
            const Choice choice = m_callbacks.choose(*folder, name, path());
            if (choice.take) {
                m_found.push_back({path(), level.walked, name, info->size, info->device, info->inode});
            } else if (!choice.note.empty()) {
                m_callbacks.skipped(path(), choice.note);
            }
        } else {
            m_callbacks.skipped(path(), "skipped: not a regular file");
        }
    }

    const WalkCallbacks& m_callbacks;
    std::vector<FoundFile>& m_found;
    // Folders kept open for good: a few hundred save opening them again, thousands would leave
    // no descriptors for the work.
    std::size_t m_holdAtMost;
    std::size_t m_held = 0;
    // The folders open from the top to the one being listed.
    std::vector<Level> m_levels;
};

// A folder named by the user: the path to it as typed, its last part never through a link (it was
// just seen to be a folder, not a link to one).
Folder openTopFolder(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::string name = fileNamePart(path);
    if (name.empty() || name == "." || name == ".." || path == "/") {
        return Folder::open(nullptr, path, path);
    }
    const std::string dir = directoryPart(path);
    const Folder parent = Folder::open(nullptr, dir, path.find('/') == std::string::npos ? "" : dir);
    return parent.child(name);
}

} // namespace

WalkedFolder::WalkedFolder(const std::shared_ptr<const Folder>& folder, std::shared_ptr<const WalkedFolder> parent,
                           std::string name, bool hold)
    : m_parent(std::move(parent)), m_name(std::move(name)), m_open(folder) {
    const FileState state = folder->state();
    m_device = state.device;
    m_inode = state.inode;
    if (hold || !m_parent) {
        m_held = folder;
    }
}

std::shared_ptr<const Folder> WalkedFolder::open() const {
    if (auto folder = m_open.lock()) {
        return folder;
    }
    auto folder = std::make_shared<const Folder>(m_parent->open()->child(m_name));
    const FileState state = folder->state();
    if (state.device != m_device || state.inode != m_inode) {
        throw FileError(Step::Folder, folder->path(), "it is another folder than the one listed");
    }
    m_open = folder;
    return folder;
}

namespace {

// A quarter of the descriptors the process may open, for folders kept open.
std::size_t foldersToHold() {
    struct rlimit open {};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0 || open.rlim_cur == RLIM_INFINITY) {
        return SIZE_MAX;
    }
    return static_cast<std::size_t>(open.rlim_cur / 4);
}

} // namespace

std::vector<FoundFile> findFiles(const std::vector<std::string>& files, bool recursive,
                                 const WalkCallbacks& callbacks) {
    raiseOpenFileLimit();
    std::vector<FoundFile> found;
    Walker walker(callbacks, found, foldersToHold());
    for (const auto& file : files) {
        std::optional<FileState> info;
        try {
            info = stateAt(file);
        } catch (const FileError&) {
            info.reset();
        }
        if (recursive && info && info->isDirectory()) {
            try {
                walker.walk(std::make_shared<const Folder>(openTopFolder(file)));
            } catch (const FileError& error) {
                callbacks.failed(file, sys::errorText(error.errorNumber()));
            }
            continue;
        }
        const bool regular = info && info->isRegular();
        found.push_back(
            {file, nullptr, file, regular ? info->size : 0, regular ? info->device : 0, regular ? info->inode : 0});
    }
    return found;
}

} // namespace tessel::cli
