#include "OperationPlan.h"

#include "Codepage.h"
#include "FileLayer.h"
#include "OperationSettings.h"
#include "Quarnel.h"

#include <filesystem>
#include <system_error>

namespace tessel::cli {

namespace {

std::string absolutePath(const std::string& path, const std::string& cwd) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    return cwd.back() == '/' ? cwd + path : cwd + "/" + path;
}

struct DirAndName {
    std::string dir;
    std::string name;
};

// Splits an absolute path at its last "/" without collapsing "..": the kernel resolves those
// through links, and a lexical shortcut could land elsewhere.
DirAndName splitFilePath(const std::string& absolute, const std::string& what) {
    const auto slash = absolute.rfind('/');
    DirAndName parts{absolute.substr(0, slash), absolute.substr(slash + 1)};
    if (parts.name.empty() || parts.name == "." || parts.name == "..") {
        throw UsageError(what + " '" + absolute + "' names a directory, not a file");
    }
    if (parts.dir.empty()) {
        parts.dir.push_back('/'); // not = "/": g++ 12 at -O3 warns falsely about that assignment
    }
    return parts;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string defaultOutput(const CommandLine& commandLine) {
    const std::string& file = commandLine.files.front();
    if (commandLine.command == Command::Encode) {
        return file + kLockedSuffix;
    }
    const std::string suffix = kLockedSuffix;
    const auto slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.size() <= suffix.size() || !endsWith(name, suffix)) {
        throw UsageError("'" + file + "' does not end in " + suffix + ": give the decoded file's name with -o");
    }
    return file.substr(0, file.size() - suffix.size());
}

std::string convertOwner(const std::optional<std::string>& owner) {
    if (!owner) {
        return QuarnelDefaults::Owner;
    }
    if (const auto problem = checkEntry(Entry::Owner, *owner)) {
        if (problem->kind == SettingsProblem::Kind::NoByte) {
            throw UsageError("the owner '" + *owner + "' holds a character that has no Windows-1252 byte");
        }
        throw UsageError("the owner '" + *owner + "' is " + std::to_string(problem->length) +
                         " characters long; at most " + std::to_string(problem->limit) + " fit in a locked file");
    }
    const auto bytes = utf8ToCp1252(*owner);
    return *bytes;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

OperationPlan planOperation(const CommandLine& commandLine, const std::string& cwd) {
    OperationPlan plan;
    plan.input = absolutePath(commandLine.files.front(), cwd);
    const std::string output = absolutePath(commandLine.output ? *commandLine.output : defaultOutput(commandLine), cwd);
    const DirAndName outputParts = splitFilePath(output, "the output");
    plan.outputDir = outputParts.dir;
    plan.outputName = outputParts.name;

    if (commandLine.backup) {
        const std::string backup = absolutePath(*commandLine.backup, cwd);
        // A directory here would make the copy fail, and the component says nothing when a copy
        // fails: the input would then be deleted with no backup anywhere.
        if (isDirectory(backup)) {
            throw UsageError("--backup '" + backup + "' is a directory: give the backup file's path in it");
        }
        // The input is deleted at the end, and with it a backup that is the input itself.
        if (sameFile(backup, plan.input)) {
            throw UsageError("--backup '" + backup + "' is FILE itself");
        }
        if (backup == output) {
            throw UsageError("--backup '" + backup + "' is the output itself");
        }
        const DirAndName backupParts = splitFilePath(backup, "--backup");
        plan.backup = true;
        plan.backupDir = backupParts.dir == "/" ? "/" : backupParts.dir + "/";
        plan.backupFileName = backupParts.name;
    }

    if (commandLine.command == Command::Encode) {
        plan.owner = convertOwner(commandLine.owner);
    }
    plan.wipe = commandLine.wipe;
    return plan;
}

} // namespace tessel::cli
