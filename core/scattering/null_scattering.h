// NullScattering: a surface that scatters nothing; every path passes straight through with its weight
// unchanged. Mixed with another scattering node it turns the mix weight into an alpha mask.
#pragma once

#include "core/framework/node.h"
#include "core/scattering/material.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/single_bsdf.h"
#include "core/scattering/straight_transmission.h"

namespace quorvel {

using null_scattering_bsdf_t = single_bsdf<straight_transmission_t>;

// No plugs, hence no label: the node base's hooks make and cache nothing.
class null_scattering_imp_t final
    : public node_t<null_scattering_imp_t, i_surface_scattering_t, api::i_surface_scattering_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
};

class null_scattering_t final : public node_object_t<null_scattering_imp_t> {
public:
    using null_scattering_imp_t = quorvel::null_scattering_imp_t;
    using node_object_t<null_scattering_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<null_scattering_t>(outer, iid, out);
    }
};

} // namespace quorvel
