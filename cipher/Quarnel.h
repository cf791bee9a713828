// TQuarnel: the file cipher component. It holds the settings of one Encode or Decode, derives the
// two keys, owns the locked-file format and runs the passes and the operations.
//
// Locked file: one header (LockedHeader.h), then the body: the input transformed with counters that
// start at the header's key-check bytes A and B. Encode wraps the input in two such layers.
#pragma once

#include "InfoBox.h"
#include "facts/FileStatus.h"
#include "facts/Messages.h"
#include "facts/OperationResult.h"
#include "fixed/LockedHeader.h"
#include "operation/LockedKind.h"
#include "operation/Request.h"
#include "secure/SecretText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

class File;
class Folder;
class StrongKeyring;

/// The component's built-in settings, all in one place.
struct QuarnelDefaults {
    /// Offset word both offsets start with (7 characters).
    static constexpr const char* OffSet = "Quarnel";
    /// Part both password parts start with (4 characters).
    static constexpr const char* Password = "Vell";
    /// Part stored instead of one that is longer than 6 characters (4 characters).
    static constexpr const char* FallbackPassword = "Tess";
    static constexpr const char* Owner = "Self";
};

/// How the front ends word the three statuses.
struct StatusWords {
    static constexpr const char* Free = "File Free";
    static constexpr const char* Locked = "File Locked";
    static constexpr const char* Inaccessible = "File access denied";
};

/// What Tessel is, in the banner of the component and of the window.
inline constexpr const char* kTagline = "files locked with two parts and two offset words";

/// The ending a locked file's name gets by default, and loses again on decode.
inline constexpr const char* kLockedSuffix = ".Tessel";

/// The name a locked file gets by default: name with kLockedSuffix.
inline std::string lockedNameOf(const std::string& name) {
    return name + kLockedSuffix;
}

/// The name a locked file gives back by default: name without kLockedSuffix, where it ends in it
/// after at least one character of its own; none otherwise.
inline std::optional<std::string> plainNameOf(const std::string& name) {
    const std::string_view suffix = kLockedSuffix;
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    return name.substr(0, name.size() - suffix.size());
}

class TQuarnel : public QuarnelMessages {
public:
    static constexpr std::size_t BlockSize = kBlockSize;
    static constexpr std::size_t MarkerSize = LockedHeader::MarkerSize;
    static constexpr std::size_t OwnerFieldSize = LockedHeader::OwnerFieldSize;
    static constexpr std::size_t HeaderSize = LockedHeader::Size;
    static constexpr std::size_t MaxOwner = LockedHeader::MaxOwner;
    static constexpr std::size_t MaxPassword = 6;

    static constexpr const char* Marker = LockedHeader::Marker;

    /// Filler byte source for the owner field; each value is reduced to 0..254.
    using RandomSource = OwnerFiller;
    /// Progress of Run: bytes done out of bytes to do, over all its phases and checks.
    using Progress = ProgressCallback;
    /// Test seam: runs right before Run checks that the input is unchanged and destroys it.
    using Hook = HookCallback;
    /// Asked between runs of the stream and between steps, until the input is being destroyed:
    /// true stops the operation with nothing changed.
    using CancelCheck = CancelCallback;

    /// Stores the start values and derives both keys. Messages go to the given box, which must
    /// outlive the component.
    explicit TQuarnel(InfoBox& infoBox);

    // Properties. Writers enforce the rules; after any writer returns, each key is the derivation
    // of its offset word and part, or marked not derived when either is empty.
    const ByteString& About() const { return m_about; }
    void SetAbout(const ByteString& value);
    const ByteString& Owner() const { return m_owner; }
    void SetOwner(const ByteString& value);
    // The key words and the keys made from them live in guarded memory (SecretText.h); the
    // writers copy what they are given there, the readers give it out in place.
    const SecretText& OffSet1() const { return m_offSet1; }
    void SetOffSet1(std::string_view value);
    const SecretText& OffSet2() const { return m_offSet2; }
    void SetOffSet2(std::string_view value);
    const SecretText& Password1() const { return m_password1; }
    void SetPassword1(std::string_view value);
    const SecretText& Password2() const { return m_password2; }
    void SetPassword2(std::string_view value);
    const std::string& File_Out() const { return m_fileOut; }
    void SetFile_Out(const std::string& value) { m_fileOut = value; }
    const std::string& File_In() const { return m_fileIn; }
    void SetFile_In(const std::string& value) { m_fileIn = value; }
    bool Backup() const { return m_backup; }
    void SetBackup(bool value) { m_backup = value; }
    const std::string& BackupDir() const { return m_backupDir; }
    void SetBackupDir(const std::string& value) { m_backupDir = value; }
    const std::string& BackupFileName() const { return m_backupFileName; }
    void SetBackupFileName(const std::string& value) { m_backupFileName = value; }
    bool Security() const { return m_security; }
    void SetSecurity(bool value) { m_security = value; }
    /// Encode writes the strong format (authenticated, keyed by a password hash) instead of the
    /// fixed one. Decode opens either kind, whatever this says.
    bool Strong() const { return m_strong; }
    void SetStrong(bool value) { m_strong = value; }
    /// Decode refuses a file of the fixed format, which is not authenticated: anyone who holds
    /// one of the user's fixed files can make another that opens with the same key words.
    bool StrongOnly() const { return m_strongOnly; }
    void SetStrongOnly(bool value) { m_strongOnly = value; }
    /// Where the strong format's keys are made and kept: components that share one make the
    /// password hash once for a run's new files and once for each salt they open.
    void SetStrongKeyring(std::shared_ptr<StrongKeyring> keyring) { m_keyring = std::move(keyring); }
    const std::shared_ptr<StrongKeyring>& strongKeyring() const { return m_keyring; }

    const SecretText& FKey1() const { return m_key1; }
    const SecretText& FKey2() const { return m_key2; }
    /// False when an offset word or a part is empty: no key can be derived, and Run refuses.
    bool KeysDerived() const { return m_key1Derived && m_key2Derived; }
    const ByteString& OwnerField() const { return m_ownerField; }

    /// Appends the key derived from an offset word and a part to key. Both must be non-empty;
    /// the key has as many bytes as the part.
    static void DeriveKey(std::string_view offset, std::string_view part, SecretText& key);
    /// The key-check bytes A and B of a derived key.
    static std::uint8_t KeyCheckA(std::string_view key);
    static std::uint8_t KeyCheckB(std::string_view key);

    /// 0 free, 1 locked, 2 inaccessible (missing, read-only, not a regular file, shorter than 6
    /// bytes, empty name). Never raises and shows nothing.
    std::uint8_t GetFileStatus(const std::string& fileName) const noexcept;
    /// Why GetFileStatus says 2 for the file, typed (the step, the error number, a reason such as
    /// "it is read-only" or "there is no such file"); empty when it says 0 or 1. Never raises.
    std::optional<Failure> FileStatusCause(const std::string& fileName) const noexcept;
    /// The owner text of a locked file: the owner field up to its first "%", or the whole field
    /// when it holds none. Raises FileError when the file can't be opened or is shorter than 27 bytes.
    void ReadOwner(const std::string& fileName, ByteString& owner) const;
    /// Which format a file's first bytes announce; None when it can't be read or is neither.
    /// Never raises.
    LockedKind GetLockedKind(const std::string& fileName) const noexcept;

    /// Fills the owner field: Owner, "%", then filler from the random source.
    void ComposeOwnerField();
    /// Writes one layer: a locked file of inName to outName. The file is written without a name
    /// beside outName and named only when complete; that never replaces an existing outName.
    /// Raises FileError, and then leaves nothing behind.
    void EncodePass(const std::string& inName, const std::string& outName, std::string_view key);
    /// Peels one layer: restores the plain file of a locked inName to outName, as EncodePass
    /// writes. False, with nothing written, when the key-check bytes don't match. Raises FileError.
    bool DecodePass(const std::string& inName, const std::string& outName, std::string_view key);

    /// 'c' encodes File_In to File_Out (both layers in one stream), 'd' decodes it; anything
    /// else does nothing. Names are looked up once, relative to the folder (SetFolder; the current
    /// directory by default); the input is opened once and used through that descriptor; it is
    /// only destroyed once the output is on the disk, proven to give back its bytes, and named.
    /// Shows nothing and raises nothing: the outcome says what happened. Changes no property.
    OperationResult Run(char action);
    /// Shows the box for an outcome: the message with its cause beneath; nothing for a success
    /// without warning or a cancel.
    void ShowResult(const OperationResult& result);
    /// Run, then ShowResult.
    void Execute(char action);
    /// The operation of these settings, as the operation and the batch take it. Gives the
    /// component a keyring first where it has none, so that its operations share one.
    Request request(Action action);
    /// The refusals Run(action) would meet for File_In as things stand (status, link, hard links,
    /// a folder or file that won't let it be removed, a backup aimed at the input or output),
    /// without writing anything. Done when it would go ahead.
    OperationResult Precheck(char action);
    /// Overwrites the file with zero bytes in place, flushes it to the disk. Raises FileError.
    void WipeFile(const std::string& fileName);
    /// The same through an open file.
    void WipeFile(File& file);
    /// Creates every missing directory of a "/"-separated path. Goes on past a level it can't
    /// make, and returns the first such failure that isn't "exists"; empty when there was none.
    std::optional<Failure> MakeDirPath(const std::string& dir);

    void SetRandomSource(RandomSource source) { m_random = std::move(source); }
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    void SetBeforeDestroyHook(Hook hook) { m_beforeDestroy = std::move(hook); }
    void SetCancelCheck(CancelCheck check) { m_cancel = std::move(check); }
    /// The folder that names are looked up in; none: the current directory when Run starts.
    void SetFolder(std::shared_ptr<const Folder> folder) { m_folder = std::move(folder); }

    const Progress& progress() const { return m_progress; }
    const CancelCheck& cancelCheck() const { return m_cancel; }
    const Hook& beforeDestroyHook() const { return m_beforeDestroy; }
    const std::shared_ptr<const Folder>& folder() const { return m_folder; }

private:
    void derive(std::string_view offset, std::string_view part, SecretText& key, bool& derived);
    void writePassword(SecretText& stored, std::string_view value, const SecretText& offset, SecretText& key,
                       bool& derived);
    LockedHeader composeHeader(std::string_view key);
    void report(std::uint64_t bytes);

    InfoBox* m_infoBox;
    ByteString m_about;
    ByteString m_ownerField;
    ByteString m_owner;
    SecretText m_key1;
    SecretText m_password1;
    SecretText m_key2;
    SecretText m_password2;
    SecretText m_offSet1;
    SecretText m_offSet2;
    std::string m_fileOut;
    std::string m_fileIn;
    bool m_backup = false;
    std::string m_backupDir;
    std::string m_backupFileName;
    bool m_security = false;
    bool m_strong = false;
    bool m_strongOnly = false;
    bool m_key1Derived = false;
    bool m_key2Derived = false;

    RandomSource m_random;
    Progress m_progress;
    Hook m_beforeDestroy;
    CancelCheck m_cancel;
    std::shared_ptr<const Folder> m_folder;
    std::shared_ptr<StrongKeyring> m_keyring;
    // Progress of the passes and of WipeFile; an operation counts its own.
    std::uint64_t m_progressDone = 0;
};

/// A program's first step, before anything is opened or a key word read: the standard streams
/// that are closed are opened on /dev/null (so that no file opened later gets descriptor 0, 1 or
/// 2 and has messages written into it), and the process never writes a core dump, where key
/// words and keys could be read.
void startProcess() noexcept;

} // namespace tessel
