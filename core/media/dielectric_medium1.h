// The oldest "DielectricMedium": an index of refraction from the two-term Cauchy formula, no absorption
// and a fixed precedence; kept under its own class id so that stored projects load and render.
#pragma once

#include <cstdint>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/media/dielectric_medium.h"
#include "core/values/float.h"

namespace quorvel {

// Lists api::i_medium_t among its supported interfaces but does not answer it.
class dielectric_medium1_imp_t final : public node_t<dielectric_medium1_imp_t, i_medium_t> {
public:
    enum plug_index_t : std::int32_t { transmission_plug, eta_plug, cauchy_b_plug };
    // cauchy_B is given in square micrometres; wavelengths are in nanometres
    static constexpr float nm2_per_um2 = 1000000.0f;

    explicit dielectric_medium1_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    void on_update(api::i_node1_t::update_context_t) override;

    spectral_value_t index_of_refraction(const render_context_t& context) const override;
    std::int32_t get_precedence() const override { return 1; }
    spectral_value_t transmittance(const ray_t&, const render_context_t&) const override
    {
        return spectral_value_t(1.0f);
    }
    spectral_value_t sample_distance(const ray_t& segment, float, float& t, bsdf_t*& phase, float& pdf_scatter,
                                     float& pdf_scatter_reverse, float& pdf_pass,
                                     const render_context_t&) const override
    {
        no_scattering(segment, t, phase, pdf_scatter, pdf_scatter_reverse, pdf_pass);
        return spectral_value_t(1.0f);
    }
    spectral_value_t evaluate_segment(const ray_t&, float& pdf_scatter_end, float& pdf_scatter_end_reverse,
                                      float& pdf_pass, const render_context_t&) const override
    {
        pdf_scatter_end = 0.0f;
        pdf_scatter_end_reverse = 0.0f;
        pdf_pass = 1.0f;
        return spectral_value_t(1.0f);
    }

private:
    // kept as the Part's layout has it; no medium operation reads the transmission
    const i_spectrum_t* transmission_ = nullptr;
    const i_float_t* eta_source_ = nullptr;
    const i_float_t* cauchy_source_ = nullptr;
    float eta_ = 1.0f;
    float cauchy_nm2_ = 0.0f;
};

class dielectric_medium1_t final : public node_object_t<dielectric_medium1_imp_t> {
public:
    using dielectric_medium1_imp_t = quorvel::dielectric_medium1_imp_t;
    using node_object_t<dielectric_medium1_imp_t>::node_object_t;
};

} // namespace quorvel
