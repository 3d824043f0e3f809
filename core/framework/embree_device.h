// The one place that makes Embree calls: the device, scenes, triangle meshes over the mesh's own
// arrays, user geometry for analytic shapes, instances and single-ray queries. Embree errors are
// recorded by the device's callback (which must not throw) and raised as "Embree error: " + message
// once the failing call has returned. A ray that Embree would reject never reaches it: it is a miss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <xmmintrin.h>

#include <embree3/rtcore.h>

namespace quorvel::embree {

// The device is shared and counted: each `init_device` takes it (making it when none is held) and each
// `release_device` gives it back; the last release frees it. Safe from any thread.
void init_device();
void release_device();
RTCDevice device();

// The largest origin or direction component Embree accepts; beyond it (or for NaN) its traversal asserts.
constexpr float max_ray_component = 1.844e18f;

// Whether Embree accepts the ray: every origin and direction component finite and within
// ±`max_ray_component`, and 0 <= t_near <= t_far (neither NaN). Queries answer any other ray as a miss.
bool ray_accepted(const float origin[3], const float direction[3], float t_near, float t_far);

// Throws the error recorded since the last check, if any.
void check_error();

constexpr std::uint32_t invalid_id = RTC_INVALID_GEOMETRY_ID;

// The ray record the shapes' callbacks read and answer, in object space. A shape that hits within
// [tnear, tfar] writes tfar, u, v, Ng, primID and sets geomID to 0; an occlusion test only sets geomID.
struct shape_ray_t {
    float org[3];
    float dir[3];
    float tnear;
    float tfar;
    float Ng[3];
    float u, v;
    std::uint32_t geomID;
    std::uint32_t primID;
    std::uint32_t instID;
};

struct shape_callbacks_t {
    void (*bounds)(void* user, std::uint32_t item, float lower[3], float upper[3]);
    void (*intersect)(void* user, shape_ray_t& ray, std::uint32_t item);
    void (*occluded)(void* user, shape_ray_t& ray, std::uint32_t item);
};

// What a query found: ids of the instance (the top-level geometry: the instance a hit went through, else
// the geometry itself), of the geometry (within the instance, or in this scene) and of the primitive, the
// primitive's u and v, and the distance.
struct query_hit_t {
    std::uint32_t instance_id = invalid_id;
    std::uint32_t geometry_id = invalid_id;
    std::uint32_t primitive_id = invalid_id;
    float u = 0, v = 0;
    float t = 0;
    float Ng[3] = {0, 0, 0};
    bool hit() const { return geometry_id != invalid_id; }
};

// A counted hold on a scene that another object owns: while it is held, the handle stays valid and no new
// scene takes its address.
class scene_hold_t {
public:
    scene_hold_t() = default;
    explicit scene_hold_t(RTCScene scene) : scene_(scene) { if (scene_) rtcRetainScene(scene_); }
    ~scene_hold_t() { if (scene_) rtcReleaseScene(scene_); }
    scene_hold_t(const scene_hold_t& other) : scene_hold_t(other.scene_) {}
    scene_hold_t(scene_hold_t&& other) noexcept : scene_(std::exchange(other.scene_, nullptr)) {}
    scene_hold_t& operator=(scene_hold_t other) noexcept
    {
        std::swap(scene_, other.scene_);
        return *this;
    }
    RTCScene get() const { return scene_; }

private:
    RTCScene scene_ = nullptr;
};

// How a scene builds its hierarchy at a commit.
enum class build_t {
    // one hierarchy over all its primitives, made anew at every commit
    whole,
    // one hierarchy over what the first commit finds, built whole and never again; what is attached after
    // it goes into a second, small scene that keeps a hierarchy of each geometry's own from commit to
    // commit, and a geometry of the first commit that is removed stays there, hidden from every ray. A
    // commit after the first builds the second scene's changed pieces and its top alone.
    pieces,
};

// An Embree scene owned by one object; geometry ids count 0, 1, 2, ... in the order of adding, unless an
// id is given (one that no geometry of the scene holds).
class scene_t {
public:
    explicit scene_t(build_t build = build_t::whole);
    ~scene_t();
    scene_t(const scene_t&) = delete;
    scene_t& operator=(const scene_t&) = delete;
    scene_t(scene_t&& other) noexcept;
    scene_t& operator=(scene_t&& other) noexcept;

    // A triangle mesh reading the caller's arrays in place (no copy): vertices as four floats each
    // (x, y, z, unused), triangles as three 32-bit indices each. The arrays must outlive the scene's use
    // of them. An empty mesh adds nothing and returns `invalid_id`.
    std::uint32_t add_triangle_mesh(const float* vertices, std::size_t vertex_count, const std::uint32_t* triangles,
                                    std::size_t triangle_count);
    // A user geometry of `items` primitives answered by the callbacks with `user` as their first argument.
    std::uint32_t add_user_geometry(void* user, const shape_callbacks_t& callbacks, std::size_t items = 1);
    // An instance of `child` (holding no instances itself; committed here first if it changed since its
    // last commit, so a geometry's scene builds its hierarchy when it is first instanced) under an affine
    // transform given as
    // four columns of four floats (x axis, y axis, z axis, translation); the fourth lane of each column is
    // ignored. Embree moves every ray that reaches an instance into the instance's space and rejects it
    // there too, so the scene only traces rays whose components stay within its `reach`, which each
    // instance lowers to what its inverse keeps within Embree's range. A transform that would leave less
    // than `min_reach` (singular or nearly so, scaled below about 1e-11, placed beyond about 4e17, or not
    // finite) adds nothing and returns `invalid_id`: nothing could be traced against it.
    std::uint32_t add_instance(const scene_t& child, const float columns[4][4]);
    // The same for a scene that another object owns, known by its handle (the geometry scene a surface
    // instance hands out). Throws for a null handle.
    std::uint32_t add_instance(RTCScene child, const float columns[4][4], std::uint32_t id = invalid_id);
    // The one geometry (id 0) of a scene of this adapter that another object owns, committed or not
    // (its own hierarchy is not needed), traced in this scene's own
    // hierarchy as an instance of `child` under the identity would be traced, without the second
    // traversal and the move of each ray into the instance's space: the reach is lowered as that
    // instance lowers it, and a hit names the id returned here as its instance, with the child's
    // primitive id. Embree builds a hierarchy of its own over the geometry here, beside the child's if
    // the child has one. Returns `invalid_id` for a child that holds nothing; throws for a null handle
    // and for a scene this adapter did not make.
    std::uint32_t add_in_place(RTCScene child, std::uint32_t id = invalid_id);
    // The one triangle mesh of a scene made by this adapter, committed or not, its vertices moved by `columns`
    // into a copy that this scene owns and traced in this scene's own hierarchy, as the instance of
    // `child` under `columns` would be traced: the same reach, the instance's id, the child's triangle ids
    // (the copy reads the child's triangle array, which must outlive it). Distances and barycentric
    // coordinates are found on the moved triangles, so they may differ from the instance's in the last
    // bits. Returns `invalid_id` for a child without a triangle mesh (a shape) and for a transform that
    // `add_instance` refuses; throws as `add_in_place` throws.
    std::uint32_t add_world_copy(RTCScene child, const float columns[4][4], std::uint32_t id = invalid_id);
    // Detaches geometry `id` (its copy, if it is one, goes with it); the reach rises back to what the
    // rest leave. Takes effect at the next commit.
    void remove(std::uint32_t id);
    // Geometry `id` as attached here; null for an id that holds none.
    RTCGeometry geometry(std::uint32_t id) const { return id < geometries_.size() ? geometries_[id] : nullptr; }
    void commit();
    // The first commit, given up when `cancelled` answers true while Embree builds (it is asked from time to
    // time, on Embree's build threads): false then, and the scene is of no use.
    bool commit_unless(const std::function<bool()>& cancelled);

    bool empty() const { return scene_ == nullptr; }
    // Whether a scene of pieces holds geometry outside the hierarchy of its first commit: hidden there, or
    // in its second scene at its last commit.
    bool holds_changes() const { return hidden_count_ > 0 || !added_empty_; }
    // The largest origin or direction component of a ray that this scene traces; beyond it a ray meets
    // nothing. `max_ray_component` in a scene without instances.
    float reach() const { return reach_; }
    static constexpr float min_reach = 1e6f;
    RTCScene handle() const { return scene_; }

    // Single-ray queries; safe from many threads at once on a committed scene. A ray that is not
    // `ray_accepted` meets nothing.
    query_hit_t intersect(const float origin[3], const float direction[3], float t_near, float t_far) const;
    bool occluded(const float origin[3], const float direction[3], float t_near, float t_far) const;
    // The same for an origin and a direction in the lanes x, y, z of a register (the fourth is ignored),
    // as the render's rays hold them: one vector test accepts the ray.
    query_hit_t intersect(__m128 origin, __m128 direction, float t_near, float t_far) const;
    bool occluded(__m128 origin, __m128 direction, float t_near, float t_far) const;

    // Bounds of everything committed: lower x, y, z and upper x, y, z.
    void bounds(float lower[3], float upper[3]) const;

    // The vertex and index arrays that triangle mesh `geometry_id` reads: the caller's own, never copies.
    std::pair<const void*, const void*> triangle_mesh_buffers(std::uint32_t geometry_id) const;

    struct geometry_user_t;
    struct shape_user_t;

private:
    std::uint32_t attach(RTCGeometry geometry, std::uint32_t id, float reach);

    bool traceable(const float origin[3], const float direction[3], float t_near, float t_far) const;
    bool traceable(__m128 origin, __m128 direction, float t_near, float t_far) const;
    // The queries of a ray that `traceable` accepted.
    query_hit_t intersect_traceable(RTCRayHit& query) const;
    bool occluded_traceable(const RTCRay& ray) const;
    // Hides geometry `id` of the first hierarchy from every ray.
    void hide(std::uint32_t id);

    // where a geometry id is attached
    enum class home_t : std::uint8_t { none, main, added };
    // the scene that attaching `id` goes into now
    RTCScene scene_for_new();
    void recompute_reach();
    bool may_meet_added(const RTCRay& ray) const;

    RTCScene scene_ = nullptr;
    bool pieces_ = false;
    // After the first commit of a scene of pieces: the geometries attached since, and those of the first
    // commit hidden from rays (by id), with the least reach of the hidden ones.
    bool committed_ = false;
    RTCScene added_ = nullptr;
    bool added_ready_ = false;
    // the second scene's bounds at its last commit, widened a little; empty when it holds nothing
    bool added_empty_ = true;
    float added_lower_[3] = {};
    float added_upper_[3] = {};
    std::vector<std::uint8_t> hidden_;
    std::size_t hidden_count_ = 0;
    float hidden_reach_ = max_ray_component;
    std::vector<home_t> homes_;
    float reach_ = max_ray_component;
    // what each geometry id leaves of the reach
    std::vector<float> reaches_;
    // the meshes' counts and the user geometries' callback records, freed with the scene
    std::vector<std::unique_ptr<geometry_user_t>> users_;
    // the vertices of the world copies, by geometry id; those of hidden geometries stay with them
    std::unordered_map<std::uint32_t, std::unique_ptr<std::vector<float>>> copies_;
    std::vector<std::unique_ptr<std::vector<float>>> hidden_copies_;
    // by geometry id: what is attached (not held: the scene holds them)
    std::vector<RTCGeometry> geometries_;
};

} // namespace quorvel::embree
