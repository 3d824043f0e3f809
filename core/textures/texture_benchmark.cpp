// The texture frame's cost over what it wraps, side by side in one run: FBmTexture's value at hits
// through its default Mapping3D against fbm_sum at the mapped point called directly, and a checker over
// two RGB sources against calling the source it picks. Alternating within each iteration; the counters
// give both rates (millions per second, medians) and the frame's rate over the direct one's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "core/framework/node_class.h"
#include "core/framework/wavelengths.h"
#include "core/scene/hit.h"
#include "core/textures/improved_noise.h"
#include "core/textures/texture_node.h"

namespace {

using namespace quorvel;
using iface::iptr;

// One timed pass makes this many calls, so the two clock reads around it are spread over 4096
// evaluations.
constexpr std::size_t hit_count = 4096;

// The context points at the sample beside it, so a copied or moved object would still point into
// the old one. Both benchmarks keep theirs as a local that outlives the timed passes.
struct bench_context_t {
    bench_context_t() : context(0, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
        spectral_value_t lambda;
        // Even steps from 420 that stop short of 680: with four lanes they would be 420, 485, 550
        // and 615.
        for (int i = 0; i < lanes; ++i)
            lambda[i] = 420.0f + 260.0f * static_cast<float>(i) / static_cast<float>(lanes);
        sample.wavelengths.lambda = lambda;
        sample.wavelengths.inv_pdf = wavelength_inv_pdf(lambda);
        basis_tables_eval(sample.wavelengths, lambda);
        context.pixel_sample = &sample;
    }
    pixel_sample_t sample{};
    render_context_t context;
};

std::vector<surface_hit_t> hits()
{
    // The fixed seed gives both benchmarks the same hits, run after run.
    std::mt19937 engine(24);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    std::vector<surface_hit_t> made(hit_count);
    for (surface_hit_t& hit : made) {
        reset_hit(hit);
        hit.P = {coordinate(engine), coordinate(engine), coordinate(engine), 0.0f};
        hit.tex_u = coordinate(engine);
        hit.tex_v = coordinate(engine);
    }
    return made;
}

// The update has to come before any evaluation: it connects the default sources and lets the
// texture borrow the interface pointers it evaluates through.
iptr<api::i_node1_t> updated_node(const iface::guid_t& clsid)
{
    iptr<api::i_node1_t> node;
    node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
    node->update(nullptr, false);
    return node;
}

template <class Frame, class Direct>
void side_by_side(benchmark::State& state, const std::vector<surface_hit_t>& hits, Frame&& frame, Direct&& direct)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> frame_s, direct_s;
    float sink = 0.0f;
    for (auto _ : state)
        for (int turn = 0; turn < 2; ++turn)
            for (int side = 0; side < 2; ++side) {
                // The passes run frame, direct, direct, frame, so a steady drift in machine speed
                // weighs on both sides alike. Twenty iterations leave 40 times per side.
                const bool frame_now = (turn + side) % 2 == 0;
                const auto start = clock::now();
                for (const surface_hit_t& hit : hits)
                    sink += frame_now ? frame(hit) : direct(hit);
                (frame_now ? frame_s : direct_s).push_back(std::chrono::duration<double>(clock::now() - start).count());
            }
    // Using the sum keeps the compiler from dropping the evaluations as dead code.
    benchmark::DoNotOptimize(sink);
    // Sorts its own copy and needs at least one time. For an even count it takes the upper middle
    // one, index 20 of 40.
    const auto median = [](std::vector<double> t) {
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    };
    const double n = static_cast<double>(hits.size());
    state.counters["frame_M_per_s"] = n / median(frame_s) * 1e-6;
    state.counters["direct_M_per_s"] = n / median(direct_s) * 1e-6;
    // Rates are inverse to times, hence direct on top: 2 ms direct against 2.5 ms through the
    // frame gives 0.8.
    state.counters["frame_over_direct"] = median(direct_s) / median(frame_s);
}

void fbm_texture_against_fbm_sum(benchmark::State& state)
{
    const bench_context_t bench;
    const auto node = updated_node(api::clsids::FBmTexture);
    const iptr<i_surface_numeric_t> texture = iface::query<i_surface_numeric_t>(node);
    const i_surface_numeric_t* evaluated = texture.get();
    // The direct side takes hit.P as it is, so the mapping's cost counts towards the frame. Its
    // 0.5 and 8 are written out here and do not follow the node's plugs.
    side_by_side(
        state, hits(), [&](const surface_hit_t& hit) { return evaluated->evaluate(hit, bench.context); },
        [](const surface_hit_t& hit) { return fbm_sum(hit.P, 0.5f, 8); });
}
BENCHMARK(fbm_texture_against_fbm_sum)->Iterations(20);

void checker_against_its_source(benchmark::State& state)
{
    const bench_context_t bench;
    const auto node = updated_node(api::clsids::Checker2DTexture);
    const iptr<i_surface_spectrum_t> texture = iface::query<i_surface_spectrum_t>(node);
    const i_surface_spectrum_t* evaluated = texture.get();
    // Reads the defaults that the update connected, so both sides end in the same source nodes.
    const iptr<i_surface_spectrum_t> sources[2] = {
        iface::query<i_surface_spectrum_t>(*node->find_plug("source 0")->connections().begin()),
        iface::query<i_surface_spectrum_t>(*node->find_plug("source 1")->connections().begin())};
    side_by_side(
        state, hits(),
        [&](const surface_hit_t& hit) { return evaluated->evaluate_reflectance(hit, bench.context)[0]; },
        [&](const surface_hit_t& hit) {
            // the pick written out: the parity of the cell
            const bool odd = ((static_cast<int>(std::floor(hit.tex_u)) + static_cast<int>(std::floor(hit.tex_v))) & 1) != 0;
            return sources[odd ? 1 : 0]->evaluate_reflectance(hit, bench.context)[0];
        });
}
BENCHMARK(checker_against_its_source)->Iterations(20);

} // namespace
