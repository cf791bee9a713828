#include "Cli.h"

#include "CommandLine.h"
#include "ConsoleInfoBox.h"
#include "FileList.h"
#include "FileReport.h"
#include "FileWalk.h"
#include "KeyWords.h"
#include "OperationPlan.h"
#include "ProgressMeter.h"
#include "Quote.h"

#include "Codepage.h"
#include "FileLook.h"
#include "Leftovers.h"
#include "OperationSettings.h"
#include "Quarnel.h"
#include "Version.h"
#include "WorkPlan.h"
#include "files/FileLayer.h"
#include "words/RunWords.h"
#include "words/Sentences.h"
#include "words/Translation.h"
#ifdef _WIN32
#include "WindowsConsole.h"
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

namespace tessel::cli {

namespace {

constexpr const char* kProgram = "tessel-cli";

volatile std::sig_atomic_t g_cancelSignal = 0;

extern "C" void onCancelSignal(int signal) {
    g_cancelSignal = signal;
}

// Ctrl-C, SIGTERM and SIGHUP (a closed terminal or ssh session) stop the work at the next safe
// point instead of killing the process: a file whose input is not yet being destroyed is left as
// it was, with no new file.
// A write to standard output that waits for its reader goes on after the signal (SA_RESTART):
// the lines of the files done are still said.
void catchCancelSignals() {
#ifdef _WIN32
    catchConsoleBreaks(&g_cancelSignal);
#else
    struct sigaction action {};
    action.sa_handler = onCancelSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

// A reader that went away (| head) must not kill us in the middle of a commit: the write fails
// with EPIPE instead, and that stops the work as a signal does.
void ignoreClosedPipes() {
#ifndef _WIN32 // Windows has no SIGPIPE: a write to a closed pipe fails there by itself.
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
#endif
}

bool cancelRequested() {
    return g_cancelSignal != 0 || outputClosed();
}

/// Why the work was stopped early, with the status the run ends with; nothing when it wasn't.
struct Stop {
    std::string cause;
    int status = ExitCancelled;
};

std::optional<Stop> stopRequested() {
    if (outputClosed()) {
        return Stop{_("standard output was closed"), ExitOutputClosed};
    }
    if (g_cancelSignal == SIGHUP) {
        return Stop{_("the terminal was closed (SIGHUP)"), ExitHangUp};
    }
    if (g_cancelSignal != 0) {
        return Stop{{}, ExitCancelled};
    }
    return std::nullopt;
}

void printError(const std::string& message) {
    // After whatever was said on stdout before it.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", kProgram, escapeControls(message).c_str());
}

int usageError(const std::string& message) {
    printError(message);
    std::fprintf(stderr, "%s\n", fill(_("Try '%1 --help' for more information."), {kProgram}).c_str());
    return ExitUsage;
}

// Output that never reached its reader is a failure, not a success (a full disk, a closed pipe).
int finishStdout(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        printError(fill(_("cannot write to standard output: %1"), {errorWords(errno)}));
        return ExitFailed;
    }
    return status;
}

int runStatus(const std::vector<std::string>& files) {
    FileReport report;
    for (const auto& file : files) {
        // One look at each file: its status, its kind and its owner from one open.
        const FileLook look = lookAt(file);
        switch (look.status) {
        case StatusFree:
            report.result(file, _(StatusWords::Free));
            break;
        case StatusLocked:
            if (look.owner) {
                const bool strong = look.kind == LockedKind::Strong;
                report.result(file, fill(strong ? _("%1 (strong lock, owner: %2)") : _("%1 (owner: %2)"),
                                         {_(StatusWords::Locked), cp1252ToUtf8(*look.owner)}));
            } else {
                // Starts with the marker but ends before the owner.
                report.failure(file, fill(_("cannot read the owner: %1"), {describe(*look.cause, quoteName)}));
            }
            break;
        default: {
            const std::string words = _(StatusWords::Inaccessible);
            report.result(file, look.cause ? statusWithCause(words, whyInaccessible(*look.cause, quoteName)) : words);
            break;
        }
        }
        report.flush();
    }
    return finishStdout(report.failed() ? ExitFailed : ExitDone);
}

// The exit status a batch ends with: the worst of its files.
int exitStatusOf(OperationResult::Kind kind) {
    switch (kind) {
    case OperationResult::Kind::Done:
        return ExitDone;
    case OperationResult::Kind::DoneWithWarning:
        return ExitWarning;
    case OperationResult::Kind::Cancelled:
        return ExitCancelled;
    case OperationResult::Kind::Refused:
    case OperationResult::Kind::Failed:
        break;
    }
    return ExitFailed;
}

// Where a walked folder is now when its path no longer leads to it (renamed, or replaced by a
// link, since the walk); nothing while it does, or where that can't be told.
std::optional<std::string> movedSince(const Folder& folder) {
    try {
        const auto atPath = stateAt(folder.path().empty() ? "." : folder.path());
        if (atPath && atPath->sameFile(folder.state())) {
            return std::nullopt;
        }
    } catch (const FileError&) {
        // The path can't be looked at: ask the system where the folder is.
    }
    return folder.currentPath();
}

// A file's plan, made again when its turn comes as it was made while listing; where what it
// looks at on the disk changed meanwhile (a --backup folder that is now the file's own), the
// file is named and left out.
std::optional<OperationPlan> planAgain(const CommandLine& commandLine, const std::string& path, const std::string& cwd,
                                       FileReport& report) {
    try {
        return planOperation(commandLine, path, cwd);
    } catch (const UsageError& error) {
        report.failure(path, error.what());
    }
    return std::nullopt;
}

// One Encode or Decode of a command line's files: listed first, the key words asked once, then
// each file run (alone, or in the batch's groups) and what came of it said.
class FileRun {
public:
    explicit FileRun(const CommandLine& commandLine)
        : m_line(commandLine), m_encode(commandLine.command == Command::Encode), m_batch(commandLine.isBatch()),
          m_cwd(currentDirectory()),
          m_meter(stderr, isatty(STDERR_FILENO) != 0, m_encode ? _("Encoding") : _("Decoding")), m_report(&m_meter),
          m_infoBox(stderr) {}

    int run() {
        if (const auto ended = list()) {
            return *ended;
        }
        if (const auto ended = askKeyWords()) {
            return *ended;
        }
        work();
        return end();
    }

private:
    // Lists every file before the key words are asked for; the exit status where the run ends here.
    std::optional<int> list() {
        std::string usage;
        const FileLines said{
            [this](const std::string& file, const std::string& what) { m_report.result(file, what); },
            [this](const std::string& file, const std::string& what) { m_report.failure(file, what); }};
        try {
            checkBatchBackup(m_line, m_cwd);
            m_files = listFiles(m_line, m_cwd, said, usage);
        } catch (const UsageError& error) {
            return usageError(error.what());
        } catch (const FileError& error) {
            printError(describe(error, quoteName));
            return ExitFailed;
        }
        if (!m_files) {
            return usageError(usage);
        }
        m_report.flush();
        if (const auto stop = stopRequested()) {
            // Nobody reads what we would say: no key words are asked for work nobody follows.
            printError(fill(_("%1: nothing was changed"), {stop->cause}));
            return stop->status;
        }
        if (m_files->empty()) {
            printError(m_encode ? _("no file to encode") : _("no file to decode"));
            return finishStdout(m_report.failed() ? ExitFailed : ExitDone);
        }
        // Before the key words are asked for: nobody should type them for an operation that can't start.
        if (const int why = m_batch ? 0 : whyNotDirectory(m_files->first.outputDir); why != 0) {
            printError(outputFolderUnusable(quoteName(m_files->first.outputDir), why));
            return ExitFailed;
        }
        return std::nullopt;
    }

    // Reads the key words and checks them as the window does; the exit status where they are refused.
    std::optional<int> askKeyWords() {
        std::string error;
        const auto lines = readKeyWordLines(STDIN_FILENO, error, m_encode ? Confirm::AtTerminal : Confirm::No);
        if (!lines) {
            printError(error);
            return ExitUsage;
        }
        putKeyWords(*lines, m_settings);
        m_settings[Entry::Owner] = m_encode ? m_files->first.owner : std::string();
        if (const auto problem = checkSettings(m_settings)) {
            printError(describe(*problem));
            return ExitUsage;
        }
        if (m_encode && m_line.strong) {
            // Told, never refused: the user may have reasons, and the file is theirs.
            printError(strongLockNotice(keyStrengthOf(m_settings)));
        }
        return std::nullopt;
    }

    void work() {
        m_infoBox.setProgressMeter(&m_meter);
        if (m_batch) {
            m_meter.startBatch(m_files->size(), m_files->bytes());
            // Many files are committed in groups: their new files flushed together, their inputs
            // removed together once all of those are on the disk. A group holds its files open until
            // then; the walk has already raised the limit of open files as far as the system allows.
        }
        m_plan.emplace(m_encode ? 'c' : 'd', m_batch, [this](std::size_t, const OperationResult& result) {
            const OperationPlan plan = std::move(m_pending.front());
            m_pending.pop_front();
            finished(plan, result);
        });
        m_worst = m_report.failed() ? OperationResult::Kind::Failed : OperationResult::Kind::Done;
        catchCancelSignals();
        for (std::size_t index = 0;
             index < m_files->size() && m_worst != OperationResult::Kind::Cancelled && !cancelRequested(); ++index) {
            workOn(m_files->at(index));
        }
        m_plan->finish();
        // Whatever this run left under hidden names was named in its lines: its records go now.
        endRun();
    }

    // One file: planned again when its turn comes, in the folder it was found in, opened again from
    // the one before where it is not held; a FILE as given is looked up once from here, as typed.
    void workOn(const FileList::Listed& found) {
        std::shared_ptr<const Folder> folder;
        try {
            folder = found.folder ? m_cursor.open(found.folder) : nullptr;
        } catch (const FileError& unreachable) {
            m_report.failure(joinPath(found.folder->path(), found.name),
                             tessel::unreachable(describe(unreachable.failure(), quoteName)));
            m_worst = moreSerious(m_worst, OperationResult::Kind::Failed);
            m_told += 1;
            return;
        }
        const std::optional<OperationPlan> planned =
            planAgain(m_line, folder ? folder->shown(found.name) : found.name, m_cwd, m_report);
        if (!planned) {
            m_worst = moreSerious(m_worst, OperationResult::Kind::Failed);
            return;
        }
        OperationPlan plan = *planned;
        if (m_batch && m_encode) {
            takeFreeOutput(plan, [&](const std::string& name) {
                return folder ? nameTakenIn(*folder, name) : exists(joinPath(plan.outputDir, name));
            });
        }
        if (folder && found.folder.get() != m_lookedAt) {
            m_lookedAt = found.folder.get();
            m_movedTo = movedSince(*folder);
        }
        if (folder && m_movedTo) {
            // Work goes on in the folder itself; its lines say where it is now.
            plan.shownInput = joinPath(*m_movedTo, found.name);
            plan.shownOutput = joinPath(*m_movedTo, plan.outputName);
        }
        m_meter.beginFile(found.size);
        m_infoBox.setSubject(plan.shownInput);
        TQuarnel quarnel(m_infoBox);
        setUp(quarnel, plan, folder, found);
        m_pending.push_back(std::move(plan));
        m_plan->run(quarnel);
        m_report.flush();
        m_meter.fileDone();
    }

    // The same settings, and the same way into the component, as the window's.
    void setUp(TQuarnel& quarnel, const OperationPlan& plan, const std::shared_ptr<const Folder>& folder,
               const FileList::Listed& found) {
        m_settings[Entry::Owner] = m_encode ? plan.owner : std::string();
        quarnel.SetFolder(folder);
        m_settings.input = found.folder ? found.name : plan.shownInput;
        m_settings.output = found.folder ? plan.outputName : plan.shownOutput;
        m_settings.backup = plan.backup;
        m_settings.backupDir = plan.backupDir;
        m_settings.backupFileName = plan.backupFileName;
        m_settings.wipe = plan.wipe;
        m_settings.strong = m_line.strong;
        m_settings.strongOnly = m_line.strongOnly;
        applySettings(m_settings, quarnel);
        quarnel.SetProgress([this](std::uint64_t done, std::uint64_t total) { m_meter.update(done, total); });
        quarnel.SetCancelCheck([] { return cancelRequested(); });
    }

    // What became of a file: said at once for one file, and once its group is done in a batch.
    void finished(const OperationPlan& plan, const OperationResult& result) {
        m_infoBox.setSubject(plan.shownInput);
        if (showsMessage(result)) {
            m_report.flush();
            // Names in the cause are quoted as in the result lines, so a shell reads them back.
            const FailureWords detail = result.words(quoteName);
            detail.empty() ? m_infoBox.Show(result.message) : m_infoBox.ShowFailure(result.message, detail);
        }
        m_worst = moreSerious(m_worst, result.kind);
        m_told += 1;
        if (result.kind == OperationResult::Kind::Cancelled) {
            m_cancelledAny = true;
            m_report.failure(plan.shownInput, cancelledFile(cancelledLine(plan.shownInput, result, quoteName)));
        } else if (result.ok()) {
            m_report.result(plan.shownInput, resultLine(m_encode, plan.shownOutput, result, quoteName));
        }
    }

    int end() {
        m_report.flush();
        m_meter.clear();
        // A stop that came once every file was done stops nothing: the run says what it did.
        const bool allDone = m_told == m_files->size() && !m_cancelledAny;
        // A closed standard output lost the lines of the files done, even when they all were.
        if (const auto stop = stopRequested(); stop && (!allDone || stop->status == ExitOutputClosed)) {
            // Said even where every file's own stop was told: this says why.
            printError(allDone ? stop->cause : restNotReached(stop->cause));
            if (stop->status == ExitOutputClosed) {
                return stop->status;
            }
            return finishStdout(stop->status);
        }
        return finishStdout(exitStatusOf(m_worst));
    }

    const CommandLine& m_line;
    const bool m_encode;
    const bool m_batch;
    const std::string m_cwd;
    ProgressMeter m_meter;
    FileReport m_report;
    ConsoleInfoBox m_infoBox;
    std::optional<FileList> m_files;
    OperationSettings m_settings;
    // The most serious outcome so far: the exit status follows it.
    OperationResult::Kind m_worst = OperationResult::Kind::Done;
    std::size_t m_told = 0;
    bool m_cancelledAny = false;
    // The plans of the files added whose outcome is not told yet, oldest first: each file is
    // planned when its turn comes, and forgotten once its outcome is told.
    std::deque<OperationPlan> m_pending;
    // The walked folder looked at last, and where it is now when it was moved since the walk.
    const WalkedFolder* m_lookedAt = nullptr;
    FolderCursor m_cursor{cursorWindow()};
    std::optional<std::string> m_movedTo;
    // Last: it is finished, or dropped, before anything it tells of goes.
    std::optional<WorkPlan> m_plan;
};

int runOperation(const CommandLine& commandLine) {
    return FileRun(commandLine).run();
}

} // namespace

int runCli(const std::vector<std::string>& args) {
    ignoreClosedPipes();
    const ParseResult parsed = parseCommandLine(args);
    switch (parsed.kind) {
    case ParseResult::Kind::Help:
        std::fputs(usageText().c_str(), stdout);
        return finishStdout(ExitDone);
    case ParseResult::Kind::Version:
        std::printf("%s %s\n", kProgram, kVersion);
        return finishStdout(ExitDone);
    case ParseResult::Kind::UsageError:
        return usageError(parsed.error);
    case ParseResult::Kind::Run:
        break;
    }
    if (parsed.commandLine.command == Command::Status) {
        return runStatus(parsed.commandLine.files);
    }
    return runOperation(parsed.commandLine);
}

} // namespace tessel::cli
