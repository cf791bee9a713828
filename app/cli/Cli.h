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
/// Reads key words from standard input, writes results to stdout and messages to stderr, and
/// changes the current directory to the output's for an encode or decode.
int runCli(const std::vector<std::string>& args);

} // namespace tessel::cli
