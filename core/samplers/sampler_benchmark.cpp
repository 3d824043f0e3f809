// Speed of one camera sample on one core: a sampler's next_sample over the tiles of a steady-state pass,
// with no requests and with a path tracer's usual few; for the Metropolis sampler with its acceptance and
// the bookkeeping of the chain (the film it splats to does nothing). A control loop of plain dependent
// arithmetic runs in the same program, so that figures from a shared machine are read as ratios to it.
#include <benchmark/benchmark.h>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/samplers/sampler.h"
#include "core/samplers/sampler_fakes.h"

namespace quorvel {
namespace {

iface::iptr<i_sampler_factory_t> make_factory(const iface::guid_t& clsid, bool requests)
{
    iface::iptr<api::i_node1_t> node;
    node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
    node->update(nullptr, false);
    auto factory = iface::query<i_sampler_t>(node)->create_factory();
    factory->setup({{512, 512}}, {{16, 16}}, nullptr, nullptr);
    if (requests) {
        // light selection and two bounces of scattering and light sampling
        factory->request_1d(2, 0);
        factory->request_2d(2, 0);
        factory->request_2d(2, 0);
    }
    return factory;
}

// The pass after the warm-up passes, so that the pass has its steady size.
constexpr std::int32_t steady_pass = 200;

void sample_pass(benchmark::State& state, const iface::guid_t& clsid)
{
    auto factory = make_factory(clsid, state.range(0) != 0);
    std::int32_t pass = steady_pass;
    factory->prepare_pass(pass, 1.0f);
    sampler_t* sampler = factory->take_sampler();
    sampler->next_tile();
    float position[2];
    for (auto _ : state) {
        if (!sampler->next_sample(position)) {
            if (!sampler->next_tile()) {
                state.PauseTiming();
                factory->return_sampler(sampler);
                factory->prepare_pass(++pass, 1.0f);
                sampler = factory->take_sampler();
                sampler->next_tile();
                state.ResumeTiming();
            }
            sampler->next_sample(position);
        }
        benchmark::DoNotOptimize(sampler->sample.wavelengths.lambda);
        benchmark::DoNotOptimize(position);
    }
    factory->return_sampler(sampler);
    state.SetItemsProcessed(state.iterations());
}

void BM_LowDiscrepancySample(benchmark::State& state) { sample_pass(state, clsids::LowDiscrepancySampler); }
BENCHMARK(BM_LowDiscrepancySample)->Arg(0)->Arg(1);

void BM_MultiJitteredSample(benchmark::State& state) { sample_pass(state, clsids::MultiJitteredSampler); }
BENCHMARK(BM_MultiJitteredSample)->Arg(0)->Arg(1);

void BM_MetropolisSample(benchmark::State& state)
{
    auto factory = make_factory(clsids::MetropolisSampler, state.range(0) != 0);
    std::int32_t pass = steady_pass;
    factory->prepare_pass(pass, 1.0f);
    testing::recording_film_t film;
    film.on_sample = [](const film_sample_t&, float) {};
    testing::worker_context_t worker(0);
    testing::camera_path_t path(0.0f, 0.0f, 1.0f);
    sampler_t* sampler = factory->take_sampler();
    sampler->next_tile();
    float position[2];
    for (auto _ : state) {
        if (!sampler->next_sample(position)) {
            if (!sampler->next_tile()) {
                state.PauseTiming();
                factory->return_sampler(sampler);
                factory->prepare_pass(++pass, 1.0f);
                sampler = factory->take_sampler();
                sampler->next_tile();
                state.ResumeTiming();
            }
            sampler->next_sample(position);
        }
        // a path whose brightness varies over the image, so that proposals are also rejected
        path.trace(position[0], position[1], 0.25f + position[0] * (1.0f / 512.0f));
        sampler->add_sample(film, path.list(), worker.context);
    }
    factory->return_sampler(sampler);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetropolisSample)->Arg(0)->Arg(1);

// The control: 100 dependent multiplies and adds per item, some 800 cycles on current x86 cores.
void BM_ControlLoop(benchmark::State& state)
{
    float x = 0.5f;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            x = x * 0.999f + 0.001f;
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControlLoop);

} // namespace
} // namespace quorvel
