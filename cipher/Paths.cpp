/*
 * Splits, joins and completes paths as plain text, without asking the file system, and builds and
 * recognises the prefixed names of scratch files.
 */
#include "Paths.h"

namespace tessel {

namespace {

constexpr const char* kScratchPrefix = ".tessel-";
// Enough of the name to tell whose scratch file it is, far below the 255-byte limit of a name.
constexpr std::size_t kScratchNamePart = 64;

} // namespace

std::string directoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    // A bare name lies in the current directory; joinPath drops this "." again, so "plan.txt"
    // split and rejoined stays "plan.txt".
    if (slash == std::string::npos) {
        return ".";
    }
    // For "/plan.txt" the slash is itself the folder; cutting before it would leave nothing.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string absolutePath(const std::string& path, const std::string& cwd) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    return joinPath(cwd, path);
}

std::string withSlash(const std::string& dir) {
    return !dir.empty() && dir.back() == '/' ? dir : dir + "/";
}

bool isScratchName(const std::string& name) {
    return name.rfind(kScratchPrefix, 0) == 0;
}

// The cut counts bytes, so a long name may end inside a UTF-8 character.
std::string scratchName(const std::string& name, const std::string& tag) {
    return kScratchPrefix + name.substr(0, kScratchNamePart) + "." + tag;
}

} // namespace tessel
