// The body transform against memcpy on the same buffer: bytes per second of each.
#include "BodyCipher.h"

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

void Encode(benchmark::State& state) { Transform<true>(state); }
void Decode(benchmark::State& state) { Transform<false>(state); }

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
BENCHMARK(ReferenceLoop);
BENCHMARK_MAIN();
