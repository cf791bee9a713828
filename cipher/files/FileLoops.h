// The loops of File's reads and writes, for the units that give them their system's calls: a call
// that moves fewer bytes than asked is followed by another, an interrupted one is made again.
#pragma once

#include "files/FaultInjection.h"
#include "files/File.h"
#include "files/FileError.h"

#include <cerrno>

namespace tessel {

template <typename ReadCall>
std::size_t File::readLoop(void* buffer, std::size_t atLeast, std::size_t atMost, ReadCall readCall) {
    FaultInjection::checkpoint(Step::Read, m_path);
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < atLeast) {
        const auto got = readCall(bytes + done, atMost - done, done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            raiseErrno(Step::Read, m_path);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

template <typename WriteCall> void File::writeLoop(const void* buffer, std::size_t n, WriteCall writeCall) {
    FaultInjection::checkpoint(Step::Write, m_path);
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const auto put = writeCall(bytes + done, n - done, done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            raiseErrno(Step::Write, m_path);
        }
        done += static_cast<std::size_t>(put);
    }
}

} // namespace tessel
