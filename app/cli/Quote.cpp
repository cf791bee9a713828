/*
 * Makes names and messages printable by walking them one UTF-8 character at a time.
 * printableLength() decides for both public functions what may be shown, and a result of 0 sends a
 * single byte to escapeByte(). quoteName() first asks needsQuotes() whether the name can stay
 * bare, then builds a shell word from adjoining quoted pieces; escapeControls() writes the same
 * escapes without any quoting.
 */
#include "Quote.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace tessel::cli {

namespace {

// The length of the printable UTF-8 character at the start of text, or 0 when it starts with a
// control character, a C1 control, or bytes that are not UTF-8.
std::size_t printableLength(std::string_view text) {
    // Reads the first byte unchecked, so text must not be empty; the callers test that first.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0 and C1 are left out because they could only encode values below 0x80, which have a
    // one-byte form; leads above F4 would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // The lead byte alone does not rule these out: E0 80 80 has the right shape but decodes to 0.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // C1 controls, and the line and paragraph separators that some terminals break lines at.
    const bool control = (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029;
    if (overlong || surrogate || control || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

// The escape of one byte as C and bash's $'...' both read it.
std::string escapeByte(std::uint8_t byte) {
    switch (byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\v':
        return "\\v";
    default:
        break;
    }
    char octal[8];
    // Three digits even for small values, so that a digit following in the text is not read as
    // part of the escape: byte 0x1B before "1" gives \0331.
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
    return octal;
}

bool isSafeAscii(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '@':
    case '_':
        return true;
    case '~':
    case '#':
        // Special to the shell only at the start of a word.
        return !first;
    default:
        return false;
    }
}

// An empty name needs quotes, since a bare one would vanish from a command line. The scan stops at
// the first character that can't stand bare.
bool needsQuotes(std::string_view name) {
    if (name.empty()) {
        return true;
    }
    for (std::size_t i = 0; i < name.size();) {
        if (static_cast<std::uint8_t>(name[i]) >= 0x80) {
            const std::size_t length = printableLength(name.substr(i));
            if (length == 0) {
                return true;
            }
            i += length;
        } else if (isSafeAscii(name[i], i == 0)) {
            ++i;
        } else {
            return true;
        }
    }
    return false;
}

} // namespace

std::string quoteName(const std::string& name) {
    if (!needsQuotes(name)) {
        return name;
    }
    std::string quoted;
    bool inQuotes = false;
    // An escape or a quote can't be written inside single quotes, so the open piece ends first;
    // the shell joins adjoining pieces into one word.
    const auto closeQuotes = [&] {
        if (inQuotes) {
            quoted.push_back('\'');
            inQuotes = false;
        }
    };
    std::string_view rest = name;
    while (!rest.empty()) {
        const std::size_t length = printableLength(rest);
        if (length == 0) {
            closeQuotes();
            quoted += "$'" + escapeByte(static_cast<std::uint8_t>(rest.front())) + "'";
            // One byte is dropped even when a longer sequence was refused, and the scan resumes at
            // the next: C2 85 comes out as \302 and then \205.
            rest.remove_prefix(1);
        } else if (rest.front() == '\'') {
            closeQuotes();
            // The name it's becomes 'it'\''s': the piece closes, the quote stands escaped outside,
            // and the next character opens a new piece.
            quoted += "\\'";
            rest.remove_prefix(1);
        } else {
            if (!inQuotes) {
                quoted.push_back('\'');
                inQuotes = true;
            }
            quoted.append(rest.substr(0, length));
            rest.remove_prefix(length);
        }
    }
    closeQuotes();
    // An empty name never enters the loop and gets its pair of quotes here.
    return quoted.empty() ? "''" : quoted;
}

std::string escapeControls(const std::string& text) {
    std::string escaped;
    // A lower bound: an escape takes two or four characters for one byte, so the string may still
    // grow.
    escaped.reserve(text.size());
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t length = printableLength(rest);
        if (length == 0) {
            escaped += escapeByte(static_cast<std::uint8_t>(rest.front()));
            rest.remove_prefix(1);
        } else {
            escaped.append(rest.substr(0, length));
            rest.remove_prefix(length);
        }
    }
    return escaped;
}

} // namespace tessel::cli
