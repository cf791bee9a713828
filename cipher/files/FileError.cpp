/*
 * Builds the file layer's exception: the constructors that take a step and a path gather a Failure
 * and delegate to the one that takes it whole, which derives the what() text from it, and
 * raiseErrno feeds them the current errno.
 */
#include "files/FileError.h"

#include <cerrno>
#include <utility>

namespace tessel {

namespace {

// For developers and logs only: the step by number, the file, and the system's error.
std::string technical(const Failure& failure) {
    return "file step " + std::to_string(static_cast<int>(failure.step)) + " on \"" + failure.path +
           "\" failed (reason " + std::to_string(static_cast<int>(failure.reason)) + ", error " +
           std::to_string(failure.errorNumber) + ")";
}

} // namespace

// The base class is initialised before m_failure, so the text is made before failure is moved
// from.
FileError::FileError(Failure failure) : std::runtime_error(technical(failure)), m_failure(std::move(failure)) {}

FileError::FileError(Step step, const std::string& path, int errorNumber)
    : FileError(failureOf(step, path, Reason::None, errorNumber)) {}

FileError::FileError(Step step, const std::string& path, Reason reason, int errorNumber)
    : FileError(failureOf(step, path, reason, errorNumber)) {}

void raiseErrno(Step step, const std::string& path) {
    throw FileError(step, path, errno);
}

} // namespace tessel
