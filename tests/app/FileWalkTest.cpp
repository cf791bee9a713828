#include "FileWalk.h"
#include "TempDir.h"

#include "files/FileError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessel::cli {
namespace {

namespace fs = std::filesystem;

std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

std::string chainPath(int level) {
    std::string path = "top";
    for (int i = 0; i < level; ++i) {
        path += "/d";
    }
    return path;
}

// A chain of folders as the walk lists it, each opened from the one above and then let go: the
// cursor reaches any of them in any order with a few open, each checked to be the folder listed.
// One moved away since is still the one reached from below, its parents then from above; what
// stands at its name now is refused.
TEST(FolderCursor, ReachesAnyFolderOfAChainWithAFewOpenAndRefusesOneReplaced) {
    constexpr int kDepth = 40;
    constexpr int kMoved = 20;
    const TempDir temp;
    fs::create_directories(temp.path() / chainPath(kDepth));
    auto top = std::make_shared<const Folder>(Folder::open(nullptr, (temp.path() / "top").string(), "top"));
    std::vector<std::shared_ptr<const WalkedFolder>> walked{
        std::make_shared<const WalkedFolder>(top, nullptr, "", true)};
    std::shared_ptr<const Folder> folder = top;
    for (int level = 1; level <= kDepth; ++level) {
        folder = std::make_shared<const Folder>(folder->child("d"));
        walked.push_back(std::make_shared<const WalkedFolder>(folder, walked.back(), "d", false));
    }
    folder.reset();
    const std::size_t before = openDescriptors();

    FolderCursor cursor(2);
    for (const int level : {kDepth, 3, kDepth - 1, 0, 25, 24, 26, kDepth}) {
        EXPECT_EQ(cursor.open(walked[level])->path(), chainPath(level)) << level;
        EXPECT_LE(openDescriptors(), before + 3) << level;
    }

    fs::rename(temp.path() / chainPath(kMoved), temp.path() / "moved");
    EXPECT_EQ(cursor.open(walked[10])->path(), chainPath(10));
    EXPECT_THROW(cursor.open(walked[30]), FileError);
    fs::create_directories(temp.path() / chainPath(kDepth));
    EXPECT_THROW(cursor.open(walked[30]), FileError);
    EXPECT_EQ(cursor.open(walked[kMoved - 1])->path(), chainPath(kMoved - 1));
    EXPECT_LE(openDescriptors(), before + 3);
}

} // namespace
} // namespace tessel::cli
