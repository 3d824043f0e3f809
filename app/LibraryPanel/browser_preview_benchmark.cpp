// A delivered thumbnail turned into the browser's bytes, beside the same with each channel taken one by one
// in a plain loop (preview_over_plain): the largest thumbnail of the page, 256 x 256, the two alternating
// so that the machine's noise hits both.
//   ./browser_preview_benchmark
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "app/LibraryPanel/browser_preview.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The conversion with a plain loop over the channels: trunc(clamp(v, 0, 1) x 255), NaN as 0.
std::vector<unsigned char> plain_preview_to_rgb(const std::int32_t* size, const float* pixels)
{
    const std::int32_t width = size[0], height = size[1];
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    for (std::int32_t y = 0; y < height; ++y) {
        const float* in = pixels + std::size_t(height - 1 - y) * width * 3;
        unsigned char* out = rgb.data() + std::size_t(y) * width * 3;
        for (std::int32_t i = 0; i < width * 3; ++i)
            out[i] = static_cast<unsigned char>((in[i] > 0.0f ? std::min(in[i], 1.0f) : 0.0f) * 255.0f);
    }
    return rgb;
}

void BM_PreviewToRgb_BesidePlainLoop(benchmark::State& state)
{
    const std::int32_t size[2] = {256, 256};
    // values below, inside and above the range, as a render's first passes deliver them
    std::vector<float> pixels(std::size_t(size[0]) * size[1] * 3);
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> value(-0.5f, 1.5f);
    std::generate(pixels.begin(), pixels.end(), [&] { return value(generator); });
    if (dorevezuvi::preview_to_rgb(size, pixels.data()) != plain_preview_to_rgb(size, pixels.data())) {
        state.SkipWithError("the two conversions give different bytes");
        return;
    }
    double preview_seconds = 0, plain_seconds = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        benchmark::DoNotOptimize(dorevezuvi::preview_to_rgb(size, pixels.data()));
        const auto middle = clock_type::now();
        benchmark::DoNotOptimize(plain_preview_to_rgb(size, pixels.data()));
        const auto end = clock_type::now();
        preview_seconds += std::chrono::duration<double>(middle - start).count();
        plain_seconds += std::chrono::duration<double>(end - middle).count();
    }
    const double n = double(state.iterations());
    state.counters["preview_us"] = preview_seconds / n * 1e6;
    state.counters["plain_us"] = plain_seconds / n * 1e6;
    state.counters["preview_over_plain"] = preview_seconds / plain_seconds;
}

BENCHMARK(BM_PreviewToRgb_BesidePlainLoop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
