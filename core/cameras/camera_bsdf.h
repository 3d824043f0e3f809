// What the cameras' scattering functions share: one lobe of fixed flags, and the adjoint and reverse
// operations, which give 0 because paths never continue through the camera.
#pragma once

#include "core/scattering/bsdf.h"
#include "core/scene/hit.h"

namespace quorvel {

// Keeps the camera vertex's frame, the lobe flags and the label from construction on, and the
// overrides below only read them. sample_bidir calls the virtual sample, which a derived class
// supplies, and adds zero reverse terms; the adjoint overrides answer without calling derived
// code. matches tests against the same flags, so a derived class decides which masks reach its
// lobe by what it passes to the constructor.
class camera_bsdf_t : public bsdf_t {
public:
    spectral_value_t eval_adjoint(const vector4_t&, const vector4_t&, float, std::uint32_t, std::uint32_t& flags_out,
                                  label_t& label_out, float& pdf, render_context_t&) const override
    {
        // The lobe's flags and label are reported even though value and density are 0, so the
        // caller gets defined outputs.
        flags_out = flags;
        label_out = label;
        pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    spectral_value_t eval_adjoint_pdf(const vector4_t&, const vector4_t&, std::uint32_t, float& pdf,
                                      render_context_t&) const override
    {
        pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                                  std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                  spectral_value_t& reverse_weight, float& reverse_pdf,
                                  render_context_t& context) const override
    {
        // Set before the forward sample is taken, so the reverse terms are 0 whatever sample
        // returns.
        reverse_weight = spectral_value_t(0.0f);
        reverse_pdf = 0.0f;
        return sample(wo, sample_out, u2, u1, mask, flags_out, label_out, context);
    }
    spectral_value_t sample_adjoint_bidir(const vector4_t&, bsdf_sample_t& sample_out, const sml::float2&, float,
                                          std::uint32_t, std::uint32_t&, label_t&, spectral_value_t& reverse_weight,
                                          float& reverse_pdf, render_context_t&) const override
    {
        // Of sample_out only the density is written here, and flags_out and label_out keep the
        // caller's values.
        sample_out.pdf = 0.0f;
        reverse_weight = spectral_value_t(0.0f);
        reverse_pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    spectral_value_t sample_adjoint(const vector4_t&, bsdf_sample_t& sample_out, const sml::float2&, float,
                                    std::uint32_t, std::uint32_t&, label_t&, render_context_t&) const override
    {
        sample_out.pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    // The one lobe matches a mask that holds both of its bits.
    std::int32_t matches(std::uint32_t mask) const override { return (mask & flags) == flags ? 1 : 0; }

protected:
    // The frame is the camera vertex's.
    camera_bsdf_t(const surface_hit_t& vertex, std::uint32_t lobe_flags, label_t camera_label)
    {
        // These members are inherited, so the initializer list can't name them and the body
        // assigns them.
        Ng = vertex.Ng;
        Ns = vertex.Ns;
        S = vertex.S;
        T = vertex.T;
        flags = lobe_flags;
        label = camera_label;
    }
};

} // namespace quorvel
