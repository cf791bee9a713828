/*
 * Runs an action through the component and reads the outcome from what it leaves behind: a box
 * shown meanwhile, or no output on disk, means failure.
 */
#include "OperationCalls.h"

#include "MainUnit.h"

#include <sys/stat.h>

namespace tessel::pending {

OperationResult OperationCalls::Run(char action) {
    // Counted before Execute(), so earlier boxes don't fail this run.
    const int before = m_box.shownCount();
    m_quarnel.Execute(action);
    OperationResult result;
    struct stat st {};
    if (m_box.shownCount() != before || ::lstat(m_quarnel.File_Out().c_str(), &st) != 0) {
        result.kind = OperationResult::Kind::Failed;
        return result;
    }
    result.output = m_quarnel.File_Out();
    result.backupMade = m_quarnel.Backup();
    result.wiped = m_quarnel.Security();
    return result;
}

void OperationCalls::ShowResult(const OperationResult&) {}

OperationResult OperationCalls::Precheck(char) {
    return {};
}

} // namespace tessel::pending
