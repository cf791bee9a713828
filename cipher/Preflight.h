// What an Encode or Decode would be refused with, known before a key word is used and before a
// byte of the file is read: a front end asks it first, so that a refusal never comes after the
// key words were typed twice or the whole file was read.
#pragma once

#include "facts/Messages.h"
#include "facts/OperationResult.h"

namespace tessel {

class Folder;
class TQuarnel;

/// Decode of a file that starts with the marker but can't hold both headers.
inline constexpr const char* MsgTooShortToOpen = QuarnelMessages::MsgTooShortToOpen;

/// TQuarnel::Precheck(action) for the component's settings, then what Run would otherwise find
/// out only once it writes: for Decode, an input too short to hold both headers; for both, an
/// output with no name, in a folder that can't be opened, with a name too long for its file
/// system, or that exists already. Names are looked up relative to base (the current directory
/// when none). Done when the operation would go ahead. Writes nothing, raises nothing.
OperationResult Preflight(TQuarnel& quarnel, char action, const Folder* base = nullptr);

} // namespace tessel
