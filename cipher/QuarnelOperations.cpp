// The component's operations: each runs as one Operation (operation/Operation.h), its phases back
// to back.
#include "Quarnel.h"

#include "files/FileLayer.h"
#include "operation/Operation.h"
#include "operation/OperationSupport.h"
#include "words/Sentences.h"

#include <cerrno>

namespace tessel {

void TQuarnel::Execute(char action) {
    ShowResult(Run(action));
}

void TQuarnel::ShowResult(const OperationResult& result) {
    if (!showsMessage(result)) {
        return;
    }
    const FailureWords detail = result.words();
    if (detail.empty()) {
        m_infoBox->Show(result.message);
    } else {
        m_infoBox->ShowFailure(result.message, detail);
    }
}

OperationResult TQuarnel::Run(char action) {
    return Operation(*this, action).run();
}

OperationResult TQuarnel::Precheck(char action) {
    return Operation(*this, action).precheck();
}

void TQuarnel::WipeFile(const std::string& fileName) {
    File file = File::openExisting(fileName);
    WipeFile(file);
    file.close();
}

void TQuarnel::WipeFile(File& file) {
    detail::wipeInPlace(file, [this](std::uint64_t n) { report(n); });
}

std::optional<Failure> TQuarnel::MakeDirPath(const std::string& dir) {
    const std::string path = dir + "/";
    std::optional<Failure> first;
    std::string prefix;
    for (const char c : path) {
        prefix += c;
        if (c == '/') {
            try {
                makeDirectory(prefix);
            } catch (const FileError& error) {
                // Levels that exist, the root, and a doubled separator at the end say EEXIST.
                if (error.errorNumber() != EEXIST && !first) {
                    first = error.failure();
                }
            }
        }
    }
    return first;
}

} // namespace tessel
