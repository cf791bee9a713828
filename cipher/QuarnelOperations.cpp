// The component's operations: each runs as one Operation (operation/Operation.h), its phases back
// to back.
#include "Quarnel.h"

#include "files/FileLayer.h"
#include "operation/Operation.h"
#include "operation/OperationSupport.h"
#include "strong/StrongKeys.h"
#include "words/Sentences.h"

#include <optional>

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

namespace {

// The component's actions are letters; below it they are an enumeration.
std::optional<Action> actionOf(char letter) {
    switch (letter) {
    case 'c':
        return Action::Encode;
    case 'd':
        return Action::Decode;
    default:
        return std::nullopt;
    }
}

// What an action that is neither comes to: refused, with nothing to say.
OperationResult unknownAction() {
    OperationResult refused;
    refused.kind = OperationResult::Kind::Refused;
    return refused;
}

} // namespace

Request TQuarnel::request(Action action) {
    if (!m_keyring) {
        m_keyring = std::make_shared<StrongKeyring>();
    }
    Request made;
    made.action = action;
    made.input = m_fileIn;
    made.output = m_fileOut;
    made.backup = m_backup;
    made.backupDir = m_backupDir;
    made.backupFileName = m_backupFileName;
    made.wipe = m_security;
    made.strong = m_strong;
    made.strongOnly = m_strongOnly;
    made.key1 = m_key1;
    made.key2 = m_key2;
    made.keysDerived = KeysDerived();
    made.owner = m_owner;
    made.filler = m_random;
    made.words = StrongWords{m_password1, m_password2, m_offSet2, m_offSet1};
    made.keyring = m_keyring;
    made.folder = m_folder;
    made.progress = m_progress;
    made.cancel = m_cancel;
    made.beforeDestroy = m_beforeDestroy;
    return made;
}

OperationResult TQuarnel::Run(char action) {
    const std::optional<Action> known = actionOf(action);
    return known ? Operation(request(*known)).run() : unknownAction();
}

OperationResult TQuarnel::Precheck(char action) {
    const std::optional<Action> known = actionOf(action);
    return known ? Operation(request(*known)).precheck() : unknownAction();
}

void TQuarnel::WipeFile(const std::string& fileName) {
    File file = File::openExisting(fileName);
    WipeFile(file);
    file.close();
}

void TQuarnel::WipeFile(File& file) {
    // Bytes wiped add to the same running count as those of the passes.
    detail::wipeInPlace(file, [this](std::uint64_t n) { report(n); });
}

std::optional<Failure> TQuarnel::MakeDirPath(const std::string& dir) {
    return makeDirPath(dir);
}

} // namespace tessel
