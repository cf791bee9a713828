#include "Outcome.h"

namespace tessel {

std::string OperationResult::detail(const QuoteName& quote) const {
    std::string text = failure ? describe(*failure, quote) : std::string();
    if (!note.empty()) {
        text += text.empty() ? note : "; " + note;
    }
    return text;
}

} // namespace tessel
