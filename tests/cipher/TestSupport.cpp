/*
 * Gives the cipher tests a working directory of their own, checks that a locked file opens to its
 * plain bytes, and sweeps that fail or crash the code at one file-layer call after another. Both
 * sweeps share one loop: it runs the code with call n armed, hands the outcome to the caller's
 * check, and stops at the first run the fault didn't reach. The unlock checks write fixed names
 * into the current directory, so a ScratchDir should be alive around them.
 */
#include "TestSupport.h"

#include "Codepage.h"
#include "OperationSettings.h"
#include "files/FaultInjection.h"
#include "strong/StrongKeys.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tessel::test {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-test.XXXXXX").string();
    // mkdtemp puts the name it chose over the XXXXXX in place, so pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
    m_previous = std::filesystem::current_path().string();
    std::filesystem::current_path(m_path);
}

// Steps out of the directory before deleting it, and takes errors as codes, since a destructor
// must not throw.
ScratchDir::~ScratchDir() {
    std::error_code error;
    std::filesystem::current_path(m_previous, error);
    // Tests make files read-only; give write back so the tree can go.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, error)) {
        ::chmod(entry.path().c_str(), 0700);
    }
    std::filesystem::remove_all(m_path, error);
}

bool fileExists(const std::string& path) {
    struct stat info {};
    // lstat doesn't follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void useZeroFiller(TQuarnel& quarnel) {
    quarnel.SetRandomSource([] { return std::uint8_t{0}; });
}

void setKeyWords(TQuarnel& quarnel, const std::string& part1, const std::string& part2, const std::string& offset1,
                 const std::string& offset2) {
    // Through the front ends' one way in, keeping every other setting as it is.
    OperationSettings settings;
    settings[Entry::FirstPart] = cp1252ToUtf8(part1);
    settings[Entry::SecondPart] = cp1252ToUtf8(part2);
    settings[Entry::OffSetNumber] = cp1252ToUtf8(offset1);
    settings[Entry::SOffSetNumber] = cp1252ToUtf8(offset2);
    settings[Entry::Owner] = cp1252ToUtf8(quarnel.Owner());
    settings.input = quarnel.File_In();
    settings.output = quarnel.File_Out();
    settings.backup = quarnel.Backup();
    settings.backupDir = quarnel.BackupDir();
    settings.backupFileName = quarnel.BackupFileName();
    settings.wipe = quarnel.Security();
    applySettings(settings, quarnel);
}

// A failed ASSERT returns from here alone: the calling test goes on, and the peel files stay.
void expectUnlocksTo(const std::string& locked, const std::string& plain) {
    RecordingInfoBox checkBox;
    TQuarnel check(checkBox);
    setKeyWords(check, "first", "second", "off1", "off2");
    // The layers come off in turn: FKey2 opens the outer one, FKey1 what is left.
    ASSERT_TRUE(check.DecodePass(locked, "peel1", check.FKey2()));
    ASSERT_TRUE(check.DecodePass("peel1", "peel2", check.FKey1()));
    EXPECT_EQ(readAll("peel2"), plain);
    ::unlink("peel1");
    ::unlink("peel2");
}

std::shared_ptr<StrongKeyring> cheapKeyring(std::optional<std::uint8_t> cipher) {
    return std::make_shared<StrongKeyring>(StrongCost{StrongLimits::MinPasses, StrongLimits::MinMemoryKiB}, cipher);
}

void expectStrongUnlocksTo(const std::string& locked, const std::string& plain) {
    RecordingInfoBox checkBox;
    TQuarnel check(checkBox);
    setKeyWords(check, "first", "second", "off1", "off2");
    // Run gets a copy, so the caller's locked file stays whatever becomes of the input.
    writeAll("peel.locked", readAll(locked));
    check.SetFile_In("peel.locked");
    check.SetFile_Out("peel.plain");
    const OperationResult result = check.Run('d');
    ASSERT_EQ(result.kind, OperationResult::Kind::Done) << result.message << " " << result.detail();
    EXPECT_TRUE(result.strong);
    EXPECT_EQ(readAll("peel.plain"), plain);
    ::unlink("peel.plain");
}

// Only the status comes back: a gtest failure recorded in the child's memory is lost to the
// parent, so body must return its verdict. Output is flushed before the fork, or the child would
// inherit a copy of the buffers and could print it again.
int inChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Stays 100 when body throws.
        int status = 100;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// One run for each call in turn; fires(n) runs the code with call n armed and tells whether the
// fault reached it.
void eachCallInTurn(const std::string& label, std::uint64_t limit, const std::function<bool(std::uint64_t)>& fires,
                    const AfterFault& check) {
    // Code that makes 12 calls fires for n = 1 to 12 and runs through at 13, where check still
    // sees fired as false. The limit must therefore be at least 13.
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(label + std::to_string(n));
        const bool fired = fires(n);
        // A fatal assertion inside fires leaves only its own function, so it has to be asked for
        // here, before check looks at a broken run.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        check(n, fired);
        if (!fired || ::testing::Test::HasFatalFailure()) {
            return;
        }
        ASSERT_LT(n, limit) << "the code under test never ran through";
    }
}

// A function of its own because ASSERT needs a void return, which the lambda calling it doesn't
// have.
void expectRanThroughOrCrashed(int status) {
    ASSERT_TRUE(status == 0 || status == FaultInjection::CrashExitStatus) << "the child ended with " << status;
}

} // namespace

void failEachCallInTurn(const std::string& label, std::uint64_t limit, const std::function<void(std::uint64_t n)>& run,
                        const AfterFault& check) {
    eachCallInTurn(
        label, limit,
        [&run](std::uint64_t n) {
            run(n);
            // Disarmed before check runs, so that the check's own file calls can't be hit.
            const bool fired = FaultInjection::fired();
            FaultInjection::disarm();
            return fired;
        },
        check);
}

void crashEachCallInTurn(const std::string& label, std::uint64_t limit, const std::function<int(std::uint64_t n)>& run,
                         const AfterFault& check) {
    eachCallInTurn(
        label, limit,
        [&run](std::uint64_t n) {
            // The fault is armed in the child's memory alone, so the parent has nothing to disarm.
            const int status = inChild([&run, n] { return run(n); });
            expectRanThroughOrCrashed(status);
            return status != 0;
        },
        check);
}

} // namespace tessel::test
