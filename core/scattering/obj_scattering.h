// ObjScattering: the general-purpose surface of imported models and the generic material's default: a
// diffuse colour, a glossy highlight sized by a shininess exponent, and an opacity whose complement lets
// light pass straight through, tinted by a transparent colour.
#pragma once

#include "core/scattering/composite_bsdf.h"
#include "core/scattering/fresnel.h"
#include "core/scattering/lambertian.h"
#include "core/scattering/microfacet_reflection.h"
#include "core/scattering/power_cosine_distribution.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/straight_transmission.h"

namespace quorvel {

using obj_glossy_lobe_t = microfacet_reflection<fresnel_none_t, power_cosine_distribution_t>;
using obj_bsdf_t = composite_bsdf<lambertian_t, obj_glossy_lobe_t, straight_transmission_t>;

class obj_imp_t final : public scattering_node_t<obj_imp_t> {
public:
    enum plug_index_t : std::int32_t {
        diffuse_plug,
        specular_plug,
        shininess_plug,
        opaqueness_plug,
        transparent_color_plug,
        label_plug,
    };
    // The exponent the render uses, whatever the editors allow.
    static constexpr float min_exponent = 1.0f;
    static constexpr float max_exponent = 10000.0f;

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    // Only a constant full opaqueness is known to leave the straight lobe black everywhere.
    bool may_pass_straight() const override;

private:
    const i_surface_numeric_t* opaqueness_ = nullptr;
    const i_surface_spectrum_t* transparent_color_ = nullptr;
    const i_surface_spectrum_t* diffuse_ = nullptr;
    const i_surface_spectrum_t* specular_ = nullptr;
    const i_surface_numeric_t* shininess_ = nullptr;
};

class obj_t final : public node_object_t<obj_imp_t> {
public:
    using obj_imp_t = quorvel::obj_imp_t;
    using node_object_t<obj_imp_t>::node_object_t;

    // A new node with its plugs declared; with an outer object only i_unknown_t may be asked for.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<obj_t>(outer, iid, out);
    }
};

} // namespace quorvel
