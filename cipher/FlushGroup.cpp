#include "FlushGroup.h"

#include "FaultInjection.h"
#include "File.h"
#include "FileError.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <cerrno>
#include <thread>
#include <unistd.h>

namespace tessel {

std::vector<std::optional<Failure>> flushTogether(const std::vector<File*>& files, unsigned threads) {
    std::vector<std::optional<Failure>> failures(files.size());
    // The files the seam let through; the others failed already.
    std::vector<std::size_t> toFlush;
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            FaultInjection::checkpoint(Step::Flush, files[i]->path());
            toFlush.push_back(i);
            // Only advice: the disk starts on every file now, while the threads are being started.
            files[i]->startWriteback(0, 0);
        } catch (const FileError& error) {
            failures[i] = error.failure();
        }
    }
    // Each thread writes only its own files' entries, so no entry is shared.
    std::vector<int> errors(files.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < toFlush.size(); k = next++) {
            const std::size_t i = toFlush[k];
            if (::fsync(files[i]->descriptor()) != 0) {
                errors[i] = errno;
            }
        }
    };
    std::vector<std::jthread> pool;
    const std::size_t helpers = std::min<std::size_t>(threads, toFlush.size());
    for (std::size_t t = 1; t < helpers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: those started, and this one, do the rest.
            break;
        }
    }
    work();
    pool.clear();
    for (const std::size_t i : toFlush) {
        if (errors[i] != 0) {
            failures[i] = Failure{Step::Flush, files[i]->path(), {}, errors[i], {}};
        }
    }
    return failures;
}

} // namespace tessel
