#include "WorkPlan.h"

#include "FileLook.h"
#include "Preflight.h"
#include "batch/Batch.h"
#include "files/Folder.h"
#include "strong/StrongKeys.h"

#include <utility>

namespace tessel {

namespace {

// Enough to step past the copies a user keeps; beyond that the user types a name.
constexpr int kMaxNumbered = 99;

struct StemAndEnding {
    std::string stem;
    std::string ending;
};

// "letter.txt" is "letter" and ".txt"; a leading dot starts a name, not an ending.
StemAndEnding splitEnding(const std::string& name, bool hasEnding) {
    const std::size_t dot = hasEnding ? name.rfind('.') : std::string::npos;
    if (dot == std::string::npos || dot == 0) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// "letter (opened 2).txt": the mark between the stem and the ending.
std::string marked(const std::string& stem, const std::string& mark, const std::string& ending) {
    std::string name = stem;
    name.append(" (").append(mark).append(")").append(ending);
    return name;
}

} // namespace

std::string proposedOutputName(const std::string& name, bool locked, const NameTaken& taken) {
    if (name.empty()) {
        return {};
    }
    if (!locked) {
        return freeLockedName(name, taken);
    }
    const std::optional<std::string> plain = plainNameOf(name);
    if (plain && !taken(*plain)) {
        return *plain;
    }
    // The mark goes before the ending, so the file keeps its type; a name that never had
    // ".Tessel" may end in anything, so nothing of it is taken for a type.
    const auto [stem, ending] = splitEnding(plain.value_or(name), plain.has_value());
    std::string candidate;
    for (int n = 1; n <= kMaxNumbered; ++n) {
        candidate = marked(stem, n == 1 ? std::string("opened") : "opened " + std::to_string(n), ending);
        if (!taken(candidate)) {
            break;
        }
    }
    return candidate;
}

NameTaken nameTakenIn(std::shared_ptr<const Folder> folder) {
    return [folder = std::move(folder)](const std::string& name) { return nameTakenIn(*folder, name); };
}

WorkPlan::WorkPlan(char action, bool several, Told told)
    : m_action(action), m_told(std::move(told)), m_keyring(std::make_shared<StrongKeyring>()) {
    if (several) {
        m_batch = std::make_unique<Batch>([this](std::size_t, const OperationResult& result) {
            const std::size_t index = m_inBatch.front();
            m_inBatch.pop_front();
            tell(index, result);
        });
    }
}

WorkPlan::~WorkPlan() = default;

std::optional<OperationResult> WorkPlan::refusal(char action, TQuarnel& quarnel, const Folder* base, bool locked) {
    if (action == 'c' && quarnel.Backup() && locked) {
        return std::nullopt;
    }
    OperationResult check = Preflight(quarnel, action, base);
    if (check.ok()) {
        return std::nullopt;
    }
    return check;
}

std::size_t WorkPlan::refuse(const OperationResult& refusal) {
    const std::size_t index = m_taken++;
    tell(index, refusal);
    return index;
}

std::size_t WorkPlan::run(TQuarnel& quarnel) {
    const std::size_t index = m_taken++;
    quarnel.SetStrongKeyring(m_keyring);
    if (m_batch) {
        m_inBatch.push_back(index);
        m_batch->add(quarnel.request(m_action == 'c' ? Action::Encode : Action::Decode));
    } else {
        tell(index, quarnel.Run(m_action));
    }
    return index;
}

void WorkPlan::finish() {
    if (m_batch) {
        m_batch->finish();
    }
}

void WorkPlan::tell(std::size_t index, const OperationResult& result) {
    m_tally.count(result);
    m_told(index, result);
}

} // namespace tessel
