// The pinhole camera nodes: a perspective projection with a vertical field of view and an aspect ratio, a
// thin lens for depth of field (optionally focused on what the centre of the view shows), a shifted window
// and a tilted projection plane. PinholeCamera is the renderer's default camera; the deprecated pinhole
// camera shares this base with fewer plugs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/api/camera.h"
#include "core/cameras/camera.h"
#include "core/framework/class_table.h"
#include "core/framework/node.h"
#include "core/values/bool.h"
#include "core/values/float.h"
#include "core/values/text.h"

namespace quorvel {

// The camera's values as render time and the application views use them, each already made usable:
// a value that is not a number reads as its plug's default, and every value is clamped to its range.
struct pinhole_values_t {
    float fov = 64.0f;          // full vertical angle in degrees, in [0.001, 179]
    float aspect_ratio = 1.0f;  // window width over height, in [1e-4, 1e4]
    float lens_radius = 0.0f;   // 0 is a pinhole, as is any radius of 0 or less; at most 1e6
    float focal_distance = 1.0f; // in [1e-5, 1e18]
    bool auto_focus = false;
    float horizontal_shift = 0.0f; // the four in [-10, 10], the plugs' "min" and "max"
    float vertical_shift = 0.0f;
    float horizontal_tilt = 0.0f;
    float vertical_tilt = 0.0f;
};

// Where the plane in focus may lie, auto focus included.
constexpr float pinhole_min_focal_distance = 1e-5f;
constexpr float pinhole_max_focal_distance = 1e18f;

// The window on the plane z = -1 of camera space.
struct pinhole_window_t {
    float height; // 2 tan(fov / 2)
    float width;  // aspect ratio times height
    float left, right, bottom, top;
};

pinhole_window_t pinhole_window(const pinhole_values_t& values);
// The rotation of the projection plane: d = normalize(-width ht, -height vt, 1), r = normalize(y x d),
// u = normalize(d x r). The same for rendering, the view matrix and framing.
tilt_frame_t pinhole_tilt(const pinhole_values_t& values, const pinhole_window_t& window);

// The inputs of a pinhole camera, in the order of the current class's plugs.
enum class pinhole_input_t : std::int32_t {
    fov,
    aspect_ratio,
    lens_radius,
    focal_distance,
    auto_focus,
    horizontal_shift,
    vertical_shift,
    horizontal_tilt,
    vertical_tilt,
    transform,
    label,
};

// The nodes a pinhole camera reads (no references: the node's plug connections or, in a factory, the
// factory's own references keep them alive) and its interned label. A missing fov, aspect-ratio, lens or
// focal source reads as its plug's default; a missing auto focus as false, shift or tilt as 0, transform as
// the identity.
struct pinhole_sources_t {
    i_float_t* fov = nullptr;
    i_float_t* aspect_ratio = nullptr;
    i_float_t* lens_radius = nullptr;
    i_float_t* focal_distance = nullptr;
    i_bool_t* auto_focus = nullptr;
    i_float_t* horizontal_shift = nullptr;
    i_float_t* vertical_shift = nullptr;
    i_float_t* horizontal_tilt = nullptr;
    i_float_t* vertical_tilt = nullptr;
    i_transform_t* transform = nullptr;
    label_t label;

    pinhole_values_t read() const;
    // Takes the input from `source`: the source's interface for it, or none when it does not answer it;
    // the label's text is read and interned (no string interface: the null label).
    void assign(pinhole_input_t input, api::i_node1_t* source);
};

// The application views, shared by both pinhole classes.
void pinhole_frame_bounds(const pinhole_values_t& values, const std::array<float, 6>& box, const sml::float3& eye,
                          const sml::float3& target, const sml::float3& up, sml::float3& out_eye,
                          sml::float3& out_target, sml::float3& out_up, float& left, float& right, float& bottom,
                          float& top, float& near, float& far);
void pinhole_view_matrix(const pinhole_sources_t& sources, float* out);
void pinhole_projection_matrix(const pinhole_values_t& values, float near, float far, float* out);
iface::iptr<i_camera_factory_t> make_pinhole_camera_factory(const pinhole_sources_t& sources);

// The description of a pinhole class whose plugs are `inputs`, plug k taking input inputs[k].
node_class_description_t describe_pinhole_camera(const iface::guid_t& clsid, const iface::guid_set& interfaces,
                                                 const std::vector<pinhole_input_t>& inputs);

// The inner object of both pinhole classes: the camera interfaces, the sources and the application views.
// `Class` supplies `class_data()` and `static const std::vector<pinhole_input_t>& inputs()`.
template <class Class>
class pinhole_camera_base_imp_t : public node_t<Class, i_camera_t, api::i_camera_t, api::i_projection_camera_t> {
    using base_t = node_t<Class, i_camera_t, api::i_camera_t, api::i_projection_camera_t>;

public:
    using base_t::base_t;

    iface::iptr<i_camera_factory_t> create_factory() override { return make_pinhole_camera_factory(sources_); }

    void frame_bounds(const std::array<float, 6>& box, const sml::float3& eye, const sml::float3& target,
                      const sml::float3& up, sml::float3& out_eye, sml::float3& out_target, sml::float3& out_up,
                      float& left, float& right, float& bottom, float& top, float& near, float& far) const override
    {
        pinhole_frame_bounds(sources_.read(), box, eye, target, up, out_eye, out_target, out_up, left, right, bottom,
                             top, near, far);
    }
    void get_view_matrix(float* out) const override { pinhole_view_matrix(sources_, out); }
    void get_projection_matrix(float* out, float near, float far) const override
    {
        pinhole_projection_matrix(sources_.read(), near, far, out);
    }

    // The node base has connected a default to an unconnected plug before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        const pinhole_input_t* input = input_at(plug->index());
        if (!input)
            return;
        const auto& connections = plug->connections();
        sources_.assign(*input, connections.empty() ? nullptr : connections.begin()->get());
    }
    // The source may go with its connection: it is forgotten until the next update reads the plug again.
    void on_disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&) override
    {
        if (const pinhole_input_t* input = input_at(plug->index()))
            sources_.assign(*input, nullptr);
    }

    const pinhole_sources_t& sources() const { return sources_; }

protected:
    static const pinhole_input_t* input_at(std::int32_t index)
    {
        const std::vector<pinhole_input_t>& inputs = Class::inputs();
        return index >= 0 && static_cast<std::size_t>(index) < inputs.size() ? &inputs[index] : nullptr;
    }

    pinhole_sources_t sources_;
};

class pinhole_camera_imp_t final : public pinhole_camera_base_imp_t<pinhole_camera_imp_t> {
public:
    using pinhole_camera_base_imp_t::pinhole_camera_base_imp_t;
    static const node_class_data_t& class_data();
    // All eleven inputs, in their order.
    static const std::vector<pinhole_input_t>& inputs();
};

// PinholeCamera: `pinhole_camera_t::create(outer, iid, out)` makes one with its eleven plugs, as the renderer
// does for the default of its "camera" plug.
class pinhole_camera_t final : public node_object_t<pinhole_camera_imp_t> {
public:
    using pinhole_camera_imp_t = quorvel::pinhole_camera_imp_t;
    using node_object_t::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<pinhole_camera_t>(outer, iid, out);
    }
};

} // namespace quorvel
