// VacuumMedium: the medium that neither absorbs nor scatters, with index of refraction 1. The default
// medium of scenes and materials.
#pragma once

#include <cstdint>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/media/medium.h"

namespace quorvel {

class vacuum_imp_t final : public node_t<vacuum_imp_t, i_medium_t, api::i_medium_t> {
public:
    explicit vacuum_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    static constexpr std::int32_t precedence_plug = 0;

    // The node base has connected the default (an Int holding 1) to an unconnected plug before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;

    spectral_value_t index_of_refraction(const render_context_t&) const override { return spectral_value_t(1.0f); }
    std::int32_t get_precedence() const override { return precedence_; }
    spectral_value_t transmittance(const ray_t&, const render_context_t&) const override
    {
        return spectral_value_t(1.0f);
    }
    // Light always passes: t = t_far, no phase, pass probability 1, weight 1.
    spectral_value_t sample_distance(const ray_t& segment, float u, float& t, bsdf_t*& phase, float& pdf_scatter,
                                     float& pdf_scatter_reverse, float& pdf_pass,
                                     const render_context_t& context) const override;
    spectral_value_t evaluate_segment(const ray_t& segment, float& pdf_scatter_end, float& pdf_scatter_end_reverse,
                                      float& pdf_pass, const render_context_t& context) const override;

private:
    std::int32_t precedence_ = 1;
};

class vacuum_t final : public node_object_t<vacuum_imp_t> {
public:
    using vacuum_imp_t = quorvel::vacuum_imp_t;
    using core_object_t::core_object_t;
};

// A new VacuumMedium with its "precedence" plug, made without the class registry (the default of the
// medium plugs of scenes and materials). With an outer object only i_unknown_t may be asked for.
bool make_vacuum_medium_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel
