// Project save and load through write_project_file/read_project_file beside the serializer alone on the
// same root and file: a generated project of wrapped nodes in nested containers, their edges and a mesh
// of about a million triangles. Ours and the serializer's runs alternate inside each iteration, so the
// machine's noise hits both; the counters carry the two times and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

#include "app/GraphEditor/graph.h"
#include "app/application/core_binding.h"
#include "app/application/project_file.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "core/api/ids.h"
#include "core/api/mesh.h"
#include "object_model/basic_serializer.h"

namespace {

using namespace dorevezuvi;
using iface::iptr;
namespace api = quorvel::api;
namespace fs = std::filesystem;

// The generated project and what is needed to save and load it. The two paths differ so that the
// project file and the bare serializer stream never overwrite each other, and each reader gets the
// format it expects.
struct project_t {
    iptr<iface::i_object_factory_t> registry;
    iptr<GraphEditor::i_graph_t> root;
    std::size_t nodes = 0, edges = 0;
    fs::path file = fs::temp_directory_path() / "quorvelrt-benchmark.qvt";
    fs::path plain = fs::temp_directory_path() / "quorvelrt-benchmark.bin";
};

// Builds the project on the first call and hands the same one to both benchmarks. They call it
// before their timing loops, so the build is in neither time. The object is not deleted, so no
// static destructor takes the graph apart at exit.
project_t& project()
{
    static project_t* made = [] {
        auto* p = new project_t;
        iptr<api::i_quorvel_t> engine;
        quorvel_create(&engine);
        p->registry = make_chained_registry(engine->object_factory());
        engine.detach();
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, p->root.slot());
        std::vector<iptr<GraphEditor::i_graph_t>> containers{p->root};
        for (int c = 1; c <= 100; ++c) { // a tree of containers, ten deep at most
            // Halving the index gives the tree: container 1 goes under the root at index 0, 2 and
            // 3 under container 1, 100 under container 50. As c / 2 is less than c, the parent is
            // already in the vector.
            auto parent = containers[std::size_t(c) / 2];
            auto container = make_container_node(parent, "container" + std::to_string(c), {{0, 0}}, 0, 0);
            attach_node_to_graph(container);
            containers.push_back(iface::query<GraphEditor::i_graph_t>(container));
        }
        // Starts at 1 to leave the root itself without transforms. Each container gets 25
        // transforms with three values each, 100 nodes, so 100 containers give 10,000; the mesh
        // makes 10,001. The containers are not in that count.
        for (std::size_t c = 1; c < containers.size(); ++c) {
            const auto owner = iface::query<iface::i_unknown_t>(containers[c]);
            iptr<GraphEditor::i_node_t> previous;
            for (int t = 0; t < 25; ++t) {
                auto transform = make_graph_node(owner, p->registry, api::clsids::SRTTransform, "t", {{0, 0}});
                attach_node_to_graph(transform);
                ++p->nodes;
                for (const char* plug : {"scale", "rotation", "translation"}) {
                    auto value = make_graph_node(owner, p->registry, api::clsids::Float3, "v", {{0, 0}});
                    attach_node_to_graph(value);
                    ++p->nodes;
                    // Sums the results of connect_points, not the calls. With 1 for each call a
                    // container adds 75 value edges and 24 parent edges, 9,900 over all
                    // containers.
                    p->edges += connect_points(nullptr, value->bottom_connection_points().at(0), find_plug_by_name(transform, plug));
                }
                // Chains the transforms of one container; the first has no predecessor, and
                // previous starts empty again for the next container.
                if (previous)
                    p->edges += connect_points(nullptr, previous->bottom_connection_points().at(0), find_plug_by_name(transform, "parent"));
                previous = transform;
            }
        }
        // about a million triangles on a grid
        const std::uint32_t side = 708;
        // 708 * 708 gives 501,264 vertices. The third coordinate cycles through 0 to 4, so the
        // grid is not flat.
        std::vector<float> positions;
        for (std::uint32_t y = 0; y < side; ++y)
            for (std::uint32_t x = 0; x < side; ++x)
                positions.insert(positions.end(), {float(x), float(y), float((x * 7 + y * 3) % 5)});
        std::vector<std::uint32_t> triangles;
        std::vector<std::int32_t> groups;
        for (std::uint32_t y = 0; y + 1 < side; ++y)
            for (std::uint32_t x = 0; x + 1 < side; ++x) {
                // Splits one grid cell into two triangles that share the diagonal from a + 1 to a
                // + side. Cell 0 gives 0, 1, 708 and 1, 709, 708. The loops stop one short of
                // side, so a + side + 1 stays a valid vertex; 707 * 707 cells make 999,698
                // triangles.
                const std::uint32_t a = y * side + x;
                triangles.insert(triangles.end(), {a, a + 1, a + side, a + 1, a + side + 1, a + side});
                groups.insert(groups.end(), {0, 0});
            }
        auto mesh = make_graph_node(iface::query<iface::i_unknown_t>(p->root), p->registry, api::clsids::TriangleMeshSurface,
                                    "mesh", {{0, 0}});
        attach_node_to_graph(mesh);
        ++p->nodes;
        // groups has one entry per triangle, so its size serves as the triangle count.
        iface::query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(
            side * side, positions.data(), 12, nullptr, 0, nullptr, 0, groups.size(), triangles.data(), 12, 1,
            groups.data(), 4);
        return p;
    }();
    return *made;
}

// The baseline for saving: the same object stream, but with no header, temporary file, backup or
// rename. What write_project_file takes beyond this is the price of those steps.
void serializer_write(const fs::path& path, const iptr<iface::i_unknown_t>& root)
{
    auto file = std::make_shared<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    auto writer = iface::make_writer(file, application_stream_version);
    writer->write_object(iface::query<iface::i_serializable_t>(root));
}

// The plain file has no header to take a version from, so the caller's side supplies it. It is the
// number read_project_stream builds from the header words 1, 2 and 4: 65536 + 512 + 4 = 66052.
iptr<iface::i_serializable_t> serializer_read(const fs::path& path, const iptr<iface::i_object_factory_t>& registry)
{
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    auto reader = iface::make_reader(file, registry, application_stream_version);
    iptr<iface::i_serializable_t> root;
    reader->read_object(root);
    return root;
}

// Times one call on a clock that cannot go backwards. Locals of the callable are destroyed before
// the second reading, so their cleanup counts.
template <class F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_save(benchmark::State& state)
{
    auto& p = project();
    const auto root = iface::query<iface::i_unknown_t>(p.root);
    double ours = 0, alone = 0;
    for (auto _ : state) {
        // With the backup on, a second save has an old file to move, and a third also an earlier
        // backup to set aside and remove, so those moves are part of the time.
        ours += seconds([&] { write_project_file(p.file, true, root); });
        alone += seconds([&] { serializer_write(p.plain, root); });
    }
    state.counters["project_file_s"] = ours / double(state.iterations());
    state.counters["serializer_s"] = alone / double(state.iterations());
    // Both sums cover the same iterations, so the count cancels out. Below 1 the project file path
    // is the slower: 1.8 s alone against 2 s gives 0.9.
    state.counters["throughput_ratio"] = alone / ours;
    state.counters["nodes"] = double(p.nodes);
    state.counters["edges"] = double(p.edges);
    state.counters["MB"] = double(fs::file_size(p.file)) / 1e6;
}

void BM_load(benchmark::State& state)
{
    auto& p = project();
    // Loading writes its own input, so it can run without BM_save before it.
    write_project_file(p.file, false, iface::query<iface::i_unknown_t>(p.root));
    serializer_write(p.plain, iface::query<iface::i_unknown_t>(p.root));
    double ours = 0, alone = 0;
    for (auto _ : state) {
        // The graph lives inside the timed callable, so releasing it is timed too, as it is for
        // the temporary on the serializer's side.
        ours += seconds([&] {
            iptr<GraphEditor::i_graph_t> graph;
            read_project_file(p.registry, p.file, graph);
            benchmark::DoNotOptimize(graph.get());
        });
        alone += seconds([&] { benchmark::DoNotOptimize(serializer_read(p.plain, p.registry).get()); });
    }
    state.counters["project_file_s"] = ours / double(state.iterations());
    state.counters["serializer_s"] = alone / double(state.iterations());
    state.counters["throughput_ratio"] = alone / ours;
}

// The time the framework prints covers both runs of an iteration together; the separate times are
// in the counters.
BENCHMARK(BM_save)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_load)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
