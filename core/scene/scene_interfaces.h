// The render-time interfaces through which the core reaches the scene: the scene itself, anything placed
// in it, surface instances and geometry; and the application's views of scene, instance and geometry.
//
// Every query only reads the object and writes the caller's records, so render threads call them at once;
// the objects change only inside node updates, while nothing queries them. Arrays of pointers that these
// interfaces hand out belong to the object and stay valid until it is rebuilt.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include <embree3/rtcore.h>

#include "core/framework/ids.h"
#include "core/framework/bounds.h"
#include "core/scene/hit.h"
#include "core/framework/ray.h"

namespace quorvel {

class render_context_t;
struct i_environment_emission_t;
struct i_surface_instance_t;

// Anything placed in the scene: surface instances, environments, the null instance.
struct i_instance_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_instance_t;

    // The geometry has no area (the point geometry only).
    virtual bool is_point() const = 0;
    virtual bool is_emissive() const = 0;
    virtual bool is_environment() const = 0;
    // The flags of the instance's shading record.
    virtual std::uint32_t flags() const = 0;
    virtual const affine_matrix_t* transform() const = 0;
    // Completes a hit whose instance_id, primitive_id, u, v and t are set: every other field in world
    // space, `shading` (the instance's own record) and `instance` (the instance).
    virtual void fill_hit(const ray_t& world_ray, surface_hit_t& hit, const render_context_t& context) const = 0;
    // The geometry's `near_edge`, arguments unchanged; false for environments and the null instance.
    virtual bool near_edge(const ray_t& ray, const surface_hit_t& hit, float width) const = 0;
};

// The scene's tables that every hit and every light sample reads: on lines of their own, where no write
// lands during a pass.
using instance_list_t = line_vector<i_instance_t*>;
using emitter_list_t = line_vector<i_emission_t*>;

// The Scene node's render face.
struct i_scene_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_scene_t;

    // Every surface instance of the ray-tracing scene, in placement order.
    virtual const std::vector<i_surface_instance_t*>& surface_instances() const = 0;
    // Entry i belongs to the i-th surface instance; the environment is always the last entry. A hit's
    // instance_id indexes this array.
    virtual const instance_list_t& instances() const = 0;
    // The emitting surface instances in placement order, then the environment when it emits.
    virtual const emitter_list_t& emitters() const = 0;
    // No reference is added.
    virtual i_environment_emission_t* environment() const = 0;
    // Union of the surface instances' world boxes; empty without instances.
    virtual bounding_box_t bounds() const = 0;
    // `sphere_around(bounds())`.
    virtual bounding_sphere_t bounding_sphere() const = 0;
    virtual float total_area() const = 0;
    // Maxima over the surface instances of their material counts; at least 1.
    virtual std::int32_t max_material_count_0() const = 0;
    virtual std::int32_t max_material_count_1() const = 0;
    virtual std::int32_t max_material_count_2() const = 0;
    // Resets the hit (`reset_hit`), then completes the closest hit in [t_near, t_far] through the hit
    // instance; a miss becomes the environment hit.
    virtual void intersect(const ray_t& ray, surface_hit_t& hit, const render_context_t& context) const = 0;
    // Resets the ids, u, v and t (`reset_hit_ids`); on a hit sets instance_id, primitive_id and t only.
    // Never reports the environment.
    virtual void intersect_ids(const ray_t& ray, surface_hit_t& hit) const = 0;
    // True when any geometry lies in [t_near, t_far].
    virtual bool occluded(const ray_t& ray) const = 0;
    // The miss path of `intersect`.
    virtual void intersect_environment(const ray_t& ray, surface_hit_t& hit, const render_context_t& context) const = 0;
    // The medium the scene and the camera are immersed in; no reference is added.
    virtual i_medium_t* medium() const = 0;
    // Held shared by a query that traces the scene beside its renders (a pick, a selection mask, a camera
    // ray that focuses on what it sees), for as long as it traces. A scene whose hierarchy changes hands
    // between two passes (its background build) does so under this lock's exclusive side, which it holds
    // only for the exchange and never while it waits for another thread; the passes themselves take no
    // lock, since every change waits for them to end. Null where the hierarchy never changes hands.
    virtual std::shared_mutex* hierarchy_lock() const { return nullptr; }
};

// One placed copy of a geometry.
struct i_surface_instance_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_instance_t;

    // The eight transformed corners of the geometry's object box.
    virtual bounding_box_t bounds() const = 0;
    // The geometry's Embree scene (object space), which the Scene places as an Embree instance, or whose
    // one geometry it traces in its own hierarchy.
    virtual RTCScene embree_scene() const = 0;
    // The primitives of that scene's geometry (the geometry's `face_group_indices` entries); 0 without
    // geometry.
    virtual std::size_t primitive_count() const = 0;
    // Object to world: the column layout of Embree's 16-byte aligned column-major transform.
    virtual affine_matrix_t transform() const = 0;
    // The geometry's area times the square of the first column's length (uniform scale is assumed).
    virtual float area() const = 0;
    // Componentwise maxima, over the face groups, of the counts their materials report; at least 1.
    virtual std::int32_t material_count_0() const = 0;
    virtual std::int32_t material_count_1() const = 0;
    virtual std::int32_t material_count_2() const = 0;
};

// Anything that can be connected to a Scene's "instances" plug.
struct i_multi_surface_instance_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_multi_surface_instance_t;

    // A surface instance: itself; the Instancer: its generated copies.
    virtual const std::vector<i_surface_instance_t*>& surface_instances() const = 0;
};

// Geometry nodes; object space unless a matrix is passed.
struct i_surface_geometry_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_geometry_t;

    virtual bool is_point() const = 0;
    // Reads primitive_id, u, v and t; writes P (origin + t·direction), Ng, dPdu, dPdv, Ns, S, T, tex_u,
    // tex_v, epsilon_scale (the largest of |P.x|, |P.y|, |P.z| and |t|), face_group, shading (the default
    // record) and instance (null).
    virtual void fill_hit(const ray_t& object_ray, surface_hit_t& hit) const = 0;
    // The hit lies within `width` of an edge of its primitive, in the geometry's own measure.
    virtual bool near_edge(const ray_t& ray, const surface_hit_t& hit, float width) const = 0;
    // The scene, in object space, holding the geometry as id 0 (none when empty). A mesh's scene builds
    // its hierarchy when it is first instanced (embree::scene_t::add_instance commits it).
    virtual RTCScene embree_scene() const = 0;
    virtual bounding_box_t primitive_bounds(std::int32_t primitive, const affine_matrix_t& object_to_world) const = 0;
    // Object-space box.
    virtual bounding_box_t bounds() const = 0;
    virtual float primitive_area(std::int32_t primitive, const affine_matrix_t& object_to_world) const = 0;
    // Total object-space area.
    virtual float area() const = 0;
    virtual std::int32_t face_group_count() const = 0;
    // One entry per primitive, each below `face_group_count`; the face_group that fill_hit and sample report.
    virtual const std::vector<std::int32_t>& face_group_indices() const = 0;
    // A group outside [0, face_group_count) gives the empty box.
    virtual bounding_box_t face_group_bounds(std::int32_t group, const affine_matrix_t& object_to_world) const = 0;
};

// Geometry that can be sampled by area.
struct i_surface_samplable_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_samplable_t;

    // A point on `primitive` (shapes may ignore it) from two uniform numbers, filled as fill_hit would
    // with instance_id 0 and epsilon_scale the largest of |P.x|, |P.y|, |P.z|; `density` is with respect
    // to object-space area.
    virtual void sample(surface_hit_t& hit, float u0, float u1, std::int32_t primitive, float& density) const = 0;
    // That density for the hit's primitive.
    virtual float pdf(const surface_hit_t& hit) const = 0;
};

namespace api {

// Markers: the application recognises scene and geometry nodes by query.
struct i_scene_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_scene_t;
};
struct i_surface_geometry_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_geometry_t;
};

// The application's view of a surface instance. Boxes are six floats: minimum x, y, z, then maximum.
struct i_surface_instance_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_instance_t;

    virtual std::array<float, 6> bounds() = 0;
    virtual std::int32_t face_group_count() = 0;
    // The geometry's face_group_bounds under the instance's object-to-world matrix; a group outside
    // [0, face_group_count) gives the empty box.
    virtual std::array<float, 6> face_group_bounds(std::int32_t group) = 0;
};

} // namespace api

} // namespace quorvel
