// Where an encode or decode reads and writes, resolved before anything touches the disk.
#pragma once

#include "CommandLine.h"
#include "Quarnel.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace tessel::cli {

/// A mistake in the arguments found while planning; the tool exits with the usage status.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A decode input without the suffix and no -o to name its output: with several files that file
/// is skipped, with one it is a usage error.
class SuffixMissing : public UsageError {
public:
    using UsageError::UsageError;
};

struct OperationPlan {
    /// FILE and OUTPUT as the user knows them (typed, found by -r, or the default name): the
    /// names the messages show.
    std::string shownInput;
    std::string shownOutput;
    /// Absolute path of FILE.
    std::string input;
    /// Absolute directory of OUTPUT: the operation runs there, and the new file is written there
    /// before it gets its name.
    std::string outputDir;
    /// OUTPUT's last part, the name given to the component inside outputDir.
    std::string outputName;
    bool backup = false;
    /// The backup's directory with a trailing "/", and its last part.
    std::string backupDir;
    std::string backupFileName;
    /// The owner, UTF-8 as typed and checked to fit a locked file.
    std::string owner;
    bool wipe = false;
};

/// Turns FILE, OUTPUT and --backup into absolute paths against cwd (itself absolute), applies the
/// default output names and checks the owner. Raises UsageError for an output or backup path
/// that names no file, a decode input without the suffix and no -o (SuffixMissing), an owner that can't be
/// written, or a backup path that is an existing directory (one FILE) or would be the input.
/// With several files or -r, --backup is a folder and the copy is named after the file.
OperationPlan planOperation(const CommandLine& commandLine, const std::string& file, const std::string& cwd);
/// The same for the first FILE of the command line.
OperationPlan planOperation(const CommandLine& commandLine, const std::string& cwd);

/// Where plan's OUTPUT is taken, a free name beside it, as the window proposes for one file
/// ("plan (2).txt.Tessel"): an encode of several files names no output of its own.
void takeFreeOutput(OperationPlan& plan, const std::function<bool(const std::string& name)>& taken);

/// Raises UsageError when a batch's --backup names something that is not a folder.
void checkBatchBackup(const CommandLine& commandLine, const std::string& cwd);

} // namespace tessel::cli
