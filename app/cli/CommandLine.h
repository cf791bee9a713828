// What the user asked tessel-cli to do, read from its arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessel::cli {

enum class Command { Status, Encode, Decode };

struct CommandLine {
    Command command = Command::Status;
    /// The files as typed, one or more; with recursive, folders among them are walked.
    std::vector<std::string> files;
    std::optional<std::string> output;
    /// UTF-8, as typed; converted to the file's code page when the operation is planned.
    std::optional<std::string> owner;
    std::optional<std::string> backup;
    bool wipe = false;
    /// Encode writes the strong format.
    bool strong = false;
    /// Decode refuses files of the fixed format.
    bool strongOnly = false;
    /// -r: folders among the files stand for the files in them, links never followed.
    bool recursive = false;

    /// More than one file may be worked on: several FILEs, or -r. --backup then names a folder.
    bool isBatch() const { return files.size() > 1 || recursive; }
};

struct ParseResult {
    enum class Kind { Run, Help, Version, UsageError };
    Kind kind = Kind::UsageError;
    CommandLine commandLine;
    /// What was wrong, for Kind::UsageError.
    std::string error;
};

/// Reads the arguments that follow the program name. The command is the first argument that is
/// not an option; options may come before or after the files, and "--" ends the options.
/// --help and --version win over everything else; any other mistake is a usage error.
ParseResult parseCommandLine(const std::vector<std::string>& args);

/// The text of --help.
std::string usageText();

} // namespace tessel::cli
