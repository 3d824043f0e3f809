// The export of a scene holding one mesh of about a million triangles, against a plain loop that copies the
// host's converted arrays into the triangle mesh's vectors. Both convert the host mesh into triangles first
// (the host's own work); the ratio is what the walk adds to a bare copy.
#include <time.h>

#include <benchmark/benchmark.h>

#include "host_model.h"
#include "modo_host.h"

namespace {

using namespace QuorvelIntegration;
using iface::query;

constexpr int side = 708;   // 707 x 707 quads, 999,698 triangles

std::unique_ptr<modo_standin::scene_t> grid_scene()
{
    auto scene = std::make_unique<modo_standin::scene_t>();
    auto* item = scene->add_item(LXsITYPE_MESH, "Grid");
    item->mesh = std::make_shared<modo_standin::mesh_t>();
    auto& surface = item->mesh->surfaces.emplace_back();
    surface.tag = "Wood";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            surface.points.push_back({float(x), float(y), float((x * y) % 7)});
            surface.normals.push_back({0.0f, 0.0f, 1.0f});
            surface.uvs.push_back({float(x) / side, float(y) / side});
        }
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const unsigned a = unsigned(y * side + x);
            surface.polygons.push_back({a, a + 1, a + 1 + side, a + side});
        }
    return scene;
}

// The timed bodies, apart so that an instruction count can be taken of each alone.
__attribute__((noinline)) void export_once(QuorvelModo::modo_host_t& adapter)
{
    modo_standin::host().time += 1.0;   // a new time: the mesh is built again
    auto root = adapter.create_scene(nullptr);
    benchmark::DoNotOptimize(root.get());
}

__attribute__((noinline)) void plain_copy_once(modo_standin::mesh_t& host_mesh)
{
    auto* conversion = lx::Service<ILxMeshConversionService>(LXu_MESHCONVERSIONSERVICE);
    auto* values = lx::Service<ILxValueService>(LXu_VALUESERVICE);
    ILxUnknown* value = nullptr;
    values->CreateValue(LXsTYPE_TRIGROUP, &value);
    auto* group = static_cast<ILxTriangleGroup*>(value);
    conversion->ConvertMesh(group, &host_mesh);
    ILxTriangleSurface* surface = group->GetSurface(0);
    const unsigned count = surface->TriangleCount();
    const unsigned* triangles = surface->TriangleList();
    const float* p = surface->VectorData(0);
    const float* n = surface->VectorData(1);
    const float* t = surface->VectorData(2);
    auto mesh = make<triangle_mesh_t, i_triangle_mesh_t>();
    auto& positions = mesh->positions();
    auto& normals = mesh->normals();
    auto& uvs = mesh->uvs();
    auto& indices = mesh->indices();
    positions.resize(3 * std::size_t(count));
    normals.resize(3 * std::size_t(count));
    uvs.resize(3 * std::size_t(count));
    indices.resize(3 * std::size_t(count));
    for (std::size_t k = 0; k < 3 * std::size_t(count); ++k) {
        const std::size_t c = triangles[k];
        positions[k] = {p[3 * c], p[3 * c + 1], p[3 * c + 2]};
        normals[k] = {n[3 * c], n[3 * c + 1], n[3 * c + 2]};
        uvs[k] = {t[2 * c], t[2 * c + 1]};
        indices[k] = std::uint32_t(k);
    }
    query<i_geometry_t>(mesh)->material_indices().assign(count, 0);
    benchmark::DoNotOptimize(mesh.get());
    group->Release();
}

double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The export and the plain copy alternate within every iteration, so that the machine's load falls on both
// alike; the counters give each one's processor time and their ratio.
void BM_ExportBesidePlainCopy(benchmark::State& state)
{
    modo_standin::reset_host();
    auto scene = grid_scene();
    modo_standin::host().current_scene = scene.get();
    QuorvelModo::modo_host_t* adapter = QuorvelModo::create_modo_host();
    double export_time = 0, copy_time = 0;
    for (auto _ : state) {
        const double at = thread_seconds();
        export_once(*adapter);
        const double next = thread_seconds();
        export_time += next - at;
        plain_copy_once(*scene->items[0]->mesh);
        copy_time += thread_seconds() - next;
    }
    const double rounds = double(state.iterations());
    state.counters["export_s"] = export_time / rounds;
    state.counters["copy_s"] = copy_time / rounds;
    state.counters["ratio"] = export_time / copy_time;
    adapter->release();
    modo_standin::reset_host();
}

BENCHMARK(BM_ExportBesidePlainCopy)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
