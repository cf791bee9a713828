#include "Outcome.h"

#include <cstdio>

namespace tessel {

namespace {

// A marked name is its bytes in hex between two separators, so that no byte of a name, however
// strange, can end the mark early.
constexpr char kNameStart = '\x1e';
constexpr char kNameEnd = '\x1f';

std::string unmark(const std::string& note, const QuoteName& quote) {
    std::string text;
    for (std::size_t i = 0; i < note.size(); ++i) {
        if (note[i] != kNameStart) {
            text += note[i];
            continue;
        }
        const std::size_t end = note.find(kNameEnd, i);
        std::string name;
        for (std::size_t j = i + 1; j + 1 < end; j += 2) {
            name += static_cast<char>(std::stoi(note.substr(j, 2), nullptr, 16));
        }
        text += quote ? quote(name) : "\"" + name + "\"";
        i = end;
    }
    return text;
}

} // namespace

std::string noteName(const std::string& name) {
    std::string marked(1, kNameStart);
    for (const char c : name) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        marked += hex;
    }
    return marked + kNameEnd;
}

std::string OperationResult::detail(const QuoteName& quote) const {
    std::string text = failure ? describe(*failure, quote) : std::string();
    if (!note.empty()) {
        const std::string words = unmark(note, quote);
        text += text.empty() ? words : "; " + words;
    }
    return text;
}

} // namespace tessel
