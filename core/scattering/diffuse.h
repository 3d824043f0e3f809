// DiffuseScattering: the perfectly diffuse reflector of matte paints, one Lambertian lobe.
#pragma once

#include "core/scattering/lambertian.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/single_bsdf.h"

namespace quorvel {

class matte_imp_t final : public scattering_node_t<matte_imp_t> {
public:
    // These values index the plugs declared in class_data() and are compared in cache_source(), so
    // the three must change together.
    enum plug_index_t : std::int32_t { reflectance_plug, label_plug };

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    // The only lobe is a diffuse reflection, so no light continues through the surface unbent.
    bool may_pass_straight() const override { return false; }

private:
    // Null until cache_source() has run for the reflectance plug. The pointer is borrowed: this
    // class never releases it.
    const i_surface_spectrum_t* reflectance_ = nullptr;
};

class matte_t final : public node_object_t<matte_imp_t> {
public:
    using matte_imp_t = quorvel::matte_imp_t;
    using node_object_t<matte_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<matte_t>(outer, iid, out);
    }
};

} // namespace quorvel
