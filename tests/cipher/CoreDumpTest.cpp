#include "../CoreFile.h"
#include "OperationSettings.h"
#include "Quarnel.h"
#include "TestSupport.h"
#include "files/SystemCalls.h"
#include "strong/StrongHeader.h"
#include "strong/StrongKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel {
namespace {

using namespace test;

// The core is written where this system's pattern says; the tests can only look for one that
// lands in the aborting process's folder.
bool systemWritesCoresHere() {
    const ScratchDir dir;
    return abortAfter(dir.path(), [] {}).core.has_value();
}

TEST(CoreDumps, TurnedOffTheProcessCanNoLongerDumpNorRaiseItsLimit) {
    const int status = inChild([] {
        if (!sys::disableCoreDumps()) {
            return 1;
        }
        struct rlimit limit {};
        ::getrlimit(RLIMIT_CORE, &limit);
        if (limit.rlim_cur != 0 || limit.rlim_max != 0) {
            return 2;
        }
        return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
}

TEST(CoreDumps, AnAbortAfterTurningThemOffWritesNoCore) {
    if (!systemWritesCoresHere()) {
        GTEST_SKIP() << "this system writes no core into the aborting process's folder";
    }
    const ScratchDir dir;
    const AbortedChild ended = abortAfter(dir.path(), [] { sys::disableCoreDumps(); });
    EXPECT_TRUE(ended.aborted());
    EXPECT_FALSE(ended.core);
}

// Key words in the window's order, masked (CoreFile.h).
constexpr std::array<const char*, 4> kMaskedWords{"\xf4\xdd\x92\x86\xd5\xdf", "\xff\xd7\x9c\x84\xd3\xd2",
                                                  "\xc8\x96\xee\x83\xd5\x95\xf1", "\xf1\xdc\x9d\xe5\xcb\xc7"};

// Locks and opens a file with the strong lock through the front ends' way in, keeping a copy
// of the locked file as "kept.Tessel". False when either fails.
bool lockAndOpen() {
    RecordingInfoBox box;
    TQuarnel quarnel(box);
    OperationSettings settings;
    for (std::size_t i = 0; i < kMaskedWords.size(); ++i) {
        settings.entries[i] = unmasked<SecretText>(kMaskedWords[i]);
    }
    settings.input = "doc";
    settings.output = "doc.Tessel";
    settings.strong = true;
    applySettings(settings, quarnel);
    quarnel.SetStrongKeyring(cheapKeyring());
    writeAll("doc", randomBytes(300000, 4));
    if (!quarnel.Run('c').ok()) {
        return false;
    }
    writeAll("kept.Tessel", readAll("doc.Tessel"));
    quarnel.SetFile_In("doc.Tessel");
    quarnel.SetFile_Out("doc");
    return quarnel.Run('d').ok();
}

// A child that locks and opens a file with the strong lock and then aborts with core dumps left
// on, as where a program could not turn them off: its core holds none of the key words, the keys
// made from them or the master key, since each lives in guarded memory that no core includes and
// every copy made on the way was wiped.
TEST(CoreDumps, AStrongRunLeavesNoKeyWordOrKeyInTheCore) {
    if (!systemWritesCoresHere()) {
        GTEST_SKIP() << "this system writes no core into the aborting process's folder";
    }
    const ScratchDir dir;
    const AbortedChild ended = abortAfter(dir.path(), [] {
        if (!lockAndOpen()) {
            ::_exit(2);
        }
    });
    ASSERT_TRUE(ended.aborted()) << "the child's run failed, status " << ended.status;
    ASSERT_TRUE(ended.core);
    const std::string& core = *ended.core;

    std::array<SecretText, 4> words;
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = unmasked<SecretText>(kMaskedWords[i]);
        EXPECT_FALSE(holds(core, words[i].view())) << "key word " << i + 1;
    }
    // The fixed keys: OffSet Number with First Part, SOffSet Number with Second Part.
    for (const auto& [offset, part] : {std::pair{3, 0}, std::pair{2, 1}}) {
        SecretText key;
        TQuarnel::DeriveKey(words[offset], words[part], key);
        EXPECT_FALSE(holds(core, key.view())) << "the fixed key of part " << part + 1;
    }
    // The master key and the file's two keys, made again from the kept file's header.
    const std::string kept = readAll("kept.Tessel");
    StrongHeader::Bytes bytes{};
    std::copy_n(kept.begin(), bytes.size(), bytes.begin());
    const StrongHeader header(bytes);
    const StrongWords strongWords{words[0], words[1], words[2], words[3]};
    const auto master = StrongKeyring(header.cost()).forDecoding(strongWords, header.salt(), header.cost());
    ASSERT_TRUE(master);
    const StrongFileKeys keys(*master, header.fileValue());
    EXPECT_FALSE(holds(core, master->span())) << "the master key";
    EXPECT_FALSE(holds(core, keys.streamKey())) << "the stream key";
    EXPECT_FALSE(holds(core, keys.checkKey())) << "the check key";
    // The search itself finds what is there: the locked bytes, in the buffer they were read into.
    EXPECT_TRUE(holds(core, std::string_view(kept).substr(StrongHeader::Size + 1000, 64)));
}

} // namespace
} // namespace tessel
