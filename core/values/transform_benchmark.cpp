// Cost of rebuilding transform records: the shared matrix steps alone, and a whole SRT node update with
// its rotation, under a parent (items_per_second: records per second on one core).
#include <benchmark/benchmark.h>

#include "core/values/srt_transform.h"

using namespace quorvel;

namespace {

void transform_record(benchmark::State& state)
{
    affine_matrix_t parent = axis_rotation({1, 2, 3, 0}, 0.7f);
    parent.origin = {5, 6, 7, 1};
    affine_matrix_t local = scale_axes(axes_rotation({30, 45, 60, 0}, rotation_order_t::x_first), {2, 3, 4, 0});
    local.origin = {1, 2, 3, 1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(parent);
        benchmark::DoNotOptimize(local);
        transform_data_t record = make_transform_data(parent, local);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(transform_record);

void srt_node_update(benchmark::State& state)
{
    iface::iptr<api::i_node1_t> parent, node;
    srt_transform_t::create(nullptr, api::i_node1_t::iid, parent.slot());
    srt_transform_t::create(nullptr, api::i_node1_t::iid, node.slot());
    node->connect(node->plugs().at(3), parent); // before the first update, which connects the other defaults
    node->update(nullptr, false);
    for (auto _ : state) {
        node->update(nullptr, true); // rebuilds the record from the cached inputs
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(srt_node_update);

} // namespace
