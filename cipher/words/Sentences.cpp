#include "words/Sentences.h"

#include "files/FileError.h"
#include "strong/StrongHeader.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace tessel {

const char* labelOf(Entry entry) {
    static constexpr std::array<const char*, 5> labels{"First Part", "Second Part", "SOffSet Number", "OffSet Number",
                                                       "Owner"};
    return labels[static_cast<std::size_t>(entry)];
}

namespace {

std::string number(const Failure& failure, std::size_t i) {
    return std::to_string(failure.numbers.at(i));
}

const char* changeWords(Change change) {
    switch (change) {
    case Change::Replaced:
        return "another file took its name";
    case Change::Resized:
        return "its size changed";
    case Change::Written:
        return "it was written to";
    case Change::Attributes:
        return "its name, owner or permissions changed";
    case Change::Moved:
        return "it was moved";
    }
    return "it changed";
}

// The reasons about a file's own kind and state.
std::string fileReason(const Failure& failure, const QuoteName& quote) {
    switch (failure.reason) {
    case Reason::NoFileChosen:
        return "no file was chosen";
    case Reason::NoSuchFile:
        return "there is no such file";
    case Reason::IsFolder:
        return "it is a folder";
    case Reason::NotRegularFile:
        return "it is not a regular file (a pipe, socket or device)";
    case Reason::ReadOnly:
        return "it is read-only";
    case Reason::SymbolicLink:
        return "it is a symbolic link";
    case Reason::LinkTo:
        return "it is a link to " + quoted(quote, failure.otherPath);
    case Reason::LinkInSharedStickyFolder:
        return "it leads through the link " + quoted(quote, failure.otherPath) +
               ", which another user made in a sticky folder everyone may write to";
    case Reason::EndsTooEarly:
        return "the file ends too early";
    case Reason::ShorterThan:
        return "it is shorter than " + number(failure, 0) + " bytes";
    case Reason::TooShortToOpen:
        return "it is " + number(failure, 0) + " bytes long, and a locked file has at least " + number(failure, 1);
    case Reason::HardLinks:
        return "it has " + number(failure, 0) + " names";
    case Reason::NameTooLong:
        return "its name is " + number(failure, 0) + " bytes long, and a file system allows at most " +
               number(failure, 1);
    case Reason::NamesNoFile:
        return "it names no file: type a name for the new file";
    case Reason::Exists:
        return "it exists already, and Tessel never replaces a file";
    case Reason::AnotherFolder:
        return "it is another folder than the one listed";
    case Reason::Immutable:
        return "it is immutable or append-only (chattr)";
    case Reason::OnReadOnlyFileSystem:
        return "it is on a read-only file system";
    case Reason::MayNotWrite:
        return "you may not write it";
    case Reason::Changed:
        return changeWords(failure.change);
    case Reason::ChangedWhileRead:
        return std::string(changeWords(failure.change)) + " while it was read";
    default:
        return {};
    }
}

// The reasons about removing a file from its folder, and about a backup.
std::string removalReason(const Failure& failure) {
    switch (failure.reason) {
    case Reason::FolderForbidsRemoval:
        return "its folder does not let files be removed";
    case Reason::StickyFolderNotYours:
        return "its folder is sticky and neither the file nor the folder is yours";
    case Reason::FolderImmutable:
        return "its folder is immutable (chattr), so no file can be removed from it";
    case Reason::FolderAppendOnly:
        return "its folder is append-only (chattr), so no file can be removed from it";
    case Reason::FileImmutable:
        return "the file is immutable (chattr), so it can't be removed";
    case Reason::FileAppendOnly:
        return "the file is append-only (chattr), so it can't be removed";
    case Reason::BackupFolderUnmade:
        return "its folder can't be made";
    case Reason::BackupIsNewFile:
        return "it is the new file's own name";
    case Reason::BackupIsFile:
        return "it is the file's own name";
    case Reason::NoThread:
        return "no thread could be started to work beside this one";
    case Reason::WrittenWhileOverwritten:
        return "another program wrote to it while it was overwritten";
    case Reason::WrittenAsRemoved:
        return "another program wrote to it as it was removed";
    default:
        return {};
    }
}

// The verdict on one chunk of a strong file: which one, and what is wrong with it.
std::string chunkReason(Reason reason, const Failure& failure) {
    const std::string which = "chunk " + number(failure, 0) + " of " + number(failure, 1);
    switch (reason) {
    case Reason::ChunkDamaged:
        return which + " is damaged: it does not open with its key";
    case Reason::ChunkNotMarkedLast:
        return "it is cut short: " + which + " should be its last and is not marked so";
    case Reason::ChunkAfterLast:
        return "something follows its end: " + which + " is marked as the last";
    case Reason::EndsInChunk:
        return "it ends early, in " + which;
    case Reason::ChunkDiffers:
        return failure.numbers[0] == 0 ? std::string("its bytes are not those that were written")
                                       : "the plain bytes of " + which + " are not those of the file compared with";
    default:
        return {};
    }
}

// The reasons about a locked file's contents: its checksum, its header, its chunks.
std::string contentReason(const Failure& failure) {
    switch (failure.reason) {
    case Reason::NotGivenBack:
        return failure.because == Reason::None
                   ? std::string("the new file does not give back the input's bytes")
                   : "the new file does not give back the input's bytes: " + chunkReason(failure.because, failure);
    case Reason::SizeUnlikeLocked:
        return "it is " + number(failure, 0) + " bytes long, and was " + number(failure, 1) + " when it was locked";
    case Reason::ChecksumDiffers:
        return "its checksum is not the one stored when it was locked";
    case Reason::ChecksumOfLaterForm:
        return "its checksum is stored in a later version's form, which this one can't read";
    case Reason::ChecksumOfUnknownAlgorithm:
        return "its checksum was made with an algorithm this version does not know";
    case Reason::ChecksumNotARecord:
        return "what is stored as its checksum is not a checksum record";
    case Reason::HashMemory:
        return "the password hash needs " + number(failure, 0) + " MiB of memory";
    case Reason::HeaderDamaged:
        return "its header is damaged: the header's checksum does not match";
    case Reason::UnknownVersion:
        return "its header is of version " + number(failure, 0) +
               ", or names a key or cipher that this version does not know";
    case Reason::TooCostly:
        return "its key takes " + number(failure, 0) + " passes over " + number(failure, 1) + " MiB in chunks of 2^" +
               number(failure, 2) + " bytes; Tessel allows " + std::to_string(StrongLimits::MinPasses) + " to " +
               std::to_string(StrongLimits::MaxPasses) + " passes over " +
               std::to_string(StrongLimits::MinMemoryKiB / 1024) + " to " +
               std::to_string(StrongLimits::MaxMemoryKiB / 1024) + " MiB";
    case Reason::CutInHeader:
        return "it is cut short: it ends inside its header";
    case Reason::EndsInsideChunk:
        return "it ends inside a chunk: it was cut short, or bytes were added to it";
    case Reason::ChunkDamaged:
    case Reason::ChunkNotMarkedLast:
    case Reason::ChunkAfterLast:
    case Reason::EndsInChunk:
    case Reason::ChunkDiffers:
        return chunkReason(failure.reason, failure);
    case Reason::Library:
        return failure.text;
    default:
        return {};
    }
}

// Whether the reason speaks of the second file itself, so that the line need not name it again.
bool reasonNamesOther(const Failure& failure) {
    return failure.reason == Reason::LinkTo || failure.reason == Reason::LinkInSharedStickyFolder;
}

} // namespace

std::string quoted(const QuoteName& quote, const std::string& name) {
    return quote ? quote(name) : "\"" + name + "\"";
}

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

std::string reasonOf(const Failure& failure, const QuoteName& quote) {
    if (failure.reason == Reason::None) {
        return {};
    }
    std::string words = fileReason(failure, quote);
    if (words.empty()) {
        words = removalReason(failure);
    }
    if (words.empty()) {
        words = contentReason(failure);
    }
    return words;
}

std::string describe(const std::exception& error, const QuoteName& quote) {
    if (const auto* failed = dynamic_cast<const FileError*>(&error)) {
        return describe(failed->failure(), quote);
    }
    return error.what();
}

std::string describe(const Failure& failure, const QuoteName& quote) {
    std::string text = stepName(failure.step);
    if (!failure.path.empty()) {
        text += " " + quoted(quote, failure.path);
    }
    if (!failure.otherPath.empty() && !reasonNamesOther(failure)) {
        text += failure.step == Step::Backup ? " from " : " to ";
        text += quoted(quote, failure.otherPath);
    }
    text += " failed: ";
    if (const std::string reason = reasonOf(failure, quote); !reason.empty()) {
        text += reason;
        if (failure.errorNumber != 0) {
            text += std::string(" (") + std::strerror(failure.errorNumber) + ")";
        }
    } else {
        text += std::strerror(failure.errorNumber);
    }
    return text;
}

std::string FailureWords::joined() const {
    if (cause.empty() || left.empty()) {
        return cause + left;
    }
    return cause + "; " + left;
}

namespace {

std::string clause(const Left& left, const QuoteName& quote) {
    const std::string name = left.name.empty() ? std::string() : quoted(quote, left.name);
    switch (left.what) {
    case Left::What::NothingWritten:
        return "nothing was written";
    case Left::What::BothKept:
        return "both were kept";
    case Left::What::Kept:
        return name + " was kept";
    case Left::What::KeptAs:
        return name + " was kept as " + quoted(quote, left.other);
    case Left::What::HeldNameKeptAs:
        return "the file that had its name was kept as " + quoted(quote, left.other);
    case Left::What::RemovedAgain:
        return name + " was removed again";
    case Left::What::NotRemovedAgain:
        return name + " could not be removed again";
    case Left::What::WrittenNotRemovedAgain:
        return name + " was written and could not be removed again";
    case Left::What::Removed:
        return name + " was removed";
    case Left::What::HoldsWhatWasRead:
        return name + " holds what was read";
    case Left::What::HoldsItsData:
        return name + " holds its data";
    case Left::What::WhatIsLeftOfIt:
        return name + " is what is left of it";
    case Left::What::WhatIsLeftOfItInPart:
        return name + " is what is left of it, overwritten only in part";
    case Left::What::ChangedKeptAs:
        return "it was kept as " + quoted(quote, left.other) +
               ", overwritten as far as it was read and holding what was written to it since";
    case Left::What::WrittenWentWithIt:
        return "what it wrote from then on went with it";
    case Left::What::BothThere:
        return "both are there";
    case Left::What::BothFilesThere:
        return "both files are there";
    }
    return {};
}

std::string leftWords(const std::vector<Left>& left, const QuoteName& quote) {
    std::string text;
    for (const Left& each : left) {
        if (!text.empty()) {
            const bool after = each.what == Left::What::BothThere || each.what == Left::What::BothFilesThere;
            text += after ? ": " : ", and ";
        }
        text += clause(each, quote);
    }
    return text;
}

} // namespace

FailureWords OperationResult::words(const QuoteName& quote) const {
    return {failure ? describe(*failure, quote) : std::string(), leftWords(left, quote)};
}

std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote) {
    std::string line = (encoding ? "locked as " : "opened as ") + quoted(quote, shownOutput);
    if (result.strong) {
        line += encoding ? " with the strong lock" : " (strong lock: every chunk checked)";
    }
    if (result.backupMade) {
        line += ", copy kept as " + quoted(quote, result.backupPath);
    }
    if (result.wiped) {
        line += ", the original overwritten";
    }
    if (result.integrity == OperationResult::Integrity::Unchecked) {
        line += " (not checked for damage: the locked file carries no checksum)";
    } else if (result.integrity == OperationResult::Integrity::Unreadable) {
        line += " (not checked for damage: its checksum could not be read)";
    } else if (result.integrity == OperationResult::Integrity::NotRecorded) {
        line += " (no checksum stored: the file system keeps no extended attributes)";
    }
    return line;
}

bool showsMessage(const OperationResult& result) {
    return result.kind != OperationResult::Kind::Done && result.kind != OperationResult::Kind::Cancelled &&
           !result.message.empty();
}

std::string describe(const SettingsProblem& problem, const QuoteName& quote, bool showText) {
    const std::string label = std::string("The ") + labelOf(problem.entry);
    switch (problem.kind) {
    case SettingsProblem::Kind::Empty:
        return label + " is empty: both parts and both offset numbers need at least one character";
    case SettingsProblem::Kind::NoByte:
        return label + " holds " + (showText ? quoted(quote, problem.character) + ", " : std::string()) +
               "a character locked files can't store (it has no Windows-1252 byte): use the letters, digits and "
               "signs of Western European languages";
    case SettingsProblem::Kind::TooLong:
        break;
    }
    // Parts are not stored, the owner is: its limit is the locked file's.
    return label + " is " + std::to_string(problem.length) + " characters long: at most " +
           std::to_string(problem.limit) + (problem.entry == Entry::Owner ? " fit in a locked file" : " are allowed");
}

std::string whyInaccessible(const Failure& cause, const QuoteName& quote) {
    return cause.reason == Reason::None ? describe(cause, quote) : reasonOf(cause, quote);
}

std::string describe(const Cleaned& cleaned, const QuoteName& quote) {
    const std::string whole = "; " + quoted(quote, cleaned.whole) + " is whole";
    switch (cleaned.what) {
    case Cleaned::What::LockedCopyRemoved:
        return "removed: a locked copy left by an interrupted run of Tessel" + whole;
    case Cleaned::What::PlainCopyWiped:
        return "overwritten and removed: plain bytes left by an interrupted run of Tessel" + whole;
    }
    return {};
}

} // namespace tessel
