// How the new file's bytes are made from the input's: the fixed format's two layers, or the strong
// format. Chosen once per operation; the phases around it are the same for both.
#pragma once

#include "operation/Operation.h"

#include <memory>
#include <optional>

namespace tessel {

// What a transform works on while the operation is staged.
struct StageWork {
    Request& request;
    bool encoding;
    HeldInput& input;
    const Place& output;
    std::optional<NewFile>& newFile;
    OperationResult& result;
    ProgressCounter& progress;
};

class Transform {
public:
    virtual ~Transform() = default;
    /// Writes the new file (made here, unnamed, beside the output), reads it back, proves it
    /// gives the input's bytes and gives it the input's attributes. Returns the operation's
    /// outcome when it ended here, nothing when the new file is ready to be flushed. Raises
    /// FileError and CancelRequested; what was written then goes with newFile.
    virtual std::optional<OperationResult> write(StageWork& work) = 0;
};

/// The fixed format's two layers.
std::unique_ptr<Transform> fixedTransform();
/// The strong format: keys from the password hash, chunks that prove their own integrity.
std::unique_ptr<Transform> strongTransform();

} // namespace tessel
