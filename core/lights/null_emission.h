// NullEmission: the area emission of materials that do not glow, the default of a generic material's
// area emission. It answers that it does not emit, so its surfaces never become light elements.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"

namespace quorvel {

class null_emission_imp_t final
    : public node_t<null_emission_imp_t, i_surface_area_emission_t, api::i_surface_area_emission_t> {
public:
    explicit null_emission_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    bool emits() const override { return false; }
    spectral_value_t& eval_emission(spectral_value_t& out, const surface_hit_t&, render_context_t&) const override
    {
        return out = spectral_value_t(0.0f);
    }
    float emitted_power(const wavelength_quadrature_t&) const override { return 0.0f; }
};

class null_emission_t final : public node_object_t<null_emission_imp_t> {
public:
    using null_emission_imp_t = quorvel::null_emission_imp_t;
    using core_object_t::core_object_t;
};

// A new NullEmission without the class registry (the generic material's default).
bool make_null_emission_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel
