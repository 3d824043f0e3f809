// The application's views of a camera node: fitting the view to a box, and the OpenGL matrices that the
// render view draws with. They only read the node's inputs and run on the GUI thread.
#pragma once

#include <array>

#include "core/api/ids.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_camera_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_camera_t;

    // A look-at placement (eye, target, up) that shows the whole box, and the window and depth values that
    // go with it; the caller writes them to the look-at transform and to the camera's plugs of those names.
    // The box is six floats: minimum x, y, z, then maximum. Input that cannot be framed (the empty box, any
    // other box with a minimum above its maximum, a box, eye, target or up with a component that is not
    // finite) gives back eye, target and up unchanged and leaves the six window and depth outputs as they
    // were.
    virtual void frame_bounds(const std::array<float, 6>& box, const sml::float3& eye, const sml::float3& target,
                              const sml::float3& up, sml::float3& out_eye, sml::float3& out_target,
                              sml::float3& out_up, float& left, float& right, float& bottom, float& top, float& near,
                              float& far) const = 0;
};

// Matrices in OpenGL's column-vector convention, 16 floats row after row: element (r, c) at 4 r + c.
struct i_projection_camera_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_projection_camera_t;

    // World to camera space, as the render-time camera uses it; the identity without a transform input.
    virtual void get_view_matrix(float* out) const = 0;
    // Camera space to clip space for the camera's window, with the given near and far distances.
    virtual void get_projection_matrix(float* out, float near, float far) const = 0;
};

} // namespace quorvel::api
