// DielectricMedium: what fills a transparent object (water, glass): an index of refraction for the
// dielectric surfaces around it and absorption along the path inside, without scattering. The template
// serves the current class and its deprecated form, which differ only in how plug 0 becomes an
// absorption coefficient.
#pragma once

#include <cstdint>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/media/medium.h"
#include "core/media/medium_math.h"
#include "core/values/evaluation.h"
#include "core/values/int.h"

namespace quorvel {

// An index of refraction as media hand it out: lanes that are not a positive finite number are 1.
inline spectral_value_t held_index(spectral_value_t n)
{
    for (int i = 0; i < lanes; ++i)
        n.lane[i] = select_lane(n.lane[i] > 0.0f && n.lane[i] <= FLT_MAX, n.lane[i], 1.0f);
    return n;
}

// Light passes a medium that never scatters: t = t_far, no phase, pass probability 1.
inline void no_scattering(const ray_t& segment, float& t, bsdf_t*& phase, float& pdf_scatter,
                          float& pdf_scatter_reverse, float& pdf_pass)
{
    t = segment.t_far;
    phase = nullptr;
    pdf_scatter = 0.0f;
    pdf_scatter_reverse = 0.0f;
    pdf_pass = 1.0f;
}

// The inner object of an absorbing dielectric. `Class` supplies `class_data()` and
// `static spectral_value_t absorption(const spectral_value_t& plug_0)`, which returns held coefficients.
template <class Class>
class absorbing_medium_t : public node_t<Class, i_medium_t, api::i_medium_t> {
public:
    enum plug_index_t : std::int32_t { attenuation_plug, eta_plug, precedence_plug };

    explicit absorbing_medium_t(iface::i_unknown_t* controller) : node_t<Class, i_medium_t, api::i_medium_t>(controller) {}

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        switch (plug->index()) {
        case attenuation_plug:
            attenuation_ = this->template source_as<i_spectrum_t>(attenuation_plug);
            break;
        case eta_plug:
            eta_ = this->template source_as<i_spectrum_t>(eta_plug);
            break;
        case precedence_plug:
            if (const i_int_t* source = this->template source_as<i_int_t>(precedence_plug))
                precedence_ = source->value();
            break;
        default:
            break;
        }
    }

    spectral_value_t index_of_refraction(const render_context_t& context) const override
    {
        return eta_ ? held_index(eta_->evaluate_reflectance(context)) : spectral_value_t(1.0f);
    }
    std::int32_t get_precedence() const override { return precedence_; }
    spectral_value_t transmittance(const ray_t& segment, const render_context_t& context) const override
    {
        if (!attenuation_)
            return spectral_value_t(1.0f);
        const spectral_value_t sigma = Class::absorption(attenuation_->evaluate_reflectance(context));
        if (largest(sigma) == 0.0f)
            return spectral_value_t(1.0f);
        return attenuation(sigma, segment_length(segment.t_near, segment.t_far));
    }
    spectral_value_t sample_distance(const ray_t& segment, float, float& t, bsdf_t*& phase, float& pdf_scatter,
                                     float& pdf_scatter_reverse, float& pdf_pass,
                                     const render_context_t& context) const override
    {
        no_scattering(segment, t, phase, pdf_scatter, pdf_scatter_reverse, pdf_pass);
        return transmittance(segment, context);
    }
    spectral_value_t evaluate_segment(const ray_t& segment, float& pdf_scatter_end, float& pdf_scatter_end_reverse,
                                      float& pdf_pass, const render_context_t& context) const override
    {
        pdf_scatter_end = 0.0f;
        pdf_scatter_end_reverse = 0.0f;
        pdf_pass = 1.0f;
        return transmittance(segment, context);
    }

private:
    const i_spectrum_t* attenuation_ = nullptr;
    const i_spectrum_t* eta_ = nullptr;
    std::int32_t precedence_ = 1;
};

class dielectric_medium_imp_t final : public absorbing_medium_t<dielectric_medium_imp_t> {
public:
    using absorbing_medium_t::absorbing_medium_t;
    static const node_class_data_t& class_data();
    // Absorption in m^-1 (one scene unit counts as a metre); negative lanes absorb nothing.
    static spectral_value_t absorption(const spectral_value_t& absorption) { return held_coefficients(absorption); }
};

class dielectric_medium_t final : public node_object_t<dielectric_medium_imp_t> {
public:
    using dielectric_medium_imp_t = quorvel::dielectric_medium_imp_t;
    using node_object_t<dielectric_medium_imp_t>::node_object_t;
};

} // namespace quorvel
