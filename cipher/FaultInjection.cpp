#include "FaultInjection.h"

#include "FileError.h"

#include <cerrno>
#include <unistd.h>

namespace tessel {

namespace {

struct InjectorState {
    std::uint64_t failingCall = 0;
    std::uint64_t calls = 0;
    bool fired = false;
    bool crash = false;
    int errorNumber = EIO;
};

InjectorState& injector() {
    static InjectorState state;
    return state;
}

} // namespace

void FaultInjection::arm(std::uint64_t failingCall) {
    arm(failingCall, EIO);
}

void FaultInjection::arm(std::uint64_t failingCall, int errorNumber) {
    injector() = InjectorState{failingCall, 0, false, false, errorNumber};
}

void FaultInjection::disarm() {
    injector() = InjectorState{};
}

std::uint64_t FaultInjection::calls() {
    return injector().calls;
}

bool FaultInjection::fired() {
    return injector().fired;
}

void FaultInjection::armCrash(std::uint64_t crashingCall) {
    injector() = InjectorState{crashingCall, 0, false, true, EIO};
}

void FaultInjection::checkpoint(Step step, const std::string& path) {
    InjectorState& state = injector();
    ++state.calls;
    if (state.failingCall != 0 && state.calls == state.failingCall) {
        state.fired = true;
        if (state.crash) {
            ::_exit(CrashExitStatus);
        }
        throw FileError(step, path, state.errorNumber);
    }
}

} // namespace tessel
