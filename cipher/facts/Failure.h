// What went wrong in a file operation, kept typed until a front end words it for its user.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace tessel {

/// The step of an operation that failed.
enum class Step {
    Open,
    Status,
    Read,
    Write,
    Create,
    Flush,
    ReadBack,
    Name,
    Rename,
    Backup,
    Remove,
    Wipe,
    Check,
    Owner,
    Mode,
    Times,
    Attribute,
    Folder,
    Close,
};

/// The word for a step in a sentence ("writing", "flushing", ...).
const char* stepName(Step step);

/// How a file was found changed since it was first looked at.
enum class Change {
    /// Another file took its name.
    Replaced,
    /// Its size changed.
    Resized,
    /// It was written to.
    Written,
    /// Its name, owner or permissions changed.
    Attributes,
    /// It is no longer where it was put.
    Moved,
};

/// Why a step failed, where the error number can't say it (or says too little); the words unit
/// words it. The numbers a reason speaks of are in Failure::numbers, in the order given here.
enum class Reason {
    /// The error number says it all.
    None,
    NoFileChosen,
    NoSuchFile,
    IsFolder,
    NotRegularFile,
    ReadOnly,
    SymbolicLink,
    /// otherPath: where the link leads.
    LinkTo,
    /// otherPath: the link, made by another user in a sticky folder everyone may write to.
    LinkInSharedStickyFolder,
    EndsTooEarly,
    /// The least size a file must have.
    ShorterThan,
    /// The file's size, and the least a locked file has.
    TooShortToOpen,
    /// How many names the file has.
    HardLinks,
    /// The name's length in bytes, and the most a file system allows.
    NameTooLong,
    NamesNoFile,
    Exists,
    /// A folder found at a listed folder's name is another one.
    AnotherFolder,
    Immutable,
    OnReadOnlyFileSystem,
    MayNotWrite,
    FolderForbidsRemoval,
    StickyFolderNotYours,
    FolderImmutable,
    FolderAppendOnly,
    FileImmutable,
    FileAppendOnly,
    /// Failure::change says how.
    Changed,
    /// Failure::change says how.
    ChangedWhileRead,
    /// because: the chunk's verdict where there is one (ChunkDamaged ... ChunkDiffers).
    NotGivenBack,
    BackupFolderUnmade,
    BackupIsNewFile,
    BackupIsFile,
    /// A fixed file where only strong ones are to be opened.
    NotAuthenticated,
    NoThread,
    WrittenWhileOverwritten,
    WrittenAsRemoved,
    /// The file's size, and its size when it was locked.
    SizeUnlikeLocked,
    ChecksumDiffers,
    ChecksumOfLaterForm,
    ChecksumOfUnknownAlgorithm,
    ChecksumNotARecord,
    /// The password hash's memory in MiB.
    HashMemory,
    HeaderDamaged,
    /// The header's version.
    UnknownVersion,
    /// Passes, MiB, and the chunk size's power of two.
    TooCostly,
    CutInHeader,
    EndsInsideChunk,
    // The verdicts on a strong file's chunks: the chunk, and how many there are.
    ChunkDamaged,
    ChunkNotMarkedLast,
    ChunkAfterLast,
    EndsInChunk,
    ChunkDiffers,
    /// Failure::text: a library's own words.
    Library,
};

struct Failure {
    Step step = Step::Open;
    /// The file or folder the step was about, as the user named it.
    std::string path;
    /// The second file of a step about two (a rename's target, the file a copy was made from), or
    /// the file the reason speaks of (a link's target); quoted as the front end quotes names.
    std::string otherPath;
    /// The system's error number; 0 when the cause is in the reason alone.
    int errorNumber = 0;
    Reason reason = Reason::None;
    /// The numbers the reason speaks of (see Reason).
    std::array<std::uint64_t, 3> numbers{};
    Change change = Change::Replaced;
    /// NotGivenBack: the verdict on the chunk that was not given back.
    Reason because = Reason::None;
    /// Reason::Library: what the library said.
    std::string text;
};

/// A failure with a reason and the numbers it speaks of.
inline Failure failureOf(Step step, std::string path, Reason reason, int errorNumber = 0,
                         std::array<std::uint64_t, 3> numbers = {}) {
    Failure failure;
    failure.step = step;
    failure.path = std::move(path);
    failure.reason = reason;
    failure.errorNumber = errorNumber;
    failure.numbers = numbers;
    return failure;
}

/// How a line names a file: in double quotes by default; a front end may quote as its users expect.
using QuoteName = std::function<std::string(const std::string&)>;

/// A failure of a step about two files (a rename's target, a link's target).
inline Failure failureBetween(Step step, std::string path, std::string otherPath, int errorNumber,
                              Reason reason = Reason::None) {
    Failure failure = failureOf(step, std::move(path), reason, errorNumber);
    failure.otherPath = std::move(otherPath);
    return failure;
}

} // namespace tessel
