/*
 * Words what an operation will do, would refuse, or has done, for one file or a batch, and words
 * problems with settings and the strength of key words. Longer lines are built from pieces
 * translated one by one, each bringing its own leading space or comma, so their order in the code
 * is their order on screen. Names pass through quoted(), which lets a front end choose how they
 * look. OperationResult::words() gathers cause, remains and kind, and FailureWords::joined() makes
 * one line of them. The functions share no changing state.
 */
#include "words/Sentences.h"

#include "files/FileError.h"
#include "strong/StrongHeader.h"
#include "words/Translation.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace tessel {

const char* labelOf(Entry entry) {
    // Indexed by the value of Entry without a range check, so the labels must stay in the enum's
    // order, and a new Entry needs its label here. They are only marked for translation;
    // describe() translates the label when it builds its sentence.
    static constexpr std::array<const char*, 5> labels{N_("First Part"), N_("Second Part"), N_("SOffSet Number"),
                                                       N_("OffSet Number"), N_("Owner")};
    return labels[static_cast<std::size_t>(entry)];
}

std::string quoted(const QuoteName& quote, const std::string& name) {
    // An empty function means plain double quotes around the name, with nothing inside it escaped.
    // Otherwise the front end's function decides the whole form, quotes included.
    return quote ? quote(name) : "\"" + name + "\"";
}

std::string FailureWords::joined() const {
    std::string line;
    // The order is fixed: cause, what is left, kind. Empty parts are skipped and the separator is
    // added only once the line has text, so "x", "" and "y" give "x; y" with no stray semicolon.
    for (const std::string* part : {&cause, &left, &kind}) {
        if (!part->empty()) {
            line += (line.empty() ? "" : "; ") + *part;
        }
    }
    return line;
}

namespace {

std::string clause(const Left& left, const QuoteName& quote) {
    // Several outcomes carry no name, so the quoting function isn't called for an empty one, which
    // would otherwise come out as a pair of quotes.
    const std::string name = left.name.empty() ? std::string() : quoted(quote, left.name);
    switch (left.what) {
    case Left::What::NothingWritten:
        return _("nothing was written");
    case Left::What::BothKept:
        return _("both were kept");
    case Left::What::Kept:
        return fill(_("%1 was kept"), {name});
    case Left::What::KeptAs:
        // Here name is what the file was called and other is where it is now. Outcomes that have
        // only a new place use other alone.
        return fill(_("%1 was kept as %2"), {name, quoted(quote, left.other)});
    case Left::What::HeldNameKeptAs:
        return fill(_("the file that had its name was kept as %1"), {quoted(quote, left.other)});
    case Left::What::RemovedAgain:
        return fill(_("%1 was removed again"), {name});
    case Left::What::NotRemovedAgain:
        return fill(_("%1 could not be removed again"), {name});
    case Left::What::WrittenNotRemovedAgain:
        return fill(_("%1 was written and could not be removed again"), {name});
    case Left::What::Removed:
        return fill(_("%1 was removed"), {name});
    case Left::What::HoldsWhatWasRead:
        return fill(_("%1 holds what was read"), {name});
    case Left::What::HoldsItsData:
        return fill(_("%1 holds its data"), {name});
    case Left::What::WhatIsLeftOfIt:
        return fill(_("%1 is what is left of it"), {name});
    case Left::What::WhatIsLeftOfItInPart:
        return fill(_("%1 is what is left of it, overwritten only in part"), {name});
    case Left::What::ChangedKeptAs:
        return fill(_("it was kept as %1, overwritten as far as it was read and holding what was written to it since"),
                    {quoted(quote, left.other)});
    case Left::What::WrittenWentWithIt:
        return _("what it wrote from then on went with it");
    case Left::What::BothThere:
        return _("both are there");
    case Left::What::BothFilesThere:
        return _("both files are there");
    }
    return {};
}

std::string leftWords(const std::vector<Left>& left, const QuoteName& quote) {
    std::string text;
    for (const Left& each : left) {
        if (!text.empty()) {
            // The two "both there" clauses sum up the one before them, so a colon leads to them;
            // other clauses are joined as a list. Kept for a and then Removed for b gives: "a" was
            // kept, and "b" was removed. The order of the entries is therefore part of the
            // meaning.
            const bool after = each.what == Left::What::BothThere || each.what == Left::What::BothFilesThere;
            // Translators: what joins the clauses of what is left where.
            text += after ? _(": ") : _(", and ");
        }
        text += clause(each, quote);
    }
    return text;
}

} // namespace

namespace {

// Which kind of locked file an outcome that made its file made or opened.
const char* kindWords(const OperationResult& result) {
    // Two flags give four phrases. Those for opening also say how far the contents were checked,
    // since the two formats differ in that.
    if (result.encoding) {
        return result.strong ? _("locked with the strong lock") : _("locked with the fixed format");
    }
    return result.strong ? _("opened from the strong lock, every chunk checked")
                         : _("opened from the fixed format, which is not authenticated");
}

} // namespace

FailureWords OperationResult::words(const QuoteName& quote) const {
    // The cause is filled only if there is a failure, and the kind only if the operation
    // succeeded, so a failed run doesn't claim that a file was locked or opened. Parts that don't
    // apply stay empty, and joined() leaves them out.
    return {failure ? describe(*failure, quote) : std::string(), leftWords(left, quote),
            ok() ? kindWords(*this) : std::string()};
}

std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote) {
    // The pieces of the line follow one another as a list: each is translated whole, with the
    // space or comma that leads it.
    std::string line = fill(encoding ? _("locked as %1") : _("opened as %1"), {quoted(quote, shownOutput)});
    // The lock is named in both directions, but after opening the words also tell what that lock
    // proves about the bytes.
    if (encoding) {
        line += result.strong ? _(" with the strong lock") : _(" with the fixed format");
    } else {
        line += result.strong ? _(" (strong lock: every chunk checked)") : _(" (fixed format: not authenticated)");
    }
    if (result.backupMade) {
        line += fill(_(", copy kept as %1"), {quoted(quote, result.backupPath)});
    }
    if (result.wiped) {
        line += _(", the original overwritten");
    }
    // At most one of these notes is added, and other Integrity values add none. The first two
    // concern a locked file whose checksum couldn't be used, the third a checksum that couldn't be
    // stored.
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
    // The pieces follow one another as a list: each is translated whole, with the comma that leads it.
    std::string line = fill(plan.encoding ? _("Encode locks %1 as %2") : _("Decode opens %1 as %2"),
                            {quoted(quote, plan.input), quoted(quote, plan.output)});
    // The lock is mentioned only for encoding; for decoding, plan.strong has no effect on the
    // line.
    if (plan.encoding && plan.strong) {
        line += _(" with the strong lock");
    }
    if (!plan.backup.empty()) {
        line += fill(_(", keeps a copy as %1"), {quoted(quote, plan.backup)});
    }
    // The input is named a second time so that it is clear which file goes, even after a copy was
    // named. A full plan reads: Encode locks "a" as "b" with the strong lock, keeps a copy as "c",
    // then deletes "a", overwriting it with zero bytes first.
    line += fill(_(", then deletes %1"), {quoted(quote, plan.input)});
    if (plan.wipe) {
        line += _(", overwriting it with zero bytes first");
    }
    return line;
}

std::string plannedRuns(bool encoding, int count, bool strong, bool wipe, bool backup) {
    // The plural lookup takes an unsigned number, so count must not be negative: -1 would turn
    // into a huge value and pick the form for that. The figure shown is made from count itself.
    const auto number = static_cast<unsigned long>(count);
    std::string line =
        fill(encoding ? n_("Encode locks the %1 selected file", "Encode locks the %1 selected files", number)
                      : n_("Decode opens the %1 selected file", "Decode opens the %1 selected files", number),
             {std::to_string(count)});
    line += encoding ? _(", each under its own name with .Tessel after it") : _(", each under the name it had");
    if (encoding && strong) {
        line += _(", with the strong lock");
    }
    if (backup) {
        line += _(", keeps a copy of each in the backup Directory");
    }
    // Both forms end with the deletion; wiping adds a step before it and doesn't replace it. This
    // piece has to stay last, as it tells what happens after the copies are made.
    line +=
        wipe ? _(", then overwrites each original with zero bytes and deletes it") : _(", then deletes each original");
    return line;
}

// The refusal is used as the key for the translation, so it must arrive in its exact English
// wording, without names or figures already filled in.
std::string refusedRun(bool encoding, const std::string& input, const std::string& refusal, const QuoteName& quote) {
    // The component's refusals are its values, in English; they are translated here, where they are said.
    const std::string refused = _(refusal);
    if (input.empty()) {
        return fill(encoding ? _("No file is selected: Encode would answer %1")
                             : _("No file is selected: Decode would answer %1"),
                    {quoted({}, refused)});
    }
    return fill(encoding ? _("Encode would refuse %1: %2") : _("Decode would refuse %1: %2"),
                {quoted(quote, input), refused});
}

std::string originalFate(bool wipe, int count) {
    // Any count other than 1 takes the plural, 0 included. The singular and plural are separate
    // whole sentences here, not forms chosen through n_().
    if (count == 1) {
        return wipe ? _("The original is then overwritten with zero bytes and deleted.")
                    : _("The original is then deleted.");
    }
    return wipe ? _("The originals are then overwritten with zero bytes and deleted.")
                : _("The originals are then deleted.");
}

std::string uncheckedOpening(const std::string& output, OperationResult::Integrity integrity, const QuoteName& quote) {
    std::string why;
    if (integrity == OperationResult::Integrity::Unchecked) {
        why = _("the locked file carries no checksum (a copy made without its extended attributes loses it)");
    } else if (integrity == OperationResult::Integrity::Unreadable) {
        why = _("its checksum could not be read");
    } else {
        // Nothing to warn of, so the result is empty and the caller must test for that before
        // showing it. NotRecorded ends up here too: it concerns storing a checksum, and
        // resultLine() reports it.
        return {};
    }
    return fill(_("%1 was opened, but its bytes could not be checked for damage: %2. A damaged locked file opens "
                  "with wrong bytes and no other sign: compare the file with a copy you trust before you rely on it."),
                {quoted(quote, output), why});
}

std::string cancelledLine(const std::string& input, const OperationResult& result, const QuoteName& quote) {
    // A cancelled run can already have made its backup copy. Then the line says that the input is
    // unchanged and names the copy that stays; otherwise "nothing was changed" is enough, with no
    // file named.
    std::string line = result.backupMade ? fill(_("%1 is as it was; its copy %2 made before the cancel stays"),
                                                {quoted(quote, input), quoted(quote, result.backupPath)})
                                         : _("nothing was changed");
    // Files left behind are told after the first statement, so the line doesn't stop at "nothing
    // was changed" when there is more to know.
    if (!result.left.empty()) {
        line += fill(_("; %1"), {result.detail(quote)});
    }
    return line;
}

bool showsMessage(const OperationResult& result) {
    // Success and a cancel by the user call for no message, even if one is set. Any other kind
    // needs a text that isn't empty.
    return result.kind != OperationResult::Kind::Done && result.kind != OperationResult::Kind::Cancelled &&
           !result.message.empty();
}

std::string describe(const SettingsProblem& problem, const QuoteName& quote, bool showText) {
    const char* label = _(labelOf(problem.entry));
    switch (problem.kind) {
    case SettingsProblem::Kind::Empty:
        return fill(_("The %1 is empty: both parts and both offset numbers need at least one character"), {label});
    case SettingsProblem::Kind::NoByte:
        // With showText false the character itself stays out of the sentence, so that nothing of
        // what was typed into the entry appears. The label still tells the user where to look.
        if (showText) {
            return fill(_("The %1 holds %2, a character locked files can't store (it has no Windows-1252 byte): use "
                          "the letters, digits and signs of Western European languages"),
                        {label, quoted(quote, problem.character)});
        }
        return fill(_("The %1 holds a character locked files can't store (it has no Windows-1252 byte): use the "
                      "letters, digits and signs of Western European languages"),
                    {label});
    // Leaves the switch for the length sentence below, which also serves a kind that no case
    // matches. It needs both length and limit: 12 and 10 read "is 12 characters long: at most 10".
    case SettingsProblem::Kind::TooLong:
        break;
    }
    // Parts are not stored, the owner is: its limit is the locked file's.
    return fill(problem.entry == Entry::Owner ? _("The %1 is %2 characters long: at most %3 fit in a locked file")
                                              : _("The %1 is %2 characters long: at most %3 are allowed"),
                {label, std::to_string(problem.length), std::to_string(problem.limit)});
}

std::string whyInaccessible(const Failure& cause, const QuoteName& quote) {
    // With a known reason the short clause is enough, without step, path or system text. With
    // none, reasonOf() would be empty, so the full sentence from describe() is used.
    return cause.reason == Reason::None ? describe(cause, quote) : reasonOf(cause, quote);
}

std::string batchKinds(bool encoding, std::size_t strong, std::size_t fixed) {
    // No file was done, so there is no lock to speak of. This must come before the tests for zero
    // below, which would otherwise take 0 and 0 for a batch done wholly with the strong lock.
    if (strong + fixed == 0) {
        return {};
    }
    if (encoding) {
        // One format for the whole batch needs no figures; a mixed one counts both. Encoding with
        // strong 2 and fixed 1 gives " (2 with the strong lock, 1 with the fixed format)". The
        // leading space belongs to the piece, because batchSummary() puts it straight after the
        // verb.
        return fixed == 0    ? _(" with the strong lock")
               : strong == 0 ? _(" with the fixed format")
                             : fill(_(" (%1 with the strong lock, %2 with the fixed format)"),
                                    {std::to_string(strong), std::to_string(fixed)});
    }
    if (fixed == 0) {
        return _(" (strong lock: every chunk checked)");
    }
    if (strong == 0) {
        return _(" (fixed format: not authenticated)");
    }
    return fill(_(" (%1 strong lock: every chunk checked; %2 fixed format: not authenticated)"),
                {std::to_string(strong), std::to_string(fixed)});
}

std::string batchSummary(bool encoding, const Tally& tally) {
    const std::size_t done = tally.done();
    // The two English forms are alike, but other languages may need different ones for one file
    // and for several. If done() is 3, with 2 strong, 1 fixed and 1 failed, the summary reads "3
    // locked (2 with the strong lock, 1 with the fixed format), 1 failed". The count of files done
    // is shown even at 0, while the counts below appear only above 0.
    std::string said = fill(encoding ? n_("%1 locked%2", "%1 locked%2", done) : n_("%1 opened%2", "%1 opened%2", done),
                            {std::to_string(done), batchKinds(encoding, tally.strong, tally.fixed)});
    if (tally.refused > 0) {
        said += fill(n_(", %1 refused", ", %1 refused", tally.refused), {std::to_string(tally.refused)});
    }
    if (tally.failed > 0) {
        said += fill(n_(", %1 failed", ", %1 failed", tally.failed), {std::to_string(tally.failed)});
    }
    if (tally.cancelled > 0) {
        said += fill(n_(", %1 cancelled, unchanged", ", %1 cancelled, unchanged", tally.cancelled),
                     {std::to_string(tally.cancelled)});
    }
    return said;
}

std::string lockedUnderFreeName(const std::string& input, const std::string& output, const std::string& taken,
                                const QuoteName& quote) {
    // The input goes in exactly as given, while the other two names are quoted here, so the caller
    // has to pass it in the form it should be shown in.
    return fill(_("%1 locked as %2: %3 was taken"), {input, quoted(quote, output), quoted(quote, taken)});
}

std::string strengthVerdict(const KeyStrength& strength) {
    // Tested first, because for such words a number of tries would say less than the plain
    // statement.
    if (strength.level() == StrengthLevel::VeryWeak) {
        return _("these key words are among the first an attacker tries");
    }
    // The cast drops any fraction, so 43.9 bits are shown as 2^43 and the estimate isn't rounded
    // up.
    const std::string bits = std::to_string(static_cast<int>(strength.bits));
    return fill(strength.weak() ? _("these key words are easy to guess (about 2^%1 tries)")
                                : _("these key words take about 2^%1 tries to guess"),
                {bits});
}

std::string strengthWords(StrengthLevel level) {
    // Indexed by the value of StrengthLevel without a range check: the words must keep the enum's
    // order, from the weakest to the strongest.
    static constexpr std::array<const char*, 4> words{N_("very weak"), N_("weak"), N_("good"), N_("strong")};
    return _(words[static_cast<std::size_t>(level)]);
}

std::string strengthWarning(const KeyStrength& strength) {
    // An empty result means that there is nothing to warn of, and callers can test for it.
    if (!strength.weak()) {
        return {};
    }
    return fill(_("strong lock: %1; longer, less common words keep the file safer"), {strengthVerdict(strength)});
}

std::string reuseWarning() {
    // This doesn't depend on how strong the words are, so it takes no argument, and
    // strongLockNotice() adds it in every case.
    return _("key words also used for a file of the fixed format give the strong lock away: that file shows 32 bits "
             "of them, enough to sort out guesses at a strong file without the slow password hash; use other key "
             "words for strong files");
}

std::string strongLockNotice(const KeyStrength& strength) {
    // Both branches begin with "strong lock: ", since strengthWarning() brings that prefix itself.
    // Weak words also get its advice to choose longer ones; for others the verdict alone is given.
    // The reuse warning follows after a semicolon.
    const std::string first =
        strength.weak() ? strengthWarning(strength) : fill(_("strong lock: %1"), {strengthVerdict(strength)});
    return first + "; " + reuseWarning();
}

std::string describe(const Cleaned& cleaned, const QuoteName& quote) {
    const std::string whole = quoted(quote, cleaned.whole);
    // Both sentences name the whole file beside the leftover, not the leftover itself, so that the
    // user sees that the real file is still there. Plain bytes are reported as overwritten as well
    // as removed, a locked copy only as removed.
    switch (cleaned.what) {
    case Cleaned::What::LockedCopyRemoved:
        return fill(_("removed: a locked copy left by an interrupted run of Tessel; %1 is whole"), {whole});
    case Cleaned::What::PlainCopyWiped:
        return fill(_("overwritten and removed: plain bytes left by an interrupted run of Tessel; %1 is whole"),
                    {whole});
    }
    return {};
}

} // namespace tessel
