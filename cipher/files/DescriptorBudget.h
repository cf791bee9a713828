// How the process's open descriptors are shared out, in one place: a walk's held folders and
// its cursor, a batch's groups of files, and what is kept back for everything else.
#pragma once

#include <cstddef>

namespace tessel::descriptors {

/// How many descriptors the process may hold open (as good as no limit when there is none).
std::size_t limit() noexcept;

/// Raises the soft limit to the hard one: a walk or a batch holds folders and files open, and
/// the soft limit is often a tenth of what the system allows.
void raiseToHardLimit() noexcept;

/// Folders a walk keeps open for the whole run: a few hundred save opening them again, more
/// would save little, and each costs a descriptor.
std::size_t walkHeld() noexcept;

/// Folders a walk's cursor keeps open on its way down a deep chain.
std::size_t walkCursor() noexcept;

/// How many files of a batch's group fit the descriptors left, each taking perFile, at least one
/// and at most wanted. Grows the descriptor table for them now: grown later, while the batch's
/// threads run, each growth would wait for the kernel.
std::size_t batchGroup(std::size_t wanted, std::size_t perFile) noexcept;

} // namespace tessel::descriptors
