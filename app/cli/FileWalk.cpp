#include "FileWalk.h"

#include "FileLayer.h"
#include "Quarnel.h"

#include <cstring>
#include <optional>
#include <set>

namespace tessel::cli {

namespace {

class Walker {
public:
    Walker(const WalkCallbacks& callbacks, std::vector<FoundFile>& found) : m_callbacks(callbacks), m_found(found) {}

    void walk(const std::shared_ptr<const Folder>& folder) {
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
            try {
                // Never through a link: a folder swapped for one since it was looked at is refused.
                walk(std::make_shared<const Folder>(folder->child(name)));
            } catch (const FileError& error) {
                m_callbacks.failed(path, std::strerror(error.errorNumber()));
            }
            m_ours.reset();
        } else if (info->isRegular() && isOurLeftover(name, names)) {
            m_callbacks.leftover(path, "skipped: a temporary file left by an interrupted run of Tessel");
        } else if (info->isRegular()) {
            const Choice choice = m_callbacks.choose(*folder, name, path);
            if (choice.take) {
                m_found.push_back({path, folder, name, info->size});
            } else if (!choice.note.empty()) {
                m_callbacks.skipped(path, choice.note);
            }
        } else {
            m_callbacks.skipped(path, "skipped: not a regular file");
        }
    }

    const WalkCallbacks& m_callbacks;
    std::vector<FoundFile>& m_found;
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

std::vector<FoundFile> findFiles(const std::vector<std::string>& files, bool recursive,
                                 const WalkCallbacks& callbacks) {
    raiseOpenFileLimit();
    std::vector<FoundFile> found;
    Walker walker(callbacks, found);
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
        found.push_back({file, nullptr, file, info && info->isRegular() ? info->size : 0});
    }
    return found;
}

} // namespace tessel::cli
