#include "Cli.h"

#include "CommandLine.h"
#include "ConsoleInfoBox.h"
#include "KeyWords.h"
#include "OperationPlan.h"
#include "ProgressMeter.h"

#include "Codepage.h"
#include "FileLayer.h"
#include "OperationSettings.h"
#include "Quarnel.h"
#include "Version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tessel::cli {

namespace {

constexpr const char* kProgram = "tessel-cli";

void printError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

int usageError(const std::string& message) {
    printError(message);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return ExitUsage;
}

// Output that never reached its reader is a failure, not a success (a full disk, a closed pipe).
int finishStdout(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        printError(std::string("cannot write to standard output: ") + std::strerror(errno));
        return ExitFailed;
    }
    return status;
}

int runStatus(const std::vector<std::string>& files) {
    ConsoleInfoBox infoBox(stderr);
    const TQuarnel quarnel(infoBox);
    int status = ExitDone;
    for (const auto& file : files) {
        switch (quarnel.GetFileStatus(file)) {
        case StatusFree:
            std::printf("%s: File Free\n", file.c_str());
            break;
        case StatusLocked:
            try {
                ByteString owner;
                quarnel.ReadOwner(file, owner);
                std::printf("%s: File Locked (owner: %s)\n", file.c_str(), cp1252ToUtf8(owner).c_str());
            } catch (const FileError& error) {
                // Starts with the marker but is too short for a header: say why and go on.
                std::fflush(stdout);
                printError(std::string("cannot read the owner: ") + error.what());
                status = ExitFailed;
            }
            break;
        default:
            std::printf("%s: File access denied\n", file.c_str());
            break;
        }
    }
    return finishStdout(status);
}

int runOperation(const CommandLine& commandLine) {
    OperationPlan plan;
    try {
        plan = planOperation(commandLine, currentDirectory());
    } catch (const UsageError& error) {
        return usageError(error.what());
    } catch (const FileError& error) {
        printError(error.what());
        return ExitFailed;
    }

    // Before the key words are asked for: nobody should type them for an operation that can't start.
    if (::chdir(plan.outputDir.c_str()) != 0) {
        printError("cannot work in the output's directory '" + plan.outputDir + "': " + std::strerror(errno));
        return ExitFailed;
    }

    std::string error;
    const auto lines = readKeyWordLines(STDIN_FILENO, error);
    if (!lines) {
        printError(error);
        return ExitUsage;
    }
    const KeyWordsResult keyWords = checkKeyWords(*lines);
    if (!keyWords.keyWords) {
        printError(keyWords.error);
        return ExitUsage;
    }

    const bool encode = commandLine.command == Command::Encode;
    ConsoleInfoBox infoBox(stderr);
    ProgressMeter meter(stderr, isatty(STDERR_FILENO) != 0, encode ? "Encoding" : "Decoding");
    infoBox.setProgressMeter(&meter);
    TQuarnel quarnel(infoBox);

    OperationSettings settings;
    for (std::size_t i = 0; i < kKeyWordOrder.size(); ++i) {
        settings[kKeyWordOrder[i]] = (*lines)[i];
    }
    settings[Entry::Owner] = encode ? cp1252ToUtf8(plan.owner) : std::string();
    settings.input = plan.input;
    settings.output = plan.outputName;
    settings.backup = plan.backup;
    settings.backupDir = plan.backupDir;
    settings.backupFileName = plan.backupFileName;
    settings.wipe = plan.wipe;
    applySettings(settings, quarnel);
    quarnel.SetProgress([&meter](std::uint64_t done, std::uint64_t total) { meter.update(done, total); });

    quarnel.Execute(encode ? 'c' : 'd');
    meter.clear();
    if (infoBox.shown() != 0) {
        return ExitFailed;
    }
    return ExitDone;
}

} // namespace

int runCli(const std::vector<std::string>& args) {
    const ParseResult parsed = parseCommandLine(args);
    switch (parsed.kind) {
    case ParseResult::Kind::Help:
        std::fputs(usageText().c_str(), stdout);
        return finishStdout(ExitDone);
    case ParseResult::Kind::Version:
        std::printf("%s %s\n", kProgram, kVersion);
        return finishStdout(ExitDone);
    case ParseResult::Kind::UsageError:
        return usageError(parsed.error);
    case ParseResult::Kind::Run:
        break;
    }
    if (parsed.commandLine.command == Command::Status) {
        return runStatus(parsed.commandLine.files);
    }
    return runOperation(parsed.commandLine);
}

} // namespace tessel::cli
