// UniformAreaEmission: the area emission that makes every point of a surface emit the same spectrum, its
// "intensity". The material's directional emission spreads it over directions; there is no normalisation
// by area, so a larger surface emits more in total.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"
#include "core/values/evaluation.h"

namespace quorvel {

class uniform_area_emission_imp_t final
    : public node_t<uniform_area_emission_imp_t, i_surface_area_emission_t, api::i_surface_area_emission_t> {
public:
    static constexpr std::int32_t intensity_plug = 0;

    explicit uniform_area_emission_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    bool emits() const override { return true; }
    // The intensity at the path's wavelengths; the hit is not read. Negative and NaN lanes emit nothing.
    spectral_value_t& eval_emission(spectral_value_t& out, const surface_hit_t& hit,
                                    render_context_t& context) const override;
    // The intensity's luminance on the quadrature; never negative or NaN.
    float emitted_power(const wavelength_quadrature_t& quadrature) const override;
    // A spectrum node is read at the wavelengths alone (the rest of a path set is made from them).
    bool reads_wavelengths_only() const override { return true; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;

private:
    i_spectrum_t* intensity_ = nullptr;
    i_pspectrum_t* intensity_quadrature_ = nullptr;
};

class uniform_area_emission_t final : public node_object_t<uniform_area_emission_imp_t> {
public:
    using uniform_area_emission_imp_t = quorvel::uniform_area_emission_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
