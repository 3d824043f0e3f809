// Saving a 100 MB block of project data into a document stream and loading it back, against zlib's
// compress and uncompress of the same bytes alone: what the record adds around the compressor.
#include <zlib.h>

#include <time.h>

#include <cstring>
#include <random>
#include <stdexcept>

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

// One save and load through the record.
void record_round_trip(const std::vector<unsigned char>& blob, std::vector<unsigned char>& stored)
{
    stored.clear();
    shade_sim::memory_stream_t writer(&stored);
    if (!QuorvelShade3D::save_record(writer, blob))
        throw std::runtime_error("save failed");
    shade_sim::memory_stream_t reader(&stored);
    std::vector<unsigned char> back(16, 0);
    if (!QuorvelShade3D::load_record(reader, back) || back.size() != blob.size())
        throw std::runtime_error("load failed");
    benchmark::DoNotOptimize(back.data());
}

// The same bytes through zlib alone: compress into a buffer at its bound, uncompress into a new one.
void zlib_round_trip(const std::vector<unsigned char>& blob)
{
    std::vector<unsigned char> compressed(compressBound(uLong(blob.size())));
    uLongf size = uLongf(compressed.size());
    compress(compressed.data(), &size, blob.data(), uLong(blob.size()));
    std::vector<unsigned char> back(blob.size());
    uLongf back_size = uLongf(back.size());
    if (uncompress(back.data(), &back_size, compressed.data(), size) != Z_OK)
        throw std::runtime_error("uncompress failed");
    benchmark::DoNotOptimize(back.data());
}

double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The two alternate within every iteration, so that the machine's load falls on both alike; the counters
// give each one's processor time per round trip and their ratio.
void BM_RecordBesideZlib(benchmark::State& state)
{
    const auto& blob = block();
    std::vector<unsigned char> stored;
    double record_time = 0, zlib_time = 0;
    for (auto _ : state) {
        double at = thread_seconds();
        record_round_trip(blob, stored);
        double next = thread_seconds();
        record_time += next - at;
        zlib_round_trip(blob);
        zlib_time += thread_seconds() - next;
    }
    const double rounds = double(state.iterations());
    state.counters["record_s"] = record_time / rounds;
    state.counters["zlib_s"] = zlib_time / rounds;
    state.counters["ratio"] = record_time / zlib_time;
    state.counters["stored_bytes"] = double(stored.size());
}

BENCHMARK(BM_RecordBesideZlib)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
