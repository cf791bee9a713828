// The one exception of the file layer. It never crosses the component's API: operations turn it
// into a typed outcome.
#pragma once

#include "facts/Failure.h"

#include <stdexcept>
#include <string>

namespace tessel {

/// A failed file operation: the step, the file, and the system's error number or a reason. Its
/// what() is for developers; users are told through the words unit (describe).
class FileError : public std::runtime_error {
public:
    FileError(Step step, const std::string& path, int errorNumber);
    FileError(Step step, const std::string& path, Reason reason, int errorNumber = 0);
    explicit FileError(Failure failure);
    const Failure& failure() const { return m_failure; }
    const std::string& path() const { return m_failure.path; }
    int errorNumber() const { return m_failure.errorNumber; }
    Step step() const { return m_failure.step; }

private:
    Failure m_failure;
};

/// Raises FileError for step on path with the current errno.
[[noreturn]] void raiseErrno(Step step, const std::string& path);

} // namespace tessel
