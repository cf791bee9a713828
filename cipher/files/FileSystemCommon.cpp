// What the path questions share on every system: a path made level by level.
#include "files/FileSystem.h"

#include "files/FileError.h"

#include <cerrno>

namespace tessel {

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// A level that stands whatever we do and can't be made: Windows' root of a drive ("C:\") and the
// first two parts of a share ("\\server\share\"); Linux's root answers EEXIST by itself.
bool isRootLevel([[maybe_unused]] const std::string& prefix) {
#ifdef _WIN32
    if (prefix.size() >= 2 && prefix[prefix.size() - 2] == ':') {
        return true;
    }
    if (prefix.size() >= 2 && isSeparator(prefix[0]) && isSeparator(prefix[1])) {
        std::size_t separators = 0;
        for (const char c : prefix) {
            separators += isSeparator(c) ? 1 : 0;
        }
        return separators <= 4;
    }
#endif
    return false;
}

} // namespace

std::optional<Failure> makeDirPath(const std::string& dir) {
    const std::string path = dir + "/";
    std::optional<Failure> first;
    std::string prefix;
    for (const char c : path) {
        prefix += c;
        if (isSeparator(c) && !isRootLevel(prefix)) {
            try {
                makeDirectory(prefix);
            } catch (const FileError& error) {
                // Levels that exist, the root, and a doubled separator at the end say EEXIST.
                if (error.errorNumber() != EEXIST && !first) {
                    first = error.failure();
                }
            }
        }
    }
    return first;
}

} // namespace tessel
