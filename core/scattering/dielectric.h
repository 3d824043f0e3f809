// DielectricScattering: a smooth or rough boundary between two transparent media. Its indices of
// refraction come from the media on the two sides of the surface, as the path's medium stack says.
#pragma once

#include "core/media/medium_stack.h"
#include "core/scattering/composite_bsdf.h"
#include "core/scattering/fresnel.h"
#include "core/scattering/microfacet_reflection.h"
#include "core/scattering/microfacet_transmission.h"
#include "core/scattering/power_cosine_distribution.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/smooth_reflection.h"
#include "core/scattering/smooth_transmission.h"

namespace quorvel {

using smooth_dielectric_bsdf_t =
    composite_bsdf<specular_reflection<fresnel_dielectric_t>, specular_transmission<fresnel_dielectric_t>>;
using rough_dielectric_bsdf_t =
    composite_bsdf<microfacet_reflection<fresnel_dielectric_t, power_cosine_distribution_t>,
                   microfacet_transmission<fresnel_dielectric_t, power_cosine_distribution_t>>;

// The medium on the far side of a surface whose material encloses `enclosed`: leaving the current medium
// goes to the level below, entering one of higher precedence goes into it, anything else stays.
i_medium_t* other_side_medium(const medium_sides_t& top, i_medium_t* enclosed);

// The index of a medium for the context's wavelengths, vacuum (1) for none; a lane that is not a positive
// finite number reads as 1, so no ratio of indices is undefined.
spectral_value_t medium_index(const i_medium_t* medium, const render_context_t& context);

class dielectric_imp_t final : public scattering_node_t<dielectric_imp_t> {
public:
    enum plug_index_t : std::int32_t { reflectance_plug, transmittance_plug, roughness_plug, label_plug };

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    bool may_pass_straight() const override { return false; }

private:
    const i_surface_spectrum_t* reflectance_ = nullptr;
    const i_surface_spectrum_t* transmittance_ = nullptr;
    const i_surface_numeric_t* roughness_ = nullptr;
};

class dielectric_t final : public node_object_t<dielectric_imp_t> {
public:
    using dielectric_imp_t = quorvel::dielectric_imp_t;
    using node_object_t<dielectric_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<dielectric_t>(outer, iid, out);
    }
};

} // namespace quorvel
