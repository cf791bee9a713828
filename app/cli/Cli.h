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
    /// Every file was done, but something around one did not go as asked (its message is on
    /// stderr: the overwrite failed, the removal could not be flushed, the input was already gone).
    ExitWarning = 3,
    /// SIGHUP (the terminal or session was closed), with the same effect as ExitCancelled.
    ExitHangUp = 129,
    /// Ctrl-C or SIGTERM: the file being worked on and those after it were left as they were.
    ExitCancelled = 130,
    /// Standard output was closed by its reader (EPIPE), with the same effect as ExitCancelled.
    ExitOutputClosed = 141,
};

/// Runs the command the arguments (without the program name) ask for and returns the exit status.
/// Reads key words from standard input once, writes a line per file to stdout and messages to
/// stderr. Each name is looked up once: a FILE as typed from the current directory, a file found
/// by -r in the folder it was found in, held open since the walk.
int runCli(const std::vector<std::string>& args);

} // namespace tessel::cli
