// The component's outcome calls, on top of Execute: what the window asks of an Encode or Decode
// besides running it.
#pragma once

#include "Quarnel.h"

#include <functional>
#include <string>

namespace tessel {

class WindowInfoBox;

namespace pending {

struct OperationResult {
    enum class Kind { Done, DoneWithWarning, Refused, Failed, Cancelled };
    Kind kind = Kind::Done;
    std::string message;
    std::string output;
    bool backupMade = false;
    bool wiped = false;
    bool ok() const { return kind == Kind::Done || kind == Kind::DoneWithWarning; }
};

class OperationCalls {
public:
    using CancelCheck = std::function<bool()>;
    OperationCalls(TQuarnel& quarnel, WindowInfoBox& box) : m_quarnel(quarnel), m_box(box) {}
    OperationResult Run(char action);
    void ShowResult(const OperationResult& result);
    OperationResult Precheck(char action);
    void SetCancelCheck(CancelCheck check) { m_cancel = std::move(check); }

private:
    TQuarnel& m_quarnel;
    WindowInfoBox& m_box;
    CancelCheck m_cancel;
};

} // namespace pending
} // namespace tessel
