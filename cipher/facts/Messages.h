// The component's messages, exactly as its users know them: every outcome of an Encode or Decode
// that is not a plain success carries one. They are Windows-1252 byte strings, like every text of
// the component.
#pragma once

namespace tessel {

struct QuarnelMessages {
    static constexpr const char* MsgMaxChars = "Max 6 char.";
    static constexpr const char* MsgFileLocked = "File Locked";
    static constexpr const char* MsgFileNotExist = "File not exist";
    static constexpr const char* MsgFileNotLocked = "File not Locked";
    static constexpr const char* MsgPasswordIncorrect = "Password incorrect";
    static constexpr const char* MsgInternalProblem = "Possible Internal problem, contact Pellworth";
    static constexpr const char* MsgKeyWordsMissing =
        "Key words missing: both parts and both offset words need at least one character";
    // Refusals and failures around the messages above; each comes with its cause as detail.
    static constexpr const char* MsgSymbolicLink = "File is a symbolic link: select the file itself";
    static constexpr const char* MsgHardLinks =
        "File has more than one name (hard links), and the others would keep its data: remove them first";
    static constexpr const char* MsgNotRemovable = "File can't be removed from its folder: nothing was done";
    static constexpr const char* MsgBackupFailedEncode = "Backup copy could not be made: nothing was done";
    static constexpr const char* MsgBackupFailedDecode =
        "Backup copy could not be made: the locked file was kept, the restored file removed";
    static constexpr const char* MsgChangedWhileEncoding = "File changed while it was being encoded";
    static constexpr const char* MsgChangedWhileDecoding = "File changed while it was being decoded";
    static constexpr const char* MsgWipeFailed =
        "File removed, but overwriting it failed part-way: some of its bytes may still be on the disk; the new "
        "file is now the only copy";
    static constexpr const char* MsgWipedNotRemoved =
        "File overwritten, but it could not be removed: the new file is now the only copy";
    static constexpr const char* MsgPartlyWipedNotRemoved =
        "File overwritten only in part, and it could not be removed: the new file is now the only whole copy";
    static constexpr const char* MsgRemovalNotFlushed =
        "File removed, but its folder could not be flushed: after a power cut it may be back beside the new file";
    static constexpr const char* MsgInputGone = "File was removed by something else meanwhile: the new file was kept";
    static constexpr const char* MsgBackupIsOutput =
        "Backup copy would replace the new file: choose another name or folder for it; nothing was done";
    static constexpr const char* MsgBackupIsInput =
        "Backup copy would replace the file itself: choose another name or folder for it; nothing was done";
    static constexpr const char* MsgDamaged =
        "Locked file is damaged: it is not the file that was locked; it was kept, nothing was written";
    static constexpr const char* MsgUnknownKind =
        "Locked file is of a kind this version of Tessel can't open: it was kept, nothing was written";
    static constexpr const char* MsgNotStrong =
        "Locked file is of the fixed format, and only strong files are to be opened: it was kept, nothing was written";
    static constexpr const char* MsgTooCostly =
        "Locked file asks for more memory or time than Tessel allows: it was kept, nothing was written";
    static constexpr const char* MsgNoMemoryForKey =
        "Not enough memory to make the key from the key words: nothing was done";
    static constexpr const char* MsgNameTooLong =
        "New file's name is too long for the file system: choose a shorter one; nothing was done";
    static constexpr const char* MsgChecksumUnreadable =
        "File opened, but the checksum stored with it could not be read: it was not checked for damage";
    /// Decode of a file that starts with the marker but can't hold both headers.
    static constexpr const char* MsgTooShortToOpen =
        "File starts with LOCKED but is too short to be a locked file: nothing was changed";
};

} // namespace tessel
