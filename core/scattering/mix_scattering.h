// MixScattering: two scattering nodes blended by an amount that may be textured; amount 1 is the first
// source alone, 0 the second.
#pragma once

#include "core/scattering/mix_bsdf.h"
#include "core/scattering/scattering_node.h"

namespace quorvel {

class lerp_scattering_imp_t final : public scattering_node_t<lerp_scattering_imp_t> {
public:
    enum plug_index_t : std::int32_t { source0_plug, source1_plug, amount_plug };
    // the class has no "label" plug: the children's labels are reported
    static constexpr std::int32_t label_plug = -1;

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    // whatever the amount, the mix has the lobes of both sources
    bool may_pass_straight() const override
    {
        return (source0_ && source0_->may_pass_straight()) || (source1_ && source1_->may_pass_straight());
    }

private:
    const quorvel::i_surface_scattering_t* source0_ = nullptr;
    const quorvel::i_surface_scattering_t* source1_ = nullptr;
    const i_surface_numeric_t* amount_ = nullptr;
};

class lerp_scattering_t final : public node_object_t<lerp_scattering_imp_t> {
public:
    using lerp_scattering_imp_t = quorvel::lerp_scattering_imp_t;
    using node_object_t<lerp_scattering_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<lerp_scattering_t>(outer, iid, out);
    }
};

} // namespace quorvel
