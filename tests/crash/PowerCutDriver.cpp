// The program side of the power-cut test (power-cut.sh): sets up one Encode or Decode with backup
// and wipe in a folder, or a batch of them with wipe, runs it ending the process at a chosen call
// into the file layer, and judges what a replayed copy of the disk holds afterwards.
//
//   prepare OPERATION FOLDER PLAIN KEYS   the files the operation starts from
//   run     OPERATION FOLDER CALL  KEYS   the operation, ended at call CALL (0: never)
//   check   OPERATION FOLDER PLAIN crashed|finished KEYS
//   cut-wipe OPERATION FOLDER FILE STEP KEYS   the operation, ended at the STEPth call into the
//           file layer about input FILE (its index in the batch; 0 alone) from the moment its
//           name is moved aside, once every open file's data was written to the disk as the
//           system's writeback may do on its own at any moment
//
// OPERATION is encode, decode, batch-encode or batch-decode, or one of them after "strong-" for
// files of the strong format. PLAIN is a file with the plain bytes;
// KEYS are the four key words: first part, second part, offset word, second offset word.
//
// In FOLDER, Encode turns "doc" into "doc.Tessel" and Decode the other way round; the backup goes
// to FOLDER/backup/. Decode finds an earlier backup there, so that replacing one is covered too.
// A batch works on the files of kBatchFiles in FOLDER, cut from PLAIN, committed two to a group.
// Exit status: run 0 finished, 86 ended at CALL; check 0 when all is well, 1 with findings; 2 for
// a wrong call or a setup that failed.
#include "OperationSettings.h"
#include "Quarnel.h"
#include "TestSupport.h"
#include "batch/Batch.h"
#include "files/FileLayer.h"
#include "files/Paths.h"
#include "files/SystemCalls.h"
#include "fixed/LockedHeader.h"
#include "strong/StrongKeys.h"
#include "strong/StrongStream.h"
#include "words/Sentences.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessel {
namespace {

using test::fileExists;
using test::readAll;
using test::RecordingInfoBox;

const std::string kLockedEnding = ".Tessel";
const std::string kPlainName = "doc";
const std::string kBackupFolder = "backup";
const std::string kEarlierBackup = "an earlier backup of the locked file, replaced by this run\n";

// The files of a batch, in the order they are added: from a few bytes to a few of the operation's
// 30,000-byte blocks (the wipe writes one at a time). Two to a group, so that the first group is
// flushed while the second is written, and its inputs destroyed while the second is flushed and
// named.
struct BatchFile {
    const char* name;
    std::size_t size;
};
const std::array<BatchFile, 3> kBatchFiles{{{"tiny", 7}, {"blocks", 70007}, {"page", 4096}}};
constexpr std::size_t kFilesPerGroup = 2;

using KeyWords = std::array<std::string, 4>;

struct Operation {
    bool encoding;
    bool batch;
    bool strong = false;
};

// Each operation also as "strong-" OPERATION: its files locked with the strong format.
std::optional<Operation> operationNamed(const std::string& word) {
    const std::array<std::pair<const char*, Operation>, 4> known{{{"encode", {true, false}},
                                                                  {"decode", {false, false}},
                                                                  {"batch-encode", {true, true}},
                                                                  {"batch-decode", {false, true}}}};
    const std::string strongPrefix = "strong-";
    const bool strong = word.rfind(strongPrefix, 0) == 0;
    const std::string base = strong ? word.substr(strongPrefix.size()) : word;
    for (const auto& [name, operation] : known) {
        if (base == name) {
            return Operation{operation.encoding, operation.batch, strong};
        }
    }
    return std::nullopt;
}

// One password hash a process, and a cheap one: the test runs an operation hundreds of times.
std::shared_ptr<StrongKeyring> keyring() {
    static const auto shared =
        std::make_shared<StrongKeyring>(StrongCost{StrongLimits::MinPasses, StrongLimits::MinMemoryKiB});
    return shared;
}

// Each file of a batch gets a stretch of the plain bytes of its own, so that no two are alike.
std::vector<std::string> batchPlains(const std::string& plain) {
    std::vector<std::string> plains;
    std::size_t start = 0;
    for (const BatchFile& file : kBatchFiles) {
        if (start + file.size > plain.size()) {
            throw std::runtime_error("the plain file is too short for the files of a batch");
        }
        plains.push_back(plain.substr(start, file.size));
        start += file.size;
    }
    return plains;
}

struct Names {
    std::string input;
    std::string output;
    std::string backupName;
};

Names namesFor(bool encoding, const std::string& plainName) {
    const std::string lockedName = plainName + kLockedEnding;
    if (encoding) {
        return {plainName, lockedName, plainName + ".Backup"};
    }
    return {lockedName, plainName, lockedName + ".Backup"};
}

OperationSettings settingsFor(const KeyWords& keyWords) {
    OperationSettings settings;
    settings[Entry::FirstPart] = keyWords[0];
    settings[Entry::SecondPart] = keyWords[1];
    settings[Entry::OffSetNumber] = keyWords[2];
    settings[Entry::SOffSetNumber] = keyWords[3];
    settings[Entry::Owner] = "power cut";
    return settings;
}

// The words a front end would refuse the settings with, or none.
std::optional<std::string> refusalOf(const OperationSettings& settings) {
    if (const auto problem = checkSettings(settings)) {
        return std::string("key word refused: ") + labelOf(problem->entry);
    }
    return std::nullopt;
}

// Runs one operation as the front ends do: checked settings, applied, executed, ended at call
// crashAt (0: never). The texts shown are returned; none means it succeeded.
std::vector<std::string> execute(char action, const OperationSettings& settings, std::uint64_t crashAt = 0) {
    if (const auto refusal = refusalOf(settings)) {
        return {*refusal};
    }
    RecordingInfoBox box;
    TQuarnel quarnel(box);
    applySettings(settings, quarnel);
    quarnel.SetStrongKeyring(keyring());
    if (crashAt != 0) {
        FaultInjection::armCrash(crashAt);
    }
    quarnel.Execute(action);
    FaultInjection::disarm();
    std::vector<std::string> shown = box.texts;
    for (const std::string& detail : box.details) {
        shown.push_back("  " + detail);
    }
    return shown;
}

// Runs the operations through one batch, as tessel-cli does with several files, ended at call
// crashAt (0: never). A line is returned for each operation that did not end done (and wiped,
// where that was asked for); none means all succeeded.
std::vector<std::string> executeBatch(char action, const std::vector<OperationSettings>& each, std::uint64_t crashAt) {
    if (const auto refusal = refusalOf(each.front())) {
        return {*refusal};
    }
    RecordingInfoBox box;
    std::vector<std::string> shown;
    Batch::Limits limits;
    limits.files = kFilesPerGroup;
    // A large group is written out together before its files are flushed, a small one flushed
    // file by file. Decode takes the first way (for its first group; the second has one file),
    // Encode the second: each is cut at every call, at no extra crash points.
    limits.writeOutTogetherFrom = action == 'd' ? kFilesPerGroup : kFilesPerGroup + 1;
    Batch batch(
        [&shown, &each](std::size_t index, const OperationResult& result) {
            if (result.kind != OperationResult::Kind::Done || result.wiped != each.at(index).wipe) {
                shown.push_back(std::string(kBatchFiles.at(index).name) + ": " +
                                (result.message.empty() ? "done, but wiped otherwise than asked" : result.message) +
                                " " + result.detail());
            }
        },
        limits);
    if (crashAt != 0) {
        FaultInjection::armCrash(crashAt);
    }
    for (const OperationSettings& settings : each) {
        TQuarnel quarnel(box);
        applySettings(settings, quarnel);
        quarnel.SetStrongKeyring(keyring());
        batch.add(quarnel.request(action == 'd' ? Action::Decode : Action::Encode));
    }
    batch.finish();
    FaultInjection::disarm();
    return shown;
}

// Every file of the batch in FOLDER; no backup.
std::vector<OperationSettings> batchSettings(bool encoding, bool wipe, bool strong, const std::string& folder,
                                             const KeyWords& keyWords) {
    std::vector<OperationSettings> each;
    for (const BatchFile& file : kBatchFiles) {
        const Names names = namesFor(encoding, file.name);
        OperationSettings settings = settingsFor(keyWords);
        settings.input = folder + "/" + names.input;
        settings.output = folder + "/" + names.output;
        settings.wipe = wipe;
        settings.strong = strong;
        each.push_back(std::move(settings));
    }
    return each;
}

int prepare(Operation operation, const std::string& folder, const std::string& plainPath, const KeyWords& keyWords) {
    const std::string plain = readAll(plainPath);
    ::mkdir(folder.c_str(), 0755);
    if (operation.batch) {
        const std::vector<std::string> plains = batchPlains(plain);
        for (std::size_t i = 0; i < kBatchFiles.size(); ++i) {
            test::writeAll(folder + "/" + kBatchFiles[i].name, plains[i]);
        }
    } else {
        test::writeAll(folder + "/" + kPlainName, plain);
    }
    if (operation.encoding) {
        return 0;
    }
    // A batch's files are locked in a batch too: fewer flushes than one by one, at every crash point.
    OperationSettings single = settingsFor(keyWords);
    single.input = folder + "/" + kPlainName;
    single.output = single.input + kLockedEnding;
    single.strong = operation.strong;
    const std::vector<std::string> shown =
        operation.batch ? executeBatch('c', batchSettings(true, false, operation.strong, folder, keyWords), 0)
                        : execute('c', single);
    if (!shown.empty()) {
        std::cerr << "prepare: encoding the starting files failed: " << shown.front() << "\n";
        return 2;
    }
    if (!operation.batch) {
        ::mkdir((folder + "/" + kBackupFolder).c_str(), 0755);
        test::writeAll(folder + "/" + kBackupFolder + "/" + namesFor(false, kPlainName).backupName, kEarlierBackup);
    }
    return 0;
}

// A cut in the middle of a wipe, judged by a file's own calls (a batch's threads meet in any
// order, so a count of all calls would land elsewhere each time): from the call that moves the
// input's name aside, every call about it, its hidden name or its folder counts, and the step-th
// ends the process, after the data of every open file was written out (but no journal nor
// folder flushed): the zeros the system may have written by itself before the name reached the
// disk.
void cutInWipe(const std::string& folder, const std::string& inputName, std::uint64_t step) {
    const std::string input = folder + "/" + inputName;
    const std::string hidden = folder + "/" + scratchName(inputName, "");
    auto counted = std::make_shared<std::uint64_t>(0);
    FaultInjection::observe([=](Step kind, const std::string& path) {
        if (*counted == 0 && !(kind == Step::Remove && path == input)) {
            return;
        }
        if (path != input && path.rfind(hidden, 0) != 0 && path != folder) {
            return;
        }
        if (++*counted == step) {
            sys::writeBackDataOfOpenFiles();
            std::_Exit(FaultInjection::CrashExitStatus);
        }
    });
}

int run(Operation operation, const std::string& folder, std::uint64_t crashAt, const KeyWords& keyWords) {
    const char action = operation.encoding ? 'c' : 'd';
    std::vector<std::string> shown;
    if (operation.batch) {
        shown =
            executeBatch(action, batchSettings(operation.encoding, true, operation.strong, folder, keyWords), crashAt);
    } else {
        const Names names = namesFor(operation.encoding, kPlainName);
        OperationSettings settings = settingsFor(keyWords);
        settings.input = folder + "/" + names.input;
        settings.output = folder + "/" + names.output;
        settings.backup = true;
        settings.backupDir = folder + "/" + kBackupFolder + "/";
        settings.backupFileName = names.backupName;
        settings.wipe = true;
        settings.strong = operation.strong;
        shown = execute(action, settings, crashAt);
    }
    // Reaching this line means the armed call was never made: the operation ran to its end.
    if (!shown.empty()) {
        std::cout << "run: the operation reported a failure:\n";
        for (const std::string& text : shown) {
            std::cout << "  " << text << "\n";
        }
        return 1;
    }
    std::cout << "run: finished\n";
    return 0;
}

// What stands at a name of the replayed folder, judged against the bytes it should give.
enum class Found { Missing, Whole, Earlier, Damaged };

const char* wordFor(Found found) {
    switch (found) {
    case Found::Missing:
        return "missing";
    case Found::Whole:
        return "whole";
    case Found::Earlier:
        return "the earlier backup";
    case Found::Damaged:
        break;
    }
    return "DAMAGED";
}

// A name that leads to a file, but not to the one it should.
bool holdsOther(Found found) {
    return found == Found::Damaged || found == Found::Earlier;
}

// A locked file is whole when it unlocks to the plain bytes. It is unlocked as a copy in a scratch
// folder, so that the replayed folder is judged as it was found.
bool unlocksTo(const std::string& locked, const std::string& plain, const KeyWords& keyWords) {
    const test::ScratchDir scratch;
    test::writeAll(scratch.path() + "/copy", readAll(locked));
    OperationSettings settings = settingsFor(keyWords);
    settings.input = scratch.path() + "/copy";
    settings.output = scratch.path() + "/plain";
    return execute('d', settings).empty() && fileExists(settings.output) && readAll(settings.output) == plain;
}

Found judge(const std::string& path, bool locked, const std::string& plain, const KeyWords& keyWords) {
    if (!fileExists(path)) {
        return Found::Missing;
    }
    try {
        if (readAll(path) == kEarlierBackup) {
            return Found::Earlier;
        }
        const bool whole = locked ? unlocksTo(path, plain, keyWords) : readAll(path) == plain;
        return whole ? Found::Whole : Found::Damaged;
    } catch (const std::exception& error) {
        std::cout << "  " << path << ": " << error.what() << "\n";
        return Found::Damaged;
    }
}

// What the replayed folder holds of one operation's file.
struct Judged {
    Found input = Found::Missing;
    Found output = Found::Missing;
    // The input under a name of ours: moved aside and not yet removed. A stop between the two
    // leaves that, and a file system that commits on its own timer keeps it through a power cut
    // that comes later. Set only where that is all it is: after a crash, the complete output
    // whole, the input gone from its name and whole there, or overwritten from its start as far
    // as the wipe came.
    std::optional<std::string> aside;
};

// Whether name is one of ours for file: its name, then a tag of our own.
bool isScratchNameOf(const std::string& name, const std::string& file) {
    const std::string ours = scratchName(file, "");
    return name.rfind(ours, 0) == 0 && name.find('.', ours.size()) == std::string::npos;
}

// An input cut short while it was overwritten under our name, before that name was removed:
// zeros from its start, then the rest of it (of a locked input only its length can be told: its
// bytes depend on the filler, or on the strong format's salt and nonces).
bool partlyWiped(const std::string& path, bool encoding, const std::string& plain) {
    const std::string kept = readAll(path);
    if (encoding) {
        return test::overwrittenFromStart(kept, plain);
    }
    const std::size_t chunk = std::size_t{1} << StrongHeader::DefaultChunkLog;
    const auto strongSize = [&](std::uint8_t cipher) {
        return StrongLayout::lockedSize(plain.size(), chunk, StrongHeader::chunkOverheadOf(cipher));
    };
    return !kept.empty() && kept.front() == '\0' &&
           (kept.size() == plain.size() + LockedHeader::BothHeaders ||
            kept.size() == strongSize(StrongHeader::CipherSecretStream) ||
            kept.size() == strongSize(StrongHeader::CipherAesGcm));
}

Judged judgeFile(bool encoding, const std::string& folder, const Names& names, const std::string& plain, bool finished,
                 const KeyWords& keyWords) {
    Judged judged;
    judged.input = judge(folder + "/" + names.input, !encoding, plain, keyWords);
    judged.output = judge(folder + "/" + names.output, encoding, plain, keyWords);
    if (finished || judged.input != Found::Missing || judged.output != Found::Whole) {
        return judged;
    }
    for (const std::string& name : test::listDir(folder)) {
        if (!isScratchNameOf(name, names.input)) {
            continue;
        }
        std::string path = folder;
        path += "/";
        path += name;
        if (judge(path, !encoding, plain, keyWords) == Found::Whole || partlyWiped(path, encoding, plain)) {
            judged.aside = name;
            break;
        }
    }
    return judged;
}

// Whether the file is safe: its input or its complete output whole, neither name leading to
// anything else; once the run said it finished, only the output.
std::vector<std::string> findingsOf(const Names& names, const Judged& judged, bool finished) {
    std::vector<std::string> findings;
    if (judged.input != Found::Whole && judged.output != Found::Whole) {
        findings.push_back("LOST: neither " + names.input + " nor the complete " + names.output + " is whole");
    }
    if (holdsOther(judged.input)) {
        findings.push_back("the input " + names.input + " is there but does not hold its bytes");
    }
    if (holdsOther(judged.output)) {
        findings.push_back("the output's name " + names.output + " leads to a file that is not the complete output");
    }
    // The run said it succeeded: the disk must say the same after the cut.
    if (finished && judged.output != Found::Whole) {
        findings.push_back("the run finished, but " + names.output + " is not on the disk");
    }
    if (finished && judged.input != Found::Missing) {
        findings.push_back("the run finished, but " + names.input + " is still there");
    }
    return findings;
}

// The names a file may have in the replayed folder.
std::vector<std::string> namesOf(const Names& names, const Judged& judged) {
    std::vector<std::string> known{names.input, names.output};
    if (judged.aside) {
        known.push_back(*judged.aside);
    }
    return known;
}

// Anything in these folders but the names known there was left by the run: a scratch name, a
// half-made file. A folder that is not there holds nothing.
std::vector<std::string> leftBehind(const std::vector<std::pair<std::string, std::vector<std::string>>>& expected) {
    std::vector<std::string> findings;
    for (const auto& [dir, known] : expected) {
        if (!test::fileExists(dir)) {
            continue;
        }
        for (const std::string& name : test::listDir(dir)) {
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                struct stat info {};
                std::string path = dir;
                path += "/";
                path += name;
                ::lstat(path.c_str(), &info);
                std::string finding = "left behind: " + path;
                finding += " (" + std::to_string(info.st_size) + " bytes)";
                findings.push_back(finding);
            }
        }
    }
    return findings;
}

int verdict(const std::vector<std::string>& findings) {
    for (const std::string& finding : findings) {
        std::cout << "FINDING: " << finding << "\n";
    }
    return findings.empty() ? 0 : 1;
}

int checkOne(bool encoding, const std::string& folder, const std::string& plainPath, bool finished,
             const KeyWords& keyWords) {
    const std::string plain = readAll(plainPath);
    const Names names = namesFor(encoding, kPlainName);
    const Judged judged = judgeFile(encoding, folder, names, plain, finished, keyWords);
    const Found backup = judge(folder + "/" + kBackupFolder + "/" + names.backupName, !encoding, plain, keyWords);
    std::cout << "input " << names.input << ": " << wordFor(judged.input) << (judged.aside ? ", moved aside" : "")
              << "; output " << names.output << ": " << wordFor(judged.output) << "; backup: " << wordFor(backup)
              << "\n";

    std::vector<std::string> findings = findingsOf(names, judged, finished);
    if (backup == Found::Damaged) {
        findings.emplace_back("the backup's name leads to a damaged copy");
    }
    // Decode replaces an earlier backup: it must never be gone without the new one in its place.
    if (!encoding && backup == Found::Missing) {
        findings.emplace_back("the earlier backup is gone and no new one took its place");
    }
    if (finished && backup != Found::Whole) {
        findings.emplace_back("the run finished, but its backup is not on the disk");
    }
    std::vector<std::string> known = namesOf(names, judged);
    known.push_back(kBackupFolder);
    std::vector<std::string> knownBackups{names.backupName};
    // A new backup linked under a name of ours, not yet moved over the earlier one: a stop
    // there leaves it, as a stop between moving an input aside and removing it leaves that.
    const std::string backupFolder = folder + "/" + kBackupFolder;
    for (const std::string& name :
         test::fileExists(backupFolder) ? test::listDir(backupFolder) : std::vector<std::string>{}) {
        std::string path = backupFolder;
        path += "/";
        path += name;
        if (!finished && isScratchNameOf(name, names.backupName) &&
            judge(path, !encoding, plain, keyWords) == Found::Whole) {
            knownBackups.push_back(name);
        }
    }
    const std::vector<std::string> left = leftBehind({
        {folder, known},
        {backupFolder, knownBackups},
    });
    findings.insert(findings.end(), left.begin(), left.end());
    return verdict(findings);
}

// What stands at a file's two names: "plain", "locked", "plain+locked", "neither", with the
// damage where a name leads to something else.
std::string describe(Found plain, Found locked) {
    std::string words;
    for (const auto& [found, what] : {std::pair{plain, "plain"}, std::pair{locked, "locked"}}) {
        if (found == Found::Missing) {
            continue;
        }
        words += words.empty() ? what : std::string("+") + what;
        if (found != Found::Whole) {
            words += std::string(" ") + wordFor(found);
        }
    }
    return words.empty() ? "neither" : words;
}

// Every file of the batch on its own, as a single operation's file is judged.
int checkBatch(bool encoding, const std::string& folder, const std::string& plainPath, bool finished,
               const KeyWords& keyWords) {
    const std::vector<std::string> plains = batchPlains(readAll(plainPath));
    std::vector<std::string> findings;
    std::vector<std::string> known;
    std::string states;
    for (std::size_t i = 0; i < kBatchFiles.size(); ++i) {
        const std::string name = kBatchFiles[i].name;
        const Names names = namesFor(encoding, name);
        const Judged judged = judgeFile(encoding, folder, names, plains[i], finished, keyWords);
        states += (i == 0 ? "" : "; ") + name + ": " +
                  describe(encoding ? judged.input : judged.output, encoding ? judged.output : judged.input) +
                  (judged.aside ? ", input moved aside" : "");
        const std::vector<std::string> ofFile = findingsOf(names, judged, finished);
        findings.insert(findings.end(), ofFile.begin(), ofFile.end());
        const std::vector<std::string> itsNames = namesOf(names, judged);
        known.insert(known.end(), itsNames.begin(), itsNames.end());
    }
    std::cout << states << "\n";
    const std::vector<std::string> left = leftBehind({{folder, known}});
    findings.insert(findings.end(), left.begin(), left.end());
    return verdict(findings);
}

// Calls each with every block of the file's data, block-aligned, skipping its holes.
void eachDataBlock(const std::string& path, std::size_t block, const std::function<void(std::string_view)>& each) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string buffer(std::size_t{1} << 22, '\0');
    off_t at = 0;
    while ((at = ::lseek(fd, at, SEEK_DATA)) >= 0) {
        at -= at % static_cast<off_t>(block);
        const off_t hole = ::lseek(fd, at, SEEK_HOLE);
        for (off_t from = at; from < hole;) {
            const std::size_t want = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(hole - from));
            const ssize_t got = ::pread(fd, buffer.data(), want, from);
            if (got <= 0) {
                ::close(fd);
                throw std::runtime_error("cannot read " + path);
            }
            const std::string_view read(buffer.data(), static_cast<std::size_t>(got));
            for (std::size_t i = 0; i + block <= read.size(); i += block) {
                each(read.substr(i, block));
            }
            // A tail shorter than a block is read again with what follows it.
            from += static_cast<off_t>(read.size() - read.size() % block);
            if (read.size() < block) {
                break;
            }
        }
        at = hole;
    }
    ::close(fd);
}

// Whether a batch's wipe left plain bytes readable: an input gone from its name and from every
// name of ours must have been overwritten before it went, so none of its blocks may be found
// anywhere in the image (its free space included). Each run of the sweep has plain bytes of its
// own, so what earlier runs left in the free space is not taken for this one's.
int checkUnwiped(const std::string& image, const std::string& folder, const std::string& plainPath) {
    // The smallest block of the file systems swept: a file's block starts at a multiple of it in
    // the file and on the device alike.
    constexpr std::size_t kBlock = 1024;
    const std::vector<std::string> plains = batchPlains(readAll(plainPath));
    const std::vector<std::string> inFolder = test::listDir(folder);
    std::map<std::string, std::string> blocksOfGone;
    for (std::size_t i = 0; i < kBatchFiles.size(); ++i) {
        const std::string name = kBatchFiles[i].name;
        const bool stillThere = std::any_of(inFolder.begin(), inFolder.end(), [&](const std::string& entry) {
            return entry == name || isScratchNameOf(entry, name);
        });
        for (std::size_t at = 0; !stillThere && at + kBlock <= plains[i].size(); at += kBlock) {
            blocksOfGone.emplace(plains[i].substr(at, kBlock), name);
        }
    }
    std::map<std::string, std::size_t> found;
    if (blocksOfGone.empty()) {
        return 0;
    }
    // Looked up by view, without a copy of each block; only the image's data is read; its holes
    // (never written, or trimmed) hold no block of anything.
    std::unordered_map<std::string_view, const std::string*> wanted;
    for (const auto& [block, name] : blocksOfGone) {
        wanted.emplace(block, &name);
    }
    eachDataBlock(image, kBlock, [&](std::string_view block) {
        if (const auto known = wanted.find(block); known != wanted.end()) {
            ++found[*known->second];
        }
    });
    std::vector<std::string> findings;
    findings.reserve(found.size());
    for (const auto& [name, blocks] : found) {
        findings.push_back("UNWIPED: " + std::to_string(blocks) + " blocks of the removed input " + name +
                           " are still on the disk");
    }
    return verdict(findings);
}

int usage() {
    std::cerr << "usage: tessel_power_cut prepare OPERATION FOLDER PLAIN PART1 PART2 OFFSET1 OFFSET2\n"
                 "       tessel_power_cut run OPERATION FOLDER CALL PART1 PART2 OFFSET1 OFFSET2\n"
                 "       tessel_power_cut check OPERATION FOLDER PLAIN crashed|finished PART1 PART2 OFFSET1 "
                 "OFFSET2\n"
                 "       tessel_power_cut unwiped batch-encode FOLDER PLAIN IMAGE\n"
                 "       tessel_power_cut cut-wipe OPERATION FOLDER FILE STEP PART1 PART2 OFFSET1 OFFSET2\n"
                 "OPERATION: encode, decode, batch-encode or batch-decode, each also after strong-\n";
    return 2;
}

// The four key words that end every command line.
KeyWords keyWordsAtEnd(const std::vector<std::string>& args) {
    const auto last = args.end();
    return {*(last - 4), *(last - 3), *(last - 2), *(last - 1)};
}

int dispatch(const std::vector<std::string>& args) {
    const std::optional<Operation> operation = args.size() < 4 ? std::nullopt : operationNamed(args[2]);
    if (!operation) {
        return usage();
    }
    const std::string& command = args[1];
    // Absolute, because the checks unlock copies with a scratch folder as the current directory.
    const std::string folder = std::filesystem::absolute(args[3]).string();
    if (command == "prepare" && args.size() == 9) {
        return prepare(*operation, folder, args[4], keyWordsAtEnd(args));
    }
    if (command == "cut-wipe" && args.size() == 10) {
        const std::size_t file = std::stoul(args[4]);
        if (file >= (operation->batch ? kBatchFiles.size() : 1)) {
            return usage();
        }
        cutInWipe(folder, namesFor(operation->encoding, operation->batch ? kBatchFiles[file].name : kPlainName).input,
                  std::stoull(args[5]));
        return run(*operation, folder, 0, keyWordsAtEnd(args));
    }
    if (command == "run" && args.size() == 9) {
        return run(*operation, folder, std::stoull(args[4]), keyWordsAtEnd(args));
    }
    if (command == "unwiped" && args.size() == 6 && operation->batch && operation->encoding) {
        return checkUnwiped(args[5], folder, args[4]);
    }
    if (command == "check" && args.size() == 10 && (args[5] == "crashed" || args[5] == "finished")) {
        const auto check = operation->batch ? checkBatch : checkOne;
        return check(operation->encoding, folder, args[4], args[5] == "finished", keyWordsAtEnd(args));
    }
    return usage();
}

} // namespace
} // namespace tessel

int main(int argc, char** argv) {
    try {
        return tessel::dispatch(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "tessel_power_cut: " << error.what() << "\n";
        return 2;
    }
}
