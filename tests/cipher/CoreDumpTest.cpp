#include "SystemCalls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel {
namespace {

using namespace test;

// Whether an abort in a child that ran before() first left a core in the scratch folder. The
// child raises its own core limit as far as it may first, so that only before() can stop a core.
bool abortLeavesCore(const std::function<void()>& before) {
    const ScratchDir dir;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        before();
        std::abort();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    return std::ranges::any_of(listDir("."), [](const std::string& name) { return name.rfind("core", 0) == 0; });
}

// The core is written where this system's pattern says; the test can only look for one that
// lands in the aborting process's folder.
bool systemWritesCoresHere() {
    return abortLeavesCore([] {});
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
    EXPECT_FALSE(abortLeavesCore([] { sys::disableCoreDumps(); }));
}

} // namespace
} // namespace tessel
