// Ray casting and building over triangle meshes, measured side by side with plain Embree on the same
// triangles in the same run: about one million triangles (one tessellated sphere placed eight times),
// two million incoherent rays. The plain loops call Embree directly, as a caller without our layers would.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/framework/embree_device.h"
#include "core/scene/triangle_mesh.h"

namespace {

using namespace quorvel;

constexpr int sphere_columns = 354;
constexpr int sphere_rows = 177;
constexpr int placements = 8; // a 2 x 2 x 2 grid, 3 units apart
constexpr std::size_t ray_count = 2'000'000;
constexpr float infinity = std::numeric_limits<float>::infinity();

// A unit sphere in rows and columns; the pole rows are fans, so no triangle is degenerate.
struct sphere_arrays_t {
    std::vector<float> positions; // x, y, z, unused
    std::vector<std::uint32_t> triangles;
    std::vector<std::int32_t> face_groups;
};

sphere_arrays_t tessellate_sphere()
{
    sphere_arrays_t sphere;
    const float pi = 3.14159265f;
    for (int row = 0; row <= sphere_rows; ++row) {
        const float theta = pi * static_cast<float>(row) / sphere_rows;
        for (int column = 0; column <= sphere_columns; ++column) {
            const float phi = 2.0f * pi * static_cast<float>(column) / sphere_columns;
            sphere.positions.insert(sphere.positions.end(), {std::sin(theta) * std::cos(phi),
                                                             std::sin(theta) * std::sin(phi), std::cos(theta), 0.0f});
        }
    }
    const auto vertex = [](int row, int column) { return static_cast<std::uint32_t>(row * (sphere_columns + 1) + column); };
    for (int row = 0; row < sphere_rows; ++row)
        for (int column = 0; column < sphere_columns; ++column) {
            const std::uint32_t a = vertex(row, column), b = vertex(row, column + 1), c = vertex(row + 1, column),
                                d = vertex(row + 1, column + 1);
            if (row != 0)
                sphere.triangles.insert(sphere.triangles.end(), {a, b, d});
            if (row != sphere_rows - 1)
                sphere.triangles.insert(sphere.triangles.end(), {a, d, c});
        }
    sphere.face_groups.assign(sphere.triangles.size() / 3, 0);
    return sphere;
}

float placement_offset(int placement, int axis) { return 3.0f * static_cast<float>((placement >> axis) & 1); }

// The eight placements merged into one mesh of about a million triangles, for the build measurements.
sphere_arrays_t merged_spheres(const sphere_arrays_t& sphere)
{
    sphere_arrays_t merged;
    const std::size_t vertices = sphere.positions.size() / 4;
    for (int p = 0; p < placements; ++p) {
        for (std::size_t i = 0; i < sphere.positions.size(); i += 4)
            merged.positions.insert(merged.positions.end(),
                                    {sphere.positions[i] + placement_offset(p, 0),
                                     sphere.positions[i + 1] + placement_offset(p, 1),
                                     sphere.positions[i + 2] + placement_offset(p, 2), 0.0f});
        for (std::uint32_t index : sphere.triangles)
            merged.triangles.push_back(index + static_cast<std::uint32_t>(p * vertices));
    }
    merged.face_groups.assign(merged.triangles.size() / 3, 0);
    return merged;
}

struct ray_batch_t {
    std::vector<float> origins, directions; // three floats each
};

// Origins spread over the grid's box and directions uniform over the sphere: neighbouring rays share
// nothing, as secondary rays of a path tracer do.
ray_batch_t incoherent_rays()
{
    ray_batch_t rays;
    std::mt19937 generator(20240611);
    std::uniform_real_distribution<float> position(-1.5f, 4.5f), unit(0.0f, 1.0f);
    rays.origins.reserve(3 * ray_count);
    rays.directions.reserve(3 * ray_count);
    for (std::size_t i = 0; i < ray_count; ++i) {
        rays.origins.insert(rays.origins.end(), {position(generator), position(generator), position(generator)});
        const float z = 1.0f - 2.0f * unit(generator);
        const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
        const float phi = 6.2831853f * unit(generator);
        rays.directions.insert(rays.directions.end(), {r * std::cos(phi), r * std::sin(phi), z});
    }
    return rays;
}

// Plain Embree: the same sphere arrays as a shared-buffer mesh, placed eight times.
struct raw_scene_t {
    RTCScene child = nullptr, top = nullptr;

    explicit raw_scene_t(const sphere_arrays_t& sphere)
    {
        child = build_mesh_scene(sphere);
        top = rtcNewScene(embree::device());
        for (int p = 0; p < placements; ++p) {
            RTCGeometry instance = rtcNewGeometry(embree::device(), RTC_GEOMETRY_TYPE_INSTANCE);
            rtcSetGeometryInstancedScene(instance, child);
            const float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, placement_offset(p, 0), placement_offset(p, 1),
                                         placement_offset(p, 2)};
            rtcSetGeometryTransform(instance, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, transform);
            rtcCommitGeometry(instance);
            rtcAttachGeometry(top, instance);
            rtcReleaseGeometry(instance);
        }
        rtcCommitScene(top);
    }
    ~raw_scene_t()
    {
        rtcReleaseScene(top);
        rtcReleaseScene(child);
    }
    raw_scene_t(const raw_scene_t&) = delete;
    raw_scene_t& operator=(const raw_scene_t&) = delete;

    static RTCScene build_mesh_scene(const sphere_arrays_t& mesh)
    {
        RTCScene scene = rtcNewScene(embree::device());
        RTCGeometry geometry = rtcNewGeometry(embree::device(), RTC_GEOMETRY_TYPE_TRIANGLE);
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, mesh.positions.data(), 0,
                                   16, mesh.positions.size() / 4);
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, mesh.triangles.data(), 0, 12,
                                   mesh.triangles.size() / 3);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
        return scene;
    }
};

iface::iptr<api::i_triangle_mesh_t> make_mesh_node(const sphere_arrays_t& arrays)
{
    iface::iptr<api::i_triangle_mesh_t> mesh;
    if (!triangle_mesh_t::create(nullptr, nullptr, api::i_triangle_mesh_t::iid, mesh.slot()))
        throw std::runtime_error("mesh node not made");
    mesh->set_mesh_data(arrays.positions.size() / 4, arrays.positions.data(), 16, nullptr, 0, nullptr, 0,
                        arrays.triangles.size() / 3, arrays.triangles.data(), 12, 1, arrays.face_groups.data(), 4);
    return mesh;
}

const triangle_mesh_imp_t& imp_of(const iface::iptr<api::i_triangle_mesh_t>& mesh)
{
    return static_cast<const triangle_mesh_imp_t&>(*mesh);
}

// Everything the ray benchmarks share, made once.
struct world_t {
    world_t() : sphere((embree::init_device(), tessellate_sphere())), rays(incoherent_rays()), raw(sphere)
    {
        mesh = make_mesh_node(sphere);
        for (int p = 0; p < placements; ++p) {
            const float columns[4][4] = {{1, 0, 0, 0},
                                         {0, 1, 0, 0},
                                         {0, 0, 1, 0},
                                         {placement_offset(p, 0), placement_offset(p, 1), placement_offset(p, 2), 1}};
            ours.add_instance(*imp_of(mesh).scene(), columns);
        }
        ours.commit();
    }
    sphere_arrays_t sphere;
    ray_batch_t rays;
    raw_scene_t raw;
    iface::iptr<api::i_triangle_mesh_t> mesh;
    embree::scene_t ours;
};

world_t& world()
{
    static world_t the_world;
    return the_world;
}

void report(benchmark::State& state, std::size_t hits)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ray_count));
    state.counters["hit_fraction"] = static_cast<double>(hits) / static_cast<double>(ray_count);
    state.counters["triangles"] = static_cast<double>(placements * world().sphere.triangles.size() / 3);
}

// Casts every ray of the batch once per iteration; `cast` answers whether ray i found something.
template <class Cast>
void cast_rays(benchmark::State& state, Cast cast)
{
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t i = 0; i < ray_count; ++i)
            hits += cast(i);
    }
    report(state, hits);
}

RTCRay raw_ray(const ray_batch_t& rays, std::size_t i)
{
    RTCRay ray;
    ray.org_x = rays.origins[3 * i];
    ray.org_y = rays.origins[3 * i + 1];
    ray.org_z = rays.origins[3 * i + 2];
    ray.dir_x = rays.directions[3 * i];
    ray.dir_y = rays.directions[3 * i + 1];
    ray.dir_z = rays.directions[3 * i + 2];
    ray.tnear = 0.0f;
    ray.tfar = infinity;
    ray.time = 0.0f;
    ray.mask = ~0u;
    ray.id = 0;
    ray.flags = 0;
    return ray;
}

void intersect_ours(benchmark::State& state)
{
    world_t& w = world();
    cast_rays(state, [&w](std::size_t i) {
        return w.ours.intersect(&w.rays.origins[3 * i], &w.rays.directions[3 * i], 0.0f, infinity).hit();
    });
}

void intersect_raw(benchmark::State& state)
{
    world_t& w = world();
    cast_rays(state, [&w](std::size_t i) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit query;
        query.ray = raw_ray(w.rays, i);
        query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(w.raw.top, &context, &query);
        return query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}

void occluded_ours(benchmark::State& state)
{
    world_t& w = world();
    cast_rays(state, [&w](std::size_t i) {
        return w.ours.occluded(&w.rays.origins[3 * i], &w.rays.directions[3 * i], 0.0f, infinity);
    });
}

void occluded_raw(benchmark::State& state)
{
    world_t& w = world();
    cast_rays(state, [&w](std::size_t i) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRay ray = raw_ray(w.rays, i);
        rtcOccluded1(w.raw.top, &context, &ray);
        return ray.tfar == -infinity;
    });
}

// What an integrator's query costs on top of the ray cast: the hit completed by the mesh in the
// placement's object space.
void intersect_and_fill_ours(benchmark::State& state)
{
    world_t& w = world();
    const triangle_mesh_imp_t& mesh = imp_of(w.mesh);
    float checksum = 0.0f;
    cast_rays(state, [&](std::size_t i) {
        const float* o = &w.rays.origins[3 * i];
        const float* d = &w.rays.directions[3 * i];
        const embree::query_hit_t found = w.ours.intersect(o, d, 0.0f, infinity);
        if (!found.hit())
            return false;
        const int p = static_cast<int>(found.instance_id);
        const ray_t object_ray = make_ray(vector4_t{o[0] - placement_offset(p, 0), o[1] - placement_offset(p, 1),
                                                    o[2] - placement_offset(p, 2), 0.0f},
                                          vector4_t{d[0], d[1], d[2], 0.0f});
        surface_hit_t hit;
        hit.primitive_id = static_cast<std::int32_t>(found.primitive_id);
        hit.u = found.u;
        hit.v = found.v;
        hit.t = found.t;
        mesh.fill_hit(object_ray, hit);
        checksum += hit.Ns.z;
        return true;
    });
    benchmark::DoNotOptimize(checksum);
}

long resident_bytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4096;
}

// Building the merged mesh of about a million triangles: the mesh's own build (Embree scene, bounds,
// area and face-group boxes) over arrays it already holds, against plain Embree building the same
// arrays. The two alternate within each iteration, so that both see the same load on the machine; the
// counters give each one's median and their ratio.
void build_side_by_side(benchmark::State& state)
{
    world();
    const sphere_arrays_t merged = merged_spheres(world().sphere);
    triangle_mesh_data_t data;
    data.positions.resize(merged.positions.size() / 4);
    std::memcpy(data.positions.data(), merged.positions.data(), merged.positions.size() * sizeof(float));
    data.triangles.resize(merged.triangles.size() / 3);
    std::memcpy(data.triangles.data(), merged.triangles.data(), merged.triangles.size() * sizeof(std::uint32_t));
    data.face_groups = merged.face_groups;
    data.face_group_count = 1;

    using clock = std::chrono::steady_clock;
    const auto milliseconds = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> ours, raw;
    for (auto _ : state) {
        for (int pair = 0; pair < 2; ++pair) {
            // alternate which goes first
            for (int turn = 0; turn < 2; ++turn) {
                const auto start = clock::now();
                if ((turn + pair) % 2 == 0) {
                    data.build(true);
                    ours.push_back(milliseconds(clock::now() - start));
                } else {
                    // released inside the timing, as the mesh's build releases its previous scene
                    rtcReleaseScene(raw_scene_t::build_mesh_scene(merged));
                    raw.push_back(milliseconds(clock::now() - start));
                }
            }
        }
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    state.counters["ours_ms"] = median(ours);
    state.counters["raw_ms"] = median(raw);
    state.counters["ours_over_raw"] = median(ours) / median(raw);
    state.counters["triangles"] = static_cast<double>(data.triangles.size());
}

// The whole of `set_mesh_data` on the merged mesh (copy, checks, boxes, build), with what it keeps in
// memory: its own arrays, which Embree reads in place, plus the acceleration structure.
void set_mesh_data_ours(benchmark::State& state)
{
    world();
    const sphere_arrays_t merged = merged_spheres(world().sphere);
    iface::iptr<api::i_triangle_mesh_t> mesh = make_mesh_node(merged);
    for (auto _ : state)
        mesh->set_mesh_data(merged.positions.size() / 4, merged.positions.data(), 16, nullptr, 0, nullptr, 0,
                            merged.triangles.size() / 3, merged.triangles.data(), 12, 1, merged.face_groups.data(), 4);

    const triangle_mesh_data_t& data = imp_of(mesh).data();
    const auto buffers = imp_of(mesh).scene()->triangle_mesh_buffers(data.geometry_id);
    state.counters["embree_reads_mesh_positions"] = buffers.first == static_cast<const void*>(data.positions.data());
    state.counters["position_bytes"] = static_cast<double>(data.positions.size() * sizeof(vector4_t));
    state.counters["mesh_array_bytes"] = static_cast<double>(
        data.positions.size() * sizeof(vector4_t) + data.triangles.size() * 12 + data.face_groups.size() * 4);
    mesh.reset();
    // what a new mesh of these arrays adds to the process: its arrays and Embree's hierarchy
    const long before = resident_bytes();
    mesh = make_mesh_node(merged);
    state.counters["resident_growth_bytes"] = static_cast<double>(resident_bytes() - before);
}

} // namespace

BENCHMARK(intersect_ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(intersect_raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(occluded_ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(occluded_raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(intersect_and_fill_ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(build_side_by_side)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(set_mesh_data_ours)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
