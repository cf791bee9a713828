// What went wrong in a file operation, kept typed until a front end words it for its user.
#pragma once

#include <functional>
#include <string>

namespace tessel {

/// The step of an operation that failed.
enum class Step {
    Open,
    Status,
    Read,
    Write,
    Create,
    Flush,
    ReadBack,
    Name,
    Rename,
    Backup,
    Remove,
    Wipe,
    Check,
    Owner,
    Mode,
    Times,
    Attribute,
    Folder,
    Close,
};

/// The word for a step in a sentence ("writing", "flushing", ...).
const char* stepName(Step step);

struct Failure {
    Step step = Step::Open;
    /// The file or folder the step was about, as the user named it.
    std::string path;
    /// The second file of a step about two (a rename's target, the file a copy was made from), or
    /// the file the reason ends with (a link's target), quoted there in double quotes so that
    /// the reason reads whole by itself; describe() quotes it as the front end quotes names.
    std::string otherPath;
    /// The system's error number; 0 when the cause is in reason alone.
    int errorNumber = 0;
    /// What the error number can't say ("the file ends too early", "not a regular file").
    std::string reason;
};

/// How a line names a file: in double quotes by default; a front end may quote as its users expect.
using QuoteName = std::function<std::string(const std::string&)>;

/// One line for users: the step, the file, and the cause, e.g.
/// `writing "a.Tessel" failed: No space left on device`. Made in Sentences.cpp with the other words.
std::string describe(const Failure& failure, const QuoteName& quote = {});

} // namespace tessel
