// NonuniformEmission: the area emission that reads its amount at each surface point from a map (a
// texture, a pattern or a constant colour). It reports power 1 per unit area, so the emission sampler
// weighs its surfaces by area alone.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"
#include "core/values/evaluation.h"

namespace quorvel {

class nonuniform_area_emission_imp_t final
    : public node_t<nonuniform_area_emission_imp_t, i_surface_area_emission_t, api::i_surface_area_emission_t> {
public:
    static constexpr std::int32_t map_plug = 0;

    explicit nonuniform_area_emission_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    bool emits() const override { return true; }
    // The map at the hit, read as emitted light; negative and NaN lanes emit nothing, and nothing is
    // emitted before the first update.
    spectral_value_t& eval_emission(spectral_value_t& out, const surface_hit_t& hit,
                                    render_context_t& context) const override;
    float emitted_power(const wavelength_quadrature_t&) const override { return 1.0f; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;

private:
    i_surface_spectrum_t* map_ = nullptr;
};

class nonuniform_area_emission_t final : public node_object_t<nonuniform_area_emission_imp_t> {
public:
    using nonuniform_area_emission_imp_t = quorvel::nonuniform_area_emission_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
