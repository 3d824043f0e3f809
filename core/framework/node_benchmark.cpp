// The node base's invalidation and update walks on a graph of 100,000 nodes made of diamonds: one source
// at the top changes and the bottom updates; both walks together and each alone, and the graph's memory.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

#include "core/framework/node.h"

namespace {

using namespace quorvel;
using namespace iface::literals;
using api::i_node1_t;
using api::i_plug1_t;
using iface::iptr;

std::int64_t updates_run = 0;

// Two inputs from the layer above ("left", "right"), or any number of inputs at the bottom.
class relay_imp_t : public node_t<relay_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data({"{0B1D3C55-6E0A-4C5E-9F43-3A7C2D9E4B10}"_guid,
                                             iface::make_class_info("Relay", answered_interfaces()),
                                             "",
                                             {},
                                             {{0, "left", {}}, {1, "right", {}}}});
        return data;
    }
    void on_update(update_context_t) override { ++updates_run; }
};
using relay_t = node_object_t<relay_imp_t>;

class gather_imp_t : public node_t<gather_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data({"{5E2A7F10-3B9C-4D8E-A1F6-0C4B7D2E9A33}"_guid,
                                             iface::make_class_info("Gather", answered_interfaces()),
                                             "",
                                             {},
                                             {{0, "inputs", {}, true}}});
        return data;
    }
    void on_update(update_context_t) override { ++updates_run; }
};
using gather_t = node_object_t<gather_imp_t>;

template <class Outer>
iptr<i_node1_t> make()
{
    iptr<i_node1_t> node;
    create_node<Outer>(nullptr, i_node1_t::iid, node.slot());
    return node;
}

// `layers` rows of `width` nodes; node i of a row takes nodes i and i + 1 (wrapping) of the row above, so
// every pair of neighbours forms a diamond with the rows around it. One more node takes the last row.
struct diamond_graph_t {
    diamond_graph_t(int width, int layers)
    {
        nodes.reserve(static_cast<std::size_t>(width) * layers + 1);
        for (int layer = 0; layer < layers; ++layer)
            for (int i = 0; i < width; ++i) {
                auto node = make<relay_t>();
                if (layer > 0) {
                    const std::size_t above = nodes.size() - width;
                    node->connect(node->find_plug("left"), nodes[above + i]);
                    node->connect(node->find_plug("right"), nodes[above + (i + 1) % width]);
                }
                nodes.push_back(node);
            }
        bottom = make<gather_t>();
        auto inputs = bottom->find_plug("inputs");
        for (std::size_t i = nodes.size() - width; i < nodes.size(); ++i)
            bottom->connect(inputs, nodes[i]);
        nodes.push_back(bottom);
        top = nodes.front();
    }
    ~diamond_graph_t()
    {
        // released from the bottom up, so that no release runs down a chain a thousand nodes deep
        top.reset();
        bottom.reset();
        while (!nodes.empty())
            nodes.pop_back();
    }
    std::vector<iptr<i_node1_t>> nodes;
    iptr<i_node1_t> top, bottom;
};

constexpr int graph_width = 100;
constexpr int graph_layers = 1000;

void ChangeAtTheTopUpdateTheBottom(benchmark::State& state)
{
    const std::size_t heap_before = mallinfo2().uordblks;
    diamond_graph_t graph(graph_width, static_cast<int>(state.range(0)));
    const std::size_t heap_after = mallinfo2().uordblks;
    graph.bottom->update(nullptr, false);
    std::int64_t visits = 0;
    for (auto _ : state) {
        const std::int64_t before = updates_run;
        graph.top->invalidate();
        graph.bottom->update(nullptr, false);
        visits += updates_run - before;
    }
    state.SetItemsProcessed(visits);
    state.counters["nodes"] = static_cast<double>(graph.nodes.size());
    // heap held by the graph (nodes, plugs, their sets), per node
    state.counters["bytes_per_node"] =
        static_cast<double>(heap_after - heap_before) / static_cast<double>(graph.nodes.size());
    state.counters["visits_per_change"] = static_cast<double>(visits) / static_cast<double>(state.iterations());
}
// 100,000 nodes, and for comparison 1,000 nodes whose graph stays in the processor's caches.
BENCHMARK(ChangeAtTheTopUpdateTheBottom)->Arg(graph_layers)->Arg(10)->Unit(benchmark::kMillisecond);

// Runs `step` with the timer paused unless `timed`.
template <class Step>
void run_step(benchmark::State& state, bool timed, Step step)
{
    if (!timed)
        state.PauseTiming();
    step();
    if (!timed)
        state.ResumeTiming();
}

// Each walk alone: the same change, with the other walk run while the timer is paused.
void OneWalk(benchmark::State& state, bool timing_update)
{
    diamond_graph_t graph(graph_width, static_cast<int>(state.range(0)));
    graph.bottom->update(nullptr, false);
    std::int64_t visits = 0;
    for (auto _ : state) {
        run_step(state, !timing_update, [&] { graph.top->invalidate(); });
        run_step(state, timing_update, [&] {
            const std::int64_t before = updates_run;
            graph.bottom->update(nullptr, false);
            visits += updates_run - before;
        });
    }
    state.SetItemsProcessed(visits);
}
BENCHMARK_CAPTURE(OneWalk, invalidation, false)->Arg(graph_layers)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneWalk, update, true)->Arg(graph_layers)->Arg(10)->Unit(benchmark::kMillisecond);

// Building the graph: every connection runs the interface and cycle checks.
void BuildTheGraph(benchmark::State& state)
{
    for (auto _ : state) {
        diamond_graph_t graph(graph_width, graph_layers);
        benchmark::DoNotOptimize(graph.bottom.get());
    }
    state.SetItemsProcessed(state.iterations() * (2 * graph_width * (graph_layers - 1) + graph_width));
}
BENCHMARK(BuildTheGraph)->Unit(benchmark::kMillisecond);

} // namespace
