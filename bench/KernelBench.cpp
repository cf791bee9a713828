// The body transform and the checksum kept beside a locked file, against memcpy on the same buffer:
// bytes per second of each.
#include "fixed/BodyCipher.h"
#include "fixed/Integrity.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kBuffer = 35 * tessel::kBlockSize; // the size the passes read and write at once

std::vector<std::uint8_t> randomBuffer() {
    std::vector<std::uint8_t> data(kBuffer);
    std::mt19937 engine(42);
    for (auto& byte : data) {
        byte = static_cast<std::uint8_t>(engine());
    }
    return data;
}

void Memcpy(benchmark::State& state) {
    const auto source = randomBuffer();
    std::vector<std::uint8_t> target(kBuffer);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kBuffer);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
}

template <bool Encoding> void Transform(benchmark::State& state) {
    auto data = randomBuffer();
    const tessel::BodyCipher cipher(248, 146);
    std::uint64_t offset = 0;
    for (auto _ : state) {
        if (Encoding) {
            cipher.encode(data.data(), kBuffer, offset);
        } else {
            cipher.decode(data.data(), kBuffer, offset);
        }
        offset += kBuffer;
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
}

void Encode(benchmark::State& state) {
    Transform<true>(state);
}
void Decode(benchmark::State& state) {
    Transform<false>(state);
}

// The checksum Encode and Decode take of the locked bytes in the same stream, one run at a time.
void Checksum(benchmark::State& state) {
    const auto data = randomBuffer();
    tessel::Integrity integrity;
    for (auto _ : state) {
        integrity.update(data.data(), kBuffer);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(integrity.digest());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
}

// What Encode's stream does to each run: both layers, then the checksum of the result.
void EncodeTwoLayersAndChecksum(benchmark::State& state) {
    auto data = randomBuffer();
    const tessel::BodyCipher inner(248, 146);
    const tessel::BodyCipher outer(169, 243);
    tessel::Integrity integrity;
    std::uint64_t offset = 0;
    for (auto _ : state) {
        inner.encode(data.data(), kBuffer, offset);
        outer.encode(data.data(), kBuffer, offset + tessel::LockedHeader::Size);
        integrity.update(data.data(), kBuffer);
        offset += kBuffer;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(integrity.digest());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
}

// The step-by-step loop, for scale.
void ReferenceLoop(benchmark::State& state) {
    auto data = randomBuffer();
    std::uint8_t a = 248;
    std::uint8_t b = 146;
    for (auto _ : state) {
        for (std::size_t at = 0; at < kBuffer; at += tessel::kBlockSize) {
            tessel::referenceEncodeBlock(data.data() + at, tessel::kBlockSize, a, b);
        }
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
}

} // namespace

BENCHMARK(Memcpy);
BENCHMARK(Encode);
BENCHMARK(Decode);
BENCHMARK(Checksum);
BENCHMARK(EncodeTwoLayersAndChecksum);
BENCHMARK(ReferenceLoop);
BENCHMARK_MAIN();
