#include "strong/StrongStream.h"

#include "FileLayer.h"
#include "strong/ChunkCipher.h"
#include "strong/RunPipeline.h"
#include "strong/Sodium.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tessel {

namespace {

// A run of chunks is read and written at once: about as much as the fixed format moves a call.
constexpr std::size_t kRunPlain = std::size_t{1} << 20;
// How much written output is handed to the disk at a time.
constexpr std::uint64_t kWriteBehindRun = 32ull << 20;

std::size_t chunksPerRun(std::size_t chunkSize) {
    return std::max<std::size_t>(1, kRunPlain / chunkSize);
}

// The buffers of a run, kept for the thread's next file. Plain bytes live in guarded memory that
// stays out of core dumps; the sealed ones need no such care.
struct RunBuffers {
    sodium::Secret plain;
    sodium::Secret compared;
    std::vector<std::uint8_t> sealed;

    static RunBuffers& forChunks(std::size_t chunkSize) {
        thread_local RunBuffers kept;
        const std::size_t plainSize = chunksPerRun(chunkSize) * chunkSize;
        if (kept.plain.size() < plainSize) {
            kept.plain = sodium::Secret(plainSize);
            kept.compared = sodium::Secret(plainSize + 1);
        }
        const std::size_t sealedSize =
            StrongHeader::Size + chunksPerRun(chunkSize) * (chunkSize + StrongHeader::MaxChunkOverhead);
        if (kept.sealed.size() < sealedSize) {
            kept.sealed.resize(sealedSize);
        }
        return kept;
    }
};

// From this many plain bytes on, a file's runs are read, sealed or opened, and written on three
// threads at once (RunPipeline.h): the cipher's time and the two files' then overlap.
constexpr std::uint64_t kPipelinedFrom = 8ull << 20;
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

// A thread that takes one piece of work at a time beside the caller's: the second half of a run's
// chunks, where the cipher can seal or open them in any order.
class HalfBeside {
public:
    HalfBeside() : m_thread([this] { loop(); }) {}
    HalfBeside(const HalfBeside&) = delete;
    HalfBeside& operator=(const HalfBeside&) = delete;
    // Waits for the work in hand: it uses the caller's buffers.
    ~HalfBeside() {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_work; });
            m_stopping = true;
        }
        m_changed.notify_all();
    }

    // Runs first here and second beside it, and returns once both are done; raises what either
    // raised, first's before second's.
    void both(const std::function<void()>& first, std::function<void()> second) {
        {
            const std::lock_guard lock(m_mutex);
            m_work = std::move(second);
        }
        m_changed.notify_all();
        std::exception_ptr failed;
        try {
            first();
        } catch (...) {
            failed = std::current_exception();
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_work; });
        if (!failed) {
            failed = std::exchange(m_failed, nullptr);
        }
        m_failed = nullptr;
        if (failed) {
            std::rethrow_exception(failed);
        }
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [&] { return m_work || m_stopping; });
            if (!m_work) {
                return;
            }
            lock.unlock();
            std::exception_ptr failed;
            try {
                m_work();
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            m_failed = failed;
            m_work = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_work;
    std::exception_ptr m_failed;
    bool m_stopping = false;
    std::jthread m_thread;
};

// Seals the plain bytes of one run (from plain, n of them, starting at plain byte at of the file)
// into out; the first run carries the header before its chunks. Returns the sealed bytes.
std::size_t sealRun(ChunkSealer& sealer, const StrongHeader& header, const std::uint8_t* plain, std::size_t n,
                    std::uint64_t at, std::uint64_t plainSize, std::uint8_t* out) {
    const std::size_t chunkSize = header.chunkSize();
    std::uint8_t* const begin = out;
    bool first = at == 0;
    if (first) {
        out = std::copy(header.bytes().begin(), header.bytes().end(), out);
    }
    for (std::size_t offset = 0; offset < n || (first && n == 0); offset += chunkSize) {
        const std::size_t size = std::min(chunkSize, n - offset);
        const bool last = at + offset + size == plainSize;
        const std::span<const std::uint8_t> ad =
            first ? std::span<const std::uint8_t>(header.bytes()) : std::span<const std::uint8_t>();
        out += sealer.seal(out, plain + offset, size, ad, last);
        first = false;
        if (last) {
            break;
        }
    }
    return static_cast<std::size_t>(out - begin);
}

// Opens the want sealed bytes of one run, whose first chunk is the file's chunk'th (from 0), into
// plain; sets plainBytes to the plain bytes it gave. Whole, or why a chunk (counted from 1) failed;
// either way with the plain bytes of the chunks before the run.
StrongRead openRun(ChunkOpener& opener, const StrongHeader& header, const std::uint8_t* sealed, std::size_t want,
                   std::uint64_t chunk, std::uint64_t chunks, std::uint8_t* plain, std::size_t& plainBytes) {
    // Every chunk before the last is full: what came before this run is told by its place.
    const std::uint64_t moved = chunk * header.chunkSize();
    const std::size_t overhead = header.chunkOverhead();
    const std::size_t unit = header.chunkSize() + overhead;
    plainBytes = 0;
    for (std::size_t at = 0; at < want; at += unit, ++chunk) {
        const std::size_t size = std::min(unit, want - at);
        const std::span<const std::uint8_t> ad =
            chunk == 0 ? std::span<const std::uint8_t>(header.bytes()) : std::span<const std::uint8_t>();
        const bool last = chunk + 1 == chunks;
        switch (opener.open(plain + plainBytes, sealed + at, size, ad, last)) {
        case ChunkOpener::Opened::AsExpected:
            break;
        case ChunkOpener::Opened::MarkedOtherwise:
            return StrongRead{last ? StrongRead::Verdict::EndsEarly : StrongRead::Verdict::DataAfterEnd, chunk + 1,
                              moved};
        case ChunkOpener::Opened::Not:
            return StrongRead{StrongRead::Verdict::BadChunk, chunk + 1, moved};
        }
        plainBytes += size - overhead;
    }
    return StrongRead{StrongRead::Verdict::Whole, 0, moved};
}

// Reads want bytes at offset of a source, once a writer beside has written them. False when the
// source ends before.
bool readRun(File& source, WrittenSoFar* written, std::uint8_t* into, std::size_t want, std::uint64_t offset) {
    return (written == nullptr || written->await(offset + want)) &&
           source.readAtLeast(into, want, want, offset) >= want;
}

// Hands what is written to a file to the disk in runs as it comes, so that its flush finds little
// left to write and the disk is busy all along.
class WriteBehind {
public:
    explicit WriteBehind(File* file) : m_file(file) {}
    // The first total bytes of the file are written.
    void wrote(std::uint64_t total) {
        if (m_file != nullptr && total - m_handed >= kWriteBehindRun) {
            m_file->startWriteback(m_handed, total - m_handed);
            m_handed = total;
        }
    }

private:
    File* m_file;
    std::uint64_t m_handed = 0;
};

// Gives a run's plain bytes to the sinks: compared with compareWith (through compared, a buffer
// of one byte more than the run), appended to target, added to the checksum. Differs where the
// comparison fails; afterChunk is the run's last chunk (from 1) and moved the bytes before it.
std::optional<StrongRead> deliverRun(const StrongSinks& sinks, const std::uint8_t* plain, std::size_t plainBytes,
                                     std::uint64_t moved, std::uint64_t afterChunk, bool lastRun,
                                     std::uint8_t* compared, WriteBehind& behind) {
    if (sinks.compareWith != nullptr) {
        // One byte more than the run tells at the end whether the other file ends there too.
        const std::size_t asked = plainBytes + (lastRun ? 1 : 0);
        const std::size_t got = sinks.compareWith->readAtLeast(compared, asked, asked, moved);
        if (got != plainBytes || !std::equal(plain, plain + plainBytes, compared)) {
            return StrongRead{StrongRead::Verdict::Differs, afterChunk, moved};
        }
    }
    if (sinks.target != nullptr) {
        sinks.target->writeAll(plain, plainBytes);
        if (sinks.targetWritten != nullptr) {
            sinks.targetWritten->advance(moved + plainBytes);
        }
        behind.wrote(moved + plainBytes);
    }
    if (sinks.checksum != nullptr) {
        sinks.checksum->update(plain, plainBytes);
    }
    return std::nullopt;
}

std::vector<Slot> pipelineSlots(std::size_t chunkSize) {
    std::vector<Slot> slots;
    slots.reserve(kPipelineSlots);
    for (std::size_t i = 0; i < kPipelineSlots; ++i) {
        slots.emplace_back(chunkSize);
    }
    return slots;
}

// strongLock for a large file: a run is read while the one before is sealed and the one before
// that written.
std::uint64_t lockPipelined(File& source, std::uint64_t plainSize, File& target, const StrongHeader& header,
                            ChunkSealer& sealer, const ChunkDone& done, WrittenSoFar* writtenSoFar) {
    const std::size_t chunkSize = header.chunkSize();
    const std::size_t runPlain = chunksPerRun(chunkSize) * chunkSize;
    const std::size_t unit = chunkSize + header.chunkOverhead();
    std::vector<Slot> slots = pipelineSlots(chunkSize);
    // Where the cipher seals chunks in any order, a run's two halves are sealed at once. Declared
    // after the slots: it is gone, with any work on them, before they are.
    std::optional<HalfBeside> beside;
    if (sealer.at(0)) {
        beside.emplace();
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
                              slot.at = read;
                              slot.plainBytes = n;
                              read += n;
                              return true;
                          },
                          [&](std::size_t i) {
                              Slot& slot = slots[i];
                              if (!beside) {
                                  slot.sealedBytes = sealRun(sealer, header, slot.plain.data(), slot.plainBytes,
                                                             slot.at, plainSize, slot.sealed.data());
                                  return true;
                              }
                              const std::uint64_t first = slot.at / chunkSize;
                              const std::size_t half = (slot.plainBytes + chunkSize - 1) / chunkSize / 2;
                              const std::size_t firstBytes = half * chunkSize;
                              const std::size_t headerBytes = slot.at == 0 ? StrongHeader::Size : 0;
                              const std::unique_ptr<ChunkSealer> front = sealer.at(first);
                              const std::unique_ptr<ChunkSealer> back = sealer.at(first + half);
                              std::size_t frontBytes = 0;
                              std::size_t backBytes = 0;
                              beside->both(
                                  [&] {
                                      frontBytes = sealRun(*front, header, slot.plain.data(), firstBytes, slot.at,
                                                           plainSize, slot.sealed.data());
                                  },
                                  [&] {
                                      backBytes = sealRun(*back, header, slot.plain.data() + firstBytes,
                                                          slot.plainBytes - firstBytes, slot.at + firstBytes, plainSize,
                                                          slot.sealed.data() + headerBytes + half * unit);
                                  });
                              slot.sealedBytes = frontBytes + backBytes;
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

// strongUnlock for a large file: a run is read while the one before is opened and the one before
// that given to the sinks. What it comes to is what the one-thread loop would say: the first run
// that is short, doesn't open or differs, in the file's order.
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
    std::optional<HalfBeside> beside;
    if (opener.at(0)) {
        beside.emplace();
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
                              if (!beside) {
                                  slot.opened = openRun(opener, header, slot.sealed.data(), slot.sealedBytes,
                                                        slot.chunk, layout.chunks, slot.plain.data(), slot.plainBytes);
                              } else {
                                  // The first chunk that doesn't open is told, as in one pass.
                                  const std::size_t half = (slot.sealedBytes + unit - 1) / unit / 2;
                                  const std::unique_ptr<ChunkOpener> front = opener.at(slot.chunk);
                                  const std::unique_ptr<ChunkOpener> back = opener.at(slot.chunk + half);
                                  StrongRead frontRead;
                                  std::size_t frontBytes = 0;
                                  StrongRead backRead;
                                  std::size_t backBytes = 0;
                                  beside->both(
                                      [&] {
                                          frontRead = openRun(*front, header, slot.sealed.data(), half * unit,
                                                              slot.chunk, layout.chunks, slot.plain.data(), frontBytes);
                                      },
                                      [&] {
                                          backRead =
                                              openRun(*back, header, slot.sealed.data() + half * unit,
                                                      slot.sealedBytes - half * unit, slot.chunk + half, layout.chunks,
                                                      slot.plain.data() + half * chunkSize, backBytes);
                                      });
                                  slot.opened = frontRead.verdict != StrongRead::Verdict::Whole ? frontRead : backRead;
                                  slot.plainBytes = frontBytes + backBytes;
                              }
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

} // namespace

std::optional<StrongLayout> StrongLayout::of(std::uint64_t fileSize, std::size_t chunkSize, std::size_t overhead) {
    if (fileSize < StrongHeader::Size + overhead) {
        return std::nullopt;
    }
    const std::uint64_t body = fileSize - StrongHeader::Size;
    const std::uint64_t unit = chunkSize + overhead;
    const std::uint64_t full = body / unit;
    const std::uint64_t rest = body % unit;
    if (rest == 0) {
        return StrongLayout{full, full * chunkSize};
    }
    if (rest < overhead) {
        return std::nullopt;
    }
    return StrongLayout{full + 1, full * chunkSize + (rest - overhead)};
}

std::optional<StrongLayout> StrongLayout::of(std::uint64_t fileSize, const StrongHeader& header) {
    return of(fileSize, header.chunkSize(), header.chunkOverhead());
}

std::uint64_t StrongLayout::lockedSize(std::uint64_t plainSize, std::size_t chunkSize, std::size_t overhead) {
    const std::uint64_t chunks = plainSize == 0 ? 1 : (plainSize + chunkSize - 1) / chunkSize;
    return StrongHeader::Size + plainSize + chunks * overhead;
}

std::uint64_t StrongLayout::lockedSize(std::uint64_t plainSize, const StrongHeader& header) {
    return lockedSize(plainSize, header.chunkSize(), header.chunkOverhead());
}

// Changes what one side tells the other, and wakes whoever waits.
template <typename Change> void WrittenSoFar::tell(const Change& change) {
    {
        const std::lock_guard lock(m_mutex);
        change();
    }
    m_changed.notify_all();
}

void WrittenSoFar::advance(std::uint64_t n) {
    tell([&] { m_written = n; });
}

void WrittenSoFar::end() {
    tell([&] { m_ended = true; });
}

bool WrittenSoFar::await(std::uint64_t n) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_written >= n || m_ended; });
    return m_written >= n;
}

void WrittenSoFar::consumed(std::uint64_t n) {
    tell([&] { m_consumed = n; });
}

void WrittenSoFar::readerEnded() {
    tell([&] { m_readerEnded = true; });
}

void WrittenSoFar::awaitReader(std::uint64_t n) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_consumed >= n || m_readerEnded; });
}

void writeWithReaderBeside(const std::function<void(WrittenSoFar&)>& write,
                           const std::function<void(WrittenSoFar&)>& read) {
    WrittenSoFar written;
    std::exception_ptr readFailed;
    std::jthread reader([&] {
        try {
            read(written);
        } catch (...) {
            // Raised on the writer's thread, once the reader has ended.
            readFailed = std::current_exception();
        }
        // A writer waiting for the reader must not wait for ever.
        written.readerEnded();
    });
    {
        const struct EndWriting {
            WrittenSoFar& written;
            ~EndWriting() { written.end(); }
        } endWriting{written};
        write(written);
    }
    reader.join();
    if (readFailed) {
        std::rethrow_exception(readFailed);
    }
}

std::uint64_t strongLock(File& source, std::uint64_t plainSize, File& target, StrongHeader& header,
                         const StrongFileKeys& keys, const ChunkDone& done, WrittenSoFar* writtenSoFar) {
    const std::unique_ptr<ChunkSealer> sealer = ChunkSealer::start(header, keys.streamKey());
    keys.signHeader(header);
    header.seal();
    if (plainSize >= kPipelinedFrom) {
        return lockPipelined(source, plainSize, target, header, *sealer, done, writtenSoFar);
    }

    const std::size_t chunkSize = header.chunkSize();
    RunBuffers& buffers = RunBuffers::forChunks(chunkSize);
    const std::size_t runPlain = chunksPerRun(chunkSize) * chunkSize;
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    WriteBehind behind(&target);
    // An empty file still gets its one chunk, marked as the last.
    do {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(runPlain, plainSize - read));
        const std::size_t n = want == 0 ? 0 : source.readAtLeast(buffers.plain.data(), want, want, read);
        if (n < want) {
            // The source ended early: what was read is not the file, and the caller will say so.
            return read + n;
        }
        const std::size_t bytes =
            sealRun(*sealer, header, buffers.plain.data(), n, read, plainSize, buffers.sealed.data());
        target.writeAll(buffers.sealed.data(), bytes);
        written += bytes;
        if (writtenSoFar != nullptr) {
            writtenSoFar->advance(written);
        }
        read += n;
        behind.wrote(written);
        done(n);
    } while (read < plainSize);
    return read;
}

std::string StrongRead::describe(std::uint64_t chunks) const {
    const std::string which = "chunk " + std::to_string(chunk) + " of " + std::to_string(chunks);
    switch (verdict) {
    case Verdict::Whole:
        return "it is whole";
    case Verdict::BadChunk:
        return which + " is damaged: it does not open with its key";
    case Verdict::EndsEarly:
        return "it is cut short: " + which + " should be its last and is not marked so";
    case Verdict::DataAfterEnd:
        return "something follows its end: " + which + " is marked as the last";
    case Verdict::Short:
        return "it ends early, in " + which;
    case Verdict::Differs:
        return chunk == 0 ? std::string("its bytes are not those that were written")
                          : "the plain bytes of " + which + " are not those of the file compared with";
    }
    return {};
}

StrongRead strongUnlock(File& source, std::uint64_t sourceSize, const StrongHeader& header, const StrongFileKeys& keys,
                        const StrongSinks& sinks, const ChunkDone& done, WrittenSoFar* written) {
    const std::size_t chunkSize = header.chunkSize();
    const std::optional<StrongLayout> layout = StrongLayout::of(sourceSize, header);
    if (!layout) {
        throw std::logic_error("strongUnlock: a size no chunk ends at");
    }
    const std::unique_ptr<ChunkOpener> opener = ChunkOpener::start(header, keys.streamKey());
    if (!opener) {
        return StrongRead{StrongRead::Verdict::BadChunk, 1, 0};
    }
    if (layout->plainSize >= kPipelinedFrom) {
        return unlockPipelined(source, sourceSize, header, *layout, *opener, sinks, done, written);
    }

    RunBuffers& buffers = RunBuffers::forChunks(chunkSize);
    const std::size_t unit = chunkSize + header.chunkOverhead();
    const std::uint64_t perRun = chunksPerRun(chunkSize);
    WriteBehind behind(sinks.target);
    std::uint64_t offset = StrongHeader::Size;
    std::uint64_t moved = 0;
    for (std::uint64_t chunk = 0; chunk < layout->chunks;) {
        const std::uint64_t count = std::min(perRun, layout->chunks - chunk);
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count * unit, sourceSize - offset));
        if (!readRun(source, written, buffers.sealed.data(), want, offset)) {
            return StrongRead{StrongRead::Verdict::Short, chunk + 1, moved};
        }
        std::size_t plainBytes = 0;
        const StrongRead opened = openRun(*opener, header, buffers.sealed.data(), want, chunk, layout->chunks,
                                          buffers.plain.data(), plainBytes);
        if (opened.verdict != StrongRead::Verdict::Whole) {
            return opened;
        }
        chunk += count;
        if (auto differs = deliverRun(sinks, buffers.plain.data(), plainBytes, moved, chunk, chunk == layout->chunks,
                                      buffers.compared.data(), behind)) {
            return *differs;
        }
        offset += want;
        moved += plainBytes;
        done(plainBytes);
    }
    return StrongRead{StrongRead::Verdict::Whole, 0, moved};
}

} // namespace tessel

namespace tessel {

IntegrityRecord checksumOf(File& file, const ChunkDone& done, WrittenSoFar* written) {
    RunBuffers& buffers = RunBuffers::forChunks(std::size_t{1} << StrongHeader::DefaultChunkLog);
    const std::size_t run = buffers.plain.size();
    Integrity checksum;
    std::uint64_t offset = 0;
    bool ended = written == nullptr;
    while (true) {
        ended = ended || !written->await(offset + run);
        // Once the writing has ended, a byte more than the run tells whether the file goes on.
        const std::size_t asked = ended ? run + 1 : run;
        const std::size_t got = file.readAtLeast(buffers.compared.data(), asked, asked, offset);
        const std::size_t used = std::min(got, run);
        checksum.update(buffers.compared.data(), used);
        offset += used;
        done(used);
        // A file shorter than written said can only end the reading: its checksum will tell.
        if (ended ? got <= run : got < run) {
            break;
        }
    }
    return checksum.record();
}

} // namespace tessel
