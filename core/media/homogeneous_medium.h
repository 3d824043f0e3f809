// HomogeneousMedium: a volume whose scattering and absorption are the same everywhere (fog, haze), with
// free-flight sampling by a mixture over the path's lanes or by a fixed density, and a settable
// probability of trying to scatter.
#pragma once

#include <cstdint>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/media/medium.h"
#include "core/media/medium_math.h"
#include "core/media/phase_function.h"
#include "core/values/evaluation.h"

namespace quorvel {

// What one evaluation of the medium's inputs gives: coefficients at the path's wavelengths and the
// sampling settings.
struct homogeneous_coefficients_t {
    spectral_value_t sigma_s;
    spectral_value_t sigma_t;
    // the probability of trying to scatter, 0 to 1
    float weight;
    // 0: mixture over the lanes' extinctions; 1: the fixed density
    std::int32_t strategy;
    float density;
};

// The automatic probability of trying to scatter: the largest albedo over the lanes, at least 0.5.
float automatic_sampling_weight(const spectral_value_t& sigma_s, const spectral_value_t& sigma_t);

// A sampled free flight over a segment of length d. `scatter` tells an event at `s` (from the segment's
// start) from passing the whole segment.
struct free_flight_t {
    spectral_value_t weight;
    float s;
    bool scatter;
    float pdf_scatter;
    float pdf_scatter_reverse;
    float pdf_pass;
};

// Densities of a flight of length s: of ending there (per unit length) and of passing it.
struct flight_densities_t {
    float pdf;
    float pass;
};
flight_densities_t flight_densities(const homogeneous_coefficients_t& c, float s);
// The same, given the lanes' transmittance T = e^(-sigma_t s) already computed.
flight_densities_t flight_densities(const homogeneous_coefficients_t& c, float s, const spectral_value_t& T);

// `at_origin(s)` says whether the point at s coincides with the segment's origin, where no scattering
// function can be placed: the event then passes at that short distance.
template <class AtOrigin>
free_flight_t sample_free_flight(const homogeneous_coefficients_t& c, float d, float u, AtOrigin&& at_origin);

// Transmittance of the whole segment with the densities sampling would have used for it.
spectral_value_t homogeneous_segment(const homogeneous_coefficients_t& c, float d, float& pdf_scatter_end,
                                     float& pdf_scatter_end_reverse, float& pdf_pass);

class homogeneous_medium_imp_t final : public node_t<homogeneous_medium_imp_t, i_medium_t, api::i_medium_t> {
public:
    enum plug_index_t : std::int32_t {
        sigma_s_plug,
        sigma_a_plug,
        density_scale_plug,
        eta_plug,
        phase_function_plug,
        sampling_strategy_plug,
        sampling_weight_plug,
        sampling_density_plug,
        precedence_plug
    };

    explicit homogeneous_medium_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;

    spectral_value_t index_of_refraction(const render_context_t& context) const override;
    std::int32_t get_precedence() const override { return precedence_; }
    spectral_value_t transmittance(const ray_t& segment, const render_context_t& context) const override;
    spectral_value_t sample_distance(const ray_t& segment, float u, float& t, bsdf_t*& phase, float& pdf_scatter,
                                     float& pdf_scatter_reverse, float& pdf_pass,
                                     const render_context_t& context) const override;
    spectral_value_t evaluate_segment(const ray_t& segment, float& pdf_scatter_end, float& pdf_scatter_end_reverse,
                                      float& pdf_pass, const render_context_t& context) const override;

    // The inputs evaluated at the context's wavelengths.
    homogeneous_coefficients_t coefficients(const render_context_t& context) const;
    // The extinction alone.
    spectral_value_t extinction(const render_context_t& context) const;

private:
    // The two above, written into the medium operations of this class's file: a spectral value returned
    // across a call comes back in halves that are joined through memory, which stalls the vector read.
    [[gnu::always_inline]] inline homogeneous_coefficients_t coefficients_here(const render_context_t& context) const;
    [[gnu::always_inline]] inline spectral_value_t extinction_here(const render_context_t& context) const;

    const i_spectrum_t* sigma_s_ = nullptr;
    const i_spectrum_t* sigma_a_ = nullptr;
    const i_spectrum_t* eta_ = nullptr;
    const i_phase_function_t* phase_ = nullptr;
    float density_scale_ = 1.0f;
    std::int32_t strategy_ = 0;
    float weight_ = 0.5f;
    float density_ = 1.0f;
    std::int32_t precedence_ = 1;
};

class homogeneous_medium_t final : public node_object_t<homogeneous_medium_imp_t> {
public:
    using homogeneous_medium_imp_t = quorvel::homogeneous_medium_imp_t;
    using node_object_t<homogeneous_medium_imp_t>::node_object_t;
};

template <class AtOrigin>
free_flight_t sample_free_flight(const homogeneous_coefficients_t& c, float d, float u, AtOrigin&& at_origin)
{
    free_flight_t f{spectral_value_t(0.0f), 0.0f, false, 0.0f, 0.0f, 0.0f};
    const float w = c.weight;
    float s = INFINITY;
    if (w > u) {
        const float u1 = u / w;
        float rate;
        float v;
        if (c.strategy == 0) {
            const float x = lanes * u1;
            const int j = static_cast<int>(lane_fmin(std::floor(x), lanes - 1.0f));
            v = x - static_cast<float>(j);
            rate = c.sigma_t.lane[j];
        } else {
            rate = c.density;
            v = u1;
        }
        // a rate of 0 flies forever (0/0 included)
        s = rate > 0.0f ? -std::log1p(-lane_fmin(v, 1.0f)) / rate : INFINITY;
    }
    if (s < d) {
        f.scatter = !at_origin(s);
    } else {
        s = d;
    }
    f.s = s;
    const spectral_value_t T = attenuation(c.sigma_t, s);
    const flight_densities_t at = flight_densities(c, s, T);
    f.pdf_scatter = at.pdf;
    f.pdf_pass = at.pass;
    if (largest(T) < 1e-20f)
        return f;
    f.pdf_scatter = f.pdf_scatter_reverse = w * at.pdf;
    f.pdf_pass = (1.0f - w) + w * at.pass;
    if (f.scatter)
        f.weight = f.pdf_scatter > 0.0f ? T * c.sigma_s * (1.0f / f.pdf_scatter) : spectral_value_t(0.0f);
    else
        f.weight = f.pdf_pass > 0.0f ? T * (1.0f / f.pdf_pass) : spectral_value_t(0.0f);
    return f;
}

} // namespace quorvel
