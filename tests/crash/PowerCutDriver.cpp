// The program side of the power-cut test (power-cut.sh): sets up one Encode or Decode with backup
// and wipe in a folder, runs it ending the process at a chosen call into the file layer, and
// judges what a replayed copy of the disk holds afterwards.
//
//   prepare encode|decode FOLDER PLAIN KEYS   the files the operation starts from
//   run     encode|decode FOLDER CALL  KEYS   the operation, ended at call CALL (0: never)
//   check   encode|decode FOLDER PLAIN crashed|finished KEYS
//
// PLAIN is a file with the plain bytes; KEYS are the four key words: first part, second part,
// offset word, second offset word.
//
// In FOLDER, Encode turns "doc" into "doc.Tessel" and Decode the other way round; the backup goes
// to FOLDER/backup/. Decode finds an earlier backup there, so that replacing one is covered too.
// Exit status: run 0 finished, 86 ended at CALL; check 0 when all is well, 1 with findings; 2 for
// a wrong call or a setup that failed.
#include "FileLayer.h"
#include "OperationSettings.h"
#include "Quarnel.h"
#include "TestSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tessel {
namespace {

using test::fileExists;
using test::readAll;
using test::RecordingInfoBox;

const std::string kPlainName = "doc";
const std::string kLockedName = "doc.Tessel";
const std::string kBackupFolder = "backup";
const std::string kEarlierBackup = "an earlier backup of the locked file, replaced by this run\n";

using KeyWords = std::array<std::string, 4>;

struct Names {
    std::string input;
    std::string output;
    std::string backupName;
};

Names namesFor(bool encoding) {
    if (encoding) {
        return {kPlainName, kLockedName, kPlainName + ".Backup"};
    }
    return {kLockedName, kPlainName, kLockedName + ".Backup"};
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

// Runs one operation as the front ends do: checked settings, applied, executed. The texts shown
// are returned; none means it succeeded.
std::vector<std::string> execute(char action, const OperationSettings& settings,
                                 std::optional<std::uint64_t> crashAt = std::nullopt) {
    if (const auto problem = checkSettings(settings)) {
        return {std::string("key word refused: ") + labelOf(problem->entry)};
    }
    RecordingInfoBox box;
    TQuarnel quarnel(box);
    applySettings(settings, quarnel);
    if (crashAt) {
        FaultInjection::armCrash(*crashAt);
    }
    quarnel.Execute(action);
    FaultInjection::disarm();
    std::vector<std::string> shown = box.texts;
    for (const std::string& detail : box.details) {
        shown.push_back("  " + detail);
    }
    return shown;
}

int prepare(bool encoding, const std::string& folder, const std::string& plainPath, const KeyWords& keyWords) {
    const std::string plain = readAll(plainPath);
    ::mkdir(folder.c_str(), 0755);
    test::writeAll(folder + "/" + kPlainName, plain);
    if (encoding) {
        return 0;
    }
    OperationSettings settings = settingsFor(keyWords);
    settings.input = folder + "/" + kPlainName;
    settings.output = folder + "/" + kLockedName;
    if (const std::vector<std::string> shown = execute('c', settings); !shown.empty()) {
        std::cerr << "prepare: encoding the starting file failed: " << shown.front() << "\n";
        return 2;
    }
    ::mkdir((folder + "/" + kBackupFolder).c_str(), 0755);
    test::writeAll(folder + "/" + kBackupFolder + "/" + namesFor(false).backupName, kEarlierBackup);
    return 0;
}

int run(bool encoding, const std::string& folder, std::uint64_t crashAt, const KeyWords& keyWords) {
    const Names names = namesFor(encoding);
    OperationSettings settings = settingsFor(keyWords);
    settings.input = folder + "/" + names.input;
    settings.output = folder + "/" + names.output;
    settings.backup = true;
    settings.backupDir = folder + "/" + kBackupFolder + "/";
    settings.backupFileName = names.backupName;
    settings.wipe = true;
    const std::vector<std::string> shown =
        execute(encoding ? 'c' : 'd', settings, crashAt == 0 ? std::nullopt : std::optional(crashAt));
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

int check(bool encoding, const std::string& folder, const std::string& plainPath, bool finished,
          const KeyWords& keyWords) {
    const std::string plain = readAll(plainPath);
    const Names names = namesFor(encoding);
    const std::string backupPath = folder + "/" + kBackupFolder + "/" + names.backupName;
    const Found input = judge(folder + "/" + names.input, !encoding, plain, keyWords);
    const Found output = judge(folder + "/" + names.output, encoding, plain, keyWords);
    const Found backup = judge(backupPath, !encoding, plain, keyWords);
    std::cout << "input " << names.input << ": " << wordFor(input) << "; output " << names.output << ": "
              << wordFor(output) << "; backup: " << wordFor(backup) << "\n";

    std::vector<std::string> findings;
    if (input != Found::Whole && output != Found::Whole) {
        findings.emplace_back("LOST: neither the input nor the complete output is whole");
    }
    if (input == Found::Damaged || input == Found::Earlier) {
        findings.emplace_back("the input is there but does not hold its bytes");
    }
    if (output == Found::Damaged || output == Found::Earlier) {
        findings.emplace_back("the output's name leads to a file that is not the complete output");
    }
    if (backup == Found::Damaged) {
        findings.emplace_back("the backup's name leads to a damaged copy");
    }
    // Decode replaces an earlier backup: it must never be gone without the new one in its place.
    if (!encoding && backup == Found::Missing) {
        findings.emplace_back("the earlier backup is gone and no new one took its place");
    }
    if (finished) {
        // The operation said it succeeded: the disk must say the same after the cut.
        if (output != Found::Whole) {
            findings.emplace_back("the operation finished, but its output is not on the disk");
        }
        if (input != Found::Missing) {
            findings.emplace_back("the operation finished, but the input is still there");
        }
        if (backup != Found::Whole) {
            findings.emplace_back("the operation finished, but its backup is not on the disk");
        }
    }
    // Anything else in the folder was left by the run: a scratch name, a half-made file.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {folder, {names.input, names.output, kBackupFolder}},
        {folder + "/" + kBackupFolder, {names.backupName}},
    };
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
    for (const std::string& finding : findings) {
        std::cout << "FINDING: " << finding << "\n";
    }
    return findings.empty() ? 0 : 1;
}

int usage() {
    std::cerr << "usage: tessel_power_cut prepare encode|decode FOLDER PLAIN PART1 PART2 OFFSET1 OFFSET2\n"
                 "       tessel_power_cut run encode|decode FOLDER CALL PART1 PART2 OFFSET1 OFFSET2\n"
                 "       tessel_power_cut check encode|decode FOLDER PLAIN crashed|finished PART1 PART2 OFFSET1 "
                 "OFFSET2\n";
    return 2;
}

// The four key words that end every command line.
KeyWords keyWordsAtEnd(const std::vector<std::string>& args) {
    const auto last = args.end();
    return {*(last - 4), *(last - 3), *(last - 2), *(last - 1)};
}

int dispatch(const std::vector<std::string>& args) {
    if (args.size() < 4 || (args[2] != "encode" && args[2] != "decode")) {
        return usage();
    }
    const std::string& command = args[1];
    const bool encoding = args[2] == "encode";
    // Absolute, because the checks unlock copies with a scratch folder as the current directory.
    const std::string folder = std::filesystem::absolute(args[3]).string();
    if (command == "prepare" && args.size() == 9) {
        return prepare(encoding, folder, args[4], keyWordsAtEnd(args));
    }
    if (command == "run" && args.size() == 9) {
        return run(encoding, folder, std::stoull(args[4]), keyWordsAtEnd(args));
    }
    if (command == "check" && args.size() == 10 && (args[5] == "crashed" || args[5] == "finished")) {
        return check(encoding, folder, args[4], args[5] == "finished", keyWordsAtEnd(args));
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
