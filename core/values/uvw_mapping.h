// UVWMapping: takes a hit's texture coordinates (u, v) as the point (u, v, 0) of a UVW space and carries it
// into 3D by the matrix of the transform on its "transform" plug; a mapping for 3D textures that follows
// the surface's parameterisation rather than its position.
#pragma once

#include "core/values/mapping_node.h"

namespace quorvel {

class uvw_mapping_imp_t final : public matrix_mapping_node_t<uvw_mapping_imp_t> {
public:
    using matrix_mapping_node_t::matrix_mapping_node_t;
    static const node_class_data_t& class_data();

    // (tex_u, tex_v, 0) as a point; its derivatives are the matrix's first two columns.
    vector4_t map_with_derivatives(const surface_hit_t& hit, vector4_t& d_du, vector4_t& d_dv) const override
    {
        d_du = apply_to_direction(matrix(), vector4_t{1.0f, 0.0f, 0.0f, 0.0f});
        d_dv = apply_to_direction(matrix(), vector4_t{0.0f, 1.0f, 0.0f, 0.0f});
        return map(hit);
    }
    vector4_t map(const surface_hit_t& hit) const override
    {
        return apply_to_point(matrix(), vector4_t{hit.tex_u, hit.tex_v, 0.0f, 0.0f});
    }
    using matrix_mapping_node_t::map;
};

// `uvw_mapping_t::create(outer, iid, out)` makes one with its plug; nothing is connected until it updates.
class uvw_mapping_t final : public transform_object_t<uvw_mapping_t, uvw_mapping_imp_t> {
public:
    using uvw_mapping_imp_t = quorvel::uvw_mapping_imp_t;
    using transform_object_t::transform_object_t;
};

} // namespace quorvel
