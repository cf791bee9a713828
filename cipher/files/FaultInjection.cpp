#include "files/FaultInjection.h"

#include "files/FileError.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace tessel {

namespace {

// Armed before an operation starts; a batch passes checkpoints from two threads, so the count is
// atomic (which call is the Nth then depends on how the threads meet).
struct InjectorState {
    std::atomic<std::uint64_t> failingCall{0};
    std::atomic<std::uint64_t> calls{0};
    std::atomic<bool> fired{false};
    std::atomic<bool> crash{false};
    std::atomic<int> errorNumber{EIO};
    std::function<void(Step, const std::string&)> observer;

    void set(std::uint64_t call, bool crashing, int error) {
        failingCall = call;
        calls = 0;
        fired = false;
        crash = crashing;
        errorNumber = error;
    }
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
    injector().set(failingCall, false, errorNumber);
}

void FaultInjection::disarm() {
    injector().set(0, false, EIO);
}

std::uint64_t FaultInjection::calls() {
    return injector().calls;
}

bool FaultInjection::fired() {
    return injector().fired;
}

void FaultInjection::armCrash(std::uint64_t crashingCall) {
    injector().set(crashingCall, true, EIO);
}

void FaultInjection::observe(std::function<void(Step, const std::string&)> observer) {
    injector().observer = std::move(observer);
}

void FaultInjection::checkpoint(Step step, const std::string& path) {
    InjectorState& state = injector();
    const std::uint64_t call = ++state.calls;
    if (state.observer) {
        state.observer(step, path);
    }
    if (state.failingCall != 0 && call == state.failingCall) {
        state.fired = true;
        if (state.crash) {
            ::_exit(CrashExitStatus);
        }
        throw FileError(step, path, state.errorNumber);
    }
}

} // namespace tessel
