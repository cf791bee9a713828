#include "OperationPlan.h"

#include "Codepage.h"
#include "FileLook.h"
#include "OperationSettings.h"
#include "Quarnel.h"
#include "Quote.h"
#include "files/FileLayer.h"
#include "words/Sentences.h"
#include "words/Translation.h"

namespace tessel::cli {

namespace {

struct DirAndName {
    std::string dir;
    std::string name;
};

// Splits an absolute path at its last "/" without collapsing "..": the kernel resolves those
// through links, and a lexical shortcut could land elsewhere.
// names is the sentence for a path that names a directory.
DirAndName splitFilePath(const std::string& absolute, const char* names) {
    DirAndName parts{directoryPart(absolute), fileNamePart(absolute)};
    if (parts.name.empty() || parts.name == "." || parts.name == "..") {
        throw UsageError(fill(names, {quoteName(absolute)}));
    }
    return parts;
}

std::string defaultOutput(const CommandLine& commandLine, const std::string& file) {
    if (commandLine.command == Command::Encode) {
        return lockedNameOf(file);
    }
    // The ending must be the file's own, not a folder's.
    if (!plainNameOf(fileNamePart(file))) {
        throw SuffixMissing(
            fill(_("%1 does not end in %2: give the decoded file's name with -o"), {quoteName(file), kLockedSuffix}));
    }
    return *plainNameOf(file);
}

std::string checkedOwner(const std::optional<std::string>& owner) {
    if (!owner) {
        return QuarnelDefaults::Owner;
    }
    if (const auto problem = checkEntry(Entry::Owner, *owner)) {
        // The owner is no secret: what was typed is shown.
        throw UsageError(fill(_("--owner %1: %2"), {quoteName(*owner), describe(*problem, quoteName, true)}));
    }
    return *owner;
}

} // namespace

void takeFreeOutput(OperationPlan& plan, const std::function<bool(const std::string& name)>& taken) {
    const std::optional<std::string> input = plainNameOf(plan.outputName);
    if (!input) {
        return;
    }
    const std::string free = freeLockedName(*input, taken);
    if (plan.shownOutput.ends_with(plan.outputName)) {
        plan.shownOutput.replace(plan.shownOutput.size() - plan.outputName.size(), plan.outputName.size(), free);
    }
    plan.outputName = free;
}

void checkBatchBackup(const CommandLine& commandLine, const std::string& cwd) {
    if (!commandLine.isBatch() || !commandLine.backup) {
        return;
    }
    const std::string backup = absolutePath(*commandLine.backup, cwd);
    // A file there would make every copy fail, after the first encode had already begun.
    if (exists(backup) && !isDirectory(backup)) {
        throw UsageError(fill(_("--backup %1 is not a folder: with several files or -r it names the folder for the "
                                "copies"),
                              {quoteName(backup)}));
    }
}

OperationPlan planOperation(const CommandLine& commandLine, const std::string& cwd) {
    return planOperation(commandLine, commandLine.files.front(), cwd);
}

OperationPlan planOperation(const CommandLine& commandLine, const std::string& file, const std::string& cwd) {
    OperationPlan plan;
    plan.shownInput = file;
    plan.shownOutput = commandLine.output ? *commandLine.output : defaultOutput(commandLine, file);
    plan.input = absolutePath(file, cwd);
    const std::string output = absolutePath(plan.shownOutput, cwd);
    const DirAndName outputParts = splitFilePath(output, _("the output %1 names a directory, not a file"));
    plan.outputDir = outputParts.dir;
    plan.outputName = outputParts.name;

    if (commandLine.backup) {
        const std::string given = absolutePath(*commandLine.backup, cwd);
        std::string backup = given;
        if (commandLine.isBatch()) {
            backup = withSlash(given) + fileNamePart(plan.input);
        } else if (isDirectory(backup)) {
            // A directory here would make the copy fail, and the input would then be deleted
            // with no backup anywhere.
            throw UsageError(
                fill(_("--backup %1 is a directory: give the backup file's path in it"), {quoteName(backup)}));
        }
        // The input is deleted at the end, and with it a backup that is the input itself.
        if (sameFile(backup, plan.input)) {
            throw UsageError(
                fill(_("--backup %1 would make the copy of %2 the file itself"), {quoteName(given), quoteName(file)}));
        }
        if (backup == output) {
            throw UsageError(fill(_("--backup %1 is the output itself"), {quoteName(backup)}));
        }
        const DirAndName backupParts = splitFilePath(backup, _("--backup %1 names a directory, not a file"));
        plan.backup = true;
        plan.backupDir = withSlash(backupParts.dir);
        plan.backupFileName = backupParts.name;
    }

    if (commandLine.command == Command::Encode) {
        plan.owner = checkedOwner(commandLine.owner);
    }
    plan.wipe = commandLine.wipe;
    return plan;
}

} // namespace tessel::cli
