// What a front end collects for one Encode or Decode, the one check of it, and the one way it
// reaches the component. Front ends only word the problem for their own users.
#pragma once

#include "facts/SettingsProblem.h"
#include "secure/SecretText.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace tessel {

class TQuarnel;
struct KeyStrength;

struct OperationSettings {
    /// The four key words and the owner, as typed (UTF-8), indexed by Entry; in guarded memory.
    std::array<SecretText, 5> entries;
    /// The file to encode or decode and the file to write, as paths of this system.
    std::string input;
    std::string output;
    bool backup = false;
    /// The backup's folder (ending in "/") and name, used when backup is set.
    std::string backupDir;
    std::string backupFileName;
    /// Overwrite the input with zero bytes before it goes.
    bool wipe = false;
    /// Encode writes the strong format.
    bool strong = false;
    /// Decode refuses files of the fixed format.
    bool strongOnly = false;

    SecretText& operator[](Entry entry) { return entries[static_cast<std::size_t>(entry)]; }
    const SecretText& operator[](Entry entry) const { return entries[static_cast<std::size_t>(entry)]; }
};

/// The problem with one entry's text, or none. The owner may be empty; offset words may be of
/// any length, so that files locked with longer ones still open.
std::optional<SettingsProblem> checkEntry(Entry entry, std::string_view text);
/// The first problem, entries in the window's order, or none.
std::optional<SettingsProblem> checkSettings(const OperationSettings& settings);

/// How hard checked settings' key words are to guess, the owner counted as known to an attacker.
KeyStrength keyStrengthOf(const OperationSettings& settings);

/// Writes checked settings into the component: backup settings, offset words, names, owner and
/// then the parts, so that each key is derived from its final offset word and part.
void applySettings(const OperationSettings& settings, TQuarnel& quarnel);

} // namespace tessel
