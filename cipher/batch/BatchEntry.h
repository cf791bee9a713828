// What the batch keeps of each file, shared by its parts: the groups and the files written ahead.
#pragma once

#include "batch/Batch.h"
#include "operation/Operation.h"

#include <memory>
#include <optional>

namespace tessel {

struct Batch::Entry {
    explicit Entry(Request asked) { operation.emplace(std::move(asked)); }

    // One copy of the request, the operation's: its key words are in guarded memory, of which a
    // process has only so many mappings, and a batch holds thousands of operations.
    std::optional<Operation> operation;
    // What is told instead of the operation's outcome: the first one, where trying again alone
    // was refused (the first says why the file was left as it was).
    std::optional<OperationResult> told;

    bool ended() const { return operation->ended(); }
    /// The operation from its start again.
    void restart() {
        Request again = operation->request();
        operation.reset();
        operation.emplace(std::move(again));
    }
};

/// The threads that write middle-sized files ahead, one file each at a time.
unsigned aheadWriters();

} // namespace tessel
