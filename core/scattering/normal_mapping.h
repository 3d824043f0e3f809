// NormalMapping: replaces a hit's shading frame by a tangent-space normal read from a normal map, its
// tangential part scaled by an amount; the geometry and the geometric normal stay.
#pragma once

#include "core/scattering/displacement_node.h"
#include "core/values/evaluation.h"

namespace quorvel {

// The frame of a hit around the tangent-space normal n with its tangential part scaled by `amount`,
// turned to the side of Ng.
void normal_frame(surface_hit_t& hit, const vector4_t& n, float amount);

class normal_displacement_imp_t final : public displacement_node_t<normal_displacement_imp_t, i_surface_normal_t> {
public:
    using displacement_node_t::displacement_node_t;
    static const node_class_data_t& class_data();

    void displace(surface_hit_t& hit, const render_context_t& context,
                  const line_vector<face_group_t>& face_groups) const override;
};

class normal_displacement_t final : public node_object_t<normal_displacement_imp_t> {
public:
    using normal_displacement_imp_t = quorvel::normal_displacement_imp_t;
    using node_object_t<normal_displacement_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<normal_displacement_t>(outer, iid, out);
    }
};

} // namespace quorvel
