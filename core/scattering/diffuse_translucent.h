// DiffuseTranslucentScattering: thin diffuse sheets that reflect on the side light comes from and transmit
// diffusely to the other side, the two never adding to more than one.
#pragma once

#include "core/scattering/composite_bsdf.h"
#include "core/scattering/lambertian.h"
#include "core/scattering/scattering_node.h"

namespace quorvel {

using diffuse_translucent_bsdf_t = composite_bsdf<lambertian_t, brdf_to_btdf<lambertian_t>>;

class diffuse_translucent_imp_t final : public scattering_node_t<diffuse_translucent_imp_t> {
public:
    enum plug_index_t : std::int32_t { reflectance_plug, transmittance_plug, label_plug };

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    bool may_pass_straight() const override { return false; }

private:
    const i_surface_spectrum_t* reflectance_ = nullptr;
    const i_surface_spectrum_t* transmittance_ = nullptr;
};

class diffuse_translucent_t final : public node_object_t<diffuse_translucent_imp_t> {
public:
    using diffuse_translucent_imp_t = quorvel::diffuse_translucent_imp_t;
    using node_object_t<diffuse_translucent_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<diffuse_translucent_t>(outer, iid, out);
    }
};

} // namespace quorvel
