// Text to bytes and back. Key words and owners are byte strings, one byte a character, in the
// Western code page (Windows-1252) of the platform where locked files were first made, so that
// the same words give the same keys everywhere.
#pragma once

#include "secure/SecretText.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessel {

/// Converts UTF-8 text to Windows-1252 bytes. Empty when the text is not valid UTF-8 or holds a
/// character that has no byte in that code page.
std::optional<std::string> utf8ToCp1252(std::string_view utf8);
/// The same for a key word, from its first byte to its last in guarded memory.
std::optional<SecretText> secretToCp1252(std::string_view utf8);
/// The same into out, in the memory it has where that is large enough; false, with out empty,
/// where utf8ToCp1252 is empty.
bool secretToCp1252(std::string_view utf8, SecretText& out);
/// Converts Windows-1252 bytes to UTF-8. The five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
/// map to the C1 control characters of the same value, so every byte string converts.
std::string cp1252ToUtf8(const std::string& bytes);

} // namespace tessel
