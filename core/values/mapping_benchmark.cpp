// Throughput of the texture mappings as textures call them, through their interfaces, on one core:
// items_per_second counts mapped points (target: at least 50 million per second for each operation).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/framework/node_class.h"
#include "core/values/mapping_3d.h"
#include "core/values/uv_mapping.h"
#include "core/values/uvw_mapping.h"

using namespace quorvel;

namespace {

// Times the mapping operations through their interface pointers, one batch of 1024 inputs per
// benchmark iteration. A benchmark builds its node with make_mapping, fills its inputs from
// random_hits and then enters the timed loop, so setup stays outside the measurement. The item
// count is iterations times the batch, which makes the reported rate one of points: 50 million per
// second means about 20.5 microseconds per iteration.
constexpr int batch = 1024;

// A mapping of class `clsid`, updated once with its defaults; its value or transform nodes are then set to
// something other than the identity so that no operation can be skipped.
iface::iptr<api::i_node1_t> make_mapping(const iface::guid_t& clsid)
{
    iface::iptr<api::i_node1_t> node;
    node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
    // A new node has its plugs but no connections. This update connects the defaults, and the
    // lambdas below rely on that: they dereference the first connection of a plug without checking
    // for an empty set.
    node->update(nullptr, false);
    auto source = [&](std::int32_t index) { return *node->plugs().at(index)->connections().begin(); };
    // The UV mapping takes its scale, rotation and translation from three plugs of its own, while
    // the other two classes have one transform plug, so their values sit one level deeper, on the
    // inputs of the connected transform.
    if (clsid == api::clsids::UVMapping) {
        iface::query<api::i_float2_t>(source(0))->set_value(sml::float2{{2.0f, 3.0f}});
        iface::query<api::i_float_t>(source(1))->set_value(30.0f);
        iface::query<api::i_float2_t>(source(2))->set_value(sml::float2{{0.25f, 0.5f}});
    } else {
        auto transform = source(0);
        auto input = [&](std::int32_t index) { return *transform->plugs().at(index)->connections().begin(); };
        iface::query<api::i_float3_t>(input(0))->set_value(sml::float3{{2.0f, 2.0f, 2.0f}});
        iface::query<api::i_float3_t>(input(1))->set_value(sml::float3{{10.0f, 20.0f, 30.0f}});
        iface::query<api::i_float3_t>(input(2))->set_value(sml::float3{{1.0f, 2.0f, 3.0f}});
    }
    // Mapping reads what the last update cached, so the values set above count only from here on.
    // Without this second update the benchmarks would time the identity.
    node->update(nullptr, false);
    return node;
}

std::vector<surface_hit_t> random_hits()
{
    // The fixed seed gives each benchmark and each run the same inputs, so rates can be compared.
    // Both the positions with their derivatives and the texture coordinates are filled, because
    // Mapping3D reads the former and the UV and UVW mappings the latter.
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<surface_hit_t> hits(batch);
    for (surface_hit_t& hit : hits) {
        hit.P = {uniform(generator), uniform(generator), uniform(generator), 0.0f};
        hit.dPdu = {uniform(generator), uniform(generator), uniform(generator), 0.0f};
        hit.dPdv = {uniform(generator), uniform(generator), uniform(generator), 0.0f};
        hit.tex_u = uniform(generator);
        hit.tex_v = uniform(generator);
    }
    return hits;
}

void uv_map_point(benchmark::State& state)
{
    auto node = make_mapping(api::clsids::UVMapping);
    // The queried reference is released at the end of this statement; the raw pointer stays valid
    // because the local node keeps the object alive, so the node must outlive the loop.
    const i_2d_mapping_t* mapping = iface::query<i_2d_mapping_t>(node).get();
    const auto hits = random_hits();
    std::vector<point_2d_t> points(batch), out(batch);
    for (int k = 0; k < batch; ++k)
        points[k] = point_2d_t{{hits[k].tex_u, hits[k].tex_v}};
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k)
            out[k] = mapping->map(points[k]);
        // Making the output buffer's address escape and then clobbering memory forces the stored
        // results to count as used; otherwise the mapping loop could be dropped as dead code.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// The choice of operation is a template argument, so it is fixed per instantiation and adds no
// run-time test to the timed loop.
template <bool with_derivatives>
void uv_map_hit(benchmark::State& state)
{
    auto node = make_mapping(api::clsids::UVMapping);
    const i_surface_2d_mapping_t* mapping = iface::query<i_surface_2d_mapping_t>(node).get();
    const auto hits = random_hits();
    std::vector<point_2d_t> out(batch), d_du(batch), d_dv(batch);
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k)
            out[k] = with_derivatives ? mapping->map_with_derivatives(hits[k], d_du[k], d_dv[k]) : mapping->map(hits[k]);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(d_du.data());
        benchmark::DoNotOptimize(d_dv.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// A reference template argument must name an object with static storage duration, which is why the
// class id constants can be passed here directly.
template <const iface::guid_t& clsid>
void map_3d_point(benchmark::State& state)
{
    auto node = make_mapping(clsid);
    const i_3d_mapping_t* mapping = iface::query<i_3d_mapping_t>(node).get();
    const auto hits = random_hits();
    std::vector<point_3d_t> points(batch);
    std::vector<vector4_t> out(batch);
    for (int k = 0; k < batch; ++k)
        points[k] = point_3d_t{{hits[k].P.x, hits[k].P.y, hits[k].P.z}};
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k)
            out[k] = mapping->map(points[k]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

template <const iface::guid_t& clsid, bool with_derivatives>
void map_3d_hit(benchmark::State& state)
{
    auto node = make_mapping(clsid);
    const i_surface_3d_mapping_t* mapping = iface::query<i_surface_3d_mapping_t>(node).get();
    const auto hits = random_hits();
    std::vector<vector4_t> out(batch), d_du(batch), d_dv(batch);
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k)
            out[k] = with_derivatives ? mapping->map_with_derivatives(hits[k], d_du[k], d_dv[k]) : mapping->map(hits[k]);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(d_du.data());
        benchmark::DoNotOptimize(d_dv.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// The explicit names below replace the template spellings in the report, so UVW and Mapping3D
// results can be told apart and filtered by name.
BENCHMARK(uv_map_point);
BENCHMARK_TEMPLATE(uv_map_hit, false)->Name("uv_map_hit");
BENCHMARK_TEMPLATE(uv_map_hit, true)->Name("uv_map_hit_with_derivatives");
BENCHMARK_TEMPLATE(map_3d_point, api::clsids::UVWMapping)->Name("uvw_map_point");
BENCHMARK_TEMPLATE(map_3d_hit, api::clsids::UVWMapping, false)->Name("uvw_map_hit");
BENCHMARK_TEMPLATE(map_3d_hit, api::clsids::UVWMapping, true)->Name("uvw_map_hit_with_derivatives");
BENCHMARK_TEMPLATE(map_3d_point, api::clsids::Mapping3D)->Name("mapping_3d_map_point");
BENCHMARK_TEMPLATE(map_3d_hit, api::clsids::Mapping3D, false)->Name("mapping_3d_map_hit");
BENCHMARK_TEMPLATE(map_3d_hit, api::clsids::Mapping3D, true)->Name("mapping_3d_map_hit_with_derivatives");

} // namespace
