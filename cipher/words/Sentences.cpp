#include "words/Sentences.h"

#include "files/FileError.h"
#include "strong/StrongHeader.h"
#include "words/Translation.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace tessel {

const char* labelOf(Entry entry) {
    static constexpr std::array<const char*, 5> labels{N_("First Part"), N_("Second Part"), N_("SOffSet Number"),
                                                       N_("OffSet Number"), N_("Owner")};
    return labels[static_cast<std::size_t>(entry)];
}

std::string quoted(const QuoteName& quote, const std::string& name) {
    return quote ? quote(name) : "\"" + name + "\"";
}

std::string FailureWords::joined() const {
    std::string line;
    for (const std::string* part : {&cause, &left, &kind}) {
        if (!part->empty()) {
            line += (line.empty() ? "" : "; ") + *part;
        }
    }
    return line;
}

namespace {

std::string clause(const Left& left, const QuoteName& quote) {
    const std::string name = left.name.empty() ? std::string() : quoted(quote, left.name);
    switch (left.what) {
    case Left::What::NothingWritten:
        return "nothing was written";
    case Left::What::BothKept:
        return "both were kept";
    case Left::What::Kept:
        return name + " was kept";
    case Left::What::KeptAs:
        return name + " was kept as " + quoted(quote, left.other);
    case Left::What::HeldNameKeptAs:
        return "the file that had its name was kept as " + quoted(quote, left.other);
    case Left::What::RemovedAgain:
        return name + " was removed again";
    case Left::What::NotRemovedAgain:
        return name + " could not be removed again";
    case Left::What::WrittenNotRemovedAgain:
        return name + " was written and could not be removed again";
    case Left::What::Removed:
        return name + " was removed";
    case Left::What::HoldsWhatWasRead:
        return name + " holds what was read";
    case Left::What::HoldsItsData:
        return name + " holds its data";
    case Left::What::WhatIsLeftOfIt:
        return name + " is what is left of it";
    case Left::What::WhatIsLeftOfItInPart:
        return name + " is what is left of it, overwritten only in part";
    case Left::What::ChangedKeptAs:
        return "it was kept as " + quoted(quote, left.other) +
               ", overwritten as far as it was read and holding what was written to it since";
    case Left::What::WrittenWentWithIt:
        return "what it wrote from then on went with it";
    case Left::What::BothThere:
        return "both are there";
    case Left::What::BothFilesThere:
        return "both files are there";
    }
    return {};
}

std::string leftWords(const std::vector<Left>& left, const QuoteName& quote) {
    std::string text;
    for (const Left& each : left) {
        if (!text.empty()) {
            const bool after = each.what == Left::What::BothThere || each.what == Left::What::BothFilesThere;
            text += after ? ": " : ", and ";
        }
        text += clause(each, quote);
    }
    return text;
}

} // namespace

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

FailureWords OperationResult::words(const QuoteName& quote) const {
    return {failure ? describe(*failure, quote) : std::string(), leftWords(left, quote),
            ok() ? kindWords(*this) : std::string()};
}

std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote) {
    // The pieces of the line follow one another as a list: each is translated whole, with the
    // space or comma that leads it.
    std::string line = fill(encoding ? _("locked as %1") : _("opened as %1"), {quoted(quote, shownOutput)});
    if (encoding) {
        line += result.strong ? _(" with the strong lock") : " with the fixed format";
    } else {
        line += result.strong ? _(" (strong lock: every chunk checked)") : " (fixed format: not authenticated)";
    }
    if (result.backupMade) {
        line += fill(_(", copy kept as %1"), {quoted(quote, result.backupPath)});
    }
    if (result.wiped) {
        line += _(", the original overwritten");
    }
    if (result.integrity == OperationResult::Integrity::Unchecked) {
        line += _(" (not checked for damage: the locked file carries no checksum)");
    } else if (result.integrity == OperationResult::Integrity::Unreadable) {
        line += _(" (not checked for damage: its checksum could not be read)");
    } else if (result.integrity == OperationResult::Integrity::NotRecorded) {
        line += _(" (no checksum stored: the file system keeps no extended attributes)");
    }
    return line;
}

std::string plannedRun(const PlannedRun& plan, const QuoteName& quote) {
    std::string line = std::string(plan.encoding ? "Encode locks " : "Decode opens ") + quoted(quote, plan.input) +
                       " as " + quoted(quote, plan.output);
    if (plan.encoding && plan.strong) {
        line += " with the strong lock";
    }
    if (!plan.backup.empty()) {
        line += ", keeps a copy as " + quoted(quote, plan.backup);
    }
    line += ", then deletes " + quoted(quote, plan.input);
    if (plan.wipe) {
        line += ", overwriting it with zero bytes first";
    }
    return line;
}

std::string plannedRuns(bool encoding, int count, bool strong, bool wipe, bool backup) {
    const std::string files = "the " + std::to_string(count) + " selected files";
    std::string line = std::string(encoding ? "Encode locks " : "Decode opens ") + files;
    line += encoding ? ", each under its own name with .Tessel after it" : ", each under the name it had";
    if (encoding && strong) {
        line += ", with the strong lock";
    }
    if (backup) {
        line += ", keeps a copy of each in the backup Directory";
    }
    line += wipe ? ", then overwrites each original with zero bytes and deletes it" : ", then deletes each original";
    return line;
}

std::string refusedRun(bool encoding, const std::string& input, const std::string& refusal, const QuoteName& quote) {
    const std::string verb = encoding ? "Encode" : "Decode";
    if (input.empty()) {
        return "No file is selected: " + verb + " would answer " + quoted({}, refusal);
    }
    return verb + " would refuse " + quoted(quote, input) + ": " + refusal;
}

std::string originalFate(bool wipe, int count) {
    const std::string which = count == 1 ? "The original is" : "The originals are";
    return which + (wipe ? " then overwritten with zero bytes and deleted." : " then deleted.");
}

std::string uncheckedOpening(const std::string& output, OperationResult::Integrity integrity, const QuoteName& quote) {
    std::string why;
    if (integrity == OperationResult::Integrity::Unchecked) {
        why = "the locked file carries no checksum (a copy made without its extended attributes loses it)";
    } else if (integrity == OperationResult::Integrity::Unreadable) {
        why = "its checksum could not be read";
    } else {
        return {};
    }
    return quoted(quote, output) + " was opened, but its bytes could not be checked for damage: " + why +
           ". A damaged locked file opens with wrong bytes and no other sign: compare the file with a copy you "
           "trust before you rely on it.";
}

std::string cancelledLine(const std::string& input, const OperationResult& result, const QuoteName& quote) {
    std::string line = result.backupMade ? quoted(quote, input) + " is as it was; its copy " +
                                               quoted(quote, result.backupPath) + " made before the cancel stays"
                                         : "nothing was changed";
    if (!result.left.empty()) {
        line += "; " + result.detail(quote);
    }
    return line;
}

bool showsMessage(const OperationResult& result) {
    return result.kind != OperationResult::Kind::Done && result.kind != OperationResult::Kind::Cancelled &&
           !result.message.empty();
}

std::string describe(const SettingsProblem& problem, const QuoteName& quote, bool showText) {
    const char* label = _(labelOf(problem.entry));
    switch (problem.kind) {
    case SettingsProblem::Kind::Empty:
        return fill(_("The %1 is empty: both parts and both offset numbers need at least one character"), {label});
    case SettingsProblem::Kind::NoByte:
        if (showText) {
            return fill(_("The %1 holds %2, a character locked files can't store (it has no Windows-1252 byte): use "
                          "the letters, digits and signs of Western European languages"),
                        {label, quoted(quote, problem.character)});
        }
        return fill(_("The %1 holds a character locked files can't store (it has no Windows-1252 byte): use the "
                      "letters, digits and signs of Western European languages"),
                    {label});
    case SettingsProblem::Kind::TooLong:
        break;
    }
    // Parts are not stored, the owner is: its limit is the locked file's.
    return fill(problem.entry == Entry::Owner ? _("The %1 is %2 characters long: at most %3 fit in a locked file")
                                              : _("The %1 is %2 characters long: at most %3 are allowed"),
                {label, std::to_string(problem.length), std::to_string(problem.limit)});
}

std::string whyInaccessible(const Failure& cause, const QuoteName& quote) {
    return cause.reason == Reason::None ? describe(cause, quote) : reasonOf(cause, quote);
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

std::string batchSummary(bool encoding, const Tally& tally) {
    std::string said = fill(encoding ? _("%1 locked%2") : _("%1 opened%2"),
                            {std::to_string(tally.done()), batchKinds(encoding, tally.strong, tally.fixed)});
    const auto add = [&said](std::size_t count, const char* words) {
        if (count > 0) {
            said += fill(words, {std::to_string(count)});
        }
    };
    add(tally.refused, _(", %1 refused"));
    add(tally.failed, _(", %1 failed"));
    add(tally.cancelled, _(", %1 cancelled, unchanged"));
    return said;
}

std::string lockedUnderFreeName(const std::string& input, const std::string& output, const std::string& taken,
                                const QuoteName& quote) {
    return fill(_("%1 locked as %2: %3 was taken"), {input, quoted(quote, output), quoted(quote, taken)});
}

std::string strengthVerdict(const KeyStrength& strength) {
    if (strength.level() == StrengthLevel::VeryWeak) {
        return _("these key words are among the first an attacker tries");
    }
    const std::string bits = std::to_string(static_cast<int>(strength.bits));
    return fill(strength.weak() ? _("these key words are easy to guess (about 2^%1 tries)")
                                : _("these key words take about 2^%1 tries to guess"),
                {bits});
}

std::string strengthWords(StrengthLevel level) {
    static constexpr std::array<const char*, 4> words{N_("very weak"), N_("weak"), N_("good"), N_("strong")};
    return _(words[static_cast<std::size_t>(level)]);
}

std::string strengthWarning(const KeyStrength& strength) {
    if (!strength.weak()) {
        return {};
    }
    return fill(_("strong lock: %1; longer, less common words keep the file safer"), {strengthVerdict(strength)});
}

std::string reuseWarning() {
    return _("key words also used for a file of the fixed format give the strong lock away: that file shows 32 bits "
             "of them, enough to sort out guesses at a strong file without the slow password hash; use other key "
             "words for strong files");
}

std::string strongLockNotice(const KeyStrength& strength) {
    const std::string first =
        strength.weak() ? strengthWarning(strength) : fill(_("strong lock: %1"), {strengthVerdict(strength)});
    return first + "; " + reuseWarning();
}

std::string describe(const Cleaned& cleaned, const QuoteName& quote) {
    const std::string whole = "; " + quoted(quote, cleaned.whole) + " is whole";
    switch (cleaned.what) {
    case Cleaned::What::LockedCopyRemoved:
        return "removed: a locked copy left by an interrupted run of Tessel" + whole;
    case Cleaned::What::PlainCopyWiped:
        return "overwritten and removed: plain bytes left by an interrupted run of Tessel" + whole;
    }
    return {};
}

} // namespace tessel
