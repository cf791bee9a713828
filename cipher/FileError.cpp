#include "FileError.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace tessel {

namespace {

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

const char* stepName(Step step) {
    switch (step) {
    case Step::Open:
        return "opening";
    case Step::Status:
        return "looking at";
    case Step::Read:
        return "reading";
    case Step::Write:
        return "writing";
    case Step::Create:
        return "creating a new file beside";
    case Step::Flush:
        return "flushing";
    case Step::ReadBack:
        return "reading back";
    case Step::Name:
        return "naming";
    case Step::Rename:
        return "renaming";
    case Step::Backup:
        return "making the backup copy";
    case Step::Remove:
        return "removing";
    case Step::Wipe:
        return "overwriting";
    case Step::Check:
        return "checking";
    case Step::Owner:
        return "giving the owner to";
    case Step::Mode:
        return "setting the permissions of";
    case Step::Times:
        return "setting the dates of";
    case Step::Attribute:
        return "storing the checksum of";
    case Step::Folder:
        return "opening the folder";
    case Step::Close:
        return "closing";
    }
    return "working on";
}

std::string describe(const Failure& failure, const QuoteName& quote) {
    const auto name = [&quote](const std::string& path) { return quote ? quote(path) : quoted(path); };
    std::string text = stepName(failure.step);
    if (!failure.path.empty()) {
        text += " " + name(failure.path);
    }
    if (!failure.otherPath.empty()) {
        text += failure.step == Step::Backup ? " from " : " to ";
        text += name(failure.otherPath);
    }
    text += " failed: ";
    if (!failure.reason.empty()) {
        text += failure.reason;
        if (failure.errorNumber != 0) {
            text += std::string(" (") + std::strerror(failure.errorNumber) + ")";
        }
    } else {
        text += std::strerror(failure.errorNumber);
    }
    return text;
}

FileError::FileError(Failure failure) : std::runtime_error(describe(failure)), m_failure(std::move(failure)) {}

FileError::FileError(Step step, const std::string& path, int errorNumber)
    : FileError(Failure{step, path, {}, errorNumber, {}}) {}

FileError::FileError(Step step, const std::string& path, const std::string& reason, int errorNumber)
    : FileError(Failure{step, path, {}, errorNumber, reason}) {}

void raiseErrno(Step step, const std::string& path) {
    throw FileError(step, path, errno);
}

} // namespace tessel
