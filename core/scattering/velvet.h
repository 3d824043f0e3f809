// VelvetScattering: back scattering towards where light came from plus a sheen at grazing angles.
#pragma once

#include "core/scattering/composite_bsdf.h"
#include "core/scattering/cosine_sampled_reflection.h"
#include "core/scattering/scattering_node.h"

namespace quorvel {

using velvet_bsdf_t = composite_bsdf<minnaert_t, velvety_t>;

// Holds the sources behind the velvet plugs and turns them into a two-lobe BSDF for a hit.
// cache_source fills the pointers and create_bsdf, being const, only reads them, so the sources
// must be cached first.
class velvet_imp_t final : public scattering_node_t<velvet_imp_t> {
public:
    // These values tie the plug declarations in class_data to the cases of cache_source; a new
    // plug needs an entry in both.
    enum plug_index_t : std::int32_t {
        reflectance_plug,
        back_scattering_plug,
        horizon_color_plug,
        horizon_falloff_plug,
        label_plug,
    };

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    // Neither lobe carries the straight flag. Adding a pass-through lobe would make this answer
    // wrong.
    bool may_pass_straight() const override { return false; }

private:
    // Null until cache_source has run for the plug.
    const i_surface_spectrum_t* reflectance_ = nullptr;
    const i_surface_numeric_t* back_scattering_ = nullptr;
    const i_surface_spectrum_t* horizon_color_ = nullptr;
    const i_surface_numeric_t* horizon_falloff_ = nullptr;
};

class velvet_t final : public node_object_t<velvet_imp_t> {
public:
    using velvet_imp_t = quorvel::velvet_imp_t;
    using node_object_t<velvet_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<velvet_t>(outer, iid, out);
    }
};

} // namespace quorvel
