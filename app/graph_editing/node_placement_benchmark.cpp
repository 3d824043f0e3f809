// The placement of new and dropped nodes beside the sweep to the right it replaced, on the same boxes in
// one loop, the two taking turns so that the machine's noise meets both: a project's rows of networks
// (a material with the two rows that feed it, dropped on its own material), and a graph packed without a
// gap anywhere (the worst case of both).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/graph_editing/node_placement.h"

namespace {

using dorevezuvi::box2f;
using dorevezuvi::vector2f;

// The placement before: rightwards past every box met, until none is.
vector2f swept_right(const box2f& own, const std::vector<box2f>& others, vector2f offset)
{
    const float gap = dorevezuvi::node_gap;
    const auto meets = [&](const box2f& other, const vector2f& at) {
        return own.min_x + at[0] < other.max_x + gap && other.min_x < own.max_x + at[0] + gap &&
               own.min_y + at[1] < other.max_y + gap && other.min_y < own.max_y + at[1] + gap;
    };
    for (std::size_t step = 0; step <= others.size(); ++step) {
        float right = offset[0];
        for (const auto& other : others)
            if (meets(other, offset))
                right = std::max(right, other.max_x + gap - own.min_x);
        if (right == offset[0])
            break;
        offset[0] = right;
    }
    return offset;
}

struct scene_t {
    std::vector<box2f> others;
    box2f moved;
    vector2f asked;
};

// `columns` networks side by side, each three rows of nodes 8 wide and 1.3 high, 3 apart, a gap of 1
// between columns; the copy of the middle one asked onto its own material.
scene_t project_rows(int columns)
{
    scene_t scene;
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < 3; ++row) {
            const float x = 9.0f * float(column), y = 3.0f * float(row);
            scene.others.push_back(box2f{x - 4, y - 0.65f, x + 4, y + 0.65f});
        }
    scene.moved = box2f{-4, -0.65f, 4, 6.65f};
    scene.asked = vector2f{{9.0f * float(columns / 2), 0.0f}};
    return scene;
}

// `side` x `side` nodes without a gap between them, asked into the middle.
scene_t packed(int side)
{
    scene_t scene;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
            scene.others.push_back(box2f{5.0f * float(column), 2.0f * float(row), 5.0f * float(column) + 4.5f,
                                       2.0f * float(row) + 1.5f});
    scene.moved = box2f{-2, -0.5f, 2, 0.5f};
    scene.asked = vector2f{{2.5f * float(side), float(side)}};
    return scene;
}

void run(benchmark::State& state, const scene_t& scene)
{
    using clock = std::chrono::steady_clock;
    clock::duration before{}, now{};
    for (auto _ : state) {
        auto start = clock::now();
        benchmark::DoNotOptimize(swept_right(scene.moved, scene.others, scene.asked));
        auto middle = clock::now();
        benchmark::DoNotOptimize(dorevezuvi::clear_offset(scene.moved, scene.others, scene.asked));
        auto end = clock::now();
        before += middle - start;
        now += end - middle;
    }
    const double iterations = double(state.iterations());
    state.counters["before_us"] = std::chrono::duration<double, std::micro>(before).count() / iterations;
    state.counters["now_us"] = std::chrono::duration<double, std::micro>(now).count() / iterations;
    state.counters["now_per_before"] = double(now.count()) / double(before.count());
}

void ProjectRows(benchmark::State& state) { run(state, project_rows(int(state.range(0)))); }
void Packed(benchmark::State& state) { run(state, packed(int(state.range(0)))); }

} // namespace

BENCHMARK(ProjectRows)->Arg(8)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Packed)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
