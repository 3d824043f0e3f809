// The outliner tree's costs, in one run under Xvfb over a controller bound to the AVX build:
// - a rebuild of 10,000 nested nodes beside a rebuild of 1,000 (the ratio shows how the build scales);
// - showing one added node beside rebuilding the whole tree of 10,000.
// Run in the application folder under Xvfb:
//   cd build/bin && ../../cmake/run_under_xvfb.sh -- ../app/Outliner/outliner_benchmark
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/Outliner/Outliner.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/commands/connections.h"
#include "core/api/ids.h"
#include "widgets/toolkit_session.h"


namespace {

using namespace dorevezuvi;
using clock_type = std::chrono::steady_clock;
using iface::iptr;

// Builds a graph of the asked size and opens an outliner panel on it, once per benchmark call and
// outside the timed loop. The controller holder is the first member, so it outlives the window,
// which the destructor body takes down.
struct project_t {
    dorevezuvi::testing::controller_holder_t c;
    wxFrame* frame = nullptr;
    OutlinerPanel* panel = nullptr;

    explicit project_t(int nodes)
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        c->bind_render_core(11);
        c->new_project();
        // ten nodes per container, containers nested ten deep per branch
        iptr<GraphEditor::i_graph_t> graph = c->root_graph();
        // Each i makes one node, but a multiple of 100 makes two: a container, then a texture in
        // the root. So 10,000 gives 10,100 nodes. With i = 10 "group 10" goes into the root and
        // receives textures 11 to 19, then "group 20" goes inside it, and so on down to "group
        // 100" inside "group 90", after which filling resumes in the root.
        for (int i = 0; i < nodes; ++i) {
            if (i % 10 == 0) {
                auto container = make_container_node(graph, "group " + std::to_string(i), GraphEditor::vector2f{{0, 0}}, 1, 0);
                attach_node_to_graph(container);
                graph = i % 100 == 0 ? c->root_graph() : iface::query<GraphEditor::i_graph_t>(container);
                if (i % 100 != 0)
                    continue;
            }
            attach_node_to_graph(make_graph_node(iface::query<iface::i_unknown_t>(graph), c->get_object_factory(),
                                                 quorvel::api::clsids::Checker2DTexture, "texture " + std::to_string(i),
                                                 GraphEditor::vector2f{{0, 0}}));
        }
        frame = new wxFrame(nullptr, wxID_ANY, "outliner", wxPoint(0, 0), wxSize(400, 600));
        panel = new OutlinerPanel(frame, c.controller, c.controller);
        frame->Show();
        // Handles the events that showing the frame queued, so that they do not fall into the
        // first timed rebuild.
        dorevezuvi::testing::pump_events();
    }
    ~project_t()
    {
        // Destroy only schedules the deletion of a top-level window. Pumping events carries it out
        // here, while the controller the panel was given still exists.
        frame->Destroy();
        dorevezuvi::testing::pump_events();
    }
    double rebuild()
    {
        // Only the call itself is timed, in seconds; events it leaves queued are not handled
        // within the span.
        const auto start = clock_type::now();
        panel->tree()->rebuild();
        return std::chrono::duration<double>(clock_type::now() - start).count();
    }
};

void BM_Rebuild10000_Beside1000(benchmark::State& state)
{
    project_t large(10000), small(1000);
    double large_seconds = 0, small_seconds = 0;
    for (auto _ : state) {
        large_seconds += large.rebuild();
        small_seconds += small.rebuild();
    }
    const double n = double(state.iterations());
    state.counters["shown_large"] = double(large.panel->tree()->shown_count());
    state.counters["shown_small"] = double(small.panel->tree()->shown_count());
    state.counters["large_ms"] = large_seconds / n * 1e3;
    state.counters["small_ms"] = small_seconds / n * 1e3;
    // The iteration count cancels out in this ratio. The graphs hold 10,100 and 1,010 nodes, so a
    // linear build gives about 10 and a quadratic one about 100.
    state.counters["large_over_small"] = large_seconds / small_seconds;
}

void BM_SingleAdd_BesideRebuild(benchmark::State& state)
{
    project_t project(10000);
    double add_seconds = 0, rebuild_seconds = 0;
    int i = 0;
    for (auto _ : state) {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(project.c->root_graph()), project.c->get_object_factory(),
                                    quorvel::api::clsids::Checker2DTexture, "added " + std::to_string(i++),
                                    GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        // Started after the node is made and attached, so the figure covers the tree's work and
        // the small interface query in the argument.
        auto start = clock_type::now();
        project.panel->tree()->on_node_added(iface::query<GraphEditor::i_item_t>(node));
        add_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        // Rebuilding every round means that each add meets a freshly built tree, which is one node
        // larger than the round before.
        rebuild_seconds += project.rebuild();
    }
    const double n = double(state.iterations());
    state.counters["add_ms"] = add_seconds / n * 1e3;
    state.counters["rebuild_ms"] = rebuild_seconds / n * 1e3;
    state.counters["add_over_rebuild"] = add_seconds / rebuild_seconds;
}

BENCHMARK(BM_Rebuild10000_Beside1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SingleAdd_BesideRebuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // Comes before the toolkit session because it removes the benchmark flags it recognizes from
    // argc and argv.
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    if (!toolkit)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
