// The render-time texture mappings: where a texture is looked up, as a 2D point (UV textures) or a 3D point
// (procedural 3D textures and volume grids), for a given point or a surface hit. Textures call them per
// lookup from any number of render threads; they only read what the mapping's last update cached.
#pragma once

#include "core/framework/ids.h"
#include "core/scene/hit.h"
#include "core/values/evaluation.h"
#include "object_model/unknown.h"

namespace quorvel {

// A 2D mapping of a 2D point. The result is neither wrapped nor clamped: that belongs to the texture.
struct i_2d_mapping_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_2d_mapping_t;
    virtual point_2d_t map(const point_2d_t& point) const = 0;
};

// A 2D mapping of a surface hit's texture coordinates (`tex_u`, `tex_v`).
struct i_surface_2d_mapping_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_2d_mapping_t;
    // Also writes the derivatives of the mapped point with respect to u and to v.
    virtual point_2d_t map_with_derivatives(const surface_hit_t& hit, point_2d_t& d_du, point_2d_t& d_dv) const = 0;
    virtual point_2d_t map(const surface_hit_t& hit) const = 0;
};

// A 3D mapping of a 3D point; the fourth lane of the result carries nothing.
struct i_3d_mapping_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_3d_mapping_t;
    virtual vector4_t map(const point_3d_t& point) const = 0;
};

// A 3D mapping of a surface hit.
struct i_surface_3d_mapping_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_3d_mapping_t;
    // Also writes the derivatives of the mapped point with respect to the surface parameters u and v.
    virtual vector4_t map_with_derivatives(const surface_hit_t& hit, vector4_t& d_du, vector4_t& d_dv) const = 0;
    virtual vector4_t map(const surface_hit_t& hit) const = 0;
};

} // namespace quorvel
