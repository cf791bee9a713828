#include "Sentences.h"

#include <cstdio>
#include <cstring>

namespace tessel {

namespace {

// A marked name is its bytes in hex between two separators, so that no byte of a name, however
// strange, can end the mark early.
constexpr char kNameStart = '\x1e';
constexpr char kNameEnd = '\x1f';

// Copies ordinary bytes through and replaces each mark with its decoded name, quoted. It must stay
// the exact inverse of noteName: change the separators or the hex form in both together.
std::string unmark(const std::string& note, const QuoteName& quote) {
    std::string text;
    for (std::size_t i = 0; i < note.size(); ++i) {
        if (note[i] != kNameStart) {
            text += note[i];
            continue;
        }
        const std::size_t end = note.find(kNameEnd, i);
        std::string name;
        // Two digits make one byte. For the name ab the mark holds 6162: with i at 0 and end at 5,
        // j takes 1 and 3, giving 0x61 and 0x62.
        for (std::size_t j = i + 1; j + 1 < end; j += 2) {
            name += static_cast<char>(std::stoi(note.substr(j, 2), nullptr, 16));
        }
        text += quoted(quote, name);
        // Leaves i on the closing separator, which the loop's own increment then skips.
        i = end;
    }
    return text;
}

// Whether the reason ends with the second file, as the core quotes it (see Failure::otherPath).
bool reasonNamesOther(const Failure& failure) {
    // An empty QuoteName gives the double-quoted form, the one looked for at the end of the
    // reason.
    return !failure.otherPath.empty() && failure.reason.ends_with(quoted({}, failure.otherPath));
}

// The reason, with the second file it ends with quoted as the front end quotes names.
std::string reasonOf(const Failure& failure, const QuoteName& quote) {
    if (!reasonNamesOther(failure)) {
        return failure.reason;
    }
    const std::size_t named = quoted({}, failure.otherPath).size();
    // With otherPath b, a reason of 15 characters ending in "b" loses its last 3, keeps the first
    // 12, and gets the name back in the caller's quoting.
    return failure.reason.substr(0, failure.reason.size() - named) + quoted(quote, failure.otherPath);
}

} // namespace

std::string quoted(const QuoteName& quote, const std::string& name) {
    return quote ? quote(name) : "\"" + name + "\"";
}

const char* stepName(Step step) {
    switch (step) {
    case Step::Open:
        return "opening";
    case Step::Status:
        return "looking at";
    case Step::Read:
        return "reading";
    case Step::Write:
        return "writing";
    case Step::Create:
        return "creating a new file beside";
    case Step::Flush:
        return "flushing";
    case Step::ReadBack:
        return "reading back";
    case Step::Name:
        return "naming";
    case Step::Rename:
        return "renaming";
    case Step::Backup:
        return "making the backup copy";
    case Step::Remove:
        return "removing";
    case Step::Wipe:
        return "overwriting";
    case Step::Check:
        return "checking";
    case Step::Owner:
        return "giving the owner to";
    case Step::Mode:
        return "setting the permissions of";
    case Step::Times:
        return "setting the dates of";
    case Step::Attribute:
        return "storing the checksum of";
    case Step::Folder:
        return "opening the folder";
    case Step::Close:
        return "closing";
    }
    // The switch has no default, so a compiler can warn when a new Step lacks its words; a value
    // without a case still gets a readable phrase here.
    return "working on";
}

std::string describe(const Failure& failure, const QuoteName& quote) {
    std::string text = stepName(failure.step);
    if (!failure.path.empty()) {
        text += " " + quoted(quote, failure.path);
    }
    // Skipped when the reason already ends with this name, which would otherwise appear twice in
    // the sentence.
    if (!failure.otherPath.empty() && !reasonNamesOther(failure)) {
        text += failure.step == Step::Backup ? " from " : " to ";
        text += quoted(quote, failure.otherPath);
    }
    text += " failed: ";
    if (!failure.reason.empty()) {
        text += reasonOf(failure, quote);
        // Zero means no system error goes with the reason, so no system text is added in brackets.
        if (failure.errorNumber != 0) {
            text += std::string(" (") + std::strerror(failure.errorNumber) + ")";
        }
    } else {
        text += std::strerror(failure.errorNumber);
    }
    return text;
}

std::string noteName(const std::string& name) {
    std::string marked(1, kNameStart);
    for (const char c : name) {
        char hex[3];
        // The cast matters where char is signed: byte 0xe9 would otherwise widen to ffffffe9, be
        // cut to ff by the three-byte buffer, and decode as another name.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        marked += hex;
    }
    return marked + kNameEnd;
}

namespace {

// Which kind of locked file an outcome that made its file made or opened.
const char* kindWords(const OperationResult& result) {
    if (result.encoding) {
        return result.strong ? "locked with the strong lock" : "locked with the fixed format";
    }
    return result.strong ? "opened from the strong lock, every chunk checked"
                         : "opened from the fixed format, which is not authenticated";
}

} // namespace

std::string OperationResult::detail(const QuoteName& quote) const {
    std::string text = failure ? describe(*failure, quote) : std::string();
    if (!note.empty()) {
        const std::string words = unmark(note, quote);
        text += text.empty() ? words : "; " + words;
    }
    if (ok()) {
        text += (text.empty() ? "" : "; ") + std::string(kindWords(*this));
    }
    return text;
}

std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote) {
    std::string line = (encoding ? "locked as " : "opened as ") + quoted(quote, shownOutput);
    if (encoding) {
        line += result.strong ? " with the strong lock" : " with the fixed format";
    } else {
        line += result.strong ? " (strong lock: every chunk checked)" : " (fixed format: not authenticated)";
    }
    if (result.backupMade) {
        line += ", copy kept as " + quoted(quote, result.backupPath);
    }
    if (result.wiped) {
        line += ", the original overwritten";
    }
    if (result.integrity == OperationResult::Integrity::Unchecked) {
        line += " (not checked for damage: the locked file carries no checksum)";
    } else if (result.integrity == OperationResult::Integrity::Unreadable) {
        line += " (not checked for damage: its checksum could not be read)";
    } else if (result.integrity == OperationResult::Integrity::NotRecorded) {
        line += " (no checksum stored: the file system keeps no extended attributes)";
    }
    return line;
}

std::string batchKinds(bool encoding, std::size_t strong, std::size_t fixed) {
    if (strong + fixed == 0) {
        return {};
    }
    if (encoding) {
        return fixed == 0    ? " with the strong lock"
               : strong == 0 ? " with the fixed format"
                             : " (" + std::to_string(strong) + " with the strong lock, " + std::to_string(fixed) +
                                   " with the fixed format)";
    }
    if (fixed == 0) {
        return " (strong lock: every chunk checked)";
    }
    if (strong == 0) {
        return " (fixed format: not authenticated)";
    }
    return " (" + std::to_string(strong) + " strong lock: every chunk checked; " + std::to_string(fixed) +
           " fixed format: not authenticated)";
}

bool showsMessage(const OperationResult& result) {
    return result.kind != OperationResult::Kind::Done && result.kind != OperationResult::Kind::Cancelled &&
           !result.message.empty();
}

std::string describe(const SettingsProblem& problem, const QuoteName& quote, bool showText) {
    const std::string label = std::string("The ") + labelOf(problem.entry);
    switch (problem.kind) {
    case SettingsProblem::Kind::Empty:
        return label + " is empty: both parts and both offset numbers need at least one character";
    case SettingsProblem::Kind::NoByte:
        return label + " holds " + (showText ? quoted(quote, problem.character) + ", " : std::string()) +
               "a character locked files can't store (it has no Windows-1252 byte): use the letters, digits and "
               "signs of Western European languages";
    case SettingsProblem::Kind::TooLong:
        break;
    }
    // Parts are not stored, the owner is: its limit is the locked file's.
    return label + " is " + std::to_string(problem.length) + " characters long: at most " +
           std::to_string(problem.limit) + (problem.entry == Entry::Owner ? " fit in a locked file" : " are allowed");
}

std::string strengthVerdict(const KeyStrength& strength) {
    const int bits = static_cast<int>(strength.bits);
    if (strength.weak() && bits < 10) {
        return "these key words are among the first an attacker tries";
    }
    const std::string tries = "about 2^" + std::to_string(bits) + " tries";
    return strength.weak() ? "these key words are easy to guess (" + tries + ")"
                           : "these key words take " + tries + " to guess";
}

std::string reuseWarning() {
    return "key words also used for a file of the fixed format give the strong lock away: that file shows 32 bits "
           "of them, enough to sort out guesses at a strong file without the slow password hash; use other key "
           "words for strong files";
}

std::string strongLockNotice(const KeyStrength& strength) {
    return "strong lock: " + strengthVerdict(strength) + "; " + reuseWarning();
}

// The bare reason omits the step, the path and the system's error text; describe supplies them
// when there is no reason to show.
std::string whyInaccessible(const Failure& cause, const QuoteName& quote) {
    return cause.reason.empty() ? describe(cause, quote) : reasonOf(cause, quote);
}

} // namespace tessel
