/*
 * Puts the outcome of one file operation into a single line: the verb and new name first, then a
 * clause for each flag set in the result, and last at most one remark about the checksum.
 */
#include "ResultLine.h"

namespace tessel {

std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote) {
    // An empty quote can't be called, so it is tested first and plain double quotes stand in.
    const auto name = [&quote](const std::string& path) { return quote ? quote(path) : "\"" + path + "\""; };
    std::string line = (encoding ? "locked as " : "opened as ") + name(shownOutput);
    if (result.strong) {
        line += encoding ? " with the strong lock" : " (strong lock: every chunk checked)";
    }
    if (result.backupMade) {
        line += ", copy kept as " + name(result.backupPath);
    }
    if (result.wiped) {
        line += ", the original overwritten";
    }
    // Any other integrity value adds nothing to the line.
    if (result.integrity == OperationResult::Integrity::Unchecked) {
        line += " (not checked for damage: the locked file carries no checksum)";
    } else if (result.integrity == OperationResult::Integrity::Unreadable) {
        line += " (not checked for damage: its checksum could not be read)";
    } else if (result.integrity == OperationResult::Integrity::NotRecorded) {
        line += " (no checksum stored: the file system keeps no extended attributes)";
    }
    return line;
}

} // namespace tessel
