// The orthographic camera node: values, plugs, the application views (framing, view and projection
// matrices), class data and registration.
#include "core/cameras/orthographic_camera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "core/cameras/orthographic_camera_instance.h"
#include "core/framework/node_class.h"

namespace quorvel {

namespace {

// Holds the sources behind a parallel camera's plugs and derives its window, matrices and framing
// from them. Plug updates store bare source pointers, a disconnect clears them, and read() fetches
// the current values and makes them usable each time it is called. The projection matrix goes
// through read(), while the factory receives the sources themselves; framing works from its
// arguments alone. The first six plug indices also index the table of names and defaults, the
// source array and the values in read(), so their order must change everywhere together.
enum plug_index : std::int32_t { left_plug, right_plug, bottom_plug, top_plug, near_plug, far_plug, transform_plug,
                                 label_plug };

// Keeps the window's area finite: sides of at most about 2e18 give 4e36, below the float maximum
// of about 3.4e38.
constexpr float max_coordinate = 1e18f;
// The floor for positions near 0, where a limit relative to the position would vanish.
constexpr float min_extent = 1e-6f;
// The framed window's margin: 10 % of the box's extent, half on each side.
constexpr float half_window_with_margin = 0.55f;
// The eye's distance from the box centre: 0.6 times the depth extent enlarged by the same 10 %.
constexpr float eye_distance_factor = 0.66f;

struct window_plug_t {
    const char* name;
    const char* ui_name;
    const char* desc;
    float default_value;
};

// These defaults serve twice, as the plugs' default sources and as the fallbacks in read(), so a
// missing source and an untouched plug give the same value.
constexpr window_plug_t window_plugs[6] = {
    {"left", "Left", "Position of the viewing frustum's left plane.", -1.0f},
    {"right", "Right", "Position of the viewing frustum's right plane.", 1.0f},
    {"bottom", "Bottom", "Position of the viewing frustum's bottom plane.", -1.0f},
    {"top", "Top", "Position of the viewing frustum's top plane.", 1.0f},
    {"near", "Near", "Position of the viewing frustum's near plane.", -1.0f},
    {"far", "Far", "Position of the viewing frustum's far plane.", 1.0f},
};

} // namespace

// --- values ---

void widen_extent(float low, float& high)
{
    // At low = 1000 the limit is about 0.00048, several float steps wide, so adding it to low
    // really changes the number. A fixed 1e-6 would be lost in rounding there.
    const float smallest = std::max(min_extent, 4.0f * FLT_EPSILON * std::fabs(low));
    const float extent = high - low;
    // Only high moves. An extent of exactly 0 is widened upwards, and a negative one stays
    // negative, which keeps a mirrored window mirrored. NaN would pass through unchanged, so
    // callers deal with it first.
    if (std::fabs(extent) < smallest)
        high = low + (extent < 0.0f ? -smallest : smallest);
}

orthographic_values_t orthographic_sources_t::read() const
{
    float v[6];
    for (int i = 0; i < 6; ++i) {
        const float fallback = window_plugs[i].default_value;
        // Clamping comes before widening, because widen_extent needs finite numbers.
        v[i] = clamped_or(window[i] ? window[i]->value() : fallback, fallback, -max_coordinate, max_coordinate);
    }
    widen_extent(v[left_plug], v[right_plug]);
    widen_extent(v[bottom_plug], v[top_plug]);
    widen_extent(v[near_plug], v[far_plug]);
    return orthographic_values_t{v[0], v[1], v[2], v[3], v[4], v[5]};
}

void orthographic_sources_t::assign(std::int32_t index, api::i_node1_t* source)
{
    if (index >= left_plug && index <= far_plug) {
        // The pointer outlives the temporary reference that query returns, so it is valid only
        // while something else, here the plug's connection, holds the source.
        window[index] = iface::query<i_float_t>(source).get();
    } else if (index == transform_plug) {
        transform = iface::query<i_transform_t>(source).get();
    } else if (index == label_plug) {
        const auto text = iface::query<i_string_t>(source);
        // Unlike the window values, the text is taken now, so a changed string reaches the label
        // only through another call of assign.
        label = text ? label_t::intern(text->value()) : label_t();
    }
}

// --- node ---

iface::iptr<i_camera_factory_t> orthographic_camera_imp_t::create_factory()
{
    return iface::iptr<i_camera_factory_t>(new orthographic_camera_factory_t(sources_));
}

void orthographic_camera_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    const auto& connections = plug->connections();
    // Only the first connection counts; a plug with none clears its source.
    sources_.assign(plug->index(), connections.empty() ? nullptr : connections.begin()->get());
}

void orthographic_camera_imp_t::on_disconnect(const iface::iptr<api::i_plug1_t>& plug,
                                              const iface::iptr<api::i_node1_t>&)
{
    // the source may go with its connection: forget it until the next update reads the plug again
    sources_.assign(plug->index(), nullptr);
}

void orthographic_camera_imp_t::frame_bounds(const std::array<float, 6>& box, const sml::float3& eye,
                                             const sml::float3& target, const sml::float3& up, sml::float3& out_eye,
                                             sml::float3& out_target, sml::float3& out_up, float& left, float& right,
                                             float& bottom, float& top, float& near, float& far) const
{
    // Without a usable box or view the three vectors are passed through and the six window values
    // are not written, so they keep what the caller put there.
    if (!framable(box, eye, target, up)) {
        out_eye = eye;
        out_target = target;
        out_up = up;
        return;
    }
    const view_frame_t view = look_at_frame(eye, target, up);
    float s_min = INFINITY, s_max = -INFINITY, u_min = INFINITY, u_max = -INFINITY, d_min = INFINITY, d_max = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner pick the low or high bound per axis: corner 5 takes the high x,
        // low y and high z.
        const vector4_t p{box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2], 0.0f};
        s_min = std::min(s_min, dot3(view.left, p));
        s_max = std::max(s_max, dot3(view.left, p));
        u_min = std::min(u_min, dot3(view.up, p));
        u_max = std::max(u_max, dot3(view.up, p));
        d_min = std::min(d_min, dot3(view.forward, p));
        d_max = std::max(d_max, dot3(view.forward, p));
    }
    // A box 10 wide along the view's side axis gives right = 5.5, a window of 11. Only the extents
    // matter, since the eye is placed on the line through the box's centre.
    right = half_window_with_margin * (s_max - s_min);
    left = -right;
    top = half_window_with_margin * (u_max - u_min);
    bottom = -top;
    near = 0.0f;
    far = 1.0e9f;

    // For a depth of 10 the eye stands 6.6 from the centre. The box reaches 5 towards it, so its
    // nearest point is still 1.6 in front of the eye and of the near plane at 0.
    float k = eye_distance_factor * (d_max - d_min);
    // a box without depth along the view would put eye and target on one point, which has no view
    // direction: step back by the window's size instead (or one unit for a point)
    if (!(k > 0.0f))
        k = std::max({right, top, 1.0f});
    const vector4_t centre{0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]), 0.5f * (box[2] + box[5]), 0.0f};
    out_eye = to_float3(centre - k * view.forward);
    // The target lies as far beyond the centre as the eye lies before it, so the two are 2k apart
    // and never coincide.
    out_target = to_float3(centre + k * view.forward);
    out_up = up;
}

void orthographic_camera_imp_t::get_view_matrix(float* out) const
{
    // A missing transform means the identity, so camera space is then world space.
    if (!sources_.transform) {
        write_matrix(out, identity_matrix_rows);
        return;
    }
    write_row_major(camera_transform(sources_.transform).world_to_camera, out);
}

void orthographic_camera_imp_t::get_projection_matrix(float* out, float near, float far) const
{
    // One unusable value replaces both, so a fallback is never paired with a caller's number.
    if (!(std::isfinite(near) && std::isfinite(far))) {
        near = fallback_near;
        far = fallback_far;
    }
    // Equal planes would make f - n zero and the depth row below divide by it; read() does the
    // same for the window sides.
    widen_extent(near, far);
    const orthographic_values_t v = sources_.read();
    const float l = v.left, r = v.right, b = v.bottom, t = v.top, n = near, f = far;
    // Maps the window and depth range to [-1, 1]: with left 0 and right 4 the first row is 0.5 x -
    // 1, and with near 1 and far 3 the depth row is -z - 2, taking z = -1 to -1 and z = -3 to 1.
    write_matrix(out, {2.0f / (r - l), 0.0f, 0.0f, -(r + l) / (r - l),
                0.0f, 2.0f / (t - b), 0.0f, -(t + b) / (t - b),
                0.0f, 0.0f, -2.0f / (f - n), -(f + n) / (f - n),
                0.0f, 0.0f, 0.0f, 1.0f});
}

// --- class data ---

const node_class_data_t& orthographic_camera_imp_t::class_data()
{
    static const node_class_data_t data([] {
        std::vector<plug_declaration_t> plugs;
        // Each window plug is pushed at the position equal to its index, and transform and label
        // follow in enum order.
        for (std::int32_t i = left_plug; i <= far_plug; ++i) {
            const window_plug_t& plug = window_plugs[i];
            plugs.push_back({i, plug.name, {iids::i_float_t}, false, float_t::default_source(plug.default_value),
                             camera_plug_info(plug.ui_name, plug.desc)});
        }
        plugs.push_back(camera_transform_plug(transform_plug));
        plugs.push_back(camera_label_plug(label_plug));
        const iface::guid_t& clsid = api::clsids::OrthographicCamera;
        return node_class_description_t{
            clsid,
            node_class_info(clsid, answered_interfaces()),
            "Orthographic camera model, i.e. a view with all rays parallel to the view direction.",
            {"http://en.wikipedia.org/wiki/Orthographic_projection",
             light_path_expressions_reference},
            std::move(plugs)};
    }());
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<orthographic_camera_t>());

} // namespace quorvel
