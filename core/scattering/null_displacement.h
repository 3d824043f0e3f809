// NullDisplacement: the displacement that changes nothing, so a hit keeps the shading frame its shape
// interpolated. Every material's displacement plug starts with one.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/scattering/material.h"

namespace quorvel {

class null_displacement_imp_t final
    : public node_t<null_displacement_imp_t, i_surface_displacement_t, api::i_surface_displacement_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    void displace(surface_hit_t&, const render_context_t&, const line_vector<face_group_t>&) const override {}
};

class null_displacement_t final : public node_object_t<null_displacement_imp_t> {
public:
    using null_displacement_imp_t = quorvel::null_displacement_imp_t;
    using node_object_t<null_displacement_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<null_displacement_t>(outer, iid, out);
    }
};

} // namespace quorvel
