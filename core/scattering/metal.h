// MetalScattering: a conductor, an ideal mirror when its roughness is practically zero and a rough
// microfacet reflection otherwise, both weighted by the conductor's Fresnel reflectance.
#pragma once

#include "core/scattering/fresnel_conductor.h"
#include "core/scattering/microfacet_reflection.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/schlick_distribution.h"
#include "core/scattering/single_bsdf.h"
#include "core/scattering/smooth_reflection.h"

namespace quorvel {

using metal_mirror_lobe_t = specular_reflection<fresnel_conductor_t>;
using metal_rough_lobe_t = microfacet_reflection<fresnel_conductor_t, schlick_distribution_t>;
using metal_mirror_bsdf_t = single_bsdf<metal_mirror_lobe_t>;
using metal_rough_bsdf_t = single_bsdf<metal_rough_lobe_t>;

class metal_imp_t final : public scattering_node_t<metal_imp_t> {
public:
    enum plug_index_t : std::int32_t { reflectance_plug, refraction_plug, absorption_plug, roughness_plug, label_plug };
    // Below this the surface is a mirror; above the largest the distribution's terms would overflow.
    static constexpr float smooth_roughness = 1e-6f;
    static constexpr float largest_roughness = 1e4f;

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    bool may_pass_straight() const override { return false; }

private:
    const i_surface_spectrum_t* reflectance_ = nullptr;
    const i_surface_spectrum_t* refraction_ = nullptr;
    const i_surface_spectrum_t* absorption_ = nullptr;
    const i_surface_numeric_t* roughness_ = nullptr;
};

class metal_t final : public node_object_t<metal_imp_t> {
public:
    using metal_imp_t = quorvel::metal_imp_t;
    using node_object_t<metal_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<metal_t>(outer, iid, out);
    }
};

} // namespace quorvel
