// The words for why a step failed: the step, the file, the reason and the system's error.
#include "words/Sentences.h"

#include "files/ErrorText.h"
#include "files/FileError.h"
#include "strong/StrongHeader.h"
#include "words/Translation.h"

#include <cstring>

namespace tessel {

namespace {

// Failure carries its figures by position, and the sentence that uses them sets what each position
// means. The at() call throws std::out_of_range when a reason comes with too few figures, so
// whoever fills in a Failure has to supply as many as the sentence for its reason asks for.
std::string number(const Failure& failure, std::size_t i) {
    return std::to_string(failure.numbers.at(i));
}

// These are whole clauses starting with "it" or "its", or naming the other file, because they are
// used in two ways: alone for Reason::Changed, and in front of "while it was read" for
// Reason::ChangedWhileRead.
const char* changeWords(Change change) {
    switch (change) {
    case Change::Replaced:
        return _("another file took its name");
    case Change::Resized:
        return _("its size changed");
    case Change::Written:
        return _("it was written to");
    case Change::Attributes:
        return _("its name, owner or permissions changed");
    case Change::Moved:
        return _("it was moved");
    }
    // Reached by a value that no case matches. The switch has no default, so a compiler that
    // checks switches over enums can point out a Change added later without words.
    return _("it changed");
}

// The reasons about a file's own kind and state.
std::string fileReason(const Failure& failure, const QuoteName& quote) {
    // Each case gives words that can follow "failed: " in describe(). An empty string means that
    // the reason isn't handled here, and reasonOf() then asks the next function, so a reason added
    // here needs text that isn't empty.
    switch (failure.reason) {
    case Reason::NoFileChosen:
        return _("no file was chosen");
    case Reason::NoSuchFile:
        return _("there is no such file");
    case Reason::IsFolder:
        return _("it is a folder");
    case Reason::NotRegularFile:
        return _("it is not a regular file (a pipe, socket or device)");
    case Reason::ReadOnly:
        return _("it is read-only");
    case Reason::SymbolicLink:
        return _("it is a symbolic link");
    case Reason::LinkTo:
        // This sentence and the next name otherPath themselves. A further reason that does so
        // belongs in reasonNamesOther() as well, or describe() would name the second file twice.
        return fill(_("it is a link to %1"), {quoted(quote, failure.otherPath)});
    case Reason::LinkInSharedStickyFolder:
        return fill(_("it leads through the link %1, which another user made in a sticky folder everyone may write to"),
                    {quoted(quote, failure.otherPath)});
    case Reason::EndsTooEarly:
        return _("the file ends too early");
    case Reason::ShorterThan:
        return fill(_("it is shorter than %1 bytes"), {number(failure, 0)});
    case Reason::TooShortToOpen:
        // The order of the figures matters: numbers[0] is the length found, numbers[1] the least a
        // locked file has. With 10 and 50 it reads "it is 10 bytes long, and a locked file has at
        // least 50".
        return fill(_("it is %1 bytes long, and a locked file has at least %2"),
                    {number(failure, 0), number(failure, 1)});
    case Reason::HardLinks:
        return fill(_("it has %1 names"), {number(failure, 0)});
    case Reason::NameTooLong:
        // Again the figure found comes first and the limit second, here counted in bytes. A name
        // with letters outside ASCII can pass the limit with fewer characters than the figure
        // suggests.
        return fill(_("its name is %1 bytes long, and a file system allows at most %2"),
                    {number(failure, 0), number(failure, 1)});
    case Reason::NamesNoFile:
        return _("it names no file: type a name for the new file");
    case Reason::Exists:
        return _("it exists already, and Tessel never replaces a file");
    case Reason::AnotherFolder:
        return _("it is another folder than the one listed");
    case Reason::Immutable:
        return _("it is immutable or append-only (chattr)");
    case Reason::OnReadOnlyFileSystem:
        return _("it is on a read-only file system");
    case Reason::MayNotWrite:
        return _("you may not write it");
    case Reason::Changed:
        return changeWords(failure.change);
    case Reason::ChangedWhileRead:
        // The change fills %1 as a finished clause: Change::Resized gives "its size changed while
        // it was read". The words from changeWords() are translated before they go in.
        return fill(_("%1 while it was read"), {changeWords(failure.change)});
    default:
        return {};
    }
}

// The reasons about removing a file from its folder, and about a backup.
std::string removalReason(const Failure& failure) {
    // Some reasons here, such as NotAuthenticated and NoThread, concern neither removal nor
    // backup. Which of the three functions holds a reason makes no difference to the result, as
    // long as just one of them has words for it: reasonOf() takes the first text it gets.
    switch (failure.reason) {
    case Reason::FolderForbidsRemoval:
        return _("its folder does not let files be removed");
    case Reason::StickyFolderNotYours:
        return _("its folder is sticky and neither the file nor the folder is yours");
    case Reason::FolderImmutable:
        return _("its folder is immutable (chattr), so no file can be removed from it");
    case Reason::FolderAppendOnly:
        return _("its folder is append-only (chattr), so no file can be removed from it");
    case Reason::FileImmutable:
        return _("the file is immutable (chattr), so it can't be removed");
    case Reason::FileAppendOnly:
        return _("the file is append-only (chattr), so it can't be removed");
    case Reason::BackupFolderUnmade:
        return _("its folder can't be made");
    case Reason::BackupIsNewFile:
        return _("it is the new file's own name");
    case Reason::BackupIsFile:
        return _("it is the file's own name");
    case Reason::NotAuthenticated:
        return _("the fixed format is not authenticated: anyone who holds a fixed file of yours can make one that "
                 "opens with your key words");
    case Reason::NoThread:
        return _("no thread could be started to work beside this one");
    case Reason::WrittenWhileOverwritten:
        return _("another program wrote to it while it was overwritten");
    case Reason::WrittenAsRemoved:
        return _("another program wrote to it as it was removed");
    default:
        return {};
    }
}

// The verdict on one chunk of a strong file: which one, and what is wrong with it.
std::string chunkReason(Reason reason, const Failure& failure) {
    // Built before the switch, so numbers[0] (which chunk) and numbers[1] (how many) must both be
    // there even for a sentence that names no chunk. With 3 and 8 it gives "chunk 3 of 8", which
    // the cases below set into their sentences.
    const std::string which = fill(_("chunk %1 of %2"), {number(failure, 0), number(failure, 1)});
    switch (reason) {
    case Reason::ChunkDamaged:
        return fill(_("%1 is damaged: it does not open with its key"), {which});
    case Reason::ChunkNotMarkedLast:
        return fill(_("it is cut short: %1 should be its last and is not marked so"), {which});
    case Reason::ChunkAfterLast:
        return fill(_("something follows its end: %1 is marked as the last"), {which});
    case Reason::EndsInChunk:
        return fill(_("it ends early, in %1"), {which});
    case Reason::ChunkDiffers:
        // A zero in numbers[0] means that no single chunk is to blame, so the sentence speaks of
        // the bytes as a whole. Any other value is shown as the chunk's number.
        return failure.numbers[0] == 0
                   ? std::string(_("its bytes are not those that were written"))
                   : fill(_("the plain bytes of %1 are not those of the file compared with"), {which});
    default:
        return {};
    }
}

// The reasons about a locked file's contents: its checksum, its header, its chunks.
std::string contentReason(const Failure& failure) {
    switch (failure.reason) {
    case Reason::NotGivenBack:
        // This reason can carry a second one in because, which says what was found wrong in the
        // new file. It must be a chunk reason, since chunkReason() has words for no others, and
        // the figures in numbers then belong to it. Without a second reason the sentence ends
        // before the colon.
        return failure.because == Reason::None ? std::string(_("the new file does not give back the input's bytes"))
                                               : fill(_("the new file does not give back the input's bytes: %1"),
                                                      {chunkReason(failure.because, failure)});
    case Reason::SizeUnlikeLocked:
        // The size now comes first, the size at locking second. With 90 and 100 it reads "it is 90
        // bytes long, and was 100 when it was locked".
        return fill(_("it is %1 bytes long, and was %2 when it was locked"), {number(failure, 0), number(failure, 1)});
    case Reason::ChecksumDiffers:
        return _("its checksum is not the one stored when it was locked");
    case Reason::ChecksumOfLaterForm:
        return _("its checksum is stored in a later version's form, which this one can't read");
    case Reason::ChecksumOfUnknownAlgorithm:
        return _("its checksum was made with an algorithm this version does not know");
    case Reason::ChecksumNotARecord:
        return _("what is stored as its checksum is not a checksum record");
    case Reason::HashMemory:
        return fill(_("the password hash needs %1 MiB of memory"), {number(failure, 0)});
    case Reason::HeaderDamaged:
        return _("its header is damaged: the header's checksum does not match");
    case Reason::UnknownVersion:
        return fill(_("its header is of version %1, or names a key, cipher or cost that this version does not know, "
                      "or holds other bytes where version 1 leaves zero bytes"),
                    {number(failure, 0)});
    case Reason::TooCostly:
        // The file's own three figures come first, then the three limits in the same order:
        // passes, memory, chunk size. The memory in numbers[1] must already be in MiB, while the
        // limit is kept in KiB and divided by 1024 here, so 2048 KiB would read as 2 MiB. Chunk
        // sizes are given as exponents: 16 stands for 2^16 = 65536 bytes.
        return fill(_("its key takes %1 passes over %2 MiB in chunks of 2^%3 bytes; Tessel allows at most %4 passes "
                      "over %5 MiB in chunks of 2^%6 bytes"),
                    {number(failure, 0), number(failure, 1), number(failure, 2),
                     std::to_string(StrongLimits::MaxPasses), std::to_string(StrongLimits::MaxMemoryKiB / 1024),
                     std::to_string(StrongLimits::MaxChunkLog)});
    case Reason::CutInHeader:
        return _("it is cut short: it ends inside its header");
    case Reason::EndsInsideChunk:
        return _("it ends inside a chunk: it was cut short, or bytes were added to it");
    case Reason::ChunkDamaged:
    case Reason::ChunkNotMarkedLast:
    case Reason::ChunkAfterLast:
    case Reason::EndsInChunk:
    case Reason::ChunkDiffers:
        // The same verdicts can be the main reason, as here, or the second one under NotGivenBack.
        // That is why chunkReason() takes the reason as a parameter of its own and doesn't read it
        // from the failure.
        return chunkReason(failure.reason, failure);
    case Reason::Library:
        // Passed on as it stands, without translation. If it is empty, reasonOf() returns nothing
        // and describe() falls back on the system's error text.
        return failure.text;
    default:
        return {};
    }
}

// Whether the reason speaks of the second file itself, so that the line need not name it again.
bool reasonNamesOther(const Failure& failure) {
    // Without this check a link would be named twice, as in: opening "a" to "b" failed: it is a
    // link to "b".
    return failure.reason == Reason::LinkTo || failure.reason == Reason::LinkInSharedStickyFolder;
}

} // namespace

// The phrases are marked for translation but returned in English, so whoever shows one has to pass
// it through _() first, as describe() does. Each must read well with a quoted path right after it
// and "failed" behind that, which is why some end in "of", "to" or "beside".
const char* stepName(Step step) {
    switch (step) {
    case Step::Open:
        return N_("opening");
    case Step::Status:
        return N_("looking at");
    case Step::Read:
        return N_("reading");
    case Step::Write:
        return N_("writing");
    case Step::Create:
        return N_("creating a new file beside");
    case Step::Flush:
        return N_("flushing");
    case Step::ReadBack:
        return N_("reading back");
    case Step::Name:
        return N_("naming");
    case Step::Rename:
        return N_("renaming");
    case Step::Backup:
        return N_("making the backup copy");
    case Step::Remove:
        return N_("removing");
    case Step::Wipe:
        return N_("overwriting");
    case Step::Check:
        return N_("checking");
    case Step::Owner:
        return N_("giving the owner to");
    case Step::Mode:
        return N_("setting the permissions of");
    case Step::Times:
        return N_("setting the dates of");
    case Step::Attribute:
        return N_("storing the checksum of");
    case Step::Folder:
        return N_("opening the folder");
    case Step::Close:
        return N_("closing");
    }
    // The words for a Step that no case matches, so that the sentence in describe() still has a
    // verb.
    return N_("working on");
}

// Asks the three functions in turn and keeps the first text that isn't empty. An empty result
// means that there is no reason to give, and callers must allow for it: describe() then uses the
// system's error alone. The second file's name can appear in the result, but not the step, the
// main path or the error number.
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
    // The pointer form of dynamic_cast gives null for any other exception instead of throwing. A
    // FileError gets the full sentence in the user's language; the others are shown by their
    // what() text, untranslated.
    if (const auto* failed = dynamic_cast<const FileError*>(&error)) {
        return describe(failed->failure(), quote);
    }
    return error.what();
}

std::string describe(const Failure& failure, const QuoteName& quote) {
    std::string cause = sys::errorText(failure.errorNumber);
    if (const std::string reason = reasonOf(failure, quote); !reason.empty()) {
        // The reason leads and the system's text follows in brackets. With error number 0 there is
        // no system error to quote, so the reason stands alone: Step::Open on a.txt with
        // Reason::ReadOnly gives: opening "a.txt" failed: it is read-only.
        cause = failure.errorNumber == 0 ? reason : reason + " (" + cause + ")";
    }
    const std::string step = _(stepName(failure.step));
    const std::string path = failure.path.empty() ? std::string() : quoted(quote, failure.path);
    // One name or none to show: either there is no second file, or the reason has already named
    // it. An empty path has its own sentence, so that no gap or empty quotes appear.
    if (failure.otherPath.empty() || reasonNamesOther(failure)) {
        return path.empty() ? fill(_("%1 failed: %2"), {step, cause})
                            : fill(_("%1 %2 failed: %3"), {step, path, cause});
    }
    // Whole sentences for each shape, so that a language may put the names where it needs them.
    const std::string other = quoted(quote, failure.otherPath);
    // A backup runs the other way from the remaining steps: path is the copy and otherPath its
    // source, so the names are joined by "from". Elsewhere it is "to", as in: renaming "a" to "b"
    // failed.
    if (failure.step == Step::Backup) {
        return path.empty() ? fill(_("%1 from %2 failed: %3"), {step, other, cause})
                            : fill(_("%1 %2 from %3 failed: %4"), {step, path, other, cause});
    }
    return path.empty() ? fill(_("%1 to %2 failed: %3"), {step, other, cause})
                        : fill(_("%1 %2 to %3 failed: %4"), {step, path, other, cause});
}

// Lets code that includes only the sentences' header, such as RunWords.cpp, get the system's text
// without the files' own header.
std::string errorWords(int errorNumber) {
    return sys::errorText(errorNumber);
}

} // namespace tessel
