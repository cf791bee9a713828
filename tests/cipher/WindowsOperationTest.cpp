// The operation on one file over the Windows side of the file layer, run on Windows or under
// wine: the same Encode and Decode as on Linux, every failing call of the layer in turn, names
// of any script beyond 260 characters, and what a later run cleans up after one that was killed
// or cut off. Wine keeps its files on a Linux file system, so what depends on NTFS (named
// streams) is checked for the answer each kind of volume must give.
#include "Leftovers.h"
#include "TestSupport.h"
#include "batch/Batch.h"
#include "files/FileLayer.h"
#include "files/RunRecord.h"
#include "files/windows/WindowsCalls.h"
#include "files/windows/WindowsFacts.h"
#include "operation/Operation.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tessel {
namespace {

namespace fs = std::filesystem;
using Integrity = OperationResult::Integrity;

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// What a result says, for a failing test's message.
std::string said(const OperationResult& result) {
    std::string text = result.message;
    if (result.failure) {
        text += " (step " + std::to_string(static_cast<int>(result.failure->step)) + ", reason " +
                std::to_string(static_cast<int>(result.failure->reason)) + ", error " +
                std::to_string(result.failure->errorNumber) + ", change " +
                std::to_string(static_cast<int>(result.failure->change)) + ", " + result.failure->path + ")";
    }
    return text;
}

// One operation on names in dir, with the fixture's key words.
Request requestIn(const fs::path& dir, const std::shared_ptr<StrongKeyring>& keyring, Action action,
                  const std::string& in, const std::string& out, bool strong, bool backupAndWipe) {
    if (backupAndWipe) {
        fs::create_directories(dir / "backup");
    }
    Request request;
    request.action = action;
    request.input = in;
    request.output = out;
    request.strong = strong;
    request.backup = backupAndWipe;
    request.backupDir = utf8(dir / "backup") + "/";
    request.backupFileName = "copy";
    request.wipe = backupAndWipe;
    request.key1 = "Tk7Qz-x9!a";
    request.key2 = "OffSetWord-P4rt";
    request.keysDerived = true;
    request.owner = "Self";
    request.filler = [] { return std::uint8_t{0}; };
    request.words = StrongWords{"first", "second", "off2", "off1"};
    request.keyring = keyring;
    request.folder = std::make_shared<const Folder>(Folder::open(nullptr, utf8(dir), utf8(dir)));
    return request;
}

class WindowsOperation : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("tessel-op-") + test->test_suite_name() + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // In the long form, so that the folder goes with all that is in it however deep.
        dir = fs::path(win::longPath(utf8(fs::temp_directory_path() / name)).value());
        removeTree(utf8(dir));
        fs::create_directories(dir);
        // A cheap password hash: the test is of the files, not of the hash's cost.
        keyring = std::make_shared<StrongKeyring>(StrongCost{StrongLimits::MinPasses, StrongLimits::MinMemoryKiB});
    }
    void TearDown() override {
        // The run ends here: its records go, and with them what they hold open.
        runRecord::endRun();
        removeTree(utf8(dir));
    }

    // The C++ library's remove_all stops at Windows' old 260 characters; the file layer doesn't.
    static void removeTree(const std::string& path) {
        const auto state = stateAt(path);
        if (state && state->isDirectory()) {
            std::vector<std::string> inside;
            win::eachName(
                path,
                [](const std::string& name, void* found) {
                    static_cast<std::vector<std::string>*>(found)->push_back(name);
                },
                &inside);
            for (const std::string& name : inside) {
                removeTree(std::string(path).append("\\").append(name));
            }
            RemoveDirectoryW(win::longPath(path).value().c_str());
        } else if (state) {
            removeIfExists(path);
        }
    }

    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / fs::u8path(name).make_preferred(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(dir / fs::u8path(name).make_preferred(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool has(const std::string& name) const { return fs::exists(dir / fs::u8path(name).make_preferred()); }
    std::vector<std::string> names(const fs::path& in) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(in)) {
            found.push_back(utf8(entry.path().filename()));
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // One operation as a run of its own, which ends with it.
    OperationResult run(Action action, const std::string& in, const std::string& out, bool strong,
                        bool backupAndWipe = false) const {
        OperationResult result = Operation(request(action, in, out, strong, backupAndWipe)).run();
        runRecord::endRun();
        return result;
    }
    Request request(Action action, const std::string& in, const std::string& out, bool strong,
                    bool backupAndWipe) const {
        return requestIn(dir, keyring, action, in, out, strong, backupAndWipe);
    }

    fs::path dir;
    std::shared_ptr<StrongKeyring> keyring;
};

struct Kind {
    const char* name;
    bool strong;
    bool backupAndWipe;
};

class WindowsRoundTrip : public WindowsOperation, public ::testing::WithParamInterface<Kind> {};

TEST_P(WindowsRoundTrip, GivesBackEveryByteAndLeavesOnlyTheResult) {
    const std::string plain = test::vectorPlain(200'001);
    put("doc", plain);
    const OperationResult encoded =
        run(Action::Encode, "doc", "doc.Tessel", GetParam().strong, GetParam().backupAndWipe);
    ASSERT_EQ(encoded.kind, OperationResult::Kind::Done) << said(encoded);
    const std::vector<std::string> afterEncode = GetParam().backupAndWipe
                                                     ? std::vector<std::string>{"backup", "doc.Tessel"}
                                                     : std::vector<std::string>{"doc.Tessel"};
    EXPECT_EQ(names(dir), afterEncode);
    EXPECT_FALSE(get("doc.Tessel") == plain);
    // Where the volume keeps named streams the fixed format's checksum goes into one; elsewhere it is
    // plainly absent. The strong format carries its own.
    if (GetParam().strong) {
        EXPECT_EQ(encoded.integrity, Integrity::NotApplicable);
    } else {
        EXPECT_TRUE(encoded.integrity == Integrity::Recorded || encoded.integrity == Integrity::NotRecorded);
    }

    const OperationResult decoded = run(Action::Decode, "doc.Tessel", "doc", GetParam().strong);
    ASSERT_EQ(decoded.kind, OperationResult::Kind::Done) << said(decoded);
    EXPECT_TRUE(get("doc") == plain);
    EXPECT_FALSE(has("doc.Tessel"));
    if (!GetParam().strong) {
        EXPECT_EQ(decoded.integrity,
                  encoded.integrity == Integrity::Recorded ? Integrity::Checked : Integrity::Unchecked);
    }
    if (GetParam().backupAndWipe) {
        EXPECT_TRUE(get("backup/copy") == plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WindowsRoundTrip,
                         ::testing::Values(Kind{"fixed", false, false}, Kind{"fixed_backup_wipe", false, true},
                                           Kind{"strong", true, false}, Kind{"strong_backup_wipe", true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A batch on Windows, fixed and strong: small files and middle-sized ones (written ahead on the
// batch's writers) locked and opened again in groups, each told in order and given back byte for
// byte; the folder's one record goes once the run ends, and nothing else is left.
TEST_F(WindowsOperation, ABatchLocksAndOpensEveryFileInItsGroup) {
    constexpr std::size_t kFiles = 12;
    std::vector<std::string> plains;
    for (std::size_t i = 0; i < kFiles; ++i) {
        plains.push_back(test::vectorPlain(i % 2 == 0 ? 300 + i : 70'000 + i));
    }
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong ? "strong" : "fixed");
        std::vector<std::string> plainNames;
        std::vector<std::string> lockedNames;
        for (std::size_t i = 0; i < kFiles; ++i) {
            plainNames.push_back("f" + std::to_string(i + 10));
            lockedNames.push_back(plainNames.back() + ".Tessel");
            put(plainNames.back(), plains[i]);
        }
        std::sort(plainNames.begin(), plainNames.end());
        std::sort(lockedNames.begin(), lockedNames.end());
        for (const Action action : {Action::Encode, Action::Decode}) {
            const bool encoding = action == Action::Encode;
            std::vector<std::size_t> told;
            {
                Batch::Limits limits;
                limits.files = 5;
                Batch batch(
                    [&](std::size_t index, const OperationResult& result) {
                        EXPECT_EQ(result.kind, OperationResult::Kind::Done) << index << ": " << said(result);
                        told.push_back(index);
                    },
                    limits);
                for (std::size_t i = 0; i < kFiles; ++i) {
                    const std::string plain = "f" + std::to_string(i + 10);
                    batch.add(request(action, encoding ? plain : plain + ".Tessel",
                                      encoding ? plain + ".Tessel" : plain, strong, false));
                }
                batch.finish();
            }
            runRecord::endRun();
            ASSERT_EQ(told.size(), kFiles);
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
            EXPECT_EQ(names(dir), encoding ? lockedNames : plainNames);
        }
        for (std::size_t i = 0; i < kFiles; ++i) {
            EXPECT_TRUE(get("f" + std::to_string(i + 10)) == plains[i]) << i;
            removeIfExists(utf8(dir / ("f" + std::to_string(i + 10))));
        }
    }
}

TEST_F(WindowsOperation, AnExistingOutputIsNeverReplaced) {
    put("doc", "the user's words");
    put("doc.Tessel", "another file of the user's");
    const OperationResult result = run(Action::Encode, "doc", "doc.Tessel", false);
    EXPECT_NE(result.kind, OperationResult::Kind::Done);
    EXPECT_EQ(get("doc"), "the user's words");
    EXPECT_EQ(get("doc.Tessel"), "another file of the user's");
    EXPECT_EQ(names(dir), (std::vector<std::string>{"doc", "doc.Tessel"}));
}

TEST_F(WindowsOperation, NamesOfAnyScriptDeeperThanTwoHundredSixtyCharacters) {
    std::string below;
    for (int level = 0; level < 6; ++level) {
        below += std::string(50, static_cast<char>('a' + level)) + "-\xc3\xbc";
        makeDirectory(utf8(dir) + "\\" + below);
        below += "/";
    }
    ASSERT_GT(utf8(dir).size() + below.size(), 300u);
    const std::string name = "Gr\xc3\xbc\xc3\x9f"
                             "e-\xe6\x97\xa5\xe6\x9c\xac-\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt";
    const std::string plain = test::vectorPlain(5000);
    File made = File::createNew(utf8(dir) + "\\" + below + name);
    made.writeAll(plain.data(), plain.size());
    made.close();

    const OperationResult encoded = run(Action::Encode, below + name, below + name + ".Tessel", true);
    ASSERT_EQ(encoded.kind, OperationResult::Kind::Done) << said(encoded);
    EXPECT_EQ(Folder::open(nullptr, utf8(dir) + "\\" + below, below).names(),
              std::vector<std::string>{name + ".Tessel"});
    const OperationResult decoded = run(Action::Decode, below + name + ".Tessel", below + name, true);
    ASSERT_EQ(decoded.kind, OperationResult::Kind::Done) << said(decoded);
    File back = File::openForReading(utf8(dir) + "\\" + below + name);
    std::string bytes(plain.size() + 1, '\0');
    bytes.resize(back.readUpTo(bytes.data(), bytes.size()));
    EXPECT_TRUE(bytes == plain);
}

struct Sweep {
    const char* name;
    bool decode;
    bool strong;
    bool backupAndWipe;
    // Ended as a power cut ends it, the hidden new file left where a kill removes it.
    bool powerCut = false;
};

// An operation stopped at each call of the file layer in turn, in one of the ways a sweep chooses.
class SweepTest : public WindowsOperation, public ::testing::WithParamInterface<Sweep> {
protected:
    // The file the operation starts from: the plain bytes, or those locked first for a decode.
    void prepare() {
        const Sweep& c = GetParam();
        in = c.decode ? "doc.Tessel" : "doc";
        out = c.decode ? "doc" : "doc.Tessel";
        original = plain;
        if (c.decode) {
            put("doc", plain);
            ASSERT_EQ(run(Action::Encode, "doc", "doc.Tessel", c.strong).kind, OperationResult::Kind::Done);
            original = get("doc.Tessel");
        }
    }
    // The folder as the operation finds it, for call n.
    void reset(std::uint64_t n) {
        ASSERT_LT(n, 400u) << "the operation never ran through";
        removeTree(utf8(dir));
        fs::create_directories(dir);
        put(in, original);
    }
    // Whatever happened, the output holds the plain bytes in full or the input is as it was.
    void expectDataWhole() {
        const Sweep& c = GetParam();
        if (has(out) && c.decode) {
            EXPECT_TRUE(get(out) == plain);
        } else if (has(out)) {
            const OperationResult back = run(Action::Decode, out, "check", c.strong);
            EXPECT_EQ(back.kind, OperationResult::Kind::Done) << said(back);
            EXPECT_TRUE(get("check") == plain);
        } else {
            ASSERT_TRUE(has(in)) << "neither input nor output is left";
            EXPECT_TRUE(get(in) == original);
        }
        if (c.backupAndWipe && !has(in)) {
            EXPECT_TRUE(get("backup/copy") == original);
        }
    }

    const std::string plain = test::vectorPlain(70'000);
    std::string in;
    std::string out;
    std::string original;
};

// Every call of the file layer fails in turn, as Linux's sweeps fail them: whatever fails, the
// input is whole or the output is, and nothing of ours is left beside them.
class WindowsFaultSweep : public SweepTest {};

TEST_P(WindowsFaultSweep, EveryFailingCallKeepsTheDataWhole) {
    const Sweep c = GetParam();
    prepare();
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        reset(n);
        OperationResult result;
        bool fired = false;
        {
            // Looked at once the operation is gone, with every file it held closed.
            Operation operation(
                request(c.decode ? Action::Decode : Action::Encode, in, out, c.strong, c.backupAndWipe));
            FaultInjection::arm(n);
            result = operation.run();
            fired = FaultInjection::fired();
            FaultInjection::disarm();
        }
        runRecord::endRun();
        for (const std::string& name : names(dir)) {
            // An input overwritten already that could not be removed stays under our name, and is
            // said; the run's record stays with it, for a later run to clean it up.
            const bool wipedAndSaid = (isScratchName(name) || isRunRecord(name)) &&
                                      (result.message == QuarnelMessages::MsgWipedNotRemoved ||
                                       result.message == QuarnelMessages::MsgPartlyWipedNotRemoved);
            EXPECT_TRUE(name == in || name == out || name == "backup" || wipedAndSaid) << name << ": " << said(result);
        }
        if (!has(out)) {
            EXPECT_NE(result.kind, OperationResult::Kind::Done);
        }
        expectDataWhole();
        if (!fired) {
            EXPECT_EQ(result.kind, OperationResult::Kind::Done) << said(result);
            EXPECT_GT(n, 10u);
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, WindowsFaultSweep,
                         ::testing::Values(Sweep{"encode", false, false, false},
                                           Sweep{"decode_backup_wipe", true, false, true},
                                           Sweep{"encode_strong_backup_wipe", false, true, true},
                                           Sweep{"decode_strong", true, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// The process ended at every call of the layer in turn, as a kill or a power cut would end it: a
// child of this test program runs the operation (TESSEL_CRASH_AT names the call, the case and the
// folder) and ends at that call. Whatever the moment, the input is whole or the output is. A kill
// leaves no hidden new file (Windows removes one marked for removal with the process); a power
// cut does. Either may leave an input moved aside, and the run's records say what is that run's
// own: the next run cleans up what a whole copy stands beside.
constexpr const char* kCrashVariable = "TESSEL_CRASH_AT";
// A run that stays at work with a new file in the folder this names until it is killed.
constexpr const char* kHoldVariable = "TESSEL_HOLD_IN";

class CrashChild : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* folder = std::getenv(kHoldVariable)) {
            winfacts::leaveNewFilesAsAPowerCut(true);
            NewFile file = NewFile::createIn(Folder::open(nullptr, folder, folder), "a.Tessel");
            // Killed long before; never left behind should the test itself be gone.
            Sleep(120'000);
            std::_Exit(1);
        }
        const char* asked = std::getenv(kCrashVariable);
        if (asked == nullptr) {
            return;
        }
        std::istringstream in(asked);
        std::uint64_t call = 0;
        int decode = 0;
        int strong = 0;
        int powerCut = 0;
        std::string folder;
        in >> call >> decode >> strong >> powerCut >> std::ws;
        std::getline(in, folder);
        winfacts::leaveNewFilesAsAPowerCut(powerCut != 0);
        auto keyring = std::make_shared<StrongKeyring>(StrongCost{StrongLimits::MinPasses, StrongLimits::MinMemoryKiB});
        Operation operation(requestIn(fs::u8path(folder), keyring, decode != 0 ? Action::Decode : Action::Encode,
                                      decode != 0 ? "doc.Tessel" : "doc", decode != 0 ? "doc" : "doc.Tessel",
                                      strong != 0, true));
        FaultInjection::armCrash(call);
        operation.run();
        // As the program ends a run.
        runRecord::endRun();
        std::_Exit(0);
    }
};

[[maybe_unused]] const auto* const g_crashChild = ::testing::AddGlobalTestEnvironment(new CrashChild);

// Starts this program as a child told what to do by variable (set to value for it alone). It is
// given one test to run, so that its environment is set up (and ends it) at all.
PROCESS_INFORMATION startChild(const char* variable, const std::string& value) {
    SetEnvironmentVariableA(variable, value.c_str());
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsOperation.AnExistingOutputIsNeverReplaced";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without standard streams: what the child's test runner says is of no interest.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION child{};
    // Wine now and then fails to start a program at all (CreateProcess itself fails, the child
    // never runs): only that is tried again, twice at most; a child that ran is never run again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child) != 0) {
            break;
        }
        child = PROCESS_INFORMATION{};
    }
    SetEnvironmentVariableA(variable, nullptr);
    return child;
}

// The child's exit status once it is gone (1000 where it never started).
DWORD awaitChild(PROCESS_INFORMATION& child) {
    DWORD status = 1000;
    if (child.hProcess != nullptr) {
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &status);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    child = PROCESS_INFORMATION{};
    return status;
}

// Runs this program as the child that ends at call n; its exit status.
DWORD runCrashChild(std::uint64_t n, const Sweep& c, const fs::path& dir) {
    PROCESS_INFORMATION child =
        startChild(kCrashVariable, std::to_string(n) + " " + (c.decode ? "1" : "0") + " " + (c.strong ? "1" : "0") +
                                       " " + (c.powerCut ? "1" : "0") + " " + utf8(dir));
    return awaitChild(child);
}

// What the next run over the folder at path cleans up there.
std::vector<Cleaned> cleanUp(const fs::path& path) {
    const Folder folder = Folder::open(nullptr, utf8(path), utf8(path));
    return cleanAfterDeadRuns(folder, folder.names());
}

class WindowsCrashSweep : public SweepTest {};

TEST_P(WindowsCrashSweep, AProcessEndedAtAnyCallLosesNothingAndTheNextRunCleansUp) {
    const Sweep c = GetParam();
    prepare();
    // How often the new file was left hidden, and what the next runs cleaned up.
    std::size_t newFilesLeft = 0;
    std::size_t cleaned = 0;
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE("ended at call " + std::to_string(n));
        reset(n);
        const DWORD status = runCrashChild(n, c, dir);
        ASSERT_TRUE(status == 0 || status == FaultInjection::CrashExitStatus) << status;
        for (const std::string& name : names(dir)) {
            newFilesLeft += isScratchName(name) && scratchNameSource(name) == out ? 1 : 0;
            // An input overwritten in part stays under our name, the output whole beside it; the
            // hidden new file stays after a power cut; the record of a run that did not end.
            const bool ours = (isScratchName(name) && (has(out) || c.powerCut)) || (isRunRecord(name) && status != 0);
            EXPECT_TRUE(name == in || name == out || name == "backup" || ours) << name;
        }
        // Beside each file of ours here stands a whole copy: all of it goes, and the records.
        cleaned += cleanUp(dir).size();
        for (const std::string& name : names(dir)) {
            EXPECT_TRUE(name == in || name == out || name == "backup") << "after the next run: " << name;
        }
        if (has("backup")) {
            // A backup not yet named has no whole copy beside it: it stays, for the walk to name.
            cleanUp(dir / "backup");
            for (const std::string& name : names(dir / "backup")) {
                EXPECT_TRUE(name == "copy" || (c.powerCut && isScratchName(name) && !has("backup/copy")))
                    << "after the next run: backup/" << name;
            }
        }
        expectDataWhole();
        if (status == 0) {
            EXPECT_FALSE(has(in));
            EXPECT_GT(n, 10u);
            // Only a power cut leaves the new file; each leaves an input moved aside at times.
            EXPECT_EQ(newFilesLeft > 0, c.powerCut) << newFilesLeft;
            EXPECT_GT(cleaned, newFilesLeft);
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, WindowsCrashSweep,
                         ::testing::Values(Sweep{"decode_backup_wipe", true, false, true},
                                           Sweep{"encode_strong_backup_wipe", false, true, true},
                                           Sweep{"power_cut_encode_backup_wipe", false, false, true, true},
                                           Sweep{"power_cut_decode_strong_backup_wipe", true, true, true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// What the folder holds once the run started in it (beside "a") has made its record and its new
// file: three names; fewer where it never did, or is gone.
class WindowsRunRecord : public WindowsOperation {
protected:
    std::vector<std::string> awaitNewFile(const PROCESS_INFORMATION& run) const {
        std::vector<std::string> held;
        for (int wait = 0; wait < 600 && held.size() < 3 && run.hProcess != nullptr; ++wait) {
            Sleep(50);
            held = names(dir);
        }
        return held;
    }
};

// A run still at work holds its record: a later run leaves it and all it lists alone, and a name
// of ours that no record lists stays too, even one carrying a gone run's ID. Once the run is
// killed, what its record lists goes where a whole copy is beside it, and so does the record.
TEST_F(WindowsRunRecord, OnlyWhatTheRecordOfAGoneRunListsIsCleanedUp) {
    put("a", "plain words");
    PROCESS_INFORMATION run = startChild(kHoldVariable, utf8(dir));
    const std::vector<std::string> before = awaitNewFile(run);
    ASSERT_EQ(before.size(), 3u) << "the run never made its new file";
    const auto record = std::find_if(before.begin(), before.end(), [](const auto& name) { return isRunRecord(name); });
    ASSERT_NE(record, before.end());
    EXPECT_TRUE(cleanUp(dir).empty());
    EXPECT_EQ(names(dir), before) << "a live run's record and files are its own";

    TerminateProcess(run.hProcess, 1);
    awaitChild(run);
    // The gone run's ID, on a name its record never listed.
    const std::string unlisted = scratchName("a.Tessel", record->substr(record->size() - 8) + "ffffffff");
    put(unlisted, "not listed");
    const auto cleaned = cleanUp(dir);
    ASSERT_EQ(cleaned.size(), 1u);
    EXPECT_EQ(cleaned[0].what, Cleaned::What::PlainCopyWiped);
    std::vector<std::string> left{"a", unlisted};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(names(dir), left);
    EXPECT_EQ(get(unlisted), "not listed");
    EXPECT_EQ(get("a"), "plain words");
}

// Gives what stands at path to the built-in Users group, as another user's file would be owned;
// false where the system won't let us.
bool giveAway(const fs::path& path) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                 &users) == 0) {
        return false;
    }
    std::wstring name = path.wstring();
    bool given = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, users, nullptr, nullptr,
                                       nullptr) == ERROR_SUCCESS;
    // Asked again: a system may say yes and keep no owner it is given (wine on a Linux file system).
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    given = given && GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                           nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
    given = given && owner != nullptr && EqualSid(owner, users) != 0;
    LocalFree(descriptor);
    FreeSid(users);
    return given;
}

// Windows keeps no owner by number: whose a record and a listed file are, their owner SIDs say.
// Another user's record is no run of ours, and nothing it lists goes, nor does it; another user's
// file under a name our record lists stays, and the record goes.
TEST_F(WindowsRunRecord, AnotherUsersRecordOrFileIsLeftAlone) {
    for (const bool recordTheirs : {true, false}) {
        SCOPED_TRACE(recordTheirs ? "the record is another user's" : "the listed file is another user's");
        removeTree(utf8(dir));
        fs::create_directories(dir);
        put("a", "plain words");
        PROCESS_INFORMATION run = startChild(kHoldVariable, utf8(dir));
        const std::vector<std::string> left = awaitNewFile(run);
        TerminateProcess(run.hProcess, 1);
        awaitChild(run);
        ASSERT_EQ(left.size(), 3u) << "the run never made its new file";
        const auto given = std::find_if(left.begin(), left.end(), [&](const std::string& name) {
            return recordTheirs ? isRunRecord(name) : isScratchName(name);
        });
        ASSERT_NE(given, left.end());
        if (!giveAway(dir / fs::u8path(*given))) {
            GTEST_SKIP() << "the system keeps no other owner given to a file of ours";
        }
        EXPECT_TRUE(cleanUp(dir).empty());
        std::vector<std::string> after = left;
        if (!recordTheirs) {
            after.erase(std::remove_if(after.begin(), after.end(), [](const auto& name) { return isRunRecord(name); }),
                        after.end());
        }
        EXPECT_EQ(names(dir), after);
    }
}

} // namespace
} // namespace tessel
