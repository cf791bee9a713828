// What the command line does with Windows' console where Linux has signals and a terminal: Ctrl+C
// and Ctrl+Break as SIGINT, and key words typed with echo off, read as the console's own UTF-16.
#pragma once

#include <csignal>

// Windows' runtime has no SIGHUP: a console closed ends the process (Windows allows no say in
// it), and what a kill leaves is nothing half-done already. The number is never raised there.
#ifndef SIGHUP
#define SIGHUP 1
#endif

namespace tessel::cli {

/// Has Ctrl+C and Ctrl+Break set signal to SIGINT (stopping the work at its next safe point, as
/// SIGINT does on Linux) instead of ending the process.
void catchConsoleBreaks(volatile std::sig_atomic_t* signal);

/// Whether the descriptor is Windows' console (not a file or a pipe).
bool isConsole(int fd);

/// The console's echo off for the object's life (echo comes back before it is gone).
class QuietConsole {
public:
    explicit QuietConsole(int fd);
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;
    ~QuietConsole();

private:
    void* m_console = nullptr;
    unsigned long m_saved = 0;
    bool m_active = false;
};

/// What one read from the console gave.
enum class ConsoleRead { Character, LineEnd, End, Failed };
/// Reads one character typed at the console (the console's UTF-16, a surrogate pair whole) and
/// gives it as UTF-8 in bytes (count of them, up to 4); the caller wipes them. A line's end is
/// LineEnd, Ctrl+Z at the start of a line End; a failure sets errorNumber.
ConsoleRead readConsoleCharacter(int fd, bool lineStart, char (&bytes)[4], int& count, int& errorNumber);

} // namespace tessel::cli
