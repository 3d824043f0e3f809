// Mapping3D: maps a point, or the position of a surface hit, through the matrix of the transform on its
// "transform" plug into the space of a procedural 3D texture or a volume grid; the default mapping of
// those. Moving, turning or scaling the transform moves, turns or scales the pattern the opposite way.
#pragma once

#include "core/values/mapping_node.h"

namespace quorvel {

class mapping_3d_imp_t final : public matrix_mapping_node_t<mapping_3d_imp_t> {
public:
    using matrix_mapping_node_t::matrix_mapping_node_t;
    static const node_class_data_t& class_data();

    // The hit's position as a point; dPdu and dPdv as directions (no translation).
    vector4_t map_with_derivatives(const surface_hit_t& hit, vector4_t& d_du, vector4_t& d_dv) const override
    {
        d_du = apply_to_direction(matrix(), hit.dPdu);
        d_dv = apply_to_direction(matrix(), hit.dPdv);
        return apply_to_point(matrix(), hit.P);
    }
    vector4_t map(const surface_hit_t& hit) const override { return apply_to_point(matrix(), hit.P); }
    using matrix_mapping_node_t::map;
};

// `mapping_3d_t::create(outer, iid, out)` makes one with its plug; nothing is connected until it updates.
class mapping_3d_t final : public transform_object_t<mapping_3d_t, mapping_3d_imp_t> {
public:
    using mapping_3d_imp_t = quorvel::mapping_3d_imp_t;
    using transform_object_t::transform_object_t;
};

} // namespace quorvel
