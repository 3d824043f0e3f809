// GlossyScattering: a reflecting dielectric surface, a tinted Fresnel mirror when its roughness is
// practically zero and a Torrance-Sparrow glossy reflection otherwise.
#pragma once

#include "core/scattering/fresnel.h"
#include "core/scattering/microfacet_reflection.h"
#include "core/scattering/power_cosine_distribution.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/single_bsdf.h"
#include "core/scattering/smooth_reflection.h"

namespace quorvel {

using dielectric_mirror_lobe_t = specular_reflection<fresnel_dielectric_t>;
using dielectric_glossy_lobe_t = microfacet_reflection<fresnel_dielectric_t, power_cosine_distribution_t>;

// Roughness below this is a mirror.
constexpr float mirror_roughness = 1e-6f;

// The relative index a node keeps for a plug's index of refraction: 1 / eta, with an index that is not a
// positive finite number taken as 1 (nothing reflected) rather than giving an undefined Fresnel term.
inline float relative_index_of(float eta) { return eta > 0.0f && eta <= FLT_MAX ? 1.0f / eta : 1.0f; }

class glossy_imp_t final : public scattering_node_t<glossy_imp_t> {
public:
    enum plug_index_t : std::int32_t { reflectance_plug, eta_plug, roughness_plug, label_plug };

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    bool may_pass_straight() const override { return false; }

private:
    const i_surface_spectrum_t* reflectance_ = nullptr;
    const i_surface_numeric_t* eta_ = nullptr;
    const i_surface_numeric_t* roughness_ = nullptr;
};

class glossy_t final : public node_object_t<glossy_imp_t> {
public:
    using glossy_imp_t = quorvel::glossy_imp_t;
    using node_object_t<glossy_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<glossy_t>(outer, iid, out);
    }
};

} // namespace quorvel
