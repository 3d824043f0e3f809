// The Instancer's build (items_per_second: copies made per second on one core): copies of one mesh
// instance over a side x side grid, the same dropped onto a ground mesh, and a choice among three sources
// (their stored-content order included); then the Scene's rebuild over the copies.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/framework/embree_device.h"
#include "core/scene/instancer.h"
#include "core/scene/scene_node.h"
#include "core/scene/surface_instance.h"
#include "core/scene/triangle_mesh.h"
#include "core/values/srt_transform.h"

using namespace quorvel;
using iface::iptr;

namespace {

iptr<api::i_node1_t> make_mesh(const std::vector<float>& positions, const std::vector<std::uint32_t>& triangles)
{
    const std::vector<std::int32_t> groups(triangles.size() / 3, 0);
    iptr<api::i_triangle_mesh_t> mesh;
    triangle_mesh_t::create(nullptr, nullptr, api::i_triangle_mesh_t::iid, mesh.slot());
    mesh->set_mesh_data(positions.size() / 3, positions.data(), 12, nullptr, 0, nullptr, 0, groups.size(),
                        triangles.data(), 12, 1, groups.data(), 4);
    return iface::query<api::i_node1_t>(mesh);
}

iptr<api::i_node1_t> make_octahedron()
{
    return make_mesh({1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1},
                     {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5});
}

template <class Value>
iptr<api::i_node1_t> make_value(const Value& value)
{
    iptr<api::i_node1_t> node;
    if constexpr (std::is_same_v<Value, ivec4_t>)
        int3_t::create(nullptr, value, api::i_node1_t::iid, node.slot());
    else
        float3_t::create(nullptr, value, api::i_node1_t::iid, node.slot());
    return node;
}

iptr<api::i_node1_t> make_instance(const iptr<api::i_node1_t>& geometry, float lift)
{
    iptr<api::i_node1_t> transform, instance;
    srt_transform_t::create(nullptr, api::i_node1_t::iid, transform.slot());
    transform->connect(transform->plugs().at(2), make_value(vector4_t{0, lift, 0, 0}));
    surface_instance_t::create(nullptr, api::i_node1_t::iid, instance.slot());
    instance->connect(instance->plugs().at(0), geometry);
    instance->connect(instance->plugs().at(1), transform);
    instance->update(nullptr, false);
    return instance;
}

struct instancer_case_t {
    instancer_case_t(int side, int sources, bool ground)
    {
        if (!embree::device())
            embree::init_device();
        instancer_t::create(nullptr, api::i_node1_t::iid, node.slot());
        const auto mesh = make_octahedron();
        for (int i = 0; i < sources; ++i)
            node->connect(node->plugs().at(instancer_imp_t::instances_plug), make_instance(mesh, 2.0f * i));
        node->connect(node->plugs().at(instancer_imp_t::num_instances_plug), make_value(ivec4_t{side, 1, side, 0}));
        node->connect(node->plugs().at(instancer_imp_t::translation_variance_plug), make_value(vector4_t{1, 0, 1, 0}));
        if (ground) {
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
    instancer_case_t c(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state)
        c.node->update(nullptr, true);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.copies()));
    state.counters["copies"] = static_cast<double>(c.copies());
}
BENCHMARK(instancer_build)
    ->ArgNames({"side", "sources", "ground"})
    ->Args({64, 1, 0})
    ->Args({64, 1, 1})
    ->Args({64, 3, 0})
    ->Args({256, 1, 0})
    ->Unit(benchmark::kMillisecond);

void scene_over_copies(benchmark::State& state)
{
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

} // namespace
