// GlossyDiffuseTranslucent: a thin translucent sheet, a diffuse base under a glossy coat on each face;
// a two-sided coated reflection and a coated diffuse transmission.
#pragma once

#include "core/scattering/composite_bsdf.h"
#include "core/scattering/glossy_diffuse.h"
#include "core/scattering/schlick_two_sided.h"

namespace quorvel {

using glossy_diffuse_translucent_bsdf_t = composite_bsdf<schlick_two_sided_reflection_t, schlick_transmission_t>;

class glossy_diffuse_translucent_imp_t final : public scattering_node_t<glossy_diffuse_translucent_imp_t> {
public:
    enum plug_index_t : std::int32_t {
        Rd_plug, Rt_plug, two_sided_plug, Rs_plug, A_plug, eta_plug, d_plug, r_plug, an_plug, anr_plug, mb_plug,
        Rs_b_plug, A_b_plug, eta_b_plug, d_b_plug, r_b_plug, an_b_plug, anr_b_plug, mb_b_plug, label_plug
    };

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    bool may_pass_straight() const override { return false; }

private:
    // The sources of one face's coat, front or back.
    struct coat_sources_t {
        const i_surface_spectrum_t* Rs = nullptr;
        const i_surface_spectrum_t* A = nullptr;
        const i_surface_numeric_t* eta = nullptr;
        const i_surface_numeric_t* d = nullptr;
        const i_surface_numeric_t* r = nullptr;
        const i_surface_numeric_t* an = nullptr;
        // declared and kept; nothing reads the rotation yet
        const i_surface_numeric_t* anr = nullptr;
        bool mb = false;
    };
    // Caches the plug of `index` as a coat source whose front plug would be `front_index`.
    void cache_coat_source(coat_sources_t& coat, std::int32_t front_index, std::int32_t index);
    static schlick_coat_t evaluate_coat(const coat_sources_t& coat, const surface_hit_t& hit,
                                        const render_context_t& context);

    const i_surface_spectrum_t* Rd_ = nullptr;
    const i_surface_spectrum_t* Rt_ = nullptr;
    bool two_sided_ = false;
    coat_sources_t front_;
    coat_sources_t back_;
};

class glossy_diffuse_translucent_t final : public node_object_t<glossy_diffuse_translucent_imp_t> {
public:
    using glossy_diffuse_translucent_imp_t = quorvel::glossy_diffuse_translucent_imp_t;
    using node_object_t<glossy_diffuse_translucent_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<glossy_diffuse_translucent_t>(outer, iid, out);
    }
};

} // namespace quorvel
