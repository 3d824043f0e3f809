// Region fills of a 1920 x 1080 RGBA renderer output as 8-bit RGBA with exponent 1/2.2, directly and through
// Extract -> LinearToneMapping, each against a memcpy of the same output bytes; Reinhard's fill and its
// statistics pass against the linear fill. Ours and the control alternate in every iteration, so that the
// machine's noise hits both; the counters give the medians and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/cameras/film_node.h"
#include "core/framework/class_table.h"
#include "core/framework/object_factory.h"
#include "core/imaging/extract_output_image.h"
#include "core/imaging/imaging_fakes.h"
#include "core/imaging/linear_tone_mapping.h"
#include "core/imaging/reinhard_tone_mapping.h"
#include "core/imaging/renderer_output_image.h"
#include "core/values/float.h"
#include "core/values/text.h"

namespace {

using namespace imaging_testing;
// Measures image fills on one shared scene, which is built at its first use and then serves every
// benchmark. Each benchmark prepares buffers and regions, hands two closures to alternate, and
// gets the medians of both and their ratio as counters. Scene and regions are made before the
// timed loop starts, so their cost stays out of the figures. In the comparison with memcpy the
// fill has to run first, since the control copies the bytes it has just written.
constexpr int width = 1920;
constexpr int height = 1080;

template <class Outer>
iptr<api::i_node1_t> make()
{
    iptr<api::i_node1_t> node;
    create_node<Outer>(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

void connect(const iptr<api::i_node1_t>& node, const std::string& plug, const iptr<api::i_node1_t>& source)
{
    // A refused connection would leave a different graph to be measured, so it stops the run
    // instead of going unnoticed.
    if (!node->connect(node->find_plug(plug), source))
        throw std::logic_error("cannot connect " + plug);
}

// Builds the measured graph from the bottom up: filter, film with one sample per pixel, output
// image, a list that offers it, the extracting node, and two tone mappings that share that node.
struct scene_t {
    scene_t()
    {
        // a one-pixel box filter, so that every sample lands in its own pixel
        auto factory = iface::make_basic_factory();
        // The filter below is created by its class id, which the factory knows only after this
        // registration.
        register_node_classes(*factory, node_classes());
        iptr<api::i_node1_t> filter_node, size;
        factory->create(clsids::BoxFilter, nullptr, nullptr, api::i_node1_t::iid, filter_node.slot());
        float2_t::create(nullptr, sml::float2{{1.0f, 1.0f}}, api::i_node1_t::iid, size.slot());
        // The size goes to the filter's first plug, taken by position and not by name.
        filter_node->connect(filter_node->plugs().begin()->second, size);
        // The new size is evaluated before the film receives the filter.
        filter_node->update(nullptr, false);
        box = iface::query<i_filter_t>(filter_node);
        image_film_t::create(nullptr, iids::i_film_t, film.slot());
        const film_layer_t eye{"eye", film_layer_weight_normalised};
        film->init({{width, height}}, {{64, 64}}, 1, {box.get(), box.get()}, {eye});
        film->begin_pass(0);
        std::vector<film_sample_t> samples(std::size_t(width) * height);
        // Two contributions for each sample: sample i owns entries 2i and 2i + 1. Both vectors get
        // their full size here and never grow, so the pointers stored into them below stay valid.
        std::vector<film_contribution_t> contributions(samples.size() * 2);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * width + x;
                // Colours change across the picture, so the fills do not work on a constant: red
                // runs from 0.2 at x = 0 to about 0.392 at x = 1919.
                contributions[2 * i] = film_contribution_t{0.2f + x * 1e-4f, 0.3f, 0.1f + y * 1e-4f, 0};
                contributions[2 * i + 1] = film_contribution_t{0.0f, 0.8f, 0.0f, 1};
                // The sample sits at its pixel's centre, within reach of that pixel's box alone.
                // Each sample links to the next one and the last to null, so the film receives all
                // of them as a single list.
                samples[i] = film_sample_t{x + 0.5f, y + 0.5f, 1.0f, 1.0f, 0, 2, &contributions[2 * i],
                                           i + 1 < samples.size() ? &samples[i + 1] : nullptr};
            }
        film_sample_t* head = samples.data();
        film->add_samples(0, &head, nullptr, 1.0f);
        film->splat(0, 1.0f, nullptr);
        output = make_renderer_output_image(film, api::layout_rgba, 0, false, 1);

        list = make<test_list_t>();
        imp_of<test_list_imp_t>(list).outputs.emplace("beauty(rgba)", iptr<api::i_output_t>(output));
        extract = make<extract_output_image_t>();
        connect(extract, "output list", list);
        // The id has to equal the key under which the list stores the output above.
        connect(extract, "output id", string_t::default_source("beauty(rgba)")());
        linear = make<linear_tone_mapping_t>();
        connect(linear, "input image", extract);
        reinhard = make<reinhard_tone_mapping_t>();
        connect(reinhard, "input image", extract);
        // Both nodes are updated here, so the benchmarks can ask them for regions straight away.
        linear->update(nullptr, false);
        reinhard->update(nullptr, false);
    }

    iptr<i_filter_t> box;
    iptr<i_film_t> film;
    iptr<renderer_output_image_t> output;
    iptr<api::i_node1_t> list, extract, linear, reinhard;
};

scene_t& scene()
{
    // Constructed at the first call only; if the constructor throws, the next call tries again.
    static scene_t made;
    return made;
}

iptr<api::i_output_image_region_t> region_of(api::i_output_image_t* image)
{
    // Origin zero and equal sizes make the region the whole picture, so one get_pixels call fills
    // every pixel.
    return image->create_region({{0, 0}}, {{width, height}}, {{width, height}});
}

// Runs `ours` and `control` alternately and reports their medians in milliseconds and the ratio.
void alternate(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& control,
               const char* ours_name, const char* control_name)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> ours_ms, control_ms;
    for (auto _ : state) {
        auto start = clock::now();
        ours();
        // One reading ends the first interval and starts the second, so both parts of an iteration
        // are timed with nothing between them.
        auto middle = clock::now();
        control();
        auto end = clock::now();
        ours_ms.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        control_ms.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
    }
    // Takes a copy, so sorting leaves the recorded order alone. It needs at least one time; with
    // 21 of them it returns index 10, the true middle.
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    state.counters[std::string(ours_name) + "_ms"] = median(ours_ms);
    state.counters[std::string(control_name) + "_ms"] = median(control_ms);
    state.counters[std::string(ours_name) + "_over_" + control_name] = median(ours_ms) / median(control_ms);
    // Pixels divided by 1000 and by milliseconds are millions per second: 2073.6 thousand pixels
    // in 10 ms give 207.36.
    state.counters[std::string(ours_name) + "_Mpixel_s"] = width * height / 1000.0 / median(ours_ms);
}

void fill_versus_memcpy(benchmark::State& state, api::i_output_image_t* image)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4), copy(pixels.size());
    // Made once, outside the closures, so only the fill itself is timed.
    auto region = region_of(image);
    alternate(
        state,
        [&] {
            region->get_pixels(api::channel_uint8, api::layout_rgba, width * 4, pixels.data(), 1.0f / 2.2f);
            // Tells the compiler that the buffer is used, so the work that filled it cannot be
            // dropped.
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] {
            std::memcpy(copy.data(), pixels.data(), pixels.size());
            benchmark::DoNotOptimize(copy.data());
        },
        "fill", "memcpy");
}

void fill_direct(benchmark::State& state) { fill_versus_memcpy(state, scene().output.get()); }

void fill_extract_linear(benchmark::State& state)
{
    // The pointer from the query lives until the call has returned, which keeps the raw pointer
    // valid throughout the benchmark.
    fill_versus_memcpy(state, iface::query<api::i_output_image_t>(scene().linear).get());
}

void reinhard_versus_linear(benchmark::State& state)
{
    // Both closures write into this one buffer, so neither gains from a different place in memory.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    auto reinhard = region_of(iface::query<api::i_output_image_t>(scene().reinhard).get());
    auto linear = region_of(iface::query<api::i_output_image_t>(scene().linear).get());
    alternate(
        state, [&] { reinhard->get_pixels(api::channel_uint8, api::layout_rgba, width * 4, pixels.data(), 1.0f / 2.2f); },
        [&] { linear->get_pixels(api::channel_uint8, api::layout_rgba, width * 4, pixels.data(), 1.0f / 2.2f); },
        "reinhard", "linear");
}

// The statistics pass alone: begin (copy and measure) and end of a Reinhard region, against a linear fill.
void reinhard_statistics(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    // The begin and end calls timed below belong to this inner interface, so the region is queried
    // for it once, before timing.
    auto reinhard = iface::query<quorvel::i_output_image_region_t>(
        region_of(iface::query<api::i_output_image_t>(scene().reinhard).get()));
    auto linear = region_of(iface::query<api::i_output_image_t>(scene().linear).get());
    const std::uint64_t tasks = fill_task_count();
    alternate(
        state,
        [&] {
            reinhard->begin(tasks, region_tile_size);
            // Each begin is closed within its iteration, so the next one starts from an ended
            // region.
            reinhard->end();
        },
        [&] { linear->get_pixels(api::channel_uint8, api::layout_rgba, width * 4, pixels.data(), 1.0f / 2.2f); },
        "statistics", "linear_fill");
}

// A fixed, odd count gives every benchmark the same number of pairs and its median a single middle
// value.
BENCHMARK(fill_direct)->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(fill_extract_linear)->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(reinhard_versus_linear)->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(reinhard_statistics)->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace
