// The test seam of the file layer: every call into the system passes a checkpoint, and a test can
// make exactly one chosen call fail, or end the process there as a kill or a power cut would.
#pragma once

#include "facts/Failure.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tessel {

/// Counts the calls into the file layer and fails exactly one chosen call. Counting starts at 1
/// with every arm(); a disarmed injector fails nothing.
class FaultInjection {
public:
    static void arm(std::uint64_t failingCall);
    /// Fails the chosen call with this error number instead of EIO (ENOSPC for a full disk).
    static void arm(std::uint64_t failingCall, int errorNumber);
    static void disarm();
    /// Calls made since the last arm() (or disarm()).
    static std::uint64_t calls();
    /// True once the armed call has been made to fail.
    static bool fired();
    /// Instead of failing, ends the process at call N with _exit(CrashExitStatus), as a power
    /// cut or a kill would: what is on the disk then is what a user would find.
    static void armCrash(std::uint64_t crashingCall);
    static constexpr int CrashExitStatus = 86;
    /// Called at every checkpoint, with its step and path, before the armed call fails: a test
    /// acts there at the very moment it chose (another writer in the middle of a step). Set it
    /// before the operation starts; empty for none.
    static void observe(std::function<void(Step, const std::string&)> observer);
    /// Called by every operation of the layer before it touches the system; raises FileError
    /// for the armed call.
    static void checkpoint(Step step, const std::string& path);
};

} // namespace tessel
