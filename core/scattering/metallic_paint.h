// MetallicPaintScattering: a diffuse paint base and, where the glitter colour is not black, metallic
// flakes, both under a smooth clear coat of index 1.4.
#pragma once

#include "core/scattering/composite_bsdf.h"
#include "core/scattering/fresnel.h"
#include "core/scattering/fresnel_conductor.h"
#include "core/scattering/fresnel_layer.h"
#include "core/scattering/lambertian.h"
#include "core/scattering/microfacet_reflection.h"
#include "core/scattering/power_cosine_distribution.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/smooth_reflection.h"

namespace quorvel {

using paint_base_lobe_t = fresnel_layer<lambertian_t, fresnel_dielectric_t>;
using clear_coat_lobe_t = specular_reflection<fresnel_dielectric_t>;
using paint_flakes_lobe_t =
    fresnel_layer<microfacet_reflection<fresnel_conductor_t, power_cosine_distribution_t>, fresnel_dielectric_t>;
using plain_paint_bsdf_t = composite_bsdf<paint_base_lobe_t, clear_coat_lobe_t>;
using glitter_paint_bsdf_t = composite_bsdf<paint_base_lobe_t, clear_coat_lobe_t, paint_flakes_lobe_t>;

// The state is two source pointers, written by cache_source and only read by create_bsdf, which is
// const and puts what varies per hit into the lobes it builds.
class metallic_paint_imp_t final : public scattering_node_t<metallic_paint_imp_t> {
public:
    // These values are the indices cache_source receives, and class_data declares its plugs under
    // them in the same order.
    enum plug_index_t : std::int32_t { shade_plug, glitter_plug, label_plug };
    // The index outside over the clear coat's 1.4.
    static constexpr float coat_ratio = 0.71428573f;

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    // The base, coat and flakes all reflect and none transmits, so no ray goes on through the
    // paint unbent.
    bool may_pass_straight() const override { return false; }

private:
    // Null until cache_source is called with the matching plug index; the class never releases
    // either pointer.
    const i_surface_spectrum_t* shade_ = nullptr;
    const i_surface_spectrum_t* glitter_ = nullptr;
};

// The object callers create: node_object_t wraps the implementation, and the node class
// registration names this type.
class metallic_paint_t final : public node_object_t<metallic_paint_imp_t> {
public:
    using metallic_paint_imp_t = quorvel::metallic_paint_imp_t;
    using node_object_t<metallic_paint_imp_t>::node_object_t;

    // Passes the requested interface back through out, which must point to a slot for that
    // interface pointer; outer may be null, as for a node that stands alone.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<metallic_paint_t>(outer, iid, out);
    }
};

} // namespace quorvel
