// The read -> cipher -> write pipeline a large strong file goes through, on our own facility
// (runPipeline over WorkThreads) against oneTBB's parallel_pipeline with the same three stages,
// and both against one thread doing the three in turn. The file is in the page cache, so the
// disk's calls cost what the kernel's copies cost and the pipeline's own overhead shows.
#include "pipeline/RunPipeline.h"
#include "strong/AesGcm.h"

#include <benchmark/benchmark.h>
#include <tbb/parallel_pipeline.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One iteration moves kRuns runs of kRun bytes, 256 times 1 MiB, so 256 MiB of plain text; at most
// kSlots of them, 8 MiB, are held in plain buffers at a time.
constexpr std::size_t kRun = 1 << 20;
constexpr std::uint64_t kRuns = 256;
constexpr std::size_t kSlots = 8;

// Owns both descriptors. The names are unlinked as soon as the files are open, so the space goes
// back when the descriptors close and nothing stays in /tmp.
struct Files {
    int in = -1;
    int out = -1;
    Files() {
        char inName[] = "/tmp/tessel-pipeline-in.XXXXXX";
        char outName[] = "/tmp/tessel-pipeline-out.XXXXXX";
        in = ::mkstemp(inName);
        out = ::mkstemp(outName);
        if (in < 0 || out < 0) {
            throw std::runtime_error("no scratch files");
        }
        ::unlink(inName);
        ::unlink(outName);
        std::vector<std::uint8_t> run(kRun);
        for (std::uint64_t r = 0; r < kRuns; ++r) {
            for (std::size_t i = 0; i < kRun; ++i) {
                // Cut to its low 8 bits, so the runs differ from each other: byte 40 of run 3 is
                // 280 + 3 = 283, kept as 27.
                run[i] = static_cast<std::uint8_t>(i * 7 + r);
            }
            if (::pwrite(in, run.data(), kRun, static_cast<off_t>(r * kRun)) != static_cast<ssize_t>(kRun)) {
                throw std::runtime_error("short write");
            }
        }
    }
    ~Files() {
        ::close(in);
        ::close(out);
    }
    // A copy would close the same two descriptors a second time.
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
};

const std::vector<std::uint8_t> kKey(tessel::AesGcm::KeySize, 7);

// One slot's buffers and where its run came from.
struct Slot {
    std::vector<std::uint8_t> plain = std::vector<std::uint8_t>(kRun);
    std::vector<std::uint8_t> sealed = std::vector<std::uint8_t>(kRun + tessel::AesGcm::TagSize);
    // Set by fetch, then read by seal for the nonce and by deliver for the offset, so a slot needs
    // nothing else to tell the later stages which run it holds.
    std::uint64_t run = 0;
};

// Reads at an offset worked out from the run, not at the descriptor's own position, so every
// iteration can start again at run 0 without a seek.
void fetch(const Files& files, Slot& slot, std::uint64_t run) {
    slot.run = run;
    if (::pread(files.in, slot.plain.data(), kRun, static_cast<off_t>(run * kRun)) != static_cast<ssize_t>(kRun)) {
        throw std::runtime_error("short read");
    }
}

void seal(tessel::AesGcm& cipher, Slot& slot) {
    tessel::AesGcm::Nonce nonce{};
    // The run number, lowest byte first, with the rest of the nonce left zero: run 5 gives 5, 0, 0
    // and so on. No two runs of one iteration share a nonce.
    for (std::size_t i = 0; i < 8; ++i) {
        nonce[i] = static_cast<std::uint8_t>(slot.run >> (8 * i));
    }
    cipher.seal(nonce, {}, slot.plain.data(), kRun, slot.sealed.data());
}

void deliver(const Files& files, const Slot& slot) {
    const std::size_t size = slot.sealed.size();
    // Sealed runs are longer than plain ones by the tag, so the output's stride is the sealed
    // size: run 2 starts at 2 * (1 MiB + TagSize), right behind run 1.
    if (::pwrite(files.out, slot.sealed.data(), size, static_cast<off_t>(slot.run * size)) !=
        static_cast<ssize_t>(size)) {
        throw std::runtime_error("short write");
    }
}

void bytes(benchmark::State& state) {
    // Counts plain bytes only, the same for each variant, so that their rates compare directly;
    // the tags written are left out.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRuns * kRun));
}

void OneThread(benchmark::State& state) {
    const Files files;
    tessel::AesGcm cipher(kKey, true);
    Slot slot;
    for (auto _ : state) {
        for (std::uint64_t run = 0; run < kRuns; ++run) {
            fetch(files, slot, run);
            seal(cipher, slot);
            deliver(files, slot);
        }
    }
    bytes(state);
}

void OurPipeline(benchmark::State& state) {
    const Files files;
    tessel::AesGcm cipher(kKey, true);
    std::vector<Slot> slots(kSlots);
    const tessel::RunStages stages{[&](std::size_t slot, std::uint64_t run) {
                                       // Run 256 is the first past the end: the slot is left
                                       // untouched and false returned.
                                       if (run >= kRuns) {
                                           return false;
                                       }
                                       fetch(files, slots[slot], run);
                                       return true;
                                   },
                                   [&](std::size_t slot) {
                                       // All runs go through this one cipher, which holds only
                                       // while the stage works on one slot at a time.
                                       seal(cipher, slots[slot]);
                                       return true;
                                   },
                                   [&](std::size_t slot) {
                                       deliver(files, slots[slot]);
                                       return true;
                                   }};
    for (auto _ : state) {
        tessel::runPipeline(kSlots, stages);
    }
    bytes(state);
}

// The same three stages, each serial and in order as ours are; parallelWork lets oneTBB seal
// several runs at once on its own threads (each with its own copy of the cipher).
template <bool ParallelWork> void TbbPipeline(benchmark::State& state) {
    const Files files;
    const tessel::AesGcm cipher(kKey, true);
    std::vector<Slot> slots(kSlots);
    for (auto _ : state) {
        // Starts again for each iteration. Only the first filter touches it, and that one is
        // serial, so it needs no atomic.
        std::uint64_t next = 0;
        tbb::parallel_pipeline(kSlots,
                               tbb::make_filter<void, Slot*>(tbb::filter_mode::serial_in_order,
                                                             [&](tbb::flow_control& control) -> Slot* {
                                                                 if (next >= kRuns) {
                                                                     control.stop();
                                                                     // After stop() oneTBB ignores the value returned; it
                                                                     // is there only to satisfy the filter's type.
                                                                     return nullptr;
                                                                 }
                                                                 // Run 9 takes slot 1, last used by run 1. With at
                                                                 // most kSlots runs in flight and the last filter
                                                                 // serial and in order, run 1 has been delivered
                                                                 // before run 9 is fetched.
                                                                 Slot* slot = &slots[next % kSlots];
                                                                 fetch(files, *slot, next++);
                                                                 return slot;
                                                             }) &
                                   tbb::make_filter<Slot*, Slot*>(ParallelWork ? tbb::filter_mode::parallel
                                                                               : tbb::filter_mode::serial_in_order,
                                                                  [&cipher](Slot* slot) {
                                                                      // Made at a thread's first seal and kept for its
                                                                      // later ones, even in later iterations; that works
                                                                      // because every cipher here is built from kKey.
                                                                      // Sealing out of order does no harm, since the nonce
                                                                      // comes from the slot's run.
                                                                      thread_local tessel::AesGcm own(cipher);
                                                                      seal(own, *slot);
                                                                      return slot;
                                                                  }) &
                                   tbb::make_filter<Slot*, void>(tbb::filter_mode::serial_in_order,
                                                                 [&](Slot* slot) { deliver(files, *slot); }));
    }
    bytes(state);
}

} // namespace

// Wall-clock time, since the default, the CPU time of the benchmark's main thread, would miss the
// work done on other threads.
BENCHMARK(OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OurPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TbbPipeline<false>)->Name("TbbPipeline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TbbPipeline<true>)->Name("TbbPipelineParallelSeal")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
