// BumpMapping: tilts the shading normal by the slope of a heightfield, so a flat surface shades as if it
// had bumps; the geometry and the geometric normal stay.
#pragma once

#include "core/scattering/displacement_node.h"
#include "core/values/evaluation.h"

namespace quorvel {

// The frame of a hit tilted by the slopes (b, c) along S and T: Ns' = normalise((S + b Ns) x (T + c Ns)).
void bump_frame(surface_hit_t& hit, float b, float c);

class bump_displacement_imp_t final : public displacement_node_t<bump_displacement_imp_t, i_surface_numeric_t> {
public:
    using displacement_node_t::displacement_node_t;
    static const node_class_data_t& class_data();

    void displace(surface_hit_t& hit, const render_context_t& context,
                  const line_vector<face_group_t>& face_groups) const override;
};

class bump_displacement_t final : public node_object_t<bump_displacement_imp_t> {
public:
    using bump_displacement_imp_t = quorvel::bump_displacement_imp_t;
    using node_object_t<bump_displacement_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<bump_displacement_t>(outer, iid, out);
    }
};

} // namespace quorvel
