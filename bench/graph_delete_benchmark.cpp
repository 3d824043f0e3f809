// Deleting a whole project graph and undoing it, through the events and commands the graph view's Delete
// key and Ctrl+Z go through: the sample project (the Cornell box as make_sample_project writes it), and the
// same project with chains of transforms above its objects, to about 1,000 and 5,000 nodes. The project is
// read from the file as the program opens it; the controller is the application's event reactions and
// command manager over a real engine root. Counters: the nodes and edges deleted and the engines' pauses
// (edit brackets opened by the command layer) per delete and per undo.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "app/GraphEditor/events.h"
#include "app/application/core_binding.h"
#include "app/application/project_file.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/graph_editing/recording_controller.h"
#include "core/api/ids.h"
#include "core/api/renderer.h"

namespace {

using namespace dorevezuvi;
using iface::iptr;
namespace api = quorvel::api;
namespace fs = std::filesystem;

iptr<api::i_quorvel_t>& engine()
{
    static auto* root = [] {
        auto* made = new iptr<api::i_quorvel_t>;
        quorvel_create(made);
        return made;
    }();
    return *root;
}

// Writes the sample project with `transforms` more transforms above every object and reads it back.
iptr<GraphEditor::i_graph_t> read_sample(const iptr<iface::i_object_factory_t>& registry, int transforms)
{
    const fs::path file = fs::temp_directory_path() /
                          ("quorvelrt-delete-benchmark-" + std::to_string(transforms) + ".qvt");
    const std::string command = std::string("'") + QUORVEL_SAMPLE_MAKER + "' --transforms " +
                                std::to_string(transforms) + " '" + QUORVEL_SOURCE_DIR "/bench/cornell_box.json' '" +
                                file.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("make_sample_project failed: " + command);
    iptr<GraphEditor::i_graph_t> root;
    read_project_file(registry, file, root);
    fs::remove(file);
    if (!root)
        throw std::runtime_error("the sample project reads as nothing");
    return root;
}

// The project with about `wanted` nodes: the sample's own, and chains of transforms to make up the rest.
struct project_t {
    // `containers` > 0: instead of chains of transforms, that many containers beside the sample's own nodes,
    // each holding an object's transform fed by a vector, as an imported model brings them.
    project_t(int wanted, int containers)
    {
        auto plain = read_sample(registry, 0);
        std::size_t objects = 0;
        for (const auto& node : plain->nodes()) {
            iptr<iface::i_unknown_t> instance;
            objects += node->query_interface(api::iids::i_surface_instance_t, instance.slot()) ? 1 : 0;
        }
        const double more = (double(wanted) - double(plain->nodes().size())) / double(std::max<std::size_t>(objects, 1));
        const int transforms = std::max(0, int(std::lround(more)));
        graph = transforms == 0 || containers > 0 ? plain : read_sample(registry, transforms);
        for (int i = 0; i < containers; ++i) {
            auto box = make_container_node(graph, "part " + std::to_string(i), {{0, 0}}, 0, 0);
            attach_node_to_graph(box);
            const auto inside = iface::query<iface::i_unknown_t>(box);
            auto transform = make_graph_node(inside, registry, api::clsids::SRTTransform, "transform", {{0, 0}});
            attach_node_to_graph(transform);
            auto value = make_graph_node(inside, registry, api::clsids::Float3, "translation", {{0, 0}});
            attach_node_to_graph(value);
            if (!connect_points(nullptr, value->bottom_connection_points().at(0), find_plug_by_name(transform, "translation")))
                throw std::runtime_error("connection refused");
        }
        // the renderers render, as in the program's render view: every pause waits for a running pass
        for (const auto& node : graph->nodes())
            if (auto renderer = iface::query<api::i_renderer_t>(node)) {
                renderer->set_max_pixels(64 * 64);
                renderer->resume();
            }
        controller.engine = iptr<api::i_quorvel_t>(counted);
        controller.top = graph;
        controller.registry = registry;
    }

    // Every node and edge of the graph, as a marquee over the whole view selects them.
    GraphEditor::item_set everything() const
    {
        GraphEditor::item_set items;
        for (const auto& node : graph->nodes())
            items.insert(iface::query<GraphEditor::i_item_t>(node));
        for (const auto& edge : graph->edges())
            items.insert(iface::query<GraphEditor::i_item_t>(edge));
        return items;
    }
    template <class Event, class... Args>
    void send(Args&&... args)
    {
        controller.handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new Event(std::forward<Args>(args)...))));
    }
    // The graph view's Delete key: begin action, delete of the selection, end action.
    void press_delete(const GraphEditor::item_set& items)
    {
        send<GraphEditor::begin_action_event_t>();
        send<GraphEditor::delete_event_t>(items);
        send<GraphEditor::end_action_event_t>();
    }

    iptr<iface::i_object_factory_t> registry = make_chained_registry(engine()->object_factory());
    testing::pause_counting_root_t* counted = new testing::pause_counting_root_t(engine());
    iptr<api::i_quorvel_t> counted_ref{counted};
    testing::controller_t controller;
    iptr<GraphEditor::i_graph_t> graph;
};

project_t& project(int wanted, int containers)
{
    static std::map<std::pair<int, int>, project_t*> made;
    auto& entry = made[{wanted, containers}];
    if (!entry)
        entry = new project_t(wanted, containers); // kept: core objects outlive the run
    return *entry;
}

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Each iteration deletes the whole graph and undoes it (and redoes and undoes once more): the manual time
// is the delete's (argument 1 = 0), the undo's (1) or the redo's (2).
void delete_whole_graph(benchmark::State& state, project_t& p)
{
    const auto items = p.everything();
    const std::size_t nodes = p.graph->nodes().size(), edges = p.graph->edges().size();
    long pauses_delete = 0, pauses_undo = 0;
    double timed = 0.0;
    for (auto _ : state) {
        p.controller.selection() = items;
        long before = p.counted->pauses;
        auto start = clock_type::now();
        p.press_delete(items);
        const double deleting = seconds_since(start);
        pauses_delete += p.counted->pauses - before;
        if (!p.graph->nodes().empty())
            state.SkipWithError("nodes left after the delete");
        before = p.counted->pauses;
        start = clock_type::now();
        p.controller.commands.undo();
        const double undoing = seconds_since(start);
        pauses_undo += p.counted->pauses - before;
        start = clock_type::now();
        p.controller.commands.redo();
        const double redoing = seconds_since(start);
        p.controller.commands.undo();
        p.controller.commands.clear();
        if (p.graph->nodes().size() != nodes || p.graph->edges().size() != edges)
            state.SkipWithError("the undo did not give the graph back whole");
        const double times[] = {deleting, undoing, redoing};
        state.SetIterationTime(times[state.range(1)]);
        timed += times[state.range(1)];
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["nodes"] = double(nodes);
    state.counters["edges"] = double(edges);
    state.counters["us_per_node"] = timed * 1e6 / iterations / double(std::max<std::size_t>(nodes, 1));
    state.counters["pauses_delete"] = double(pauses_delete) / iterations;
    state.counters["pauses_undo"] = double(pauses_undo) / iterations;
}

void BM_DeleteWholeGraph(benchmark::State& state) { delete_whole_graph(state, project(int(state.range(0)), 0)); }
BENCHMARK(BM_DeleteWholeGraph)
    ->ArgNames({"nodes", "phase"})
    ->ArgsProduct({{112, 1000, 5000}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The sample with that many containers of an imported model beside its own nodes.
void BM_DeleteWholeGraphOfContainers(benchmark::State& state)
{
    delete_whole_graph(state, project(0, int(state.range(0))));
}
BENCHMARK(BM_DeleteWholeGraphOfContainers)
    ->ArgNames({"containers", "phase"})
    ->ArgsProduct({{30, 300, 1600}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
