// GlossyDiffuseScattering: a diffuse base under a glossy dielectric coat, one coated reflection lobe.
#pragma once

#include "core/scattering/schlick_coating.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/single_bsdf.h"
#include "core/values/bool.h"

namespace quorvel {

using glossy_diffuse_bsdf_t = single_bsdf<schlick_reflection_t>;

// The coat's reflectance at normal incidence from its colour and index: the colour tints the dielectric
// reflectance ((e - 1) / (e + 1))^2 of a positive index, and is the reflectance itself otherwise; each
// lane clamped to [0, 1], NaN ending at 1.
inline spectral_value_t coat_reflectance(const spectral_value_t& colour, float eta)
{
    if (eta > 0.0f) {
        const float k = (eta - 1.0f) / (1.0f + eta);
        return lane_clamp_nan_high(colour * (k * k), 0.0f, 1.0f);
    }
    return lane_clamp_nan_high(colour, 0.0f, 1.0f);
}

// The clamps every coat parameter of the glossy diffuse nodes takes: roughness to [1e-7, 1] and
// anisotropy to [-0.9999, 0.9999], a NaN ending at the upper bound; the depth passes unchanged.
inline void clamp_coat_shape(schlick_coat_t& coat, float roughness, float anisotropy, float depth)
{
    coat.r = clamp_nan_high(roughness, 1e-7f, 1.0f);
    coat.an = clamp_nan_high(anisotropy, -0.9999f, 0.9999f);
    coat.d = depth;
}

class glossy_diffuse_imp_t final : public scattering_node_t<glossy_diffuse_imp_t> {
public:
    enum plug_index_t : std::int32_t {
        Rd_plug, Rs_plug, A_plug, eta_plug, d_plug, r_plug, an_plug, anr_plug, mb_plug, label_plug
    };

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    bool may_pass_straight() const override { return false; }

private:
    const i_surface_spectrum_t* Rd_ = nullptr;
    const i_surface_spectrum_t* Rs_ = nullptr;
    const i_surface_spectrum_t* A_ = nullptr;
    const i_surface_numeric_t* eta_ = nullptr;
    const i_surface_numeric_t* d_ = nullptr;
    const i_surface_numeric_t* r_ = nullptr;
    const i_surface_numeric_t* an_ = nullptr;
    // declared and kept; nothing reads the rotation yet
    const i_surface_numeric_t* anr_ = nullptr;
    bool mb_ = false;
};

class glossy_diffuse_t final : public node_object_t<glossy_diffuse_imp_t> {
public:
    using glossy_diffuse_imp_t = quorvel::glossy_diffuse_imp_t;
    using node_object_t<glossy_diffuse_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<glossy_diffuse_t>(outer, iid, out);
    }
};

} // namespace quorvel
