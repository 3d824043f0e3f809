// Saving a 100 MB block of project data into a document stream and loading it back, against zlib's
// compress and uncompress of the same bytes alone: what the record adds around the compressor.
#include <zlib.h>

#include <cstring>
#include <random>

#include <benchmark/benchmark.h>

#include "shade_scene.h"
#include "stream_record.h"

namespace {

// A data block whose payload compresses about as project data does: runs of words with some noise.
const std::vector<unsigned char>& block()
{
    static const std::vector<unsigned char> made = [] {
        constexpr std::uint64_t payload = 100u << 20;
        std::vector<unsigned char> bytes(16 + payload);
        std::memcpy(bytes.data() + 8, &payload, 8);
        std::mt19937 random(7);
        for (std::size_t i = 16; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(random() % 5 == 0 ? random() : i / 64);
        return bytes;
    }();
    return made;
}

void BM_RecordSaveLoad(benchmark::State& state)
{
    const auto& blob = block();
    std::vector<unsigned char> stored;
    for (auto _ : state) {
        stored.clear();
        shade_sim::memory_stream_t writer(&stored);
        if (!QuorvelShade3D::save_record(writer, blob))
            state.SkipWithError("save failed");
        shade_sim::memory_stream_t reader(&stored);
        std::vector<unsigned char> back(16, 0);
        if (!QuorvelShade3D::load_record(reader, back) || back.size() != blob.size())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["stored_bytes"] = double(stored.size());
}

void BM_ZlibAlone(benchmark::State& state)
{
    const auto& blob = block();
    std::vector<unsigned char> compressed(compressBound(uLong(blob.size())));
    for (auto _ : state) {
        uLongf size = uLongf(compressed.size());
        compress(compressed.data(), &size, blob.data(), uLong(blob.size()));
        std::vector<unsigned char> back(blob.size());
        uLongf back_size = uLongf(back.size());
        if (uncompress(back.data(), &back_size, compressed.data(), size) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(back.data());
    }
}

BENCHMARK(BM_RecordSaveLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
