// The pinhole camera node: its values and window, its plugs, the application views (framing, view and
// projection matrices), class data and registration.
#include "core/cameras/pinhole_camera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "core/cameras/pinhole_camera_instance.h"
#include "core/framework/node_class.h"

namespace quorvel {

namespace {

// pi / 360: the fov in degrees to half its angle in radians
constexpr float half_radians_per_degree = 0.008726646f;

// Where the values are clamped (see pinhole_values_t).
constexpr float min_fov = 0.001f;
// The tangent of the half angle grows without bound towards 180 degrees. At 179 the window is
// about 229 high at distance 1, still easily handled in float.
constexpr float max_fov = 179.0f;
// The lower bound keeps the window's width above 0, which framing and the projection matrix divide
// by.
constexpr float min_aspect_ratio = 1e-4f;
constexpr float max_aspect_ratio = 1e4f;
// Larger lenses make importance overflow for the most oblique directions that still reach the image.
constexpr float max_lens_radius = 1e6f;
// Applies to each shift and tilt separately; their sum on one axis can reach 20 in either
// direction.
constexpr float max_shift_or_tilt = 10.0f;

// A null source stands for a plug without a usable value. The number read is passed on unchecked,
// so callers limit it themselves.
float value_of(const i_float_t* source, float fallback) { return source ? source->value() : fallback; }

// --- plugs ---

iface::any_map slider_plug_info(const char* ui_name, const char* desc, const char* scale, float min, float max,
                                float slider_min, float slider_max)
{
    // The entries describe the widget and limit nothing here: read() clamps with the constants
    // above, so a new range needs a change in both places. The slider's range may be narrower than
    // the permitted one, as for shifts, with -2 to 2 inside -10 to 10.
    iface::any_map info = camera_plug_info(ui_name, desc);
    info["widget_type"] = std::string("edit+slider");
    info["slider_scale"] = std::string(scale);
    info["min"] = min;
    info["max"] = max;
    info["slider_min"] = slider_min;
    info["slider_max"] = slider_max;
    return info;
}

// The default becomes the plug's initial source. It is separate from the defaults in
// pinhole_values_t, which read() falls back on when a source is null, so the two should be kept
// equal.
plug_declaration_t float_plug(std::int32_t index, const char* name, float value, iface::any_map info)
{
    return {index, name, {iids::i_float_t}, false, float_t::default_source(value), std::move(info)};
}

plug_declaration_t shift_or_tilt_plug(std::int32_t index, const char* name, const char* ui_name, const char* desc)
{
    return float_plug(index, name, 0.0f, slider_plug_info(ui_name, desc, "linear", -10.0f, 10.0f, -2.0f, 2.0f));
}

// The index is the plug's position in the caller's list, not the enumerator's number. The label
// case leaves the switch and is served by the final return, which also gives the function a result
// on every path.
plug_declaration_t pinhole_plug(std::int32_t index, pinhole_input_t input)
{
    switch (input) {
    case pinhole_input_t::fov:
        return float_plug(index, "fov", 64.0f,
                          slider_plug_info("Field of View",
                                           "Field-Of-View camera aperture. Changes the perspective distorsion of the "
                                           "camera.",
                                           "linear", 0.0f, 90.0f, 0.0f, 90.0f));
    case pinhole_input_t::aspect_ratio:
        return float_plug(index, "aspect_ratio", 1.0f,
                          camera_plug_info("Aspect Ratio",
                                    "Pixel aspect ratio, the pixel's width divided by the pixel's height.Normally this "
                                    "value is set to the output X resolution divided by the output Y resolution."));
    case pinhole_input_t::lens_radius:
        return float_plug(index, "lens_radius", 0.0f,
                          slider_plug_info("Lens Radius",
                                           "Lens radius to use for the depth of field effect. Set to zero to disable "
                                           "depth of field.",
                                           "log", 0.0f, 1000.0f, 0.0f, 1000.0f));
    case pinhole_input_t::focal_distance:
        return float_plug(index, "focal_distance", 1.0f,
                          camera_plug_info("Focal Distance",
                                    "Distance of focus for the depth of field effect. The objects on the plane at a "
                                    "distance equal to focal_distance are in focus."));
    case pinhole_input_t::auto_focus:
        return {index, "auto_focus", {iids::i_bool_t}, false, bool_t::default_source(false),
                camera_plug_info("Auto Focus",
                          "When enabled, the focal_distance parameter is ignored, and the focal distance used is the "
                          "distance of the object in the center of the camera.")};
    case pinhole_input_t::horizontal_shift:
        return shift_or_tilt_plug(index, "horizontal_shift", "Horizontal Shift",
                                  "Horizontal shift for off-center projection.");
    case pinhole_input_t::vertical_shift:
        return shift_or_tilt_plug(index, "vertical_shift", "Vertical Shift",
                                  "Vertical shift for off-center projection.");
    case pinhole_input_t::horizontal_tilt:
        return shift_or_tilt_plug(index, "horizontal_tilt", "Horizontal Tilt",
                                  "Horizontal tilt of the projection plane.");
    case pinhole_input_t::vertical_tilt:
        return shift_or_tilt_plug(index, "vertical_tilt", "Vertical Tilt", "Vertical tilt of the projection plane.");
    case pinhole_input_t::transform:
        return camera_transform_plug(index);
    case pinhole_input_t::label:
        break;
    }
    return camera_label_plug(index);
}

} // namespace

// --- values ---

pinhole_values_t pinhole_sources_t::read() const
{
    // Each default is used twice below: in place of a missing source, and as the fallback given to
    // clamped_or. Everything that computes a window or a matrix relies on the ranges set here and
    // does not check them again.
    const pinhole_values_t defaults;
    pinhole_values_t v;
    v.fov = clamped_or(value_of(fov, defaults.fov), defaults.fov, min_fov, max_fov);
    v.aspect_ratio = clamped_or(value_of(aspect_ratio, defaults.aspect_ratio), defaults.aspect_ratio,
                                min_aspect_ratio, max_aspect_ratio);
    // a radius of 0 or less is a pinhole for every operation
    v.lens_radius = clamped_or(value_of(lens_radius, 0.0f), 0.0f, 0.0f, max_lens_radius);
    v.focal_distance = clamped_or(value_of(focal_distance, defaults.focal_distance), defaults.focal_distance,
                                  pinhole_min_focal_distance, pinhole_max_focal_distance);
    // A missing source counts as switched off.
    v.auto_focus = auto_focus && auto_focus->value();
    v.horizontal_shift = clamped_or(value_of(horizontal_shift, 0.0f), 0.0f, -max_shift_or_tilt, max_shift_or_tilt);
    v.vertical_shift = clamped_or(value_of(vertical_shift, 0.0f), 0.0f, -max_shift_or_tilt, max_shift_or_tilt);
    v.horizontal_tilt = clamped_or(value_of(horizontal_tilt, 0.0f), 0.0f, -max_shift_or_tilt, max_shift_or_tilt);
    v.vertical_tilt = clamped_or(value_of(vertical_tilt, 0.0f), 0.0f, -max_shift_or_tilt, max_shift_or_tilt);
    return v;
}

// A source that does not answer the requested interface stores null, which read() later turns into
// the default. The reference returned by each query ends with its statement; get() merely hands
// over the pointer.
void pinhole_sources_t::assign(pinhole_input_t input, api::i_node1_t* source)
{
    switch (input) {
    case pinhole_input_t::fov:
        fov = iface::query<i_float_t>(source).get();
        break;
    case pinhole_input_t::aspect_ratio:
        aspect_ratio = iface::query<i_float_t>(source).get();
        break;
    case pinhole_input_t::lens_radius:
        lens_radius = iface::query<i_float_t>(source).get();
        break;
    case pinhole_input_t::focal_distance:
        focal_distance = iface::query<i_float_t>(source).get();
        break;
    case pinhole_input_t::auto_focus:
        auto_focus = iface::query<i_bool_t>(source).get();
        break;
    case pinhole_input_t::horizontal_shift:
        horizontal_shift = iface::query<i_float_t>(source).get();
        break;
    case pinhole_input_t::vertical_shift:
        vertical_shift = iface::query<i_float_t>(source).get();
        break;
    case pinhole_input_t::horizontal_tilt:
        horizontal_tilt = iface::query<i_float_t>(source).get();
        break;
    case pinhole_input_t::vertical_tilt:
        vertical_tilt = iface::query<i_float_t>(source).get();
        break;
    case pinhole_input_t::transform:
        transform = iface::query<i_transform_t>(source).get();
        break;
    case pinhole_input_t::label: {
        const auto text = iface::query<i_string_t>(source);
        // Unlike the other inputs, which keep the source and are read later, the label's text is
        // interned right here. A later change of the text takes effect after another assign.
        label = text ? label_t::intern(text->value()) : label_t();
        break;
    }
    }
}

pinhole_window_t pinhole_window(const pinhole_values_t& values)
{
    pinhole_window_t w;
    w.height = 2.0f * std::tan(values.fov * half_radians_per_degree);
    w.width = values.aspect_ratio * w.height;
    // A tilt moves the window as a shift does, and pinhole_tilt turns the frame to match. For a
    // pure tilt the two cancel at the centre: with width 2 and tilt 0.5 the centre is (1, 0, -1),
    // which lies exactly along -d for d = (-1, 0, 1) / sqrt(2). The view direction through the
    // centre thus stays where it was.
    const float hs = values.horizontal_shift + values.horizontal_tilt;
    const float vs = values.vertical_shift + values.vertical_tilt;
    w.left = w.width * (hs - 0.5f);
    w.right = w.width * (hs + 0.5f);
    w.bottom = w.height * (vs - 0.5f);
    w.top = w.height * (vs + 0.5f);
    return w;
}

tilt_frame_t pinhole_tilt(const pinhole_values_t& values, const pinhole_window_t& window)
{
    tilt_frame_t tilt;
    // The third component is 1 before normalizing, so the vector cannot have length 0, nor can d
    // be parallel to the y axis used in the next cross product. Without tilt the frame is the
    // identity: d = +z, r = +x, u = +y.
    tilt.d = normalize(vector4_t{-window.width * values.horizontal_tilt, -window.height * values.vertical_tilt, 1.0f,
                                 0.0f});
    tilt.r = normalize(cross(vector4_t{0.0f, 1.0f, 0.0f, 0.0f}, tilt.d));
    tilt.u = normalize(cross(tilt.d, tilt.r));
    return tilt;
}

// --- application views ---

void pinhole_frame_bounds(const pinhole_values_t& values, const std::array<float, 6>& box, const sml::float3& eye,
                          const sml::float3& target, const sml::float3& up, sml::float3& out_eye,
                          sml::float3& out_target, sml::float3& out_up, float& left, float& right, float& bottom,
                          float& top, float& near, float& far)
{
    // This test comes before any arithmetic on the box. On refusal the eye, target and up are
    // copied through, while the window and depth outputs are not written, so callers must not
    // expect values in them.
    if (!framable(box, eye, target, up)) {
        out_eye = eye;
        out_target = target;
        out_up = up;
        return;
    }
    const pinhole_window_t window = pinhole_window(values);
    const view_frame_t view = look_at_frame(eye, target, up);

    // The direction of the window's centre as the rendering camera sees it: the centre in tilted camera
    // space, taken back through the tilt and then to the world along the view frame (camera x is -left,
    // camera z is -forward).
    const tilt_frame_t tilt = pinhole_tilt(values, window);
    // z is -1 because the window's edges are measured at distance 1 and the camera looks along -z.
    const vector4_t centre{0.5f * (window.left + window.right), 0.5f * (window.bottom + window.top), -1.0f, 0.0f};
    const vector4_t untilted{dot3(centre, tilt.r), dot3(centre, tilt.u), dot3(centre, tilt.d), 0.0f};
    const vector4_t D = normalize(-untilted.x * view.left + untilted.y * view.up - untilted.z * view.forward);
    // W points to the left and Z upwards as seen along D. Looking along -z with +y up, W = y x
    // (-z) = -x and Z = (-z) x (-x) = +y. Together with D they form an orthonormal basis in which
    // the box is measured.
    const vector4_t W = normalize(cross(view.up, D));
    const vector4_t Z = normalize(cross(D, W));

    // Starting with the minima at +infinity and the maxima at -infinity lets the first corner
    // replace them all.
    float w_min = INFINITY, w_max = -INFINITY, z_min = INFINITY, z_max = -INFINITY, d_min = INFINITY, d_max = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the counter choose minimum or maximum for x, y and z. Corner 5, binary
        // 101, takes the maximum x, the minimum y and the maximum z.
        const vector4_t p{box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2], 0.0f};
        w_min = std::min(w_min, dot3(W, p));
        w_max = std::max(w_max, dot3(W, p));
        z_min = std::min(z_min, dot3(Z, p));
        z_max = std::max(z_max, dot3(Z, p));
        d_min = std::min(d_min, dot3(D, p));
        d_max = std::max(d_max, dot3(D, p));
    }

    // The sign flips because W points left while the window's x runs right; Z and the window's y
    // agree, so d needs no change.
    const float e = -centre.x;
    const float d = centre.y;
    const float theta_e = std::atan2(e, 1.0f);
    const float theta_d = std::atan2(d, 1.0f);
    // For a centred window the angle is 0 and the formula shrinks to extent / width: a box 2 wide
    // seen through a window 2 wide, a fov of 90, needs a distance of 1. An off-centre window adds
    // the terms for its slanted axis. The height is treated in the same way.
    const float dist_w = (w_max - w_min) * (std::sqrt(1.0f + e * e) + 0.5f * window.width * std::sin(theta_e)) /
                         (window.width * std::cos(theta_e));
    const float dist_z = (z_max - z_min) * (std::sqrt(1.0f + d * d) + 0.5f * window.height * std::sin(theta_d)) /
                         (window.height * std::cos(theta_d));
    // The larger distance satisfies both directions.
    float dist = std::max(dist_w, dist_z);
    // a box without extent across the view (a point) would put the eye on the aim point and the target on
    // the eye, which leaves no view direction: step back one unit instead
    if (!(dist > 0.0f))
        dist = 1.0f;

    // The point is rebuilt from its coordinates along D, Z and W: the middle of the box across the
    // view, but its nearest depth. Measuring the distance from that front side keeps the part
    // closest to the eye, which looks largest, within the window.
    const vector4_t aim = d_min * D + (0.5f * (z_min + z_max)) * Z + (0.5f * (w_min + w_max)) * W;
    const vector4_t new_eye = aim - dist * D;
    out_eye = to_float3(new_eye);
    // The target is the aim point projected onto the line through the new eye along the original
    // forward direction. A shifted window therefore displaces the eye and leaves the viewing
    // direction unchanged; without a shift the target is the aim point itself.
    out_target = to_float3(new_eye + dot3(aim - new_eye, view.forward) * view.forward);
    out_up = up;
    left = window.left;
    right = window.right;
    bottom = window.bottom;
    top = window.top;
    // Constants that do not depend on the box. Given to pinhole_projection_matrix as they are,
    // they fail its near > 0 condition and select the fallback depths.
    near = -0.5f;
    far = 0.5f;
}

void pinhole_view_matrix(const pinhole_sources_t& sources, float* out)
{
    if (!sources.transform) {
        write_matrix(out, identity_matrix_rows);
        return;
    }
    // The tilt frame depends on the window's size, and so on fov and aspect ratio too; a change of
    // either alters this matrix whenever a tilt is set.
    const pinhole_values_t values = sources.read();
    write_row_major(camera_transform(sources.transform, pinhole_tilt(values, pinhole_window(values))).world_to_camera,
                    out);
}

void pinhole_projection_matrix(const pinhole_values_t& values, float near, float far, float* out)
{
    // A perspective projection needs 0 < near < far, all finite; otherwise the render view's own fallback.
    if (!(near > 0.0f && far > near && far <= FLT_MAX)) {
        // Both depths are replaced together, so a good one is not paired with a foreign one. NaN
        // in either also ends up here, because every comparison with it is false and the condition
        // is negated.
        near = fallback_near;
        far = fallback_far;
    }
    // the depth range widened by 1 % at each end, the near plane kept in front of the eye
    const float margin = 0.01f * (far - near);
    // For 0.1 and 100 the margin is 0.999, which would put the near plane behind the eye, so n
    // becomes 0.05 and f 100.999. For 10 and 20 the margin is 0.1, giving 9.9 and 20.1.
    float n = near - margin;
    if (!(n > 0.0f))
        n = 0.5f * near;
    const float f = far + margin;

    const pinhole_window_t window = pinhole_window(values);
    // The edges grow in proportion to n, which then cancels: 2n / (r - l) equals 2 / width.
    // Widening the depth range therefore leaves the field of view untouched.
    const float l = n * window.left, r = n * window.right, b = n * window.bottom, t = n * window.top;
    // Rows are written one after another for column vectors. The last row sets w = -z, so after
    // the division z = -n maps to -1 and z = -f to 1.
    write_matrix(out, {2.0f * n / (r - l), 0.0f, (r + l) / (r - l), 0.0f,
                0.0f, 2.0f * n / (t - b), (t + b) / (t - b), 0.0f,
                0.0f, 0.0f, -(f + n) / (f - n), -2.0f * f * n / (f - n),
                0.0f, 0.0f, -1.0f, 0.0f});
}

iface::iptr<i_camera_factory_t> make_pinhole_camera_factory(const pinhole_sources_t& sources)
{
    return iface::iptr<i_camera_factory_t>(new pinhole_camera_factory_t(sources));
}

// --- class data ---

node_class_description_t describe_pinhole_camera(const iface::guid_t& clsid, const iface::guid_set& interfaces,
                                                 const std::vector<pinhole_input_t>& inputs)
{
    // Plugs are numbered by their place in the list passed in, so a class with a different
    // selection of inputs still gets consecutive indices from 0.
    std::vector<plug_declaration_t> plugs;
    for (std::size_t index = 0; index < inputs.size(); ++index)
        plugs.push_back(pinhole_plug(static_cast<std::int32_t>(index), inputs[index]));
    return node_class_description_t{
        clsid,
        node_class_info(clsid, interfaces),
        "Simple camera implementing the pinhole camera model with additional depth of field effect.",
        {"http://en.wikipedia.org/wiki/Pinhole_camera",
         light_path_expressions_reference},
        std::move(plugs)};
}

const std::vector<pinhole_input_t>& pinhole_camera_imp_t::inputs()
{
    // The order is the plug numbering, from fov at 0 to label at 10. Inserting or moving an entry
    // renumbers the plugs behind it.
    static const std::vector<pinhole_input_t> all{
        pinhole_input_t::fov,              pinhole_input_t::aspect_ratio,    pinhole_input_t::lens_radius,
        pinhole_input_t::focal_distance,   pinhole_input_t::auto_focus,      pinhole_input_t::horizontal_shift,
        pinhole_input_t::vertical_shift,   pinhole_input_t::horizontal_tilt, pinhole_input_t::vertical_tilt,
        pinhole_input_t::transform,        pinhole_input_t::label};
    return all;
}

const node_class_data_t& pinhole_camera_imp_t::class_data()
{
    // Built on the first call and shared afterwards. As a local static, like the list in inputs(),
    // it is ready whenever it is first asked for, even while other globals are still being
    // initialized.
    static const node_class_data_t data(
        describe_pinhole_camera(api::clsids::PinholeCamera, answered_interfaces(), inputs()));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<pinhole_camera_t>());

} // namespace quorvel
