// MetropolisSampler: draws the camera samples by Metropolis light transport in primary-sample space, one
// Markov chain per worker; its inputs are the samples per pixel of a pass, the share of large steps, the
// cap on consecutive rejections and the range of image mutations.
#pragma once

#include "core/samplers/sampler_node.h"
#include "core/values/float.h"
#include "core/values/int.h"

namespace quorvel {

class metropolis_imp_t final : public sampler_node_t<metropolis_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    static constexpr std::int32_t samples_per_pixel_plug = 0;
    static constexpr std::int32_t large_step_probability_plug = 1;
    static constexpr std::int32_t mutation_range_plug = 2;
    static constexpr std::int32_t max_rejects_plug = 3;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    // Reads the four inputs now; an input not yet cached (or whose source gives no number) takes its plug's
    // default. The factory holds each value to its range.
    iface::iptr<i_sampler_factory_t> create_factory() override;

private:
    // No references: the plugs' connections keep the sources alive.
    const i_float_t* samples_per_pixel_ = nullptr;
    const i_float_t* large_step_probability_ = nullptr;
    const i_int_t* max_rejects_ = nullptr;
    const i_float_t* mutation_range_ = nullptr;
};

// `metropolis_t::create(outer, iid, out)` makes one with its four plugs declared and unconnected; the first
// update connects the defaults.
class metropolis_t final : public node_object_t<metropolis_imp_t> {
public:
    using metropolis_imp_t = quorvel::metropolis_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
