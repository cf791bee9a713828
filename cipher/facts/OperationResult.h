// OperationResult: what one Encode or Decode came to, as a value; front ends read it instead of
// guessing, and Sentences.h words it.
#pragma once

#include "facts/Failure.h"

#include <optional>
#include <string>
#include <vector>

namespace tessel {

/// The words beneath a failure's message, in UTF-8, kept in their parts so that no front end has to
/// take a sentence apart: why it failed, and what is left where.
struct FailureWords {
    std::string cause;
    std::string left;
    /// For an outcome that made its file: which kind of locked file it made or opened.
    std::string kind;
    bool empty() const { return cause.empty() && left.empty() && kind.empty(); }
    /// All on one line, the cause first.
    std::string joined() const;
};

/// One thing an operation that did not end as asked left behind, and where: the words unit joins
/// them into the line beneath the cause ("\"a\" was kept, and \"a.Tessel\" was removed again").
struct Left {
    enum class What {
        NothingWritten,
        BothKept,
        /// name was kept.
        Kept,
        /// name was kept as other.
        KeptAs,
        /// The file that had the input's name was kept as other.
        HeldNameKeptAs,
        RemovedAgain,
        NotRemovedAgain,
        WrittenNotRemovedAgain,
        Removed,
        HoldsWhatWasRead,
        HoldsItsData,
        WhatIsLeftOfIt,
        /// name is what is left of it, overwritten only in part.
        WhatIsLeftOfItInPart,
        /// The changed input was kept as other, overwritten as far as it was read and holding what
        /// was written to it since.
        ChangedKeptAs,
        /// What another program wrote as the input was removed went with it.
        WrittenWentWithIt,
        /// After the thing before it: both (files) are there.
        BothThere,
        BothFilesThere,
    };
    What what;
    std::string name;
    std::string other;
};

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
    /// What is left where, in order.
    std::vector<Left> left;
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
    /// The detail for users beneath the message, in its two parts, names quoted by quote.
    FailureWords words(const QuoteName& quote = {}) const;
    /// The detail on one line: the cause, then what is left where.
    std::string detail(const QuoteName& quote = {}) const { return words(quote).joined(); }
};

} // namespace tessel
