// PlasticScattering: a diffuse base under a clear dielectric coat; the coat is a Fresnel mirror when the
// roughness is practically zero and a glossy microfacet reflection otherwise. The two lobes simply add.
#pragma once

#include "core/scattering/composite_bsdf.h"
#include "core/scattering/glossy.h"
#include "core/scattering/lambertian.h"
#include "core/scattering/scattering_node.h"

namespace quorvel {

using plastic_mirror_bsdf_t = composite_bsdf<lambertian_t, dielectric_mirror_lobe_t>;
using plastic_glossy_bsdf_t = composite_bsdf<lambertian_t, dielectric_glossy_lobe_t>;

class plastic_imp_t final : public scattering_node_t<plastic_imp_t> {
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

class plastic_t final : public node_object_t<plastic_imp_t> {
public:
    using plastic_imp_t = quorvel::plastic_imp_t;
    using node_object_t<plastic_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<plastic_t>(outer, iid, out);
    }
};

} // namespace quorvel
