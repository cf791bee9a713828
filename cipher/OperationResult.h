// OperationResult: what one Encode or Decode came to, as a value; front ends read it instead of
// guessing, and Sentences.h words it.
#pragma once

#include "Failure.h"

#include <optional>
#include <string>

namespace tessel {

struct OperationResult {
    enum class Kind {
        /// The new file is named and checked; the input is gone.
        Done,
        /// Done, but something around it did not go as asked (message and failure say what).
        DoneWithWarning,
        /// Refused before anything was written; nothing changed.
        Refused,
        /// A step failed; failure says which, message what the user is left with.
        Failed,
        /// The user cancelled before the input was touched; nothing changed.
        Cancelled,
    };
    /// Whether the locked file's checksum was stored (encode) or checked (decode). Unchecked: the
    /// locked file carries none; Unreadable: it carries one this program can't read (failure
    /// says why).
    enum class Integrity { NotApplicable, Recorded, NotRecorded, Checked, Unchecked, Unreadable };

    Kind kind = Kind::Failed;
    /// One of the component's messages (Windows-1252 bytes); empty for Done and Cancelled.
    std::string message;
    /// The cause, typed.
    std::optional<Failure> failure;
    /// More words beside the cause (what is left where); names in it are marked with noteName(),
    /// so that detail() quotes them as the front end quotes names.
    std::string note;
    /// The new file, as File_Out named it.
    std::string output;
    bool backupMade = false;
    /// Where the copy was made, as the user named it; empty when none was.
    std::string backupPath;
    /// The input was overwritten with zero bytes before it went.
    bool wiped = false;
    Integrity integrity = Integrity::NotApplicable;
    /// The locked file is (encode) or was (decode) of the strong format.
    bool strong = false;
    /// The operation was an Encode; set with strong, once the file is being written.
    bool encoding = false;

    bool ok() const { return kind == Kind::Done || kind == Kind::DoneWithWarning; }
    /// The detail for users beneath the message: the cause, then the note, and for an outcome
    /// that made its file, which kind of locked file it made or opened.
    std::string detail(const QuoteName& quote = {}) const;
};

/// A file name inside OperationResult::note.
std::string noteName(const std::string& name);

} // namespace tessel
