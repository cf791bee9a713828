#include "FileWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::cli {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string joinPath(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

class Walker {
public:
    Walker(const WalkCallbacks& callbacks, std::vector<FoundFile>& found) : m_callbacks(callbacks), m_found(found) {}

    // Takes ownership of fd, an open folder.
    void walk(int fd, const std::string& path) {
        DirHandle dir(::fdopendir(fd));
        if (!dir) {
            const int error = errno;
            ::close(fd);
            m_callbacks.failed(path, std::strerror(error));
            return;
        }
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
            errno = 0;
        }
        if (errno != 0) {
            m_callbacks.failed(path, std::strerror(errno));
        }
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            visit(::dirfd(dir.get()), name, joinPath(path, name));
        }
    }

private:
    void visit(int parent, const std::string& name, const std::string& path) {
        struct stat info {};
        if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the folder was read (another run took it): nothing left to do with it.
            if (errno != ENOENT) {
                m_callbacks.failed(path, std::strerror(errno));
            }
            return;
        }
        if (S_ISLNK(info.st_mode)) {
            m_callbacks.skipped(path, "skipped: a symbolic link, not followed");
        } else if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW: a folder swapped for a link since fstatat is refused, not entered.
            const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                m_callbacks.failed(path, std::strerror(errno));
                return;
            }
            walk(fd, path);
        } else if (S_ISREG(info.st_mode)) {
            const Choice choice = m_callbacks.choose(path);
            if (choice.take) {
                m_found.push_back({path, static_cast<std::uint64_t>(info.st_size)});
            } else if (!choice.note.empty()) {
                m_callbacks.skipped(path, choice.note);
            }
        } else {
            m_callbacks.skipped(path, "skipped: not a regular file");
        }
    }

    const WalkCallbacks& m_callbacks;
    std::vector<FoundFile>& m_found;
};

} // namespace

std::vector<FoundFile> findFiles(const std::vector<std::string>& files, bool recursive,
                                 const WalkCallbacks& callbacks) {
    std::vector<FoundFile> found;
    Walker walker(callbacks, found);
    for (const auto& file : files) {
        struct stat info {};
        const bool known = ::lstat(file.c_str(), &info) == 0;
        if (recursive && known && S_ISDIR(info.st_mode)) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                callbacks.failed(file, std::strerror(errno));
            } else {
                walker.walk(fd, file);
            }
            continue;
        }
        found.push_back({file, known && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0});
    }
    return found;
}

} // namespace tessel::cli
