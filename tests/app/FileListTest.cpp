#include "FileList.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel::cli {
namespace {

// Names are kept side by side in chunks: every one comes back whole, also those on either side of
// a chunk's end and one longer than a chunk.
TEST(FileList, GivesBackEveryNameAndSizeAcrossItsChunks) {
    FileList list;
    const auto nameOf = [](std::size_t i) {
        return std::to_string(i) + std::string(i == 2500 ? (3u << 20) : 300 + i % 7, static_cast<char>('a' + i % 26));
    };
    constexpr std::size_t kCount = 9000;
    for (std::size_t i = 0; i < kCount; ++i) {
        list.add({nullptr, nameOf(i), i * 3});
    }
    ASSERT_EQ(list.size(), kCount);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        const FileList::Listed listed = list.at(i);
        ASSERT_EQ(listed.name, nameOf(i)) << i;
        EXPECT_EQ(listed.size, i * 3);
        EXPECT_EQ(listed.folder, nullptr);
        bytes += i * 3;
    }
    EXPECT_EQ(list.bytes(), bytes);
}

} // namespace
} // namespace tessel::cli
