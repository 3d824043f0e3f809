// A .3dm model of a million triangles (one mesh object of 708 x 708 quads: its vertices and normals
// compressed, its faces a plain array of 4-byte indices, as the modeller saves them) imported into a container
// of nodes against reading the file's bytes and inflating the same compressed buffers alone, in one run:
// "read_and_inflate" reads the file and inflates copies of its two compressed arrays, "reader" reads the file
// and our reader parses it into a model, "import" does all of the import (the units answered at once), and
// "core_mesh" hands the same triangles to a mesh node alone (the core's copy and its ray-tracing structure,
// which every import of the mesh pays). The ratio import / read_and_inflate is the import's cost on top of
// the bytes it must decode; (import - core_mesh) / read_and_inflate leaves the core's share out. Under
// valgrind --tool=callgrind, run each case alone and subtract the count of "setup".
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/import/headless_import_host.h"
#include "app/import/import_3dm.h"
#include "app/import/opennurbs/writer_3dm.h"
#include "core/api/ids.h"
#include "core/api/mesh.h"
#include "integration/archive_3dm.h"

namespace {

using namespace dorevezuvi;

constexpr int grid_side = 708; // 2 * 708² = 1,002,528 triangles

struct fixture_t {
    std::filesystem::path file;
    geometry_buffers_t triangles; // the mesh as the import hands it to the core
    std::vector<std::vector<unsigned char>> buffers; // the arrays the file holds compressed, compressed alike
    std::vector<std::size_t> sizes;
};

const fixture_t& fixture()
{
    static const fixture_t made = [] {
        opennurbs::mesh_t mesh;
        const int side = grid_side + 1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                mesh.vertices.push_back({float(x), float(y), float((x * 7 + y * 13) % 5) * 0.1f});
        for (int y = 0; y < grid_side; ++y)
            for (int x = 0; x < grid_side; ++x) {
                const std::int32_t a = y * side + x;
                mesh.faces.push_back({a, a + 1, a + side + 1, a + side});
            }
        mesh.normals.assign(mesh.vertices.size(), {0, 0, 1});
        opennurbs::model_t model;
        opennurbs::object_t object;
        object.type = std::uint32_t(opennurbs::object_type_t::mesh);
        object.attributes.name = U"Grid";
        object.mesh = mesh;
        model.objects.push_back(object);

        fixture_t f;
        f.file = std::filesystem::temp_directory_path() / ("qv-import-grid-" + std::to_string(::getpid()) + ".3dm");
        const auto bytes = opennurbs::write_model(model);
        std::ofstream(f.file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        auto add = [&](const void* data, std::size_t size) {
            f.buffers.emplace_back();
            QuorvelIntegration::archive_writer_t writer(f.buffers.back(), 50);
            QuorvelIntegration::write_compressed_buffer(writer, data, size);
            f.sizes.push_back(size);
        };
        add(mesh.vertices.data(), mesh.vertices.size() * 12);
        add(mesh.normals.data(), mesh.normals.size() * 12);
        append_3dm_mesh(mesh, 0, f.triangles);
        return f;
    }();
    return made;
}

std::vector<unsigned char> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void read_and_inflate(benchmark::State& state)
{
    const fixture_t& f = fixture();
    headless_import_host(); // every case sets up the same, so that whole-run counts compare
    for (auto _ : state) {
        auto bytes = read_file(f.file);
        benchmark::DoNotOptimize(bytes.data());
        for (std::size_t i = 0; i < f.buffers.size(); ++i) {
            std::vector<unsigned char> out(f.sizes[i]);
            QuorvelIntegration::archive_reader_t reader(f.buffers[i].data(), f.buffers[i].size(), 50);
            bool failed_crc = false;
            if (!QuorvelIntegration::read_compressed_buffer(reader, out.size(), out.data(), failed_crc) || failed_crc) {
                state.SkipWithError("a buffer did not inflate");
                return;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}

void reader(benchmark::State& state)
{
    const fixture_t& f = fixture();
    headless_import_host();
    for (auto _ : state) {
        const auto bytes = read_file(f.file);
        const auto model = opennurbs::read_model(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(model.objects.data());
    }
}

void import(benchmark::State& state)
{
    const fixture_t& f = fixture();
    auto& host = headless_import_host();
    for (auto _ : state) {
        host.new_project();
        import_3dm_context_t context(f.file, host, vector2f{{0, 0}}, host.root);
        benchmark::DoNotOptimize(context.read_3dm_model().get());
    }
}

void core_mesh(benchmark::State& state)
{
    const fixture_t& f = fixture();
    auto& host = headless_import_host();
    const geometry_buffers_t& b = f.triangles;
    for (auto _ : state) {
        host.new_project();
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(host.root), host.object_factory(),
                                    quorvel::api::clsids::TriangleMeshSurface, "Mesh", vector2f{{0, 0}});
        auto mesh = iface::query<quorvel::api::i_triangle_mesh_t>(node);
        if (!mesh) {
            state.SkipWithError("no mesh node");
            return;
        }
        mesh->set_mesh_data(b.positions.size() / 3, b.positions.data(), 12, b.normals.data(), 12,
                            b.texture_coordinates.data(), 8, b.triangles.size() / 3, b.triangles.data(), 12, 1,
                            b.face_groups.data(), 4);
        iface::query<quorvel::api::i_node1_t>(mesh)->update(nullptr, false);
    }
}

// What every other case sets up once (the model file, its buffers, the core): for instruction counts taken
// over whole runs, which subtract this one.
void setup(benchmark::State& state)
{
    fixture();
    headless_import_host();
    for (auto _ : state)
        benchmark::ClobberMemory();
}

} // namespace

BENCHMARK(setup)->Iterations(3);
BENCHMARK(read_and_inflate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(reader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(import)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(core_mesh)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::remove(fixture().file, ignored);
    return 0;
}
