#include "files/FileError.h"

#include <cerrno>
#include <utility>

namespace tessel {

FileError::FileError(Failure failure) : std::runtime_error(describe(failure)), m_failure(std::move(failure)) {}

FileError::FileError(Step step, const std::string& path, int errorNumber)
    : FileError(Failure{step, path, {}, errorNumber, {}}) {}

FileError::FileError(Step step, const std::string& path, const std::string& reason, int errorNumber)
    : FileError(Failure{step, path, {}, errorNumber, reason}) {}

void raiseErrno(Step step, const std::string& path) {
    throw FileError(step, path, errno);
}

} // namespace tessel
