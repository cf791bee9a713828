// One Encode or Decode as a plain value: what to do, to which names, with which options and keys,
// and whom to tell how it goes. The component builds it from its properties; nothing below the
// component sees the component itself.
#pragma once

#include "fixed/LockedHeader.h"
#include "secure/SecretText.h"
#include "strong/StrongKeys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessel {

class Folder;

enum class Action { Encode, Decode };

/// Progress: bytes done out of bytes to do, over all the phases and checks of an operation.
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;
/// Asked between runs of the stream and between steps, until the input is being destroyed: true
/// stops the operation with nothing changed.
using CancelCallback = std::function<bool()>;
/// Test seam: runs right before the input is checked to be unchanged and destroyed.
using HookCallback = std::function<void()>;

struct Request {
    Action action = Action::Encode;
    /// The file to encode or decode, and the file to write, relative to folder.
    std::string input;
    std::string output;
    /// Encode copies the input first, Decode keeps a copy of the locked file: to backupDir (ending
    /// in "/") + backupFileName.
    bool backup = false;
    std::string backupDir;
    std::string backupFileName;
    /// The input is overwritten with zero bytes before it goes.
    bool wipe = false;
    /// Encode writes the strong format; Decode opens either kind, whatever this says.
    bool strong = false;
    /// Decode refuses a file of the fixed format, which is not authenticated.
    bool strongOnly = false;

    /// The fixed format's keys of the inner and the outer layer; keysDerived is false when a key
    /// word was empty, and the operation refuses.
    SecretText key1;
    SecretText key2;
    bool keysDerived = false;
    /// The owner, and where the filler of its header field comes from (none: a clock-seeded source).
    ByteString owner;
    OwnerFiller filler;
    /// The strong format's key words, and where its keys are made and kept.
    StrongWords words;
    std::shared_ptr<StrongKeyring> keyring;

    /// The folder names are looked up in; none: the current directory when the operation starts.
    std::shared_ptr<const Folder> folder;
    ProgressCallback progress;
    CancelCallback cancel;
    HookCallback beforeDestroy;

    bool encoding() const { return action == Action::Encode; }
};

} // namespace tessel
