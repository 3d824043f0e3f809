// Walking the light-path automaton per path vertex (move, and accumulate at lights), against a control
// loop that reads the same vertices and sums their symbols' handles without an automaton.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/integrators/path_accumulator.h"

namespace {

using namespace quorvel;

struct vertex_t {
    lpe_symbol_t event, scattering;
};

// Camera paths of 1 to 8 bounces over diffuse, glossy and singular lobes, each ending at a light: per
// path its bounce count, then its vertices from the camera to the light.
struct paths_t {
    std::vector<int> bounces;
    std::vector<vertex_t> vertices;
};

paths_t random_paths(std::size_t vertex_count)
{
    const lpe_symbols_t& s = lpe_symbols();
    const lpe_symbol_t events[] = {s.reflect, s.transmit};
    const lpe_symbol_t lobes[] = {s.diffuse, s.glossy, s.singular, s.straight};
    std::mt19937 random(7);
    paths_t paths;
    while (paths.vertices.size() < vertex_count) {
        paths.vertices.push_back({s.camera, s.singular});
        const int bounces = 1 + static_cast<int>(random() % 8);
        paths.bounces.push_back(bounces);
        for (int i = 0; i < bounces; ++i)
            paths.vertices.push_back({events[random() % 2], lobes[random() % 4]});
        paths.vertices.push_back({s.light, s.diffuse});
    }
    return paths;
}

// The beauty, its alpha, the discard rule and a handful of typical output rules.
std::unique_ptr<AccumAutomata> typical_automaton()
{
    auto automaton = std::make_unique<AccumAutomata>();
    automaton->add_rule("C<.>*SDS<.>*L", -1);
    const char* outputs[] = {"CDL", "CD+L", "C<RG>+L", "C[SG]+DL", "C<TS>.*L", "CS*L", "C<.>*L", "C<Ts>*B"};
    std::int32_t index = 0;
    for (const char* expression : outputs)
        automaton->add_rule(expression, index++);
    automaton->compile();
    return automaton;
}

// The kernels' pattern per path: push, the camera vertex, every bounce, then push, the light vertex,
// accumulate and pop twice.
void walk_automaton(benchmark::State& state)
{
    const auto automaton = typical_automaton();
    const paths_t paths = random_paths(1 << 16);
    path_accumulator_t accumulator(*automaton, 1);
    const lpe_symbol_t stop = lpe_symbols().stop;
    const spectral_value_t one(1.0f);
    accumulator.clear_set(0);
    for (auto _ : state) {
        const vertex_t* v = paths.vertices.data();
        for (int bounces : paths.bounces) {
            accumulator.push_state();
            accumulator.move(v->event, v->scattering, nullptr, stop);
            ++v;
            for (int i = 0; i < bounces; ++i, ++v)
                accumulator.move(v->event, v->scattering, nullptr, stop);
            accumulator.push_state();
            accumulator.move(v->event, v->scattering, nullptr, stop);
            ++v;
            accumulator.accumulate(one, 0);
            accumulator.pop_state();
            accumulator.pop_state();
        }
        benchmark::DoNotOptimize(accumulator.set(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths.vertices.size()));
}
BENCHMARK(walk_automaton);

// The same walk over the same vertices with the automaton replaced by a sum of the symbols' ids.
void control_read_vertices(benchmark::State& state)
{
    const paths_t paths = random_paths(1 << 16);
    std::uintptr_t sum = 0;
    for (auto _ : state) {
        const vertex_t* v = paths.vertices.data();
        for (int bounces : paths.bounces) {
            for (int i = 0; i < bounces + 2; ++i, ++v)
                sum += v->event.id() ^ v->scattering.id();
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths.vertices.size()));
}
BENCHMARK(control_read_vertices);

} // namespace
