#include "OperationSettings.h"

#include "Codepage.h"
#include "KeyStrength.h"
#include "Quarnel.h"

namespace tessel {

namespace {

// The first character of UTF-8 text that has no Windows-1252 byte.
std::string firstCharacterWithoutByte(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::string one(utf8.substr(i, length));
        if (!utf8ToCp1252(one)) {
            return one;
        }
        i += length;
    }
    return {};
}

SecretText bytesOf(const OperationSettings& settings, Entry entry) {
    return secretToCp1252(settings[entry]).value_or(SecretText());
}

} // namespace

std::optional<SettingsProblem> checkEntry(Entry entry, std::string_view text) {
    if (entry != Entry::Owner && text.empty()) {
        return SettingsProblem{entry, SettingsProblem::Kind::Empty, {}, 0, 0};
    }
    const std::optional<SecretText> bytes = secretToCp1252(text);
    if (!bytes) {
        return SettingsProblem{entry, SettingsProblem::Kind::NoByte, firstCharacterWithoutByte(text), 0, 0};
    }
    // The component would replace a longer part with one the user doesn't know, and cut a longer
    // owner; say so before anything happens instead.
    const bool part = entry == Entry::FirstPart || entry == Entry::SecondPart;
    const std::size_t limit = part ? TQuarnel::MaxPassword : TQuarnel::MaxOwner;
    if ((part || entry == Entry::Owner) && bytes->size() > limit) {
        return SettingsProblem{entry, SettingsProblem::Kind::TooLong, {}, bytes->size(), limit};
    }
    return std::nullopt;
}

std::optional<SettingsProblem> checkSettings(const OperationSettings& settings) {
    for (std::size_t i = 0; i < settings.entries.size(); ++i) {
        if (auto problem = checkEntry(static_cast<Entry>(i), settings.entries[i])) {
            return problem;
        }
    }
    return std::nullopt;
}

KeyStrength keyStrengthOf(const OperationSettings& settings) {
    const StrongWords words{bytesOf(settings, Entry::FirstPart), bytesOf(settings, Entry::SecondPart),
                            bytesOf(settings, Entry::SOffSetNumber), bytesOf(settings, Entry::OffSetNumber)};
    return estimateKeyStrength(words, std::string(bytesOf(settings, Entry::Owner).view()));
}

void applySettings(const OperationSettings& settings, TQuarnel& quarnel) {
    quarnel.SetBackup(settings.backup);
    if (settings.backup) {
        quarnel.SetBackupDir(settings.backupDir);
        quarnel.SetBackupFileName(settings.backupFileName);
    }
    // One guarded buffer for each entry's bytes in turn: the component copies what it keeps.
    SecretText bytes;
    const auto bytesOfEntry = [&](Entry entry) -> std::string_view {
        secretToCp1252(settings[entry], bytes);
        return bytes;
    };
    // Offsets before parts: writing an offset derives its key with the part written before, and
    // the part written next derives the final key.
    quarnel.SetOffSet1(bytesOfEntry(Entry::OffSetNumber));
    quarnel.SetOffSet2(bytesOfEntry(Entry::SOffSetNumber));
    quarnel.SetFile_In(settings.input);
    quarnel.SetFile_Out(settings.output);
    quarnel.SetOwner(std::string(bytesOfEntry(Entry::Owner)));
    quarnel.SetPassword1(bytesOfEntry(Entry::FirstPart));
    quarnel.SetPassword2(bytesOfEntry(Entry::SecondPart));
    quarnel.SetSecurity(settings.wipe);
    quarnel.SetStrong(settings.strong);
    quarnel.SetStrongOnly(settings.strongOnly);
}

} // namespace tessel
