// tessel-cli: the command-line front end on the file cipher component.
#pragma once

#include <string>
#include <vector>

namespace tessel::cli {

/// Exit statuses of tessel-cli.
enum ExitStatus : int {
    ExitDone = 0,
    /// The component refused or failed (its message is on stderr), or a file could not be read.
    ExitFailed = 1,
    /// A usage error or refused key words: nothing was touched.
    ExitUsage = 2,
};

/// Runs the command the arguments (without the program name) ask for and returns the exit status.
/// Reads key words from standard input once, writes a line per file to stdout and messages to
/// stderr, and runs each encode or decode in its output's directory (changing the current one).
int runCli(const std::vector<std::string>& args);

} // namespace tessel::cli
