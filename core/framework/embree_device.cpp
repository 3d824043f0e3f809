// Embree device, scenes, geometry and queries.
#include "core/framework/embree_device.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace quorvel::embree {

namespace {

std::mutex device_mutex;
RTCDevice the_device = nullptr;
// holders of the device: engine roots, and tools that trace without one
std::size_t device_users = 0;
std::mutex error_mutex;
std::string pending_error;
// every scene this adapter made, by its handle, so that a placement given a handle finds its geometry
// without asking Embree (whose look-ups need a committed scene or a geometry id it holds)
std::mutex scenes_mutex;
std::unordered_map<RTCScene, const scene_t*> scenes;

void enter_scene(RTCScene handle, const scene_t* owner)
{
    std::lock_guard<std::mutex> lock(scenes_mutex);
    scenes[handle] = owner;
}

void leave_scene(RTCScene handle)
{
    std::lock_guard<std::mutex> lock(scenes_mutex);
    scenes.erase(handle);
}

void on_error(void*, RTCError, const char* message)
{
    std::lock_guard<std::mutex> lock(error_mutex);
    if (pending_error.empty())
        pending_error = message ? message : "unknown";
}

RTCDevice require_device()
{
    RTCDevice held = device();
    if (!held)
        throw std::runtime_error("Embree error: no device");
    return held;
}

} // namespace

// What a geometry's user pointer leads to: the counts of a triangle mesh, which a world copy reads, or a
// shape's callback record (no triangles).
struct scene_t::geometry_user_t {
    virtual ~geometry_user_t() = default;
    std::size_t vertex_count = 0;
    std::size_t triangle_count = 0;
};

struct scene_t::shape_user_t : geometry_user_t {
    shape_user_t(void* u, const shape_callbacks_t& c) : user(u), callbacks(c) {}
    void* user;
    shape_callbacks_t callbacks;
};

namespace {

using geometry_user_t = scene_t::geometry_user_t;
using shape_user_t = scene_t::shape_user_t;

shape_user_t* shape_of(void* user) { return static_cast<shape_user_t*>(static_cast<geometry_user_t*>(user)); }

void shape_bounds(const RTCBoundsFunctionArguments* args)
{
    auto* shape = shape_of(args->geometryUserPtr);
    float lower[3], upper[3];
    shape->callbacks.bounds(shape->user, args->primID, lower, upper);
    args->bounds_o->lower_x = lower[0];
    args->bounds_o->lower_y = lower[1];
    args->bounds_o->lower_z = lower[2];
    args->bounds_o->upper_x = upper[0];
    args->bounds_o->upper_y = upper[1];
    args->bounds_o->upper_z = upper[2];
}

shape_ray_t to_shape_ray(RTCRayN* rays, unsigned n, unsigned i, std::uint32_t instance)
{
    shape_ray_t ray;
    ray.org[0] = RTCRayN_org_x(rays, n, i);
    ray.org[1] = RTCRayN_org_y(rays, n, i);
    ray.org[2] = RTCRayN_org_z(rays, n, i);
    ray.dir[0] = RTCRayN_dir_x(rays, n, i);
    ray.dir[1] = RTCRayN_dir_y(rays, n, i);
    ray.dir[2] = RTCRayN_dir_z(rays, n, i);
    ray.tnear = RTCRayN_tnear(rays, n, i);
    ray.tfar = RTCRayN_tfar(rays, n, i);
    ray.Ng[0] = ray.Ng[1] = ray.Ng[2] = 0;
    ray.u = ray.v = 0;
    ray.geomID = invalid_id;
    ray.primID = invalid_id;
    ray.instID = instance;
    return ray;
}

void shape_intersect(const RTCIntersectFunctionNArguments* args)
{
    auto* shape = shape_of(args->geometryUserPtr);
    RTCRayHitN* rayhit = args->rayhit;
    RTCRayN* rays = RTCRayHitN_RayN(rayhit, args->N);
    RTCHitN* hits = RTCRayHitN_HitN(rayhit, args->N);
    for (unsigned i = 0; i < args->N; ++i) {
        if (!args->valid[i])
            continue;
        shape_ray_t ray = to_shape_ray(rays, args->N, i, args->context->instID[0]);
        shape->callbacks.intersect(shape->user, ray, args->primID);
        if (ray.geomID == invalid_id)
            continue;
        RTCRayN_tfar(rays, args->N, i) = ray.tfar;
        RTCHitN_Ng_x(hits, args->N, i) = ray.Ng[0];
        RTCHitN_Ng_y(hits, args->N, i) = ray.Ng[1];
        RTCHitN_Ng_z(hits, args->N, i) = ray.Ng[2];
        RTCHitN_u(hits, args->N, i) = ray.u;
        RTCHitN_v(hits, args->N, i) = ray.v;
        RTCHitN_primID(hits, args->N, i) = ray.primID;
        RTCHitN_geomID(hits, args->N, i) = args->geomID;
        // user geometry must name the instance itself
        RTCHitN_instID(hits, args->N, i, 0) = args->context->instID[0];
    }
}

void shape_occluded(const RTCOccludedFunctionNArguments* args)
{
    auto* shape = shape_of(args->geometryUserPtr);
    RTCRayN* rays = args->ray;
    for (unsigned i = 0; i < args->N; ++i) {
        if (!args->valid[i])
            continue;
        shape_ray_t ray = to_shape_ray(rays, args->N, i, args->context->instID[0]);
        shape->callbacks.occluded(shape->user, ray, args->primID);
        if (ray.geomID != invalid_id)
            RTCRayN_tfar(rays, args->N, i) = -std::numeric_limits<float>::infinity();
    }
}

// The largest origin or direction component r that keeps every ray within Embree's range once an
// instance under `columns` has moved it into its own space: with B the inverse of the linear part and
// c = -B t, |B o + c| <= k r + |c| and |B d| <= k r (k = the largest row sum of |B|). Embree inverts the
// matrix in single precision: a quarter of the range and a bound on the condition number leave room for
// its rounding, and a determinant that single precision holds only with little room counts as
// singular. 0 for a transform that cannot be inverted so.
float instance_reach(const float columns[4][4])
{
    double a[3][3]; // a[row][column]
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = columns[c][r];
    const double t[3] = {columns[3][0], columns[3][1], columns[3][2]};
    if (!(std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2])))
        return 0.0f;
    const double cofactor[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2], a[1][0] * a[2][1] - a[1][1] * a[2][0]},
        {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1]},
        {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
    const double det = a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
    // written so that NaN fails
    if (!(std::fabs(det) >= 1e-30 && std::fabs(det) <= 1e30))
        return 0.0f;
    double k = 0.0, norm = 0.0, c_max = 0.0;
    for (int r = 0; r < 3; ++r) {
        // row r of the inverse is column r of the cofactors over det
        double row = 0.0, c = 0.0, forward_row = 0.0;
        for (int j = 0; j < 3; ++j) {
            const double b = cofactor[j][r] / det;
            row += std::fabs(b);
            c -= b * t[j];
            forward_row += std::fabs(a[r][j]);
        }
        k = std::max(k, row);
        norm = std::max(norm, forward_row);
        c_max = std::max(c_max, std::fabs(c));
    }
    if (!(std::isfinite(k) && std::isfinite(c_max) && k * norm <= 1e7))
        return 0.0f;
    const double reach = (double(max_ray_component) / 4 - c_max) / k;
    return reach > 0.0 ? static_cast<float>(std::min(reach, double(max_ray_component))) : 0.0f;
}

// A query for a ray held in registers: each register fills the three components and the lane after them
// (tnear, time), which are then set.
RTCRayHit make_ray_hit(__m128 origin, __m128 direction, float t_near, float t_far)
{
    RTCRayHit query;
    _mm_store_ps(&query.ray.org_x, origin);
    _mm_store_ps(&query.ray.dir_x, direction);
    query.ray.tnear = t_near;
    query.ray.tfar = t_far;
    query.ray.time = 0;
    query.ray.mask = ~0u;
    query.ray.id = 0;
    query.ray.flags = 0;
    query.hit.geomID = invalid_id;
    query.hit.primID = invalid_id;
    query.hit.instID[0] = invalid_id;
    return query;
}

// The same for a ray given as three floats each.
RTCRayHit make_ray_hit(const float origin[3], const float direction[3], float t_near, float t_far)
{
    return make_ray_hit(_mm_setr_ps(origin[0], origin[1], origin[2], 0.0f),
                        _mm_setr_ps(direction[0], direction[1], direction[2], 0.0f), t_near, t_far);
}

// What Embree answered for a traced query.
inline query_hit_t found_of(const RTCRayHit& query)
{
    query_hit_t found;
    if (query.hit.geomID == invalid_id)
        return found;
    // a geometry of this scene's own hierarchy is its own instance
    found.instance_id = query.hit.instID[0] == invalid_id ? query.hit.geomID : query.hit.instID[0];
    found.geometry_id = query.hit.geomID;
    found.primitive_id = query.hit.primID;
    found.u = query.hit.u;
    found.v = query.hit.v;
    found.t = query.ray.tfar;
    found.Ng[0] = query.hit.Ng_x;
    found.Ng[1] = query.hit.Ng_y;
    found.Ng[2] = query.hit.Ng_z;
    return found;
}

static_assert(offsetof(RTCRay, tnear) == offsetof(RTCRay, org_x) + 3 * sizeof(float) &&
                  offsetof(RTCRay, time) == offsetof(RTCRay, dir_x) + 3 * sizeof(float) &&
                  offsetof(RTCRay, org_x) % 16 == 0 && offsetof(RTCRay, dir_x) % 16 == 0 && alignof(RTCRayHit) >= 16,
              "a register fills a component triple and the lane after it");

} // namespace

void init_device()
{
    std::lock_guard<std::mutex> lock(device_mutex);
    if (device_users == 0) {
        RTCDevice made = rtcNewDevice(nullptr);
        if (!made)
            throw std::runtime_error("Embree error: " + std::to_string(rtcGetDeviceError(nullptr)));
        rtcSetDeviceErrorFunction(made, on_error, nullptr);
        the_device = made;
    }
    ++device_users;
}

void release_device()
{
    std::lock_guard<std::mutex> lock(device_mutex);
    if (device_users == 0)
        return;
    if (--device_users == 0) {
        // scenes still alive keep Embree's own reference on the device
        rtcReleaseDevice(the_device);
        the_device = nullptr;
    }
}

RTCDevice device()
{
    std::lock_guard<std::mutex> lock(device_mutex);
    return the_device;
}

bool ray_accepted(const float origin[3], const float direction[3], float t_near, float t_far)
{
    for (int i = 0; i < 3; ++i)
        // written so that NaN fails
        if (!(std::fabs(origin[i]) <= max_ray_component && std::fabs(direction[i]) <= max_ray_component))
            return false;
    return t_near >= 0.0f && t_far >= t_near;
}

void check_error()
{
    std::string message;
    {
        std::lock_guard<std::mutex> lock(error_mutex);
        message.swap(pending_error);
    }
    if (!message.empty())
        throw std::runtime_error("Embree error: " + message);
}

scene_t::scene_t(build_t build)
{
    scene_ = rtcNewScene(require_device());
    check_error();
    if (!scene_)
        throw std::runtime_error("Embree error: scene not made");
    enter_scene(scene_, this);
    if (build == build_t::pieces) {
        // In a dynamic scene of low build quality Embree keeps a hierarchy of each geometry's own from
        // commit to commit (with its build records, 32 bytes a primitive) and builds the one over them
        // anew at each, opening the pieces' top nodes. Not flagged dynamic, it builds every piece again.
        rtcSetSceneFlags(scene_, RTC_SCENE_FLAG_DYNAMIC);
        rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_LOW);
        check_error();
    }
}

scene_t::~scene_t()
{
    if (scene_) {
        leave_scene(scene_);
        rtcReleaseScene(scene_);
    }
}

scene_t::scene_t(scene_t&& other) noexcept
    : scene_(std::exchange(other.scene_, nullptr)), reach_(other.reach_), reaches_(std::move(other.reaches_)),
      users_(std::move(other.users_)), copies_(std::move(other.copies_)), geometries_(std::move(other.geometries_))
{
    if (scene_)
        enter_scene(scene_, this);
}

scene_t& scene_t::operator=(scene_t&& other) noexcept
{
    if (this != &other) {
        if (scene_) {
            leave_scene(scene_);
            rtcReleaseScene(scene_);
        }
        scene_ = std::exchange(other.scene_, nullptr);
        reach_ = other.reach_;
        reaches_ = std::move(other.reaches_);
        users_ = std::move(other.users_);
        copies_ = std::move(other.copies_);
        geometries_ = std::move(other.geometries_);
        if (scene_)
            enter_scene(scene_, this);
    }
    return *this;
}

std::uint32_t scene_t::attach(RTCGeometry geometry, std::uint32_t id, float reach)
{
    if (id == invalid_id) {
        id = rtcAttachGeometry(scene_, geometry);
    } else {
        rtcAttachGeometryByID(scene_, geometry, id);
    }
    check_error();
    if (reaches_.size() <= id) {
        reaches_.resize(id + 1, max_ray_component);
        geometries_.resize(id + 1, nullptr);
    }
    reaches_[id] = reach;
    geometries_[id] = geometry;
    reach_ = std::min(reach_, reach);
    return id;
}

std::uint32_t scene_t::add_triangle_mesh(const float* vertices, std::size_t vertex_count,
                                         const std::uint32_t* triangles, std::size_t triangle_count)
{
    if (vertex_count == 0 || triangle_count == 0)
        return invalid_id;
    RTCGeometry geometry = rtcNewGeometry(require_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, vertices, 0,
                               4 * sizeof(float), vertex_count);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, triangles, 0,
                               3 * sizeof(std::uint32_t), triangle_count);
    auto counts = std::make_unique<geometry_user_t>();
    counts->vertex_count = vertex_count;
    counts->triangle_count = triangle_count;
    rtcSetGeometryUserData(geometry, counts.get());
    users_.push_back(std::move(counts));
    rtcCommitGeometry(geometry);
    const std::uint32_t id = attach(geometry, invalid_id, max_ray_component);
    rtcReleaseGeometry(geometry);
    return id;
}

std::uint32_t scene_t::add_user_geometry(void* user, const shape_callbacks_t& callbacks, std::size_t items)
{
    RTCGeometry geometry = rtcNewGeometry(require_device(), RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned>(items));
    auto shape = std::make_unique<shape_user_t>(user, callbacks);
    rtcSetGeometryUserData(geometry, static_cast<geometry_user_t*>(shape.get()));
    users_.push_back(std::move(shape));
    rtcSetGeometryBoundsFunction(geometry, shape_bounds, nullptr);
    rtcSetGeometryIntersectFunction(geometry, shape_intersect);
    rtcSetGeometryOccludedFunction(geometry, shape_occluded);
    rtcCommitGeometry(geometry);
    const std::uint32_t id = attach(geometry, invalid_id, max_ray_component);
    rtcReleaseGeometry(geometry);
    return id;
}

std::uint32_t scene_t::add_instance(const scene_t& child, const float columns[4][4])
{
    return add_instance(child.scene_, columns);
}

std::uint32_t scene_t::add_instance(RTCScene child, const float columns[4][4], std::uint32_t id)
{
    if (!child)
        throw std::runtime_error("Embree error: no scene to instance");
    const float reach = instance_reach(columns);
    if (!(reach >= min_reach))
        return invalid_id;
    // a geometry's scene may wait for its first instance to build its hierarchy; Embree returns at once
    // for a scene that did not change since its last commit
    rtcCommitScene(child);
    check_error();
    RTCGeometry geometry = rtcNewGeometry(require_device(), RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(geometry, child);
    float packed[12];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            packed[c * 3 + r] = columns[c][r];
    rtcSetGeometryTransform(geometry, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, packed);
    rtcCommitGeometry(geometry);
    check_error();
    const std::uint32_t attached = attach(geometry, id, reach);
    rtcReleaseGeometry(geometry);
    return attached;
}

namespace {

// Geometry 0 of a child scene made by this adapter, committed or not; null for an empty child. Throws for
// a scene that this adapter did not make.
RTCGeometry only_geometry(RTCScene child)
{
    std::lock_guard<std::mutex> lock(scenes_mutex);
    const auto found = scenes.find(child);
    if (found == scenes.end())
        throw std::runtime_error("Embree error: a scene to place that no scene of this program holds");
    return found->second->geometry(0);
}

constexpr float identity_columns[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

} // namespace

std::uint32_t scene_t::add_in_place(RTCScene child, std::uint32_t id)
{
    if (!child)
        throw std::runtime_error("Embree error: no scene to place");
    RTCGeometry geometry = only_geometry(child);
    if (!geometry)
        return invalid_id;
    return attach(geometry, id, instance_reach(identity_columns));
}

std::uint32_t scene_t::add_world_copy(RTCScene child, const float columns[4][4], std::uint32_t id)
{
    if (!child)
        throw std::runtime_error("Embree error: no scene to place");
    const float reach = instance_reach(columns);
    if (!(reach >= min_reach))
        return invalid_id;
    RTCGeometry source = only_geometry(child);
    if (!source)
        return invalid_id;
    // only the adapter's triangle meshes carry counts; a shape's user pointer holds none
    const auto* counts = static_cast<const geometry_user_t*>(rtcGetGeometryUserData(source));
    check_error();
    if (!counts || counts->triangle_count == 0)
        return invalid_id;
    const auto* from = static_cast<const float*>(rtcGetGeometryBufferData(source, RTC_BUFFER_TYPE_VERTEX, 0));
    const void* triangles = rtcGetGeometryBufferData(source, RTC_BUFFER_TYPE_INDEX, 0);
    check_error();
    // each vertex x X + y Y + z Z + T, four floats as the mesh's own
    auto copy = std::make_unique<std::vector<float>>(4 * counts->vertex_count);
    float* to = copy->data();
    for (std::size_t v = 0; v < counts->vertex_count; ++v, from += 4, to += 4)
        for (int r = 0; r < 3; ++r)
            to[r] = columns[0][r] * from[0] + columns[1][r] * from[1] + columns[2][r] * from[2] + columns[3][r];
    RTCGeometry geometry = rtcNewGeometry(require_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, copy->data(), 0,
                               4 * sizeof(float), counts->vertex_count);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, triangles, 0,
                               3 * sizeof(std::uint32_t), counts->triangle_count);
    rtcCommitGeometry(geometry);
    check_error();
    const std::uint32_t attached = attach(geometry, id, reach);
    rtcReleaseGeometry(geometry);
    copies_[attached] = std::move(copy);
    return attached;
}

void scene_t::remove(std::uint32_t id)
{
    rtcDetachGeometry(scene_, id);
    check_error();
    copies_.erase(id);
    if (id < reaches_.size()) {
        reaches_[id] = max_ray_component;
        geometries_[id] = nullptr;
    }
    reach_ = max_ray_component;
    for (const float reach : reaches_)
        reach_ = std::min(reach_, reach);
}

void scene_t::commit()
{
    rtcCommitScene(scene_);
    check_error();
}

inline bool scene_t::traceable(const float origin[3], const float direction[3], float t_near, float t_far) const
{
    // The reach never exceeds Embree's range, so a ray within reach is one `ray_accepted` accepts. Every
    // test is made (no early exit, which costs a branch each on every ray), and written so that NaN fails.
    const float r = reach_;
    const bool within = (std::fabs(origin[0]) <= r) & (std::fabs(origin[1]) <= r) & (std::fabs(origin[2]) <= r) &
                        (std::fabs(direction[0]) <= r) & (std::fabs(direction[1]) <= r) &
                        (std::fabs(direction[2]) <= r);
    return within & (t_near >= 0.0f) & (t_far >= t_near);
}

inline bool scene_t::traceable(__m128 origin, __m128 direction, float t_near, float t_far) const
{
    // as above, the six components at once (lanes 0 to 2 of each compare)
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 reach = _mm_set1_ps(reach_);
    const __m128 within = _mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, origin), reach),
                                     _mm_cmple_ps(_mm_andnot_ps(sign, direction), reach));
    return ((_mm_movemask_ps(within) & 7) == 7) & (t_near >= 0.0f) & (t_far >= t_near);
}

query_hit_t scene_t::intersect(const float origin[3], const float direction[3], float t_near, float t_far) const
{
    if (!traceable(origin, direction, t_near, t_far))
        return query_hit_t{};
    return intersect_accepted(origin, direction, t_near, t_far);
}

// The render's queries: the record is filled straight from the registers, and the one call made here.
query_hit_t scene_t::intersect(__m128 origin, __m128 direction, float t_near, float t_far) const
{
    if (!traceable(origin, direction, t_near, t_far))
        return query_hit_t{};
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit query = make_ray_hit(origin, direction, t_near, t_far);
    rtcIntersect1(scene_, &context, &query);
    return found_of(query);
}

query_hit_t scene_t::intersect_accepted(const float origin[3], const float direction[3], float t_near,
                                        float t_far) const
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit query = make_ray_hit(origin, direction, t_near, t_far);
    rtcIntersect1(scene_, &context, &query);
    return found_of(query);
}

bool scene_t::occluded(const float origin[3], const float direction[3], float t_near, float t_far) const
{
    return traceable(origin, direction, t_near, t_far) && occluded_accepted(origin, direction, t_near, t_far);
}

bool scene_t::occluded(__m128 origin, __m128 direction, float t_near, float t_far) const
{
    if (!traceable(origin, direction, t_near, t_far))
        return false;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRay ray = make_ray_hit(origin, direction, t_near, t_far).ray;
    rtcOccluded1(scene_, &context, &ray);
    return ray.tfar == -std::numeric_limits<float>::infinity();
}

bool scene_t::occluded_accepted(const float origin[3], const float direction[3], float t_near, float t_far) const
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRay ray = make_ray_hit(origin, direction, t_near, t_far).ray;
    rtcOccluded1(scene_, &context, &ray);
    return ray.tfar == -std::numeric_limits<float>::infinity();
}

void scene_t::bounds(float lower[3], float upper[3]) const
{
    RTCBounds b;
    rtcGetSceneBounds(scene_, &b);
    lower[0] = b.lower_x;
    lower[1] = b.lower_y;
    lower[2] = b.lower_z;
    upper[0] = b.upper_x;
    upper[1] = b.upper_y;
    upper[2] = b.upper_z;
}

std::pair<const void*, const void*> scene_t::triangle_mesh_buffers(std::uint32_t geometry_id) const
{
    RTCGeometry geometry = rtcGetGeometry(scene_, geometry_id);
    check_error();
    return {rtcGetGeometryBufferData(geometry, RTC_BUFFER_TYPE_VERTEX, 0),
            rtcGetGeometryBufferData(geometry, RTC_BUFFER_TYPE_INDEX, 0)};
}

} // namespace quorvel::embree
