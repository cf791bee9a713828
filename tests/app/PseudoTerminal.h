// A pseudo-terminal for the tests of what tessel-cli does when a person types at it: the test
// holds the master side, reads what the program shows and types its answers; the program gets
// the terminal side as its standard input and output.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace tessel::cli {

class PseudoTerminal {
public:
    PseudoTerminal() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
            ptsname_r(m_master, name, sizeof name) != 0) {
            if (m_master >= 0) {
                close(m_master);
            }
            throw std::runtime_error("cannot open a pseudo-terminal");
        }
        m_terminalName = name;
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() { close(m_master); }

    /// The path of the terminal side, for the program to open.
    const std::string& terminalName() const { return m_terminalName; }

    /// Types text as a person would; "\n" is Enter, "\x04" at the start of a line is Ctrl-D.
    void type(const std::string& text) const {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t written = write(m_master, text.data() + done, text.size() - done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw std::runtime_error("cannot type into the pseudo-terminal");
            }
            done += static_cast<std::size_t>(written);
        }
    }

    /// Reads what the program shows until text appears after what an earlier call found. False
    /// when the program shows nothing more for the given time, or has closed the terminal.
    bool waitFor(const std::string& text, int timeoutMs = 10000) {
        for (;;) {
            const std::size_t found = m_shown.find(text, m_consumed);
            if (found != std::string::npos) {
                m_consumed = found + text.size();
                return true;
            }
            if (!readSome(timeoutMs)) {
                return false;
            }
        }
    }

    /// Reads until the program has closed the terminal (or shows nothing more for the given time).
    void readToEnd(int timeoutMs = 10000) {
        while (readSome(timeoutMs)) {
        }
    }

    /// Everything shown so far; the terminal writes each line end as "\r\n".
    const std::string& shown() const { return m_shown; }

private:
    bool readSome(int timeoutMs) {
        pollfd ready{m_master, POLLIN, 0};
        const int polled = poll(&ready, 1, timeoutMs);
        if (polled < 0 && errno == EINTR) {
            return true;
        }
        if (polled <= 0) {
            return false;
        }
        char buffer[512];
        const ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            return true;
        }
        // Linux says EIO once every process has closed the terminal side.
        if (got <= 0) {
            return false;
        }
        m_shown.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int m_master = -1;
    std::string m_terminalName;
    std::string m_shown;
    std::size_t m_consumed = 0;
};

} // namespace tessel::cli
