// Embree device, scenes, geometry and queries.
#include "core/framework/embree_device.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <type_traits>
#include <utility>

namespace quorvel::embree {

namespace {

std::mutex device_mutex;
RTCDevice the_device = nullptr;
// holders of the device: engine roots, and tools that trace without one
std::size_t device_users = 0;
// Embree reports an error on the thread whose call failed, and that call's caller checks it: one record a
// thread, so that a build on one thread (cancelled, say) never fails another thread's call.
thread_local std::string pending_error;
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

// The context of a query of a scene of pieces' first hierarchy while geometries of it are hidden: Embree
// hands it to the filter below and to the shapes' callbacks, which drop every hit on a hidden geometry (known
// by its id in that hierarchy: the instance's, or the geometry's own when it is placed there in place).
struct hiding_context_t {
    RTCIntersectContext context;
    const std::uint8_t* hidden;
    std::size_t count;
};

void reject_hidden(const RTCFilterFunctionNArguments* args)
{
    const auto* hiding = reinterpret_cast<const hiding_context_t*>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        const unsigned instance = RTCHitN_instID(args->hit, args->N, i, 0);
        const unsigned id = instance != RTC_INVALID_GEOMETRY_ID ? instance : RTCHitN_geomID(args->hit, args->N, i);
        if (id < hiding->count && hiding->hidden[id])
            args->valid[i] = 0;
    }
}

// A query's context that hides the geometries flagged in `hidden` when `hides`, or a plain one.
hiding_context_t hiding_of(const std::vector<std::uint8_t>& hidden, bool hides)
{
    hiding_context_t hiding{};
    rtcInitIntersectContext(&hiding.context);
    if (hides) {
        hiding.context.filter = &reject_hidden;
        hiding.hidden = hidden.data();
        hiding.count = hidden.size();
    }
    return hiding;
}

// Whether a shape's callback runs for a geometry that the query's context hides.
bool hidden_shape(const RTCIntersectContext* context, unsigned geometry_id)
{
    if (context->filter != &reject_hidden)
        return false;
    const auto* hiding = reinterpret_cast<const hiding_context_t*>(context);
    const unsigned id = context->instID[0] != RTC_INVALID_GEOMETRY_ID ? context->instID[0] : geometry_id;
    return id < hiding->count && hiding->hidden[id];
}

void shape_intersect(const RTCIntersectFunctionNArguments* args)
{
    if (hidden_shape(args->context, args->geomID))
        return;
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
    if (hidden_shape(args->context, args->geomID))
        return;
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
    message.swap(pending_error);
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
    // Every scene may be reached by a query that hides geometries of a scene of pieces (below), as an
    // instance's child too, so every scene runs a filter that a query's context carries.
    rtcSetSceneFlags(scene_, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
    check_error();
    // A scene of pieces' first hierarchy is built once, at low build quality: Embree then builds a
    // hierarchy of each geometry's own and one over them, as it does for a dynamic scene, but keeps none
    // of the build records. What is attached after the first commit goes into a second scene, flagged
    // dynamic: there Embree keeps each geometry's hierarchy from commit to commit (with its build records,
    // 32 bytes a primitive) and builds the one over them anew at each, opening the pieces' top nodes.
    pieces_ = build == build_t::pieces;
    if (pieces_) {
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
    if (added_)
        rtcReleaseScene(added_);
}

scene_t::scene_t(scene_t&& other) noexcept { *this = std::move(other); }

scene_t& scene_t::operator=(scene_t&& other) noexcept
{
    if (this != &other) {
        if (scene_) {
            leave_scene(scene_);
            rtcReleaseScene(scene_);
        }
        if (added_)
            rtcReleaseScene(added_);
        scene_ = std::exchange(other.scene_, nullptr);
        pieces_ = other.pieces_;
        committed_ = std::exchange(other.committed_, false);
        added_ = std::exchange(other.added_, nullptr);
        added_ready_ = std::exchange(other.added_ready_, false);
        added_empty_ = std::exchange(other.added_empty_, true);
        std::copy(std::begin(other.added_lower_), std::end(other.added_lower_), std::begin(added_lower_));
        std::copy(std::begin(other.added_upper_), std::end(other.added_upper_), std::begin(added_upper_));
        hidden_ = std::move(other.hidden_);
        hidden_count_ = std::exchange(other.hidden_count_, 0);
        hidden_reach_ = std::exchange(other.hidden_reach_, max_ray_component);
        homes_ = std::move(other.homes_);
        reach_ = other.reach_;
        reaches_ = std::move(other.reaches_);
        users_ = std::move(other.users_);
        copies_ = std::move(other.copies_);
        hidden_copies_ = std::move(other.hidden_copies_);
        geometries_ = std::move(other.geometries_);
        if (scene_)
            enter_scene(scene_, this);
    }
    return *this;
}

RTCScene scene_t::scene_for_new()
{
    if (!pieces_ || !committed_)
        return scene_;
    if (!added_) {
        added_ = rtcNewScene(require_device());
        check_error();
        if (!added_)
            throw std::runtime_error("Embree error: scene not made");
        rtcSetSceneFlags(added_, RTC_SCENE_FLAG_DYNAMIC | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
        rtcSetSceneBuildQuality(added_, RTC_BUILD_QUALITY_LOW);
        check_error();
    }
    return added_;
}

namespace {

// A geometry just made, released when the holder goes: once attached, the scene holds it too, and when
// the attach or a step before it throws, nothing is left behind.
struct geometry_release_t {
    void operator()(RTCGeometry geometry) const { rtcReleaseGeometry(geometry); }
};
using made_geometry_t = std::unique_ptr<std::remove_pointer_t<RTCGeometry>, geometry_release_t>;

} // namespace

std::uint32_t scene_t::attach(RTCGeometry geometry, std::uint32_t id, float reach)
{
    RTCScene target = scene_for_new();
    if (target != scene_) {
        // the ids of both scenes are one set: a new one follows every id given so far
        if (id == invalid_id)
            id = static_cast<std::uint32_t>(std::max(homes_.size(), hidden_.size()));
        else if (id < homes_.size() && homes_[id] != home_t::none)
            throw std::runtime_error("Embree error: a geometry id that the scene holds was given again");
        rtcAttachGeometryByID(target, geometry, id);
    } else if (id == invalid_id) {
        id = rtcAttachGeometry(scene_, geometry);
    } else {
        rtcAttachGeometryByID(scene_, geometry, id);
    }
    check_error();
    if (reaches_.size() <= id) {
        reaches_.resize(id + 1, max_ray_component);
        geometries_.resize(id + 1, nullptr);
        homes_.resize(id + 1, home_t::none);
    }
    reaches_[id] = reach;
    geometries_[id] = geometry;
    homes_[id] = target == scene_ ? home_t::main : home_t::added;
    reach_ = std::min(reach_, reach);
    return id;
}

std::uint32_t scene_t::add_triangle_mesh(const float* vertices, std::size_t vertex_count,
                                         const std::uint32_t* triangles, std::size_t triangle_count)
{
    if (vertex_count == 0 || triangle_count == 0)
        return invalid_id;
    const made_geometry_t made(rtcNewGeometry(require_device(), RTC_GEOMETRY_TYPE_TRIANGLE));
    RTCGeometry geometry = made.get();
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
    return id;
}

std::uint32_t scene_t::add_user_geometry(void* user, const shape_callbacks_t& callbacks, std::size_t items)
{
    const made_geometry_t made(rtcNewGeometry(require_device(), RTC_GEOMETRY_TYPE_USER));
    RTCGeometry geometry = made.get();
    rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned>(items));
    auto shape = std::make_unique<shape_user_t>(user, callbacks);
    rtcSetGeometryUserData(geometry, static_cast<geometry_user_t*>(shape.get()));
    users_.push_back(std::move(shape));
    rtcSetGeometryBoundsFunction(geometry, shape_bounds, nullptr);
    rtcSetGeometryIntersectFunction(geometry, shape_intersect);
    rtcSetGeometryOccludedFunction(geometry, shape_occluded);
    rtcCommitGeometry(geometry);
    const std::uint32_t id = attach(geometry, invalid_id, max_ray_component);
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
    const made_geometry_t made(rtcNewGeometry(require_device(), RTC_GEOMETRY_TYPE_INSTANCE));
    RTCGeometry geometry = made.get();
    rtcSetGeometryInstancedScene(geometry, child);
    float packed[12];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            packed[c * 3 + r] = columns[c][r];
    rtcSetGeometryTransform(geometry, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, packed);
    rtcCommitGeometry(geometry);
    check_error();
    const std::uint32_t attached = attach(geometry, id, reach);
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
    const made_geometry_t made(rtcNewGeometry(require_device(), RTC_GEOMETRY_TYPE_TRIANGLE));
    RTCGeometry geometry = made.get();
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, copy->data(), 0,
                               4 * sizeof(float), counts->vertex_count);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, triangles, 0,
                               3 * sizeof(std::uint32_t), counts->triangle_count);
    rtcCommitGeometry(geometry);
    check_error();
    const std::uint32_t attached = attach(geometry, id, reach);
    copies_[attached] = std::move(copy);
    return attached;
}

void scene_t::remove(std::uint32_t id)
{
    const home_t home = id < homes_.size() ? homes_[id] : home_t::none;
    if (home == home_t::main && pieces_ && committed_) {
        hide(id);
    } else {
        rtcDetachGeometry(home == home_t::added ? added_ : scene_, id);
        check_error();
        copies_.erase(id);
    }
    if (id < reaches_.size()) {
        reaches_[id] = max_ray_component;
        geometries_[id] = nullptr;
        homes_[id] = home_t::none;
    }
    recompute_reach();
}

// The first hierarchy is not built again: the geometry stays in it, hidden, with its reach and its copy.
void scene_t::hide(std::uint32_t id)
{
    if (hidden_.size() <= id)
        hidden_.resize(id + 1, 0);
    hidden_[id] = 1;
    ++hidden_count_;
    hidden_reach_ = std::min(hidden_reach_, reaches_[id]);
    const auto copy = copies_.find(id);
    if (copy != copies_.end()) {
        hidden_copies_.push_back(std::move(copy->second));
        copies_.erase(copy);
    }
}

void scene_t::recompute_reach()
{
    reach_ = hidden_reach_;
    for (const float reach : reaches_)
        reach_ = std::min(reach_, reach);
}

namespace {

bool go_on_building(void* cancelled, double)
{
    return !(*static_cast<const std::function<bool()>*>(cancelled))();
}

} // namespace

bool scene_t::commit_unless(const std::function<bool()>& cancelled)
{
    rtcSetSceneProgressMonitorFunction(scene_, &go_on_building, const_cast<std::function<bool()>*>(&cancelled));
    check_error();
    rtcCommitScene(scene_);
    rtcSetSceneProgressMonitorFunction(scene_, nullptr, nullptr);
    try {
        check_error();
    } catch (...) {
        if (cancelled())
            return false;
        throw;
    }
    committed_ = true;
    return true;
}

void scene_t::commit()
{
    if (!pieces_ || !committed_) {
        rtcCommitScene(scene_);
        check_error();
        committed_ = true;
    }
    if (added_) {
        rtcCommitScene(added_);
        check_error();
        added_ready_ = true;
        // Its bounds, widened by a hair, so that a ray that misses them skips the second query: nothing
        // Embree would find in there lies outside.
        RTCBounds b;
        rtcGetSceneBounds(added_, &b);
        const float lower[3] = {b.lower_x, b.lower_y, b.lower_z}, upper[3] = {b.upper_x, b.upper_y, b.upper_z};
        added_empty_ = false;
        for (int a = 0; a < 3; ++a) {
            if (!(lower[a] <= upper[a]))
                added_empty_ = true;
            const float pad = 1e-4f * std::max({std::abs(lower[a]), std::abs(upper[a]), 1.0f});
            added_lower_[a] = lower[a] - pad;
            added_upper_[a] = upper[a] + pad;
        }
    }
}

// Whether the ray's segment crosses the second scene's widened bounds. A ray in the plane of a box's
// face gives a NaN there, which the comparisons let through.
bool scene_t::may_meet_added(const RTCRay& ray) const
{
    if (added_empty_)
        return false;
    float t0 = ray.tnear, t1 = ray.tfar;
    const float origin[3] = {ray.org_x, ray.org_y, ray.org_z}, direction[3] = {ray.dir_x, ray.dir_y, ray.dir_z};
    for (int a = 0; a < 3; ++a) {
        const float inverse = 1.0f / direction[a];
        float near = (added_lower_[a] - origin[a]) * inverse, far = (added_upper_[a] - origin[a]) * inverse;
        if (near > far)
            std::swap(near, far);
        if (near > t0)
            t0 = near;
        if (far < t1)
            t1 = far;
        if (t0 > t1)
            return false;
    }
    return true;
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
    RTCRayHit query = make_ray_hit(origin, direction, t_near, t_far);
    return intersect_traceable(query);
}

// The render's queries: the record is filled straight from the registers.
query_hit_t scene_t::intersect(__m128 origin, __m128 direction, float t_near, float t_far) const
{
    if (!traceable(origin, direction, t_near, t_far))
        return query_hit_t{};
    RTCRayHit query = make_ray_hit(origin, direction, t_near, t_far);
    return intersect_traceable(query);
}

bool scene_t::occluded(const float origin[3], const float direction[3], float t_near, float t_far) const
{
    return traceable(origin, direction, t_near, t_far) &&
           occluded_traceable(make_ray_hit(origin, direction, t_near, t_far).ray);
}

bool scene_t::occluded(__m128 origin, __m128 direction, float t_near, float t_far) const
{
    return traceable(origin, direction, t_near, t_far) &&
           occluded_traceable(make_ray_hit(origin, direction, t_near, t_far).ray);
}

// A scene of pieces after geometries were added or removed since its first commit: the added ones first,
// whose nearest hit shortens the ray, then the first hierarchy without its hidden geometries. Otherwise the
// one call, with a plain context.
inline query_hit_t scene_t::intersect_traceable(RTCRayHit& query) const
{
    if (added_ready_ && may_meet_added(query.ray)) {
        RTCIntersectContext plain;
        rtcInitIntersectContext(&plain);
        rtcIntersect1(added_, &plain, &query);
    }
    hiding_context_t hiding = hiding_of(hidden_, hidden_count_ > 0);
    rtcIntersect1(scene_, &hiding.context, &query);
    return found_of(query);
}

inline bool scene_t::occluded_traceable(const RTCRay& start) const
{
    constexpr float blocked = -std::numeric_limits<float>::infinity();
    RTCRay ray = start;
    if (added_ready_ && may_meet_added(start)) {
        RTCIntersectContext plain;
        rtcInitIntersectContext(&plain);
        rtcOccluded1(added_, &plain, &ray);
        if (ray.tfar == blocked)
            return true;
        ray = start;
    }
    hiding_context_t hiding = hiding_of(hidden_, hidden_count_ > 0);
    rtcOccluded1(scene_, &hiding.context, &ray);
    return ray.tfar == blocked;
}

void scene_t::bounds(float lower[3], float upper[3]) const
{
    RTCBounds b;
    rtcGetSceneBounds(scene_, &b);
    if (added_ready_) {
        RTCBounds more;
        rtcGetSceneBounds(added_, &more);
        // an empty scene's bounds are inverted: the minimum and maximum below leave the other's as they are
        b.lower_x = std::min(b.lower_x, more.lower_x);
        b.lower_y = std::min(b.lower_y, more.lower_y);
        b.lower_z = std::min(b.lower_z, more.lower_z);
        b.upper_x = std::max(b.upper_x, more.upper_x);
        b.upper_y = std::max(b.upper_y, more.upper_y);
        b.upper_z = std::max(b.upper_z, more.upper_z);
    }
    lower[0] = b.lower_x;
    lower[1] = b.lower_y;
    lower[2] = b.lower_z;
    upper[0] = b.upper_x;
    upper[1] = b.upper_y;
    upper[2] = b.upper_z;
}

std::pair<const void*, const void*> scene_t::triangle_mesh_buffers(std::uint32_t geometry_id) const
{
    const bool added = geometry_id < homes_.size() && homes_[geometry_id] == home_t::added;
    RTCGeometry geometry = rtcGetGeometry(added ? added_ : scene_, geometry_id);
    check_error();
    return {rtcGetGeometryBufferData(geometry, RTC_BUFFER_TYPE_VERTEX, 0),
            rtcGetGeometryBufferData(geometry, RTC_BUFFER_TYPE_INDEX, 0)};
}

} // namespace quorvel::embree
