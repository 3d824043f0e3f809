// Ray queries through a Scene of many instances of one mesh (items_per_second: rays per second on one
// core): the closest hit completed by the instance, the ids alone, occlusion, and the rebuild of the
// top-level scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/framework/embree_device.h"
#include "core/framework/memory_pool.h"
#include "core/scene/scene_node.h"
#include "core/scene/surface_instance.h"
#include "core/scene/triangle_mesh.h"
#include "core/values/srt_transform.h"

using namespace quorvel;
using iface::iptr;

namespace {

// A closed octahedron of eight triangles.
iptr<api::i_node1_t> make_octahedron()
{
    const float positions[] = {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1};
    const std::uint32_t triangles[] = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    const std::int32_t groups[8] = {};
    iptr<api::i_triangle_mesh_t> mesh;
    triangle_mesh_t::create(nullptr, nullptr, api::i_triangle_mesh_t::iid, mesh.slot());
    mesh->set_mesh_data(6, positions, 12, nullptr, 0, nullptr, 0, 8, triangles, 12, 1, groups, 4);
    return iface::query<api::i_node1_t>(mesh);
}

iptr<api::i_node1_t> make_float3(float x, float y, float z)
{
    iptr<api::i_node1_t> node;
    float3_t::create(nullptr, vector4_t{x, y, z, 0}, api::i_node1_t::iid, node.slot());
    return node;
}

// side x side instances of one octahedron on a grid in the z = 0 plane, 3 units apart.
struct grid_scene_t {
    explicit grid_scene_t(int side)
    {
        if (!embree::device())
            embree::init_device();
        const auto mesh = make_octahedron();
        scene_t::create(nullptr, api::i_node1_t::iid, scene.slot());
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                iptr<api::i_node1_t> transform, instance;
                srt_transform_t::create(nullptr, api::i_node1_t::iid, transform.slot());
                transform->connect(transform->plugs().at(2), make_float3(3.0f * i, 3.0f * j, 0));
                surface_instance_t::create(nullptr, api::i_node1_t::iid, instance.slot());
                instance->connect(instance->plugs().at(0), mesh);
                instance->connect(instance->plugs().at(1), transform);
                scene->connect(scene->plugs().at(0), instance);
            }
        scene->update(nullptr, false);
        face = iface::query<i_scene_t>(scene);
        extent = 3.0f * static_cast<float>(side);
    }
    // Rays from above the grid, downwards, spread over it; about half hit an instance.
    std::vector<ray_t> rays(std::size_t count) const
    {
        std::vector<ray_t> made;
        for (std::size_t k = 0; k < count; ++k) {
            const float u = std::fmod(0.618034f * static_cast<float>(k), 1.0f);
            const float v = std::fmod(0.754878f * static_cast<float>(k), 1.0f);
            made.push_back(make_ray({u * extent - 1.5f, v * extent - 1.5f, 10, 0}, {0.01f, 0.02f, -1, 0}));
        }
        return made;
    }
    iptr<api::i_node1_t> scene;
    iptr<i_scene_t> face;
    float extent;
};

void scene_intersect(benchmark::State& state)
{
    grid_scene_t grid(static_cast<int>(state.range(0)));
    const std::vector<ray_t> rays = grid.rays(4096);
    sys::memory_pool<65536> pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    std::size_t k = 0;
    for (auto _ : state) {
        surface_hit_t hit;
        grid.face->intersect(rays[k++ & 4095], hit, context);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(scene_intersect)->Arg(10)->Arg(100);

void scene_intersect_ids(benchmark::State& state)
{
    grid_scene_t grid(static_cast<int>(state.range(0)));
    const std::vector<ray_t> rays = grid.rays(4096);
    std::size_t k = 0;
    for (auto _ : state) {
        surface_hit_t hit;
        grid.face->intersect_ids(rays[k++ & 4095], hit);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(scene_intersect_ids)->Arg(10)->Arg(100);

void scene_occluded(benchmark::State& state)
{
    grid_scene_t grid(static_cast<int>(state.range(0)));
    const std::vector<ray_t> rays = grid.rays(4096);
    std::size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.face->occluded(rays[k++ & 4095]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(scene_occluded)->Arg(10)->Arg(100);

// The whole top-level scene made again, as every update of a dirty Scene does (items: instances placed).
void scene_rebuild(benchmark::State& state)
{
    grid_scene_t grid(static_cast<int>(state.range(0)));
    for (auto _ : state)
        grid.scene->update(nullptr, true);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(scene_rebuild)->Arg(10)->Arg(100);

} // namespace
