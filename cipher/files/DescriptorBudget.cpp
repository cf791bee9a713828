#include "files/DescriptorBudget.h"

#include "files/FileSystem.h"
#include "files/SystemCalls.h"

#include <algorithm>
#include <cstdint>

namespace tessel::descriptors {

namespace {

// Kept back beside a batch's groups: the walk's folders, the terminal, libraries' own.
constexpr std::size_t kForTheRest = 64;

} // namespace

std::size_t limit() noexcept {
    return sys::openFileLimit().value_or(SIZE_MAX / 2);
}

void raiseToHardLimit() noexcept {
    raiseOpenFileLimit();
}

std::size_t walkHeld() noexcept {
    return std::min<std::size_t>(limit() / 4, 256);
}

std::size_t walkCursor() noexcept {
    return std::clamp<std::size_t>(limit() / 32, 2, 64);
}

std::size_t batchGroup(std::size_t wanted, std::size_t perFile) noexcept {
    const std::size_t forTheRest = kForTheRest + sys::openDescriptorCount();
    const std::size_t open = limit();
    const std::size_t fit = open > forTheRest ? (open - forTheRest) / perFile : 1;
    const std::size_t files = std::clamp<std::size_t>(fit, 1, std::max<std::size_t>(wanted, 1));
    sys::reserveDescriptorTable(forTheRest + files * perFile);
    return files;
}

} // namespace tessel::descriptors
