// The orthographic camera node: a parallel projection whose rays all run along the view direction and
// start on a window of the camera's own x-y plane, at the depth of the "near" plug.
#pragma once

#include <array>
#include <cstdint>

#include "core/api/camera.h"
#include "core/cameras/camera.h"
#include "core/framework/class_table.h"
#include "core/framework/node.h"
#include "core/values/float.h"
#include "core/values/text.h"

namespace quorvel {

// The window and depth range in camera space, made usable: a value that is not a number reads as its
// plug's default, every value is clamped to [-1e18, 1e18], and a window side or depth range narrower than
// the float resolution at its position is widened to it, so that the window's area is never 0.
struct orthographic_values_t {
    float left = -1.0f;
    float right = 1.0f;
    float bottom = -1.0f;
    float top = 1.0f;
    float near = -1.0f; // the plane z = -near is where rays start
    float far = 1.0f;
};

// The nodes an orthographic camera reads (no references: see pinhole_sources_t) and its interned label. A
// missing window or depth source reads as its plug's default, a missing transform as the identity.
struct orthographic_sources_t {
    std::array<i_float_t*, 6> window{}; // left, right, bottom, top, near, far
    i_transform_t* transform = nullptr;
    label_t label;

    orthographic_values_t read() const;
    // Takes plug `index`'s input from `source` (null: none).
    void assign(std::int32_t index, api::i_node1_t* source);
};

// An extent (high - low) that is not 0: one that is smaller in magnitude than the float resolution at
// `low` (or than 1e-6) is widened to that, keeping its sign.
void widen_extent(float low, float& high);

class orthographic_camera_imp_t final
    : public node_t<orthographic_camera_imp_t, i_camera_t, api::i_camera_t, api::i_projection_camera_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    iface::iptr<i_camera_factory_t> create_factory() override;
    // Fits the view to the box with a 10 % margin; reads nothing of the node.
    void frame_bounds(const std::array<float, 6>& box, const sml::float3& eye, const sml::float3& target,
                      const sml::float3& up, sml::float3& out_eye, sml::float3& out_target, sml::float3& out_up,
                      float& left, float& right, float& bottom, float& top, float& near, float& far) const override;
    void get_view_matrix(float* out) const override;
    // From the window plugs and the near and far given (the node's own depth plugs are not used).
    void get_projection_matrix(float* out, float near, float far) const override;

    // The node base has connected a default to an unconnected plug before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t) override;
    void on_disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&) override;

    const orthographic_sources_t& sources() const { return sources_; }

private:
    orthographic_sources_t sources_;
};

// OrthographicCamera: `orthographic_camera_t::create(outer, iid, out)` makes one with its eight plugs.
class orthographic_camera_t final : public node_object_t<orthographic_camera_imp_t> {
public:
    using orthographic_camera_imp_t = quorvel::orthographic_camera_imp_t;
    using node_object_t::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<orthographic_camera_t>(outer, iid, out);
    }
};

} // namespace quorvel
