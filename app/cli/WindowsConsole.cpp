#include "WindowsConsole.h"

#include <windows.h>

#include <cerrno>
#include <io.h>

namespace tessel::cli {

namespace {

volatile std::sig_atomic_t* g_signal = nullptr;

BOOL WINAPI onConsoleBreak(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && g_signal != nullptr) {
        *g_signal = SIGINT;
        return TRUE;
    }
    return FALSE;
}

HANDLE consoleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); // NOLINT(performance-no-int-to-ptr)
}

} // namespace

void catchConsoleBreaks(volatile std::sig_atomic_t* signal) {
    g_signal = signal;
    SetConsoleCtrlHandler(onConsoleBreak, TRUE);
}

bool isConsole(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(consoleOf(fd), &mode) != 0;
}

QuietConsole::QuietConsole(int fd) : m_console(consoleOf(fd)) {
    DWORD mode = 0;
    if (GetConsoleMode(m_console, &mode) == 0) {
        return;
    }
    m_saved = mode;
    // Typed a line at a time, as the terminal's canonical mode is, without being shown.
    const DWORD quiet = (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~DWORD{ENABLE_ECHO_INPUT};
    m_active = SetConsoleMode(m_console, quiet) != 0;
}

QuietConsole::~QuietConsole() {
    if (m_active) {
        SetConsoleMode(m_console, m_saved);
    }
}

ConsoleRead readConsoleCharacter(int fd, bool lineStart, char (&bytes)[4], int& count, int& errorNumber) {
    const HANDLE console = consoleOf(fd);
    wchar_t units[2] = {};
    int have = 0;
    for (;;) {
        DWORD got = 0;
        if (ReadConsoleW(console, &units[have], 1, &got, nullptr) == 0) {
            errorNumber = EIO;
            return ConsoleRead::Failed;
        }
        if (got == 0) {
            return ConsoleRead::End;
        }
        const wchar_t unit = units[have];
        if (have == 0 && (unit == L'\r' || unit == L'\n')) {
            // The console gives a line's end as "\r\n": the "\n" that follows is read and dropped.
            if (unit == L'\r') {
                ReadConsoleW(console, &units[0], 1, &got, nullptr);
            }
            return ConsoleRead::LineEnd;
        }
        // Ctrl+Z at the start of a line ends the input, as it does for the console's own programs.
        if (have == 0 && unit == 0x1A && lineStart) {
            return ConsoleRead::End;
        }
        ++have;
        if (have == 1 && unit >= 0xD800 && unit < 0xDC00) {
            continue;
        }
        count = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, have, bytes, sizeof bytes, nullptr, nullptr);
        units[0] = units[1] = L'\0';
        if (count <= 0) {
            errorNumber = EILSEQ;
            return ConsoleRead::Failed;
        }
        return ConsoleRead::Character;
    }
}

} // namespace tessel::cli
