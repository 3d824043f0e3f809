// Graph edits through the command manager beside the same edits made directly with the connection
// helpers, on a real core build with a paused renderer present: deleting N transforms (three inputs and
// one output each) as one group with do, undo, redo and undo again, against removing, restoring, removing
// and restoring them directly. Also the time per node of moving nodes into a container and of instancing
// a 100 x 100 grid, each with its undo.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "app/commands/commands_testing.h"
#include "app/commands/graph_commands.h"
#include "app/commands/instancing.h"
#include "app/commands/nodes_change_graph_command.h"
#include "app/commands/removal_helpers.h"
#include "core/api/renderer.h"

namespace {

using namespace dorevezuvi;
using namespace dorevezuvi::testing;

// N transforms, each fed by three vectors and feeding one child transform, and a paused renderer.
struct deletion_scene_t : graph_fixture_t {
    explicit deletion_scene_t(int count)
    {
        if (!core().root)
            throw std::runtime_error("core build not loaded");
        host.engine = core().root;
        renderer = node(api::clsids::IntegratorRenderer, "renderer");
        iface::query<api::i_renderer_t>(renderer)->pause();
        for (int i = 0; i < count; ++i) {
            auto target = node(api::clsids::SRTTransform, "target");
            for (const char* name : {"scale", "rotation", "translation"})
                link(out(node(api::clsids::Float3, name)), plug(target, name));
            link(out(target), plug(node(api::clsids::SRTTransform, "child"), "parent"));
            targets.push_back(target);
        }
    }
    void link(const point_t& from, const point_t& to)
    {
        if (!connect_points(nullptr, from, to))
            throw std::runtime_error("connection refused");
    }

    iptr<GraphEditor::i_node_t> renderer;
    std::vector<iptr<GraphEditor::i_node_t>> targets;
};

void BM_DeleteGroupThroughCommands(benchmark::State& state)
{
    deletion_scene_t scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<iptr<iface::i_command_t>> deletions;
        for (const auto& target : scene.targets)
            deletions.push_back(make_app_command<delete_node_command_t>(&scene.host, target));
        scene.manager.execute_and_push(make_app_command<multi_command_t>(&scene.host, deletions));
        scene.manager.undo();
        scene.manager.redo();
        scene.manager.undo();
        scene.manager.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DeleteDirectlyWithHelpers(benchmark::State& state)
{
    deletion_scene_t scene(static_cast<int>(state.range(0)));
    // what each target is connected to, to put it back
    std::vector<std::vector<std::pair<point_t, point_t>>> links(scene.targets.size());
    for (std::size_t i = 0; i < scene.targets.size(); ++i)
        for (const auto* points : {&scene.targets[i]->top_connection_points(), &scene.targets[i]->bottom_connection_points()})
            for (const auto& entry : *points)
                for (const auto& edge : entry.second->outer_edges())
                    links[i].emplace_back(edge->from_point(), edge->to_point());
    const auto remove = [&] {
        for (const auto& target : scene.targets)
            remove_node_from_graph(&scene.host, target);
    };
    const auto restore = [&] {
        for (std::size_t i = 0; i < scene.targets.size(); ++i) {
            scene.root->add_node(scene.targets[i]);
            for (const auto& [from, to] : links[i])
                scene.link(from, to);
        }
    };
    for (auto _ : state) {
        remove();
        restore();
        remove();
        restore();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DeleteGroupThroughCommands)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteDirectlyWithHelpers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// 10,000 nodes in connected pairs moved into a container and back by undo.
void BM_MoveNodesIntoContainer(benchmark::State& state)
{
    graph_fixture_t scene;
    scene.host.engine = core().root;
    GraphEditor::item_set items;
    for (int i = 0; i < state.range(0) / 2; ++i) {
        auto a = scene.node(api::clsids::SRTTransform, "a"), b = scene.node(api::clsids::SRTTransform, "b");
        connect_points(nullptr, scene.out(a), scene.plug(b, "parent"));
        items.insert(iface::query<GraphEditor::i_item_t>(a));
        items.insert(iface::query<GraphEditor::i_item_t>(b));
    }
    auto box = scene.container("box");
    for (auto _ : state) {
        scene.manager.execute_and_push(make_app_command<nodes_change_graph_command_t>(&scene.host, items, box));
        scene.manager.undo();
        scene.manager.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoveNodesIntoContainer)->Arg(10000)->Unit(benchmark::kMillisecond);

// A grid of n x n copies made, added and wired, then undone; the second argument puts the source in a scene.
void BM_InstanceGrid(benchmark::State& state)
{
    graph_fixture_t scene;
    scene.host.engine = core().root;
    auto source = scene.node(api::clsids::SurfaceInstance, "source");
    // with the source in a scene, every copy joins it too (the scene is brought up to date once per do)
    if (state.range(1) != 0) {
        auto sink = scene.node(api::clsids::Scene, "scene");
        connect_points(nullptr, scene.out(source), scene.plug(sink, "instances"));
    }
    connect_points(nullptr, scene.out(scene.node(api::clsids::TriangleMeshSurface, "mesh")), scene.plug(source, "geometry"));
    instance_grid_t grid;
    grid.count = {static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(0)), 1};
    for (auto _ : state) {
        std::vector<iptr<GraphEditor::i_node_t>> created;
        iptr<iface::i_command_t> command;
        create_surface_instances(command, &scene.host, source, grid, created);
        scene.manager.execute_and_push(command);
        scene.manager.undo();
        scene.manager.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_InstanceGrid)->Args({30, 1})->Args({100, 1})->Args({30, 0})->Args({100, 0})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
