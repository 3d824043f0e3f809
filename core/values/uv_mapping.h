// UVMapping: turns a surface point's texture coordinates into the point at which a 2D texture is looked
// up: scale u and v, rotate about the origin by an angle in degrees, translate. The default mapping of
// the checker, circle and image textures.
#pragma once

#include "core/framework/class_table.h"
#include "core/framework/node.h"
#include "core/values/float.h"
#include "core/values/mapping.h"
#include "core/values/transform_node.h"

namespace quorvel {

class uv_mapping_imp_t final : public node_t<uv_mapping_imp_t, i_2d_mapping_t, i_surface_2d_mapping_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    point_2d_t map(const point_2d_t& point) const override { return map_uv(point[0], point[1]); }
    point_2d_t map(const surface_hit_t& hit) const override { return map_uv(hit.tex_u, hit.tex_v); }
    // The derivatives are the columns of the map's Jacobian.
    point_2d_t map_with_derivatives(const surface_hit_t& hit, point_2d_t& d_du, point_2d_t& d_dv) const override
    {
        d_du = point_2d_t{{scale_[0] * cosine_, scale_[0] * sine_}};
        d_dv = point_2d_t{{-scale_[1] * sine_, scale_[1] * cosine_}};
        return map_uv(hit.tex_u, hit.tex_v);
    }

    // Keeps the connected value nodes (no references: the connections keep them alive); the node base has
    // connected the defaults to unconnected plugs before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t) override;
    // Reads the three values again, every update.
    void on_update(update_context_t) override;
    void on_disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&) override;

private:
    point_2d_t map_uv(float u, float v) const
    {
        const float a = scale_[0] * u;
        const float b = scale_[1] * v;
        return point_2d_t{{cosine_ * a - sine_ * b + translation_[0], sine_ * a + cosine_ * b + translation_[1]}};
    }

    i_float2_t* scale_input_ = nullptr;
    i_float_t* rotation_input_ = nullptr;
    i_float2_t* translation_input_ = nullptr;
    // Until the first update: the identity mapping.
    point_2d_t scale_{{1.0f, 1.0f}};
    float angle_ = 0.0f; // degrees
    point_2d_t translation_{{0.0f, 0.0f}};
    float sine_ = 0.0f;
    float cosine_ = 1.0f;
};

// `uv_mapping_t::create(outer, iid, out)` makes one with its three plugs; nothing is connected until it
// updates.
class uv_mapping_t final : public transform_object_t<uv_mapping_t, uv_mapping_imp_t> {
public:
    using uv_mapping_imp_t = quorvel::uv_mapping_imp_t;
    using transform_object_t::transform_object_t;
};

} // namespace quorvel
