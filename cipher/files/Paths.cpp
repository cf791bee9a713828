/*
 * Splits and joins paths as plain strings, and builds and recognises the hidden names that new or
 * moved files stand under. scratchName writes prefix, cut name, dot and tag; scratchNameSource
 * undoes that layout, so the two must change together or a later run no longer knows the names of
 * a dead one.
 */
#include "files/Paths.h"

#include <algorithm>
#include <cstddef>

namespace tessel {

namespace {

constexpr const char* kScratchPrefix = ".tessel-";
// Enough of the name to tell whose scratch file it is, far below the 255-byte limit of a name.
constexpr std::size_t kScratchNamePart = 64;
// The hex digits of randomTag().
constexpr std::size_t kScratchTag = 16;

} // namespace

std::string directoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // The root keeps its slash: "/a" gives "/", where cutting at 0 would give an empty string.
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
    return scratchNameSource(name).has_value();
}

std::optional<std::string> scratchNameSource(const std::string& name) {
    // The length test comes first because the dot's index would wrap on a shorter name. The least
    // is 8 + 2 + 16 = 26 bytes, so a run record's name, at 20, never passes.
    const std::string prefix = kScratchPrefix;
    // The prefix, at least one byte of a name, a dot and the tag.
    if (name.size() < prefix.size() + 2 + kScratchTag || name.compare(0, prefix.size(), prefix) != 0 ||
        name[name.size() - kScratchTag - 1] != '.') {
        return std::nullopt;
    }
    const auto isTagDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (!std::all_of(name.end() - static_cast<std::ptrdiff_t>(kScratchTag), name.end(), isTagDigit)) {
        return std::nullopt;
    }
    // Counted from both ends, so dots in the name do no harm: 30 bytes leave 30 - 8 - 16 - 1 = 5,
    // as in "a.txt".
    std::string source = name.substr(prefix.size(), name.size() - prefix.size() - kScratchTag - 1);
    if (source.size() > kScratchNamePart) {
        return std::nullopt;
    }
    return source;
}

std::string scratchName(const std::string& name, const std::string& tag) {
    return kScratchPrefix + scratchNamePart(name) + "." + tag;
}

std::string scratchNamePart(const std::string& name) {
    return name.substr(0, kScratchNamePart);
}

} // namespace tessel
