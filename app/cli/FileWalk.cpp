#include "FileWalk.h"

#include "FileLayer.h"
#include "Quarnel.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <sys/resource.h>

namespace tessel::cli {

namespace {

class Walker {
public:
    Walker(const WalkCallbacks& callbacks, std::vector<FoundFile>& found, std::size_t holdAtMost)
        : m_callbacks(callbacks), m_found(found), m_holdAtMost(holdAtMost) {}

    void walk(const std::shared_ptr<const Folder>& folder, std::shared_ptr<const WalkedFolder> parent = nullptr,
              const std::string& nameInParent = {}) {
        const bool hold = m_held < m_holdAtMost;
        m_held += hold ? 1 : 0;
        m_walked = std::make_shared<const WalkedFolder>(folder, std::move(parent), nameInParent, hold);
        std::vector<std::string> names;
        try {
            names = folder->names();
        } catch (const FileError& error) {
            m_callbacks.failed(folder->path(), std::strerror(error.errorNumber()));
            return;
        }
        m_ours.reset();
        for (const auto& name : names) {
            visit(folder, name, names);
        }
    }

private:
    // Whether name has the shape of our scratch names and stands beside a file a run of ours
    // could have made it for: the input moved aside beside its new file, or a new file not yet
    // named beside its input (or a backup beside the copy it replaces).
    bool isOurLeftover(const std::string& name, const std::vector<std::string>& names) {
        const auto source = scratchNameSource(name);
        if (!source) {
            return false;
        }
        if (!m_ours) {
            const std::string suffix = kLockedSuffix;
            m_ours.emplace();
            for (const auto& sibling : names) {
                m_ours->insert(scratchNamePart(sibling));
                m_ours->insert(scratchNamePart(sibling + suffix));
                if (sibling.size() > suffix.size() && sibling.ends_with(suffix)) {
                    m_ours->insert(scratchNamePart(sibling.substr(0, sibling.size() - suffix.size())));
                }
            }
        }
        return m_ours->count(*source) != 0;
    }

    void visit(const std::shared_ptr<const Folder>& folder, const std::string& name,
               const std::vector<std::string>& names) {
        const std::string path = folder->shown(name);
        std::optional<FileState> info;
        try {
            info = folder->stateOf(name);
        } catch (const FileError& error) {
            m_callbacks.failed(path, std::strerror(error.errorNumber()));
            return;
        }
        if (!info) {
            // Gone since the folder was read (another run took it): nothing left to do with it.
            return;
        }
        if (info->isSymbolicLink()) {
            m_callbacks.skipped(path, "skipped: a symbolic link, not followed");
        } else if (info->isDirectory()) {
            const std::shared_ptr<const WalkedFolder> walked = m_walked;
            try {
                // Never through a link: a folder swapped for one since it was looked at is refused.
                walk(std::make_shared<const Folder>(folder->child(name)), walked, name);
            } catch (const FileError& error) {
                m_callbacks.failed(path, std::strerror(error.errorNumber()));
            }
            m_walked = walked;
            m_ours.reset();
        } else if (info->isRegular() && isOurLeftover(name, names)) {
            m_callbacks.leftover(path, "skipped: a temporary file left by an interrupted run of Tessel");
        } else if (info->isRegular()) {
            const Choice choice = m_callbacks.choose(*folder, name, path);
            if (choice.take) {
                m_found.push_back({path, m_walked, name, info->size, info->device, info->inode});
            } else if (!choice.note.empty()) {
                m_callbacks.skipped(path, choice.note);
            }
        } else {
            m_callbacks.skipped(path, "skipped: not a regular file");
        }
    }

    const WalkCallbacks& m_callbacks;
    std::vector<FoundFile>& m_found;
    // Folders kept open for good: a few hundred save opening them again, thousands would leave
    // no descriptors for the work.
    std::size_t m_holdAtMost;
    std::size_t m_held = 0;
    // The folder being listed.
    std::shared_ptr<const WalkedFolder> m_walked;
    // The names a scratch name of ours could be made from in the folder being walked, gathered
    // once the first name of that shape is met there.
    std::optional<std::set<std::string>> m_ours;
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
                callbacks.failed(file, std::strerror(error.errorNumber()));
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
