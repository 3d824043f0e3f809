// Stand-in for the omni emission until the lights are built: the least directional emission that the
// generic material needs as its default. It makes no light scattering function (the real one scatters
// into every direction). Not registered.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"

namespace quorvel::standins {

class omni_emission_imp_t final
    : public node_t<omni_emission_imp_t, i_surface_directional_emission_t, api::i_surface_directional_emission_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    bsdf_t* make_light_bsdf(const surface_hit_t&, render_context_t&) const override { return nullptr; }
};

class omni_emission_t final : public node_object_t<omni_emission_imp_t> {
public:
    using omni_emission_imp_t = standins::omni_emission_imp_t;
    using core_object_t::core_object_t;
};

// A new omni emission, made without the class registry.
bool make_omni_emission_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel::standins
