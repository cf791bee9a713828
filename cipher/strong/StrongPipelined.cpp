// The three-stage pipeline of a large strongly locked file: read, seal or open, write, each on a
// thread of its own (RunPipeline.h); where the cipher allows it, a run's two halves at once.
#include "strong/StrongRuns.h"

#include "files/FileLayer.h"
#include "pipeline/RunPipeline.h"
#include "pipeline/WorkThreads.h"
#include "secure/Sodium.h"

#include <memory>
#include <vector>

namespace tessel::chunks {

namespace {

// Runs in flight at once: one for each stage and one to spare, so that a stage late for a moment
// does not hold up the one before it.
constexpr std::size_t kPipelineSlots = 4;

// One run's buffers for a pipelined file; they take turns.
struct Slot {
    sodium::Secret plain;
    std::vector<std::uint8_t> sealed;
    // Where the run starts in the plain bytes, how many it holds, and (sealing) how many sealed
    // bytes it came to.
    std::uint64_t at = 0;
    std::size_t plainBytes = 0;
    std::size_t sealedBytes = 0;
    // Opening: the file's chunk the run starts with (from 0), and what opening it came to.
    std::uint64_t chunk = 0;
    StrongRead opened;

    explicit Slot(std::size_t chunkSize)
        : plain(chunksPerRun(chunkSize) * chunkSize),
          sealed(StrongHeader::Size + chunksPerRun(chunkSize) * (chunkSize + StrongHeader::MaxChunkOverhead)) {}
};

// Seals a run's chunks, its two halves at once where there is a thread beside.
void sealSlot(Slot& slot, ChunkSealer& sealer, std::optional<WorkThreads>& beside, const StrongHeader& header,
              std::uint64_t plainSize) {
    const std::size_t chunkSize = header.chunkSize();
    // A run of one chunk has no halves: split, one of them would be empty, and an empty first half
    // seals chunk 0 a second time.
    const std::size_t half = (slot.plainBytes + chunkSize - 1) / chunkSize / 2;
    if (!beside || half == 0) {
        slot.sealedBytes =
            sealRun(sealer, header, slot.plain.data(), slot.plainBytes, slot.at, plainSize, slot.sealed.data());
        return;
    }
    const std::size_t unit = chunkSize + header.chunkOverhead();
    const std::uint64_t first = slot.at / chunkSize;
    const std::size_t firstBytes = half * chunkSize;
    const std::size_t headerBytes = slot.at == 0 ? StrongHeader::Size : 0;
    const std::unique_ptr<ChunkSealer> front = sealer.at(first);
    const std::unique_ptr<ChunkSealer> back = sealer.at(first + half);
    std::size_t frontBytes = 0;
    std::size_t backBytes = 0;
    beside->both(
        [&] {
            frontBytes = sealRun(*front, header, slot.plain.data(), firstBytes, slot.at, plainSize, slot.sealed.data());
        },
        [&] {
            backBytes = sealRun(*back, header, slot.plain.data() + firstBytes, slot.plainBytes - firstBytes,
                                slot.at + firstBytes, plainSize, slot.sealed.data() + headerBytes + half * unit);
        });
    slot.sealedBytes = frontBytes + backBytes;
}

// Opens a run's chunks, its two halves at once where there is a thread beside; the first chunk
// that doesn't open is told, as in one pass.
void openSlot(Slot& slot, ChunkOpener& opener, std::optional<WorkThreads>& beside, const StrongHeader& header,
              std::uint64_t chunks) {
    const std::size_t chunkSize = header.chunkSize();
    const std::size_t unit = chunkSize + header.chunkOverhead();
    // A run of one chunk is opened whole, as it was sealed.
    const std::size_t half = (slot.sealedBytes + unit - 1) / unit / 2;
    if (!beside || half == 0) {
        slot.opened = openRun(opener, header, slot.sealed.data(), slot.sealedBytes, slot.chunk, chunks,
                              slot.plain.data(), slot.plainBytes);
        return;
    }
    const std::unique_ptr<ChunkOpener> front = opener.at(slot.chunk);
    const std::unique_ptr<ChunkOpener> back = opener.at(slot.chunk + half);
    StrongRead frontRead;
    std::size_t frontBytes = 0;
    StrongRead backRead;
    std::size_t backBytes = 0;
    beside->both(
        [&] {
            frontRead = openRun(*front, header, slot.sealed.data(), half * unit, slot.chunk, chunks, slot.plain.data(),
                                frontBytes);
        },
        [&] {
            backRead = openRun(*back, header, slot.sealed.data() + half * unit, slot.sealedBytes - half * unit,
                               slot.chunk + half, chunks, slot.plain.data() + half * chunkSize, backBytes);
        });
    slot.opened = frontRead.verdict != StrongRead::Verdict::Whole ? frontRead : backRead;
    slot.plainBytes = frontBytes + backBytes;
}

std::vector<Slot> pipelineSlots(std::size_t chunkSize) {
    std::vector<Slot> slots;
    slots.reserve(kPipelineSlots);
    for (std::size_t i = 0; i < kPipelineSlots; ++i) {
        slots.emplace_back(chunkSize);
    }
    return slots;
}

} // namespace

std::uint64_t lockPipelined(File& source, std::uint64_t plainSize, File& target, const StrongHeader& header,
                            ChunkSealer& sealer, const ChunkDone& done, WrittenSoFar* writtenSoFar,
                            Integrity* plainRead) {
    const std::size_t chunkSize = header.chunkSize();
    const std::size_t runPlain = chunksPerRun(chunkSize) * chunkSize;
    std::vector<Slot> slots = pipelineSlots(chunkSize);
    // Where the cipher seals chunks in any order, a run's two halves are sealed at once. Declared
    // after the slots: it is gone, with any work on them, before they are.
    std::optional<WorkThreads> beside;
    if (sealer.at(0)) {
        beside.emplace(1);
    }
    std::uint64_t read = 0;
    std::optional<std::uint64_t> endedEarly;
    std::uint64_t written = 0;
    WriteBehind behind(&target);
    runPipeline(slots.size(),
                RunStages{[&](std::size_t i, std::uint64_t) {
                              if (read == plainSize) {
                                  return false;
                              }
                              Slot& slot = slots[i];
                              const auto want =
                                  static_cast<std::size_t>(std::min<std::uint64_t>(runPlain, plainSize - read));
                              const std::size_t n = source.readAtLeast(slot.plain.data(), want, want, read);
                              if (n < want) {
                                  endedEarly = read + n;
                                  return false;
                              }
                              if (plainRead != nullptr) {
                                  plainRead->update(slot.plain.data(), n);
                              }
                              slot.at = read;
                              slot.plainBytes = n;
                              read += n;
                              return true;
                          },
                          [&](std::size_t i) {
                              sealSlot(slots[i], sealer, beside, header, plainSize);
                              return true;
                          },
                          [&](std::size_t i) {
                              const Slot& slot = slots[i];
                              target.writeAll(slot.sealed.data(), slot.sealedBytes);
                              written += slot.sealedBytes;
                              if (writtenSoFar != nullptr) {
                                  writtenSoFar->advance(written);
                              }
                              behind.wrote(written);
                              done(slot.plainBytes);
                              return true;
                          }});
    // The source ended early: what was read is not the file, and the caller will say so.
    return endedEarly ? *endedEarly : read;
}

StrongRead unlockPipelined(File& source, std::uint64_t sourceSize, const StrongHeader& header,
                           const StrongLayout& layout, ChunkOpener& opener, const StrongSinks& sinks,
                           const ChunkDone& done, WrittenSoFar* written) {
    const std::size_t chunkSize = header.chunkSize();
    const std::size_t unit = chunkSize + header.chunkOverhead();
    const std::uint64_t perRun = chunksPerRun(chunkSize);
    std::vector<Slot> slots = pipelineSlots(chunkSize);
    sodium::Secret compared(sinks.compareWith != nullptr ? perRun * chunkSize + 1 : 0);
    // Where the cipher opens chunks in any order, a run's two halves are opened at once. Declared
    // after the buffers: it is gone, with any work on them, before they are.
    std::optional<WorkThreads> beside;
    if (opener.at(0)) {
        beside.emplace(1);
    }
    WriteBehind behind(sinks.target);
    // The checksum is the cipher stage's, which takes the runs in order too: the writing thread is
    // what a large file waits for. Where a run is then not delivered the outcome isn't Whole, and
    // the checksum is not looked at.
    StrongSinks delivered = sinks;
    delivered.checksum = nullptr;
    // Each is touched by one stage only until the pipeline has ended.
    std::uint64_t chunk = 0;
    std::uint64_t offset = StrongHeader::Size;
    std::optional<StrongRead> endsShort;
    std::optional<StrongRead> doesNotOpen;
    std::uint64_t moved = 0;
    std::optional<StrongRead> differs;
    runPipeline(slots.size(),
                RunStages{[&](std::size_t i, std::uint64_t) {
                              if (chunk == layout.chunks) {
                                  return false;
                              }
                              Slot& slot = slots[i];
                              const std::uint64_t count = std::min(perRun, layout.chunks - chunk);
                              const auto want =
                                  static_cast<std::size_t>(std::min<std::uint64_t>(count * unit, sourceSize - offset));
                              if (!readRun(source, written, slot.sealed.data(), want, offset)) {
                                  endsShort = StrongRead{StrongRead::Verdict::Short, chunk + 1, chunk * chunkSize};
                                  return false;
                              }
                              slot.chunk = chunk;
                              slot.sealedBytes = want;
                              chunk += count;
                              offset += want;
                              return true;
                          },
                          [&](std::size_t i) {
                              Slot& slot = slots[i];
                              openSlot(slot, opener, beside, header, layout.chunks);
                              if (slot.opened.verdict != StrongRead::Verdict::Whole) {
                                  doesNotOpen = slot.opened;
                                  return false;
                              }
                              if (sinks.checksum != nullptr) {
                                  sinks.checksum->update(slot.plain.data(), slot.plainBytes);
                              }
                              return true;
                          },
                          [&](std::size_t i) {
                              const Slot& slot = slots[i];
                              const std::uint64_t afterChunk = slot.chunk + (slot.sealedBytes + unit - 1) / unit;
                              differs = deliverRun(delivered, slot.plain.data(), slot.plainBytes, moved, afterChunk,
                                                   afterChunk == layout.chunks, compared.data(), behind);
                              if (differs) {
                                  return false;
                              }
                              moved += slot.plainBytes;
                              done(slot.plainBytes);
                              return true;
                          }});
    if (differs) {
        return *differs;
    }
    if (doesNotOpen) {
        return *doesNotOpen;
    }
    if (endsShort) {
        return *endsShort;
    }
    return StrongRead{StrongRead::Verdict::Whole, 0, moved};
}

} // namespace tessel::chunks
