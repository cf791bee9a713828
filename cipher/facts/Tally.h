// What became of a run's files, counted, and how serious each outcome is: the summing up of a
// batch and the command line's exit status come from these.
#pragma once

#include "facts/OperationResult.h"

#include <cstddef>

namespace tessel {

/// Ranks the outcomes: a cancel over a failure, a failure over a refusal, either of those over a
/// warning, a warning over done.
constexpr int seriousness(OperationResult::Kind kind) {
    switch (kind) {
    case OperationResult::Kind::Cancelled:
        return 4;
    case OperationResult::Kind::Failed:
        return 3;
    case OperationResult::Kind::Refused:
        return 2;
    case OperationResult::Kind::DoneWithWarning:
        return 1;
    case OperationResult::Kind::Done:
        break;
    }
    return 0;
}

/// The more serious of two outcomes.
constexpr OperationResult::Kind moreSerious(OperationResult::Kind a, OperationResult::Kind b) {
    return seriousness(a) >= seriousness(b) ? a : b;
}

struct Tally {
    std::size_t strong = 0;
    std::size_t fixed = 0;
    std::size_t refused = 0;
    std::size_t failed = 0;
    std::size_t cancelled = 0;
    /// The most serious outcome counted (Done when none was).
    OperationResult::Kind worst = OperationResult::Kind::Done;

    void count(const OperationResult& result) {
        worst = moreSerious(worst, result.kind);
        switch (result.kind) {
        case OperationResult::Kind::DoneWithWarning:
        case OperationResult::Kind::Done:
            ++(result.strong ? strong : fixed);
            break;
        case OperationResult::Kind::Refused:
            ++refused;
            break;
        case OperationResult::Kind::Failed:
            ++failed;
            break;
        case OperationResult::Kind::Cancelled:
            ++cancelled;
            break;
        }
    }
    std::size_t done() const { return strong + fixed; }
    std::size_t counted() const { return done() + refused + failed + cancelled; }
};

} // namespace tessel
