// What Folder is the same on every system: how it names itself and its files, which folder it is,
// and the files it opens by name.
#include "files/Folder.h"

#include "files/Paths.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace tessel {

std::string randomTag() {
    // A batch removes inputs on a thread of its own while the next files are written.
    thread_local std::mt19937_64 generator(std::random_device{}());
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(generator()));
    return tag;
}

const std::string& Folder::path() const {
    static const std::string none;
    if (!m_held) {
        return none;
    }
    std::call_once(m_held->joined, [this] { m_held->path = join(m_shown.get()); });
    return m_held->path;
}

std::string Folder::join(const Shown* shown) {
    std::vector<const std::string*> parts;
    for (const Shown* at = shown; at != nullptr; at = at->parent.get()) {
        parts.push_back(&at->part);
    }
    // Joined as joinPath joins, in one string: a deep folder's path is long.
    std::string path;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        const std::string& next = **part;
        if (path.empty() || path == ".") {
            path = next;
        } else {
            if (path.back() != '/') {
                path += '/';
            }
            path += next;
        }
    }
    return path;
}

std::string Folder::shown(const std::string& name) const {
    return joinPath(path(), name);
}

std::vector<std::string> Folder::names() const {
    std::vector<std::string> names;
    eachName([&names](std::string_view name) { names.emplace_back(name); });
    std::sort(names.begin(), names.end());
    return names;
}

std::pair<std::uint64_t, std::uint64_t> Folder::identity() const {
    const std::lock_guard<std::mutex> lock(m_held->mutex);
    if (!m_held->identity) {
        const FileState folder = state();
        m_held->identity = std::make_pair(folder.device, folder.inode);
    }
    return *m_held->identity;
}

File Folder::openInput(const std::string& name) const {
    return File::openAt(descriptor(), name, shown(name), true, false);
}

File Folder::openForReading(const std::string& name) const {
    return File::openAt(descriptor(), name, shown(name), false, false);
}

} // namespace tessel
