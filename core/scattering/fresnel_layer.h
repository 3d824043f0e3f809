// A lobe under a smooth dielectric coat: both directions are refracted into the coat, the inner lobe
// scatters there, and the light loses what the coat's surface reflects on the way in and on the way out.
// The layer has no adjoint form of its own.
#pragma once

#include <cmath>

#include "core/scattering/fresnel.h"
#include "core/scattering/lobe.h"
#include "core/scattering/smooth_transmission.h"

namespace quorvel {

template <class Inner, class Fresnel>
struct fresnel_layer : lobe_head_t, lobe_functions_t<fresnel_layer<Inner, Fresnel>> {
    Inner inner;
    // Its eta: the index outside over the coat's index, per lane.
    Fresnel fresnel;
    // Multiplies light once on the way into the coat and once on the way out.
    spectral_value_t tint;

    // What the coat's surface passes at the outside cosine c and the coat-side cosine c_in, per lane.
    spectral_value_t coat_transmission(float c, float c_in) const
    {
        return spectral_value_t(1.0f) - fresnel.reflectance(c, c_in);
    }

    // w refracted into the coat, on w's side; false where it cannot enter. `c_in` receives its coat-side
    // cosine.
    static bool enter(const vector4_t& w, float eta, vector4_t& inside, float& c_in)
    {
        const float mu = std::fabs(w.z);
        const float t = 1.0f - (1.0f - mu * mu) * eta * eta;
        if (!(t >= 0.0f))
            return false;
        c_in = std::sqrt(t);
        inside = vector4_t{eta * w.x, eta * w.y, w.z > 0.0f ? c_in : -c_in, 0.0f};
        return mu * eta * eta / c_in != 0.0f;
    }

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& a, const vector4_t& b, render_context_t& context) const
    {
        lobe_value_t v;
        if (!(a.z * b.z > 0.0f))
            return v;
        const float eta = fresnel.eta.lane[collapse_to_primary_lane(fresnel.eta, context)];
        vector4_t a_in, b_in;
        float ca_in, cb_in;
        if (!enter(a, eta, a_in, ca_in) || !enter(b, eta, b_in, cb_in))
            return v;
        const float jb = std::fabs(b.z) * eta * eta / cb_in;
        const lobe_value_t in = inner.template eval_form<false>(a_in, b_in, context);
        v.value = coat_transmission(std::fabs(a.z), ca_in) * tint * in.value * tint *
                  coat_transmission(std::fabs(b.z), cb_in);
        v.pdf = jb * in.pdf;
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& a, const sml::float2& u2, render_context_t& context) const
    {
        lobe_sample_t s;
        if (a.z == 0.0f)
            return s;
        const float eta = fresnel.eta.lane[collapse_to_primary_lane(fresnel.eta, context)];
        vector4_t a_in;
        float ca_in;
        if (!enter(a, eta, a_in, ca_in))
            return s;
        const lobe_sample_t in = inner.template sample_form<false, false>(a_in, u2, context);
        const float m = std::fabs(in.direction.z);
        if (m == 0.0f || !(in.pdf != 0.0f))
            return s;
        // leaving the coat: directions beyond the critical angle stay inside
        const float t = 1.0f - (1.0f - m * m) / (eta * eta);
        if (!(t >= 0.0f))
            return s;
        const float H = std::sqrt(t);
        // a direction leaving along the surface carries nothing (and would divide by 0)
        if (!(H > 0.0f))
            return s;
        s.direction = vector4_t{in.direction.x / eta, in.direction.y / eta, in.direction.z >= 0.0f ? H : -H, 0.0f};
        const float J = m / (eta * eta * H);
        if (!(J != 0.0f))
            return s;
        s.pdf = in.pdf / J;
        s.weight = coat_transmission(std::fabs(a.z), ca_in) * tint * in.weight * tint * coat_transmission(H, m) * J;
        if (reverse) {
            s.reverse_weight = s.weight;
            s.reverse_pdf = s.pdf;
        }
        return s;
    }
};

} // namespace quorvel
