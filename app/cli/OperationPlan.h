// Where an encode or decode reads and writes, resolved before anything touches the disk.
#pragma once

#include "CommandLine.h"

#include <stdexcept>
#include <string>

namespace tessel::cli {

/// A mistake in the arguments found while planning; the tool exits with the usage status.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OperationPlan {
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
    /// The owner in Windows-1252 bytes.
    std::string owner;
    bool wipe = false;
};

/// The suffix encode appends and decode removes.
inline constexpr const char* kLockedSuffix = ".Tessel";

/// Turns FILE, OUTPUT and --backup into absolute paths against cwd (itself absolute), applies the
/// default output names and converts the owner. Raises UsageError for an output or backup path
/// that names no file, a decode input without the suffix and no -o, an owner that can't be
/// written, or a backup path that is an existing directory.
OperationPlan planOperation(const CommandLine& commandLine, const std::string& cwd);

} // namespace tessel::cli
