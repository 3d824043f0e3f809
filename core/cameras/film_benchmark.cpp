// Film accumulation throughput: N workers add one camera sample per call into a 1920 x 1080 film through
// a Mitchell filter of radius 2, taking 16 x 16 tiles from a shared counter as the renderer's workers do,
// then the film splats the pass with N tasks. Each worker's share of a pass is the same for every N.
// Samples per second over both steps, for N = 1 to 16. Every pass alternates with a control step of plain
// arithmetic on the same N tasks, and the medians of both are reported with their ratio, so that the
// film's scaling reads against what the shared machine gave N threads at that moment: film scaling over
// control scaling from 1 to N threads is film_per_control(1) / film_per_control(N).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "core/cameras/box_filter.h"
#include "core/cameras/film_node.h"
#include "core/cameras/mitchell_filter.h"

namespace quorvel {
namespace {

constexpr int width = 1920, height = 1080, tile = 16;
constexpr int tiles_per_worker = 128, samples_per_pixel = 4;

iface::iptr<api::i_node1_t> mitchell_of_radius_two()
{
    iface::iptr<api::i_node1_t> node, size;
    mitchell_filter_t::create(nullptr, api::i_node1_t::iid, node.slot());
    float2_t::create(nullptr, sml::float2{{4.0f, 4.0f}}, api::i_node1_t::iid, size.slot());
    node->connect(node->plugs().at(0), size);
    node->update(nullptr, false);
    return node;
}

// Positions within a pixel: a small table of random offsets that stays in the cache, so that the
// benchmark measures the film rather than the reading of stored samples.
std::vector<float> make_jitter()
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> jitter(2 * 1024);
    for (float& j : jitter)
        j = unit(random);
    return jitter;
}

// The samples of one tile, every pixel with `samples_per_pixel` jittered samples, each handed over in a
// call of its own from one reused record, as a renderer's worker does.
void add_tile_samples(i_film_t& film, std::uint64_t worker, int tile_index, const std::vector<float>& jitter)
{
    constexpr int tiles_across = (width + tile - 1) / tile, tiles_down = (height + tile - 1) / tile;
    const int index = tile_index % (tiles_across * tiles_down);
    const int x0 = (index % tiles_across) * tile, y0 = (index / tiles_across) * tile;
    film_contribution_t contribution{0.25f, 0.5f, 0.75f, 0};
    film_sample_t sample{};
    sample.integrator_value = 1.0f;
    sample.weight = 1.0f;
    sample.contribution_count = 1;
    sample.contributions = &contribution;
    film_sample_t* head = &sample;
    std::size_t j = std::size_t(tile_index) * 2 * 97 % jitter.size();
    for (int y = y0; y < std::min(y0 + tile, height); ++y)
        for (int x = x0; x < std::min(x0 + tile, width); ++x)
            for (int s = 0; s < samples_per_pixel; ++s) {
                sample.raster_x = float(x) + jitter[j];
                sample.raster_y = float(y) + jitter[j + 1];
                contribution.y = jitter[j];
                j = (j + 2) % jitter.size();
                film.add_samples(worker, &head, nullptr, 1.0f);
            }
}

// A fixed amount of arithmetic on each of `workers` tasks.
void busy_step(tbb::task_arena& arena, int workers, std::vector<double>& sinks)
{
    arena.execute([&] {
        tbb::task_group group;
        for (int w = 0; w < workers; ++w)
            group.run([&, w] {
                double sum = 0.0;
                for (int i = 1; i < 4000000; ++i)
                    sum += 1.0 / i;
                sinks[std::size_t(w) * 16] = sum;
            });
        group.wait();
    });
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

void film_add_and_splat(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    tbb::task_arena arena(workers);
    auto filter_node = mitchell_of_radius_two();
    auto filter = iface::query<i_filter_t>(filter_node);
    iface::iptr<i_film_t> film;
    image_film_t::create(nullptr, iids::i_film_t, film.slot());
    film->init({{width, height}}, {{tile, tile}}, std::uint64_t(workers), {filter.get()},
               {film_layer_t{"eye", film_layer_weight_normalised}});
    const std::vector<float> jitter = make_jitter();
    const int tiles_per_pass = workers * tiles_per_worker;
    const std::size_t per_pass = std::size_t(tiles_per_pass) * tile * tile * samples_per_pixel;

    using clock = std::chrono::steady_clock;
    double add_seconds = 0.0, splat_seconds = 0.0;
    std::vector<double> film_seconds, control_seconds;
    std::vector<double> sinks(std::size_t(workers) * 16);
    std::int32_t pass = 0;
    for (auto _ : state) {
        // the control step is left out of the benchmark's own time
        state.PauseTiming();
        const auto control_start = clock::now();
        busy_step(arena, workers, sinks);
        control_seconds.push_back(std::chrono::duration<double>(clock::now() - control_start).count());
        state.ResumeTiming();
        const auto start = clock::now();
        film->begin_pass(pass++);
        // one task per worker index; the tasks take tiles from a shared counter, as the renderer's do
        std::atomic<int> next_tile{0};
        arena.execute([&] {
            tbb::task_group group;
            for (int w = 0; w < workers; ++w)
                group.run([&, w] {
                    for (int t = next_tile++; t < tiles_per_pass; t = next_tile++)
                        add_tile_samples(*film, std::uint64_t(w), t, jitter);
                });
            group.wait();
        });
        const auto added = clock::now();
        arena.execute([&] { film->splat(workers, 1.0f / float(pass), nullptr); });
        const auto done = clock::now();
        add_seconds += std::chrono::duration<double>(added - start).count();
        splat_seconds += std::chrono::duration<double>(done - added).count();
        film_seconds.push_back(std::chrono::duration<double>(done - start).count());
    }
    benchmark::DoNotOptimize(sinks.data());
    const double iterations = double(state.iterations());
    state.counters["samples_per_second"] = benchmark::Counter(double(per_pass) * iterations, benchmark::Counter::kIsRate);
    state.counters["add_ms"] = 1e3 * add_seconds / iterations;
    state.counters["splat_ms"] = 1e3 * splat_seconds / iterations;
    state.counters["samples_per_pass"] = double(per_pass);
    if (!film_seconds.empty()) {
        state.counters["film_ms"] = 1e3 * median(film_seconds);
        state.counters["control_ms"] = 1e3 * median(control_seconds);
        state.counters["film_per_control"] = median(film_seconds) / median(control_seconds);
    }
}

// The control: the same arena and tasks doing a fixed amount of arithmetic each. On a machine shared with
// other work its times show how far N threads can scale at that moment, to read the film's figures against.
void arena_busy_loop(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    tbb::task_arena arena(workers);
    std::vector<double> sinks(std::size_t(workers) * 16);
    for (auto _ : state)
        busy_step(arena, workers, sinks);
    benchmark::DoNotOptimize(sinks.data());
}

// One worker's pass through a 512 x 512 film with a box filter of one pixel and two outputs that share
// it, as the renderer's beauty and alpha outputs do: `state.range(0)` samples in each 16 x 16 tile, on
// distinct pixels up to 256. At 16 every sample is filed as a copy and filtered by the splat (a pass of a
// small image fraction); at 256 most are summed into the worker's own tile. Time per pass, add and splat.
void film_box_pass(benchmark::State& state)
{
    constexpr int side = 512;
    const int samples_per_tile = static_cast<int>(state.range(0));
    iface::iptr<api::i_node1_t> filter_node;
    box_filter_t::create(nullptr, api::i_node1_t::iid, filter_node.slot());
    filter_node->update(nullptr, false);
    auto filter = iface::query<i_filter_t>(filter_node);
    iface::iptr<i_film_t> film;
    image_film_t::create(nullptr, iids::i_film_t, film.slot());
    film->init({{side, side}}, {{tile, tile}}, 1, {filter.get(), filter.get()},
               {film_layer_t{"eye", film_layer_weight_normalised}});
    const std::vector<float> jitter = make_jitter();
    film_contribution_t contributions[2] = {{0.25f, 0.5f, 0.75f, 0}, {1.0f, 1.0f, 1.0f, 1}};
    film_sample_t sample{};
    sample.integrator_value = 1.0f;
    sample.weight = 1.0f;
    sample.contribution_count = 2;
    sample.contributions = contributions;
    film_sample_t* head = &sample;
    constexpr int tiles_across = side / tile;
    std::int32_t pass = 0;
    for (auto _ : state) {
        film->begin_pass(pass++);
        std::size_t j = 0;
        for (int t = 0; t < tiles_across * tiles_across; ++t) {
            const int x0 = (t % tiles_across) * tile, y0 = (t / tiles_across) * tile;
            for (int k = 0; k < samples_per_tile; ++k) {
                // 97 is prime to 256: distinct pixels of the tile, in a scattered order
                const int pixel = (k * 97) % (tile * tile);
                sample.raster_x = float(x0 + pixel % tile) + jitter[j];
                sample.raster_y = float(y0 + pixel / tile) + jitter[j + 1];
                contributions[0].y = jitter[j];
                j = (j + 2) % jitter.size();
                film->add_samples(0, &head, nullptr, 1.0f);
            }
        }
        film->splat(1, 1.0f / float(pass), nullptr);
    }
    state.counters["samples_per_second"] = benchmark::Counter(
        double(state.iterations()) * tiles_across * tiles_across * samples_per_tile, benchmark::Counter::kIsRate);
}

BENCHMARK(film_box_pass)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(arena_busy_loop)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(film_add_and_splat)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel
