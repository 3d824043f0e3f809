// The octave sums at 4096 random points, side by side in one run with a peer: the value sums against the
// Perlin module of the libnoise library (8 octaves, lacunarity 1.99, persistence 0.5, best quality) at
// the same points, and the sums with derivatives against the value sums. The two alternate within each
// iteration so that the machine's noise hits both; the counters give millions of evaluations per second
// of each (medians) and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#if QUORVEL_HAS_LIBNOISE
#include <libnoise/noise.h>
#endif

#include "core/textures/improved_noise.h"

namespace {

using namespace quorvel;

constexpr std::size_t point_count = 4096;

const std::vector<vector4_t>& points()
{
    static const std::vector<vector4_t> made = [] {
        std::mt19937 engine(18);
        std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
        std::vector<vector4_t> p(point_count);
        for (vector4_t& v : p)
            v = {coordinate(engine), coordinate(engine), coordinate(engine), 0.0f};
        return p;
    }();
    return made;
}

// Runs `ours` and `theirs` over all points, alternating which goes first, and reports both rates and
// ours / theirs (above 1: ours is faster).
template <class Ours, class Theirs>
void side_by_side(benchmark::State& state, Ours&& ours, Theirs&& theirs)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> ours_s, theirs_s;
    float sink = 0.0f;
    for (auto _ : state)
        for (int turn = 0; turn < 2; ++turn)
            for (int side = 0; side < 2; ++side) {
                const bool ours_now = (turn + side) % 2 == 0;
                const auto start = clock::now();
                for (const vector4_t& p : points())
                    sink += ours_now ? ours(p) : theirs(p);
                (ours_now ? ours_s : theirs_s).push_back(std::chrono::duration<double>(clock::now() - start).count());
            }
    benchmark::DoNotOptimize(sink);
    const auto median = [](std::vector<double> t) {
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    };
    const double n = static_cast<double>(point_count);
    state.counters["ours_M_per_s"] = n / median(ours_s) * 1e-6;
    state.counters["peer_M_per_s"] = n / median(theirs_s) * 1e-6;
    state.counters["ours_over_peer"] = median(theirs_s) / median(ours_s);
}

#if QUORVEL_HAS_LIBNOISE
noise::module::Perlin peer_module()
{
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(8);
    perlin.SetLacunarity(1.99);
    perlin.SetPersistence(0.5);
    perlin.SetNoiseQuality(noise::QUALITY_BEST);
    return perlin;
}

void fbm_sum_against_libnoise(benchmark::State& state)
{
    const noise::module::Perlin perlin = peer_module();
    side_by_side(
        state, [](const vector4_t& p) { return fbm_sum(p, 0.5f, 8); },
        [&](const vector4_t& p) { return static_cast<float>(perlin.GetValue(p.x, p.y, p.z)); });
}
BENCHMARK(fbm_sum_against_libnoise)->Iterations(20);

void turbulence_sum_against_libnoise(benchmark::State& state)
{
    const noise::module::Perlin perlin = peer_module();
    side_by_side(
        state, [](const vector4_t& p) { return turbulence_sum(p, 0.5f, 8); },
        [&](const vector4_t& p) { return static_cast<float>(perlin.GetValue(p.x, p.y, p.z)); });
}
BENCHMARK(turbulence_sum_against_libnoise)->Iterations(20);
#endif

// Here "peer" is the value sum: ours_over_peer at or above 0.5 means at most twice its cost.
void fbm_derivatives_against_value(benchmark::State& state)
{
    side_by_side(
        state,
        [](const vector4_t& p) {
            vector4_t out;
            return fbm_sum_with_derivatives(out, p, 0.5f, 8).w;
        },
        [](const vector4_t& p) { return fbm_sum(p, 0.5f, 8); });
}
BENCHMARK(fbm_derivatives_against_value)->Iterations(20);

void turbulence_derivatives_against_value(benchmark::State& state)
{
    side_by_side(
        state,
        [](const vector4_t& p) {
            vector4_t out;
            return turbulence_sum_with_derivatives(out, p, 0.5f, 8).w;
        },
        [](const vector4_t& p) { return turbulence_sum(p, 0.5f, 8); });
}
BENCHMARK(turbulence_derivatives_against_value)->Iterations(20);

} // namespace
