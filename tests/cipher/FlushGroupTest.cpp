#include "FlushGroup.h"
#include "FileLayer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tessel {
namespace {

using namespace test;

// The flush of one file in the middle of a group fails; the others are flushed all the same,
// however many threads wait for them, and whether or not the group is written out together first.
TEST(FlushGroup, OnlyTheFileWhoseFlushFailedIsToldSo) {
    ScratchDir dir;
    for (const std::size_t count : {5u, 40u}) {
        for (const unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(count) + " files, " + std::to_string(threads) + " threads");
            std::vector<File> files;
            std::vector<File*> group;
            for (std::size_t i = 0; i < count; ++i) {
                files.push_back(File::createNew("f" + std::to_string(i)));
                files.back().writeAll("data", 4);
            }
            group.reserve(files.size());
            for (File& file : files) {
                group.push_back(&file);
            }
            FaultInjection::arm(3, ENOSPC);
            FlushGroup flush(group, threads, 10);
            FaultInjection::disarm();
            const auto& failures = flush.wait();
            EXPECT_EQ(&flush.wait(), &failures) << "asked again, the same answer";
            ASSERT_EQ(failures.size(), count);
            for (std::size_t i = 0; i < failures.size(); ++i) {
                if (i == 2) {
                    ASSERT_TRUE(failures[i].has_value());
                    EXPECT_EQ(failures[i]->step, Step::Flush);
                    EXPECT_EQ(failures[i]->path, "f2");
                    EXPECT_EQ(failures[i]->errorNumber, ENOSPC);
                } else {
                    EXPECT_FALSE(failures[i].has_value()) << i;
                }
            }
        }
    }
    EXPECT_TRUE(FlushGroup({}, 8).wait().empty());
}

} // namespace
} // namespace tessel
