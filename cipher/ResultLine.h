// The words both front ends use for an operation that was done, made in one place from the
// typed result: the front end only chooses how names are quoted.
#pragma once

#include "Outcome.h"

#include <string>

namespace tessel {

/// "locked as OUTPUT" or "opened as OUTPUT" (and how, for the strong lock), then ", copy kept as
/// BACKUP" when a copy was made,
/// ", the original overwritten" when the input was wiped, and what became of the checksum kept
/// beside the locked file where it was not stored or not checked. shownOutput names the new file
/// as the user knows it.
std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote = {});

} // namespace tessel
