// Many files flushed to the disk at once, as a database commits a group of transactions: the
// file system can then put them all in a few journal commits instead of one each.
#pragma once

#include "Failure.h"

#include <optional>
#include <vector>

namespace tessel {

class File;

/// Flushes every file and waits for all of them. Each file's flush passes the fault seam on the
/// calling thread, in the order given, so a test can fail (or end the process at) the flush of any
/// one file; the flushes themselves run on up to `threads` threads at once. Returns, for each file
/// in the same order, the failure of its flush, or nothing when it is on the disk. Raises nothing.
std::vector<std::optional<Failure>> flushTogether(const std::vector<File*>& files, unsigned threads);

} // namespace tessel
