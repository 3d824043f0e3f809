// What every camera shares: factory and instance reference counting, camera vertices, the bounding-sphere
// rule, the lens mapping, the guarded world-to-camera map and the framing helpers.
#include "core/cameras/camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/framework/vector.h"
#include "core/values/look_at_transform.h"
#include "core/values/text.h"

namespace quorvel {

namespace {

// The nearest float to 1.05.
constexpr float sphere_margin = 1.05f;

// Only x, y and z of `v` take part, so a point loses its w = 1 here and camera_transform has to
// restore it.
vector4_t tilted(const vector4_t& v, const tilt_frame_t& tilt) { return apply_to_direction(tilt.r, tilt.u, tilt.d, v); }

} // namespace

// --- factory ---

bool camera_factory_base_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    if (iid != iface::i_unknown_t::iid && iid != i_camera_factory_t::iid)
        return false;
    // The reference handed out belongs to the caller, who must balance it with release().
    add_ref();
    *static_cast<i_camera_factory_t**>(out) = this;
    return true;
}

std::int32_t camera_factory_base_t::release()
{
    // The acquire-release order makes what other threads did before dropping their references
    // visible to the thread that deletes. The result is kept in a local because the members are
    // gone after `delete this`.
    const std::int32_t count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// --- instance ---

camera_instance_base_t::camera_instance_base_t(label_t label) : label_(label)
{
    // no owner, one all-null face group, the camera kind
    shading_.face_groups.resize(1);
    shading_.flags = camera_vertex_kind;
    // Fills shading_S_ and shading_T_, which start as zeros, so that the vertex frame is complete
    // even before a camera sets its own view direction.
    set_frame(view_direction_);
}

bool camera_instance_base_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    if (iid != iface::i_unknown_t::iid && iid != i_camera_instance_t::iid)
        return false;
    add_ref();
    *static_cast<i_camera_instance_t**>(out) = this;
    return true;
}

std::int32_t camera_instance_base_t::release()
{
    const std::int32_t count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // Instances start at count 0, so the release that balances a first add_ref() or
    // query_interface() already deletes the object. An instance that went that way must not be
    // passed to destroy_instance() as well.
    if (count == 0)
        delete this;
    return count;
}

bounding_sphere_t& camera_instance_base_t::enlarge_bounding_sphere(bounding_sphere_t& out,
                                                                   const bounding_sphere_t& in) const
{
    const float distance = std::sqrt(length_squared3(in.centre - position_));
    out.centre = in.centre;
    // Keeps the camera inside the sphere with 5% to spare: at distance 10, a radius of 2 grows to
    // 10.5, while a radius of 20 stays. With a NaN distance std::max returns its first argument,
    // the given radius.
    out.radius = std::max(in.radius, sphere_margin * distance);
    return out;
}

void camera_instance_base_t::set_frame(const vector4_t& view_direction)
{
    surface_hit_t frame;
    frame.Ns = view_direction;
    // Derives both tangent pairs from the normal in a scratch hit record, from which they are
    // copied into the members that fill_vertex hands out.
    set_frame_from_normal(frame, view_direction);
    view_direction_ = view_direction;
    tangent_ = frame.dPdu;
    bitangent_ = frame.dPdv;
    shading_S_ = frame.S;
    shading_T_ = frame.T;
}

void camera_instance_base_t::fill_vertex(surface_hit_t& vertex, const vector4_t& P) const
{
    vertex.instance_id = -1;
    vertex.primitive_id = -1;
    vertex.u = 0.0f;
    vertex.v = 0.0f;
    vertex.t = INFINITY;
    vertex.P = P;
    vertex.Ng = view_direction_;
    vertex.dPdu = tangent_;
    vertex.dPdv = bitangent_;
    vertex.Ns = view_direction_;
    vertex.S = shading_S_;
    vertex.T = shading_T_;
    vertex.tex_u = 0.0f;
    vertex.tex_v = 0.0f;
    vertex.epsilon_scale = 0.0f;
    vertex.face_group = 0;
    // The vertex points into this instance, so its shading record must not be read after the
    // instance has been destroyed.
    vertex.shading = &shading_;
    vertex.instance = nullptr;
}

// --- arithmetic ---

camera_transform_t camera_transform(const i_transform_t* source, const tilt_frame_t& tilt)
{
    const affine_matrix_t* given = source ? &source->matrices()->matrix : nullptr;
    // Tries the source's matrix first and the identity second, and returns the first map that is
    // finite in both directions. A null source skips straight to the identity.
    for (const affine_matrix_t* m : {given, &identity_affine_matrix}) {
        if (!m)
            continue;
        camera_transform_t result;
        result.world_to_camera = {tilted(m->x_axis, tilt), tilted(m->y_axis, tilt), tilted(m->z_axis, tilt),
                                  tilted(m->origin, tilt)};
        // Must come before the inversion below, which needs the origin to be a point rather than a
        // direction.
        result.world_to_camera.origin.w = 1.0f;
        result.camera_to_world = make_transform_data(identity_affine_matrix, result.world_to_camera).inverse_matrix;
        if (finite(result.world_to_camera) && finite(result.camera_to_world))
            return result;
    }
    // unreachable while the tilt is finite: the identity tilted by an orthonormal frame is invertible
    return {identity_affine_matrix, identity_affine_matrix};
}

float clamped_or(float value, float fallback, float low, float high)
{
    // NaN has to go before the clamp, because std::max and std::min would both return it unchanged
    // here. The fallback is clamped too, and infinities end at the nearer bound.
    if (std::isnan(value))
        value = fallback;
    return std::min(std::max(value, low), high);
}

// --- framing ---

bool framable(const std::array<float, 6>& box, const sml::float3& eye, const sml::float3& target,
              const sml::float3& up)
{
    // The box holds its three minima in entries 0 to 2 and its maxima in 3 to 5. A flat box, with
    // a minimum equal to its maximum, passes.
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(box[axis]) || !std::isfinite(box[axis + 3]) || box[axis] > box[axis + 3] ||
            !std::isfinite(eye[axis]) || !std::isfinite(target[axis]) || !std::isfinite(up[axis]))
            return false;
    return true;
}

view_frame_t look_at_frame(const sml::float3& eye, const sml::float3& target, const sml::float3& up)
{
    view_frame_t frame;
    frame.forward = normalize(to_vector(target) - to_vector(eye));
    if (length_squared3(frame.forward) == 0.0f)
        frame.forward = vector4_t{0.0f, 0.0f, 1.0f, 0.0f};
    // A candidate parallel to the view gives a zero cross product and the next one is tried; +y
    // and +z cannot both be parallel to it, so `left` ends up non-zero. Looking along (0, -1, 0)
    // with up (0, 1, 0), the first two fail and +z gives left (1, 0, 0) and up (0, 0, 1).
    for (const vector4_t& candidate : {to_vector(up), vector4_t{0, 1, 0, 0}, vector4_t{0, 0, 1, 0}}) {
        frame.left = normalize(cross(candidate, frame.forward));
        if (length_squared3(frame.left) > 0.0f)
            break;
    }
    // Recomputed from the two perpendicular unit vectors, because the given up vector may lean
    // along the view.
    frame.up = normalize(cross(frame.forward, frame.left));
    return frame;
}

// --- node helpers ---

iface::any_map camera_plug_info(const char* ui_name, const char* desc)
{
    iface::any_map info;
    // Stored as std::string, so that the map holds the text itself and readers must ask for that
    // type, not for a char pointer.
    info["ui-name"] = std::string(ui_name);
    info["desc"] = std::string(desc);
    return info;
}

iface::iptr<api::i_node1_t> new_look_at_transform()
{
    iface::iptr<api::i_node1_t> node;
    lookat_transform_t::create(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

plug_declaration_t camera_transform_plug(std::int32_t index)
{
    // Passes the address of new_look_at_transform, so building the declaration creates no node.
    return {index, "transform", {iids::i_transform_t}, false, &new_look_at_transform,
            camera_plug_info("Transform", "Camera transformation.")};
}

plug_declaration_t camera_label_plug(std::int32_t index)
{
    return {index, "label", {iids::i_string_t}, false, string_t::default_source(std::string()),
            camera_plug_info("Label", "Label to be used in Light Path Expressions.")};
}

const char* const light_path_expressions_reference =
    "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions";

// Copies all 16 floats without a check, so `out` must point to room for them.
void write_matrix(float* out, const std::array<float, 16>& rows) { std::copy(rows.begin(), rows.end(), out); }

} // namespace quorvel
