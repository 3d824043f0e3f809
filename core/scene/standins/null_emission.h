// Stand-in for the null emission until the lights are built: the least area emission that the generic
// material needs as its default. It emits nothing anywhere. Not registered.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"

namespace quorvel::standins {

class null_emission_imp_t final
    : public node_t<null_emission_imp_t, i_surface_area_emission_t, api::i_surface_area_emission_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    bool emits() const override { return false; }
    spectral_value_t& eval_emission(spectral_value_t& out, const surface_hit_t&, render_context_t&) const override
    {
        out = spectral_value_t(0.0f);
        return out;
    }
    float emitted_power(const wavelength_quadrature_t&) const override { return 0.0f; }
};

class null_emission_t final : public node_object_t<null_emission_imp_t> {
public:
    using null_emission_imp_t = standins::null_emission_imp_t;
    using core_object_t::core_object_t;
};

// A new null emission, made without the class registry.
bool make_null_emission_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel::standins
