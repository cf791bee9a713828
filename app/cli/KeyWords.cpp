#include "KeyWords.h"

#include "Codepage.h"
#include "OperationSettings.h"
#include "words/Sentences.h"
#include "words/Translation.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include "WindowsConsole.h"

#include <fcntl.h>
#include <io.h>
#else
#include <termios.h>
#endif

namespace tessel::cli {

void putKeyWords(const std::array<SecretText, 4>& lines, OperationSettings& settings) {
    for (std::size_t i = 0; i < kKeyWordOrder.size(); ++i) {
        settings[kKeyWordOrder[i]] = lines[i];
    }
}

namespace {

// A key word is a handful of characters; a longer line means the wrong thing is on stdin.
constexpr std::size_t kMaxLine = 1024;

enum class LineStatus { Read, End, TooLong, Failed };

#ifdef _WIN32
LineStatus readConsoleLine(int fd, SecretText& line, int& errorNumber) {
    line.clear();
    char bytes[4] = {};
    for (;;) {
        int count = 0;
        const ConsoleRead read = readConsoleCharacter(fd, line.empty(), bytes, count, errorNumber);
        if (read != ConsoleRead::Character) {
            return read == ConsoleRead::LineEnd ? LineStatus::Read
                   : read == ConsoleRead::End   ? (line.empty() ? LineStatus::End : LineStatus::Read)
                                                : LineStatus::Failed;
        }
        if (line.size() + static_cast<std::size_t>(count) > kMaxLine) {
            return LineStatus::TooLong;
        }
        for (int i = 0; i < count; ++i) {
            line.push_back(bytes[i]);
        }
        sodium::wipe(std::span(reinterpret_cast<std::uint8_t*>(bytes), sizeof bytes));
    }
}
#endif

LineStatus readLine(int fd, SecretText& line, int& errorNumber) {
#ifdef _WIN32
    // Typed at the console: its own characters, not the bytes of a code page.
    if (isConsole(fd)) {
        return readConsoleLine(fd, line, errorNumber);
    }
#endif
    line.clear();
    // One byte at a time, straight into guarded memory: nothing of the line is read ahead into
    // a buffer of ours or the C library's, and the one byte on the stack is zeroed each time.
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            errorNumber = errno;
            return LineStatus::Failed;
        }
        if (got == 0) {
            // A last line without its newline still counts.
            return line.empty() ? LineStatus::End : LineStatus::Read;
        }
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return LineStatus::Read;
        }
        if (line.size() == kMaxLine) {
            return LineStatus::TooLong;
        }
        line.push_back(c);
        sodium::wipe(std::span(reinterpret_cast<std::uint8_t*>(&c), 1));
    }
}

void writeAllToStderr(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

#ifdef _WIN32
using QuietTerminal = QuietConsole;
#else
// The terminal settings to restore; the signal handlers read them, so they live at file scope.
int g_terminalFd = -1;
termios g_savedTerminal{};
termios g_quietTerminal{};
volatile std::sig_atomic_t g_echoIsOff = 0;

constexpr std::array<int, 5> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
std::array<struct sigaction, kSignals.size()> g_previousActions{};

extern "C" void onSignalWhileQuiet(int signalNumber);

void installHandler(int signalNumber, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = onSignalWhileQuiet;
    sigemptyset(&action.sa_mask);
    // Without SA_NODEFER the re-raised signal would wait until the handler returns, and a stop
    // could then not be followed by turning echo off again.
    action.sa_flags = SA_NODEFER;
    sigaction(signalNumber, &action, previous);
}

// Only async-signal-safe calls in here: tcsetattr, write, sigaction, raise.
extern "C" void onSignalWhileQuiet(int signalNumber) {
    const int savedErrno = errno;
    if (g_echoIsOff != 0) {
        tcsetattr(g_terminalFd, TCSANOW, &g_savedTerminal);
        const char newline = '\n';
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, &newline, 1);
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
    // Only a stop comes back here, once the shell continues the process: ask quietly again.
    installHandler(signalNumber, nullptr);
    if (g_echoIsOff != 0) {
        tcsetattr(g_terminalFd, TCSANOW, &g_quietTerminal);
    }
    errno = savedErrno;
}

// Turns echo off for its lifetime; signals that end or stop the process bring echo back first.
class QuietTerminal {
public:
    explicit QuietTerminal(int fd) {
        if (tcgetattr(fd, &g_savedTerminal) != 0) {
            return;
        }
        g_terminalFd = fd;
        g_quietTerminal = g_savedTerminal;
        g_quietTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        g_quietTerminal.c_lflag |= ICANON;
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            installHandler(kSignals[i], &g_previousActions[i]);
        }
        g_echoIsOff = 1;
        if (tcsetattr(fd, TCSANOW, &g_quietTerminal) != 0) {
            g_echoIsOff = 0;
        }
        m_active = true;
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;
    ~QuietTerminal() {
        if (!m_active) {
            return;
        }
        if (g_echoIsOff != 0) {
            tcsetattr(g_terminalFd, TCSANOW, &g_savedTerminal);
            g_echoIsOff = 0;
        }
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], &g_previousActions[i], nullptr);
        }
    }

private:
    bool m_active = false;
};
#endif

enum class Round { First, Again };

// Reads one round of four lines into words; false with the reason in error when it can't.
bool readRound(int fd, bool terminal, Round round, std::array<SecretText, 4>& words, std::string& error) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string label = _(labelOf(kKeyWordOrder[i]));
        if (terminal) {
            writeAllToStderr(fill(round == Round::Again ? _("%1 again: ") : _("%1: "), {label}));
        }
        int errorNumber = 0;
        const LineStatus status = readLine(fd, words[i], errorNumber);
        if (terminal) {
            // The user's Enter was not echoed.
            writeAllToStderr("\n");
        }
        switch (status) {
        case LineStatus::Read:
            break;
        case LineStatus::End:
            error = round == Round::Again ? fill(_("standard input ended before the key words were typed a second "
                                                   "time (%1 is missing): nothing was changed"),
                                                 {label})
                                          : fill(_("standard input ended after %1 of 4 key words (%2 is missing)"),
                                                 {std::to_string(i), label});
            return false;
        case LineStatus::TooLong:
            error = fill(_("%1: the line on standard input is far too long for a key word"), {label});
            return false;
        case LineStatus::Failed:
            error = fill(_("cannot read the key words from standard input: %1"), {errorWords(errorNumber)});
            return false;
        }
    }
    return true;
}

// "A", "A and B", "A, B and C".
std::string joinLabels(const std::vector<std::string>& labels) {
    std::string joined;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            joined += i + 1 == labels.size() ? _(" and ") : ", ";
        }
        joined += labels[i];
    }
    return joined;
}

} // namespace

std::optional<std::array<SecretText, 4>> readKeyWordLines(int fd, std::string& error, Confirm confirm) {
#ifdef _WIN32
    const bool terminal = isConsole(fd);
    if (!terminal) {
        // A line's "\r\n" and a Ctrl+Z are the file's own bytes: read as they are.
        _setmode(fd, _O_BINARY);
    }
#else
    const bool terminal = isatty(fd) != 0;
#endif
    std::optional<QuietTerminal> quiet;
    if (terminal) {
        quiet.emplace(fd);
    }
    std::array<SecretText, 4> words;
    if (!readRound(fd, terminal, Round::First, words, error)) {
        return std::nullopt;
    }
    if (!terminal || confirm == Confirm::No) {
        return words;
    }
    std::array<SecretText, 4> again;
    if (!readRound(fd, terminal, Round::Again, again, error)) {
        return std::nullopt;
    }
    std::vector<std::string> differing;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != again[i]) {
            differing.emplace_back(_(labelOf(kKeyWordOrder[i])));
        }
    }
    if (!differing.empty()) {
        error = fill(n_("%1 was typed differently the second time: nothing was changed",
                        "%1 were typed differently the second time: nothing was changed", differing.size()),
                     {joinLabels(differing)});
        return std::nullopt;
    }
    return words;
}

} // namespace tessel::cli
