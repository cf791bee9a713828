/*
 * Turns the events of a run over files into short translated notes: folders that can't be used,
 * files passed over, and runs stopped early. The functions hold no state and write nothing; they
 * return the text for the caller to show. Names and reasons are set in as they come, with no
 * quotes added. Folder errors go through folderProblem(), which falls back on the system's own
 * text.
 */
#include "words/RunWords.h"

#include "words/Sentences.h"
#include "words/Translation.h"

#include <cerrno>

namespace tessel {

std::string folderProblem(int errorNumber) {
    // These three errors get words that speak of a folder, since the system's general text may
    // speak of a file. Any other number keeps the system's text.
    switch (errorNumber) {
    case ENOENT:
        return _("no such folder");
    case ENOTDIR:
        return _("not a folder");
    case ENAMETOOLONG:
        return _("its name is too long for the system");
    default:
        return errorWords(errorNumber);
    }
}

std::string outputFolderUnusable(const std::string& folder, int errorNumber) {
    return fill(_("cannot work in the output's directory %1: %2"), {folder, folderProblem(errorNumber)});
}

std::string leftoverSkipped(Leftover leftover, const std::string& whole) {
    // The advice depends on what the leftover holds. In these sentences %1 can occur more than
    // once, and the one value given fills every place.
    switch (leftover) {
    case Leftover::LockedCopy:
        return fill(_("skipped: a temporary file left by an interrupted run of Tessel (a locked copy of %1; %1 is "
                      "whole: delete the copy)"),
                    {whole});
    case Leftover::OverwrittenLocked:
        return fill(_("skipped: a temporary file left by an interrupted run of Tessel (what is left of a locked file "
                      "overwritten before its removal; %1 is whole: delete it)"),
                    {whole});
    case Leftover::Empty:
        return fill(_("skipped: a temporary file left by an interrupted run of Tessel (an empty file; %1 is whole: "
                      "delete it)"),
                    {whole});
    case Leftover::PlainBytes:
        // The one note that asks for a tool that overwrites, as a plain delete can leave readable
        // bytes on the disk. It also says to wait until the whole file opens, because until then
        // these bytes may be needed.
        return fill(_("skipped: a temporary file left by an interrupted run of Tessel (plain bytes of %1, perhaps cut "
                      "short or overwritten in part; %1 is whole: once it opens, delete them with a tool that "
                      "overwrites)"),
                    {whole});
    // Leaves the switch for the general sentence below, which names no file and advises no
    // deletion, as nothing is known of the contents.
    case Leftover::Unknown:
        break;
    }
    return _("skipped: a temporary file left by an interrupted run of Tessel");
}

std::string lockedAlreadySkipped() {
    return _("skipped: locked already");
}

std::string suffixMissingSkipped(const std::string& suffix) {
    return fill(_("does not end in %1: skipped"), {suffix});
}

std::string sameFileSkipped(const std::string& first) {
    return fill(_("skipped: the same file as %1, done once"), {first});
}

std::string unreadable(const std::string& reason) {
    return fill(_("cannot be read: %1"), {reason});
}

std::string unreachable(const std::string& reason) {
    return fill(_("cannot be reached: %1"), {reason});
}

std::string backupNamesCollide(const std::string& one, const std::string& other, const std::string& copy) {
    return fill(_("--backup: %1 and %2 would both be copied to %3"), {one, other, copy});
}

std::string cancelledFile(const std::string& left) {
    return fill(_("cancelled: %1"), {left});
}

std::string restNotReached(const std::string& cause) {
    // The cause is optional. If there is one it goes in front, followed by a colon.
    return cause.empty() ? _("cancelled: the files not yet reached were not changed")
                         : fill(_("%1: cancelled: the files not yet reached were not changed"), {cause});
}

std::string statusWithCause(const std::string& status, const std::string& why) {
    return fill(_("%1 (%2)"), {status, why});
}

} // namespace tessel
