// The Instancer's build (items_per_second: copies made per second on one core): copies of one mesh
// instance over a side x side grid, the same dropped onto a ground mesh, and a choice among three sources
// (their stored-content order included); then the Scene's rebuild over the copies. Last, an update that
// changes only the seed over two sources of a million triangles each, against the same update followed by
// the stored-order keys made afresh (what every update cost while the keys were not kept).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/framework/embree_device.h"
#include "core/scene/instancer.h"
#include "core/scene/instancer_source_order.h"
#include "core/scene/scene_node.h"
#include "core/scene/surface_instance.h"
#include "core/scene/triangle_mesh.h"
#include "core/values/int.h"
#include "core/values/srt_transform.h"

using namespace quorvel;
using iface::iptr;

namespace {

// Builds a mesh node from flat arrays: three floats per vertex and three indices per triangle,
// hence the divisions by 3. The octahedron below passes 18 floats and 24 indices, which give 6
// vertices and 8 triangles. The 12s are the bytes of three floats or three 32-bit indices, the 4
// those of one group index.
iptr<api::i_node1_t> make_mesh(const std::vector<float>& positions, const std::vector<std::uint32_t>& triangles)
{
    const std::vector<std::int32_t> groups(triangles.size() / 3, 0);
    iptr<api::i_triangle_mesh_t> mesh;
    triangle_mesh_t::create(nullptr, nullptr, api::i_triangle_mesh_t::iid, mesh.slot());
    mesh->set_mesh_data(positions.size() / 3, positions.data(), 12, nullptr, 0, nullptr, 0, groups.size(),
                        triangles.data(), 12, 1, groups.data(), 4);
    return iface::query<api::i_node1_t>(mesh);
}

// Vertices 0 to 3 lie on the x and y axes, 4 and 5 at z = 1 and z = -1. Four triangles meet at 4
// and four at 5, wound counter-clockwise as seen from outside.
iptr<api::i_node1_t> make_octahedron()
{
    return make_mesh({1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1},
                     {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5});
}

template <class Value>
iptr<api::i_node1_t> make_value(const Value& value)
{
    iptr<api::i_node1_t> node;
    // The choice is made at compile time, so the branch not taken is discarded and its create call
    // need not accept Value. Whatever is not an ivec4_t goes to float3_t.
    if constexpr (std::is_same_v<Value, ivec4_t>)
        int3_t::create(nullptr, value, api::i_node1_t::iid, node.slot());
    else
        float3_t::create(nullptr, value, api::i_node1_t::iid, node.slot());
    return node;
}

// Wires geometry and transform first and updates last, so the caller receives an instance that has
// already taken in both inputs.
iptr<api::i_node1_t> make_instance(const iptr<api::i_node1_t>& geometry, float lift)
{
    iptr<api::i_node1_t> transform, instance;
    srt_transform_t::create(nullptr, api::i_node1_t::iid, transform.slot());
    // The lift goes into y alone; x and z stay 0.
    transform->connect(transform->plugs().at(2), make_value(vector4_t{0, lift, 0, 0}));
    surface_instance_t::create(nullptr, api::i_node1_t::iid, instance.slot());
    instance->connect(instance->plugs().at(0), geometry);
    instance->connect(instance->plugs().at(1), transform);
    instance->update(nullptr, false);
    return instance;
}

// One ready-built Instancer per benchmark run. The constructor connects every input before its
// single update, so copies() can be called as soon as it returns.
struct instancer_case_t {
    instancer_case_t(int side, int sources, bool ground)
    {
        // The device outlives a case: a later case, or another call of the same benchmark, finds
        // it present and does not make it again.
        if (!embree::device())
            embree::init_device();
        instancer_t::create(nullptr, api::i_node1_t::iid, node.slot());
        const auto mesh = make_octahedron();
        // The sources share one mesh object and differ in height: with three of them the lifts are
        // 0, 2 and 4. Their geometry digests are therefore equal, and the stored-content order has
        // to fall back on the digest of the whole source.
        for (int i = 0; i < sources; ++i)
            node->connect(node->plugs().at(instancer_imp_t::instances_plug), make_instance(mesh, 2.0f * i));
        // Asks for side x 1 x side copies: 4096 for side 64 and 65536 for side 256.
        node->connect(node->plugs().at(instancer_imp_t::num_instances_plug), make_value(ivec4_t{side, 1, side, 0}));
        node->connect(node->plugs().at(instancer_imp_t::translation_variance_plug), make_value(vector4_t{1, 0, 1, 0}));
        if (ground) {
            // The ground is a square from -side to side in x and z at y = 0, so side 64 gives 128
            // x 128 units. Its two triangles are wound to face up.
            const float e = static_cast<float>(side);
            node->connect(node->plugs().at(instancer_imp_t::ground_plug),
                          make_instance(make_mesh({-e, 0, -e, e, 0, -e, e, 0, e, -e, 0, e}, {0, 2, 1, 0, 3, 2}), 0));
        }
        node->update(nullptr, false);
    }
    std::size_t copies() const
    {
        return iface::query<i_multi_surface_instance_t>(node)->surface_instances().size();
    }
    iptr<api::i_node1_t> node;
};

void instancer_build(benchmark::State& state)
{
    // The case is built, and updated once, before the timed loop begins. No input changes between
    // iterations, so the loop passes true to update, while update_with_new_seed changes an input
    // and passes false.
    instancer_case_t c(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state)
        c.node->update(nullptr, true);
    // The count is read from the built node rather than computed from side, so the rate covers the
    // copies that are really there.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.copies()));
    state.counters["copies"] = static_cast<double>(c.copies());
}
// Against the first row, the second adds the ground, the third the choice among sources, and the
// last sixteen times the copies.
BENCHMARK(instancer_build)
    ->ArgNames({"side", "sources", "ground"})
    ->Args({64, 1, 0})
    ->Args({64, 1, 1})
    ->Args({64, 3, 0})
    ->Args({256, 1, 0})
    ->Unit(benchmark::kMillisecond);

void scene_over_copies(benchmark::State& state)
{
    // The Instancer's first build and the scene's first update both happen before the loop, which
    // keeps the setup out of the measured time.
    instancer_case_t c(static_cast<int>(state.range(0)), 1, false);
    iptr<api::i_node1_t> scene;
    scene_t::create(nullptr, api::i_node1_t::iid, scene.slot());
    scene->connect(scene->plugs().at(0), c.node);
    scene->update(nullptr, false);
    for (auto _ : state)
        scene->update(nullptr, true);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.copies()));
}
BENCHMARK(scene_over_copies)->ArgName("side")->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// A side x side grid of quads in the plane y = 0, two triangles each, raised by `lift`.
iptr<api::i_node1_t> make_grid(int side, float lift)
{
    std::vector<float> positions;
    std::vector<std::uint32_t> triangles;
    // Vertices are stored row by row with side + 1 in a row, so for side 708 the vertex at x = 0,
    // z = 1 has index 709.
    const auto at = [side](int x, int z) { return static_cast<std::uint32_t>(z * (side + 1) + x); };
    // Both bounds are inclusive because n quads need n + 1 vertices: side 708 gives 709 x 709 =
    // 502681.
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x)
            positions.insert(positions.end(), {static_cast<float>(x), lift, static_cast<float>(z)});
    // Here the bounds are exclusive, one step per quad; 708 x 708 quads give 1002528 triangles.
    // Both triangles of a quad share the diagonal from (x, z) to (x + 1, z + 1).
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            triangles.insert(triangles.end(), {at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z), at(x + 1, z + 1),
                                               at(x, z + 1)});
    return make_mesh(positions, triangles);
}

struct large_sources_t {
    large_sources_t()
    {
        if (!embree::device())
            embree::init_device();
        instancer_t::create(nullptr, api::i_node1_t::iid, node.slot());
        // 708 x 708 quads: a little over a million triangles each
        for (float lift : {0.0f, 1.0f}) {
            // The lift is written into the vertex positions and the transform stays at 0, so the
            // two meshes differ in content and neither digest can stand in for the other.
            const auto source = make_instance(make_grid(708, lift), 0.0f);
            node->connect(node->plugs().at(instancer_imp_t::instances_plug), source);
            // The pointer is kept without a reference; the entry added to `sources` next keeps the
            // object alive.
            inputs.push_back(iface::query<i_multi_surface_instance_t>(source).get());
            sources.push_back(source);
        }
        int_t::create(nullptr, 1, api::i_node1_t::iid, seed_node.slot());
        node->connect(node->plugs().at(instancer_imp_t::seed_plug), seed_node);
        seed = iface::query<api::i_int_t>(seed_node);
        node->update(nullptr, false);
    }
    void update_with_new_seed()
    {
        // Incremented before use: the node starts with 1, the first call sets 2, and later calls
        // go on upwards, so an update always meets a seed other than the previous one.
        seed->set_value(++seed_value);
        node->update(nullptr, false);
    }
    iptr<api::i_node1_t> node, seed_node;
    iptr<api::i_int_t> seed;
    std::int32_t seed_value = 1;
    std::vector<iptr<api::i_node1_t>> sources;
    std::vector<i_multi_surface_instance_t*> inputs;
};

void seed_update_over_large_sources(benchmark::State& state)
{
    // The constructor has already run one update, so the loop starts from a built Instancer whose
    // sources then stay as they are.
    large_sources_t c;
    for (auto _ : state)
        c.update_with_new_seed();
}
BENCHMARK(seed_update_over_large_sources)->Unit(benchmark::kMillisecond);

// the control: the same update, then the keys made afresh as every update made them before
void seed_update_over_large_sources_keys_made_afresh(benchmark::State& state)
{
    large_sources_t c;
    for (auto _ : state) {
        c.update_with_new_seed();
        // This overload starts with an empty digest table on every call, so nothing carries over
        // between iterations and both meshes are hashed again. DoNotOptimize keeps the unused
        // result from being dropped.
        benchmark::DoNotOptimize(in_stored_order(c.inputs));
    }
}
BENCHMARK(seed_update_over_large_sources_keys_made_afresh)->Unit(benchmark::kMillisecond);

} // namespace
