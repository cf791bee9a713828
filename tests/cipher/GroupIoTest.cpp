#include "batch/GroupIo.h"

#include "TestSupport.h"
#include "files/FileLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace tessel {
namespace {

using namespace test;

// The flush of one file in the middle of a group fails; the others are flushed all the same,
// however many threads wait for them, and whether or not the group is written out together first.
// The group flushes descriptors of its own: the files may be closed before it is waited for.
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
            WorkThreads io(threads);
            FaultInjection::arm(3, ENOSPC);
            FlushGroup flush(io, group, 10);
            FaultInjection::disarm();
            files.clear();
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
    WorkThreads io(8);
    EXPECT_TRUE(FlushGroup(io, {}).wait().empty());
}

} // namespace
} // namespace tessel
