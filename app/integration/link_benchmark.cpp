// The host link's bulk paths, each measured beside a plain peer in the same run, the two alternating within
// every iteration so that the machine's noise hits both:
//  - a scene of one mesh of about a million triangles sent as a plug-in sends it (serialized into memory,
//    copied into a new transfer object, read in place by read_scene) against copying the same bytes into
//    and out of a transfer object made the same way;
//  - sync_scene of 1,000 placed instances of a 1,000-triangle mesh (a million triangles) into the host mesh
//    against a plain loop that applies the same matrices into reserved buffers; the core's own copy and
//    build of the merged arrays is timed alone beside them, since the merge hands them over.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "app/integration/headless_link_host.h"
#include "app/integration/host_data.h"
#include "app/integration/scene_sync.h"
#include "core/api/mesh.h"
#include "core/api/node.h"
#include "integration/link_protocol.h"
#include "integration/scene_description.h"
#include "object_model/basic_serializer.h"

namespace {

using namespace dorevezuvi;
using namespace QuorvelIntegration;
namespace bip = boost::interprocess;
using iface::iptr;
using iface::query;
using clock_type = std::chrono::steady_clock;

double milliseconds(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// Takes the samples by value, so sorting leaves the caller's vector in measuring order. The vector
// must hold at least one sample. Five samples give index 2, the true middle; an even count such as
// four also gives index 2, the upper of the two middle values.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A grid of columns x rows quads in the plane z = 0, two triangles each, with normals and texture coordinates.
iptr<i_triangle_mesh_t> grid(std::uint32_t columns, std::uint32_t rows)
{
    // The mesh has (columns + 1) x (rows + 1) shared vertices, so grid(25, 20) makes 546 vertices
    // and 1,000 triangles.
    auto mesh = make<triangle_mesh_t>();
    for (std::uint32_t y = 0; y <= rows; ++y)
        for (std::uint32_t x = 0; x <= columns; ++x) {
            mesh->positions().push_back({float(x), float(y), 0});
            mesh->normals().push_back({0, 0, 1});
            // Spreads the coordinates over 0 to 1 across the whole grid; both counts must be above
            // zero, or this divides by zero.
            mesh->uvs().push_back({float(x) / float(columns), float(y) / float(rows)});
        }
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x) {
            // Vertices lie row by row, so the one above a is columns + 1 further on. With 25
            // columns, the quad at x = 0, y = 1 has a = 26, b = 27, c = 52 and d = 53. Both
            // triangles run counter-clockwise seen from +z, which agrees with the normals.
            const std::uint32_t a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
            mesh->indices().insert(mesh->indices().end(), {a, b, d, a, d, c});
        }
    // One entry per triangle, all 0, which selects the single material that instance_of puts in
    // its list.
    query<i_geometry_t>(mesh)->material_indices().assign(mesh->indices().size() / 3, 0);
    return mesh;
}

// The instance refers to the mesh it is given instead of duplicating it, so many instances can
// share one grid.
iptr<i_instance_t> instance_of(const iptr<i_triangle_mesh_t>& mesh, const iptr<i_material_t>& material)
{
    auto instance = make<instance_t>();
    instance->geometry() = query<i_geometry_t>(mesh);
    instance->materials() = {material};
    return query<i_instance_t>(instance);
}

// --- a scene through a transfer object

struct mapped_object_t {
    // Creation is exclusive and fails if the name exists, so a leftover object of that name is
    // removed first. A new object is empty and has to be given its size before it can be mapped.
    // The handle closes at the end of the constructor, while the mapping stays valid without it.
    mapped_object_t(const std::string& name, std::size_t size) : name(name)
    {
        bip::shared_memory_object::remove(name.c_str());
        bip::shared_memory_object object(bip::create_only, name.c_str(), bip::read_write, bip::permissions(0600));
        object.truncate(bip::offset_t(size));
        region = bip::mapped_region(object, bip::read_write);
    }
    // Removes only the name; mappings that are still open keep their memory. The next turn can
    // then create its object under the same name.
    ~mapped_object_t() { bip::shared_memory_object::remove(name.c_str()); }
    char* data() { return static_cast<char*>(region.get_address()); }
    std::string name;
    bip::mapped_region region;
};

struct opened_object_t {
    explicit opened_object_t(const std::string& name)
    {
        bip::shared_memory_object object(bip::open_only, name.c_str(), bip::read_only);
        region = bip::mapped_region(object, bip::read_only);
    }
    // The view points into the mapping, so this object must outlive the view and whatever still
    // reads through it.
    transfer_view_t view() const { return {static_cast<const char*>(region.get_address()), region.get_size()}; }
    bip::mapped_region region;
};

// Keeps its own clock readings because the library's time for an iteration covers both turns
// together. Each turn stops its clock before its locals are destroyed, so unmapping, removing the
// name and releasing the scene count for neither side.
void transfer_side_by_side(benchmark::State& state)
{
    auto scene = make<scene_t>();
    auto mesh = grid(708, 707); // 1,001,112 triangles
    query<i_group_t>(scene)->children().insert(query<i_model_object_t>(instance_of(mesh, make<basic_material_t, i_material_t>())));
    const iptr<iface::i_serializable_t> root = query<iface::i_serializable_t>(scene);
    const auto registry = make_integration_factory();
    // The process id keeps two runs at the same time from removing each other's object.
    const std::string name = "qvbench-" + std::to_string(getpid()) + "-transfer";

    auto serialize = [&] {
        auto bytes = std::make_shared<std::stringstream>();
        iface::make_writer(bytes, scene_stream_version)->write_object(root);
        return bytes->str();
    };
    // Serialized once outside the timing for the plain turn, which measures copying alone; the
    // other turn serializes again inside its own time.
    const std::string stream = serialize();
    // Allocated and filled beforehand, so the plain turn pays for no allocation of its
    // destination.
    std::string copied(stream.size(), '\0');

    std::vector<double> ours, plain;
    std::size_t triangles_read = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = clock_type::now();
            if (turn == 0) {
                const std::string bytes = serialize();
                const transfer_header_t header{scene_stream_version, 0, bytes.size()};
                mapped_object_t made(name, sizeof header + bytes.size());
                std::memcpy(made.data(), &header, sizeof header);
                std::memcpy(made.data() + sizeof header, bytes.data(), bytes.size());
                opened_object_t opened(name);
                const auto read = read_scene(opened.view(), registry);
                // Reaches the triangles through the scene that was read back, so the count shows
                // that the mesh arrived. The sum grows with each iteration and is divided by the
                // number of samples at the end: 5 x 1,001,112 becomes 1,001,112 again.
                for (const auto& child : query<i_group_t>(read)->children())
                    triangles_read += query<i_triangle_mesh_t>(query<i_instance_t>(child)->geometry())->indices().size() / 3;
                ours.push_back(milliseconds(clock_type::now() - start));
            } else {
                mapped_object_t made(name, 16 + stream.size());
                std::memcpy(made.data() + 16, stream.data(), stream.size());
                opened_object_t opened(name);
                std::memcpy(&copied[0], static_cast<const char*>(opened.region.get_address()) + 16, stream.size());
                plain.push_back(milliseconds(clock_type::now() - start));
            }
        }
        benchmark::DoNotOptimize(copied.data());
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["memcpy_ms"] = median(plain);
    state.counters["ours_over_memcpy"] = median(ours) / median(plain);
    state.counters["stream_bytes"] = double(stream.size());
    state.counters["triangles"] = double(triangles_read / std::max<std::size_t>(ours.size(), 1));
}

// --- the merge

// What the merge computes for one instance, written as a caller without our layers would: positions by the
// matrix, normals by its inverse transpose, texture coordinates, offset indices and face groups.
struct plain_buffers_t {
    std::vector<float3> positions, normals;
    std::vector<float2> uvs;
    std::vector<std::uint32_t> indices, face_groups;

    void reserve(std::size_t vertices, std::size_t triangles)
    {
        positions.reserve(vertices);
        normals.reserve(vertices);
        uvs.reserve(vertices);
        indices.reserve(triangles * 3);
        face_groups.reserve(triangles);
    }
    void clear()
    {
        // Clearing keeps the capacity, so after one reserve the later rounds refill the same
        // memory without allocating.
        positions.clear();
        normals.clear();
        uvs.clear();
        indices.clear();
        face_groups.clear();
    }
    void append(const i_triangle_mesh_t& mesh, const matrix_t& w)
    {
        // Has to be read before this mesh's positions are added. For the second 546-vertex grid
        // base is 546, and its index 3 becomes 549.
        const auto base = std::uint32_t(positions.size());
        for (std::uint32_t i : mesh.indices())
            indices.push_back(base + i);
        face_groups.insert(face_groups.end(), mesh.indices().size() / 3, 0u);
        for (const auto& p : mesh.positions())
            positions.push_back({w[0] * p[0] + w[1] * p[1] + w[2] * p[2] + w[3], w[4] * p[0] + w[5] * p[1] + w[6] * p[2] + w[7],
                                 w[8] * p[0] + w[9] * p[1] + w[10] * p[2] + w[11]});
        // r holds the cofactors of the upper 3 x 3 part, row by row; divided by the determinant
        // they are its inverse transpose. The matrix must therefore be invertible. Lengths are not
        // restored to 1: a uniform scale of 1.5 gives cofactors of 2.25 and a determinant of
        // 3.375, so (0, 0, 1) becomes (0, 0, 0.667).
        const float a = w[0], b = w[1], c = w[2], d = w[4], e = w[5], f = w[6], g = w[8], h = w[9], i = w[10];
        const float r[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                            b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
        const float inverse_determinant = 1.0f / (a * r[0] + b * r[1] + c * r[2]);
        for (const auto& v : mesh.normals())
            normals.push_back({(r[0] * v[0] + r[1] * v[1] + r[2] * v[2]) * inverse_determinant,
                               (r[3] * v[0] + r[4] * v[1] + r[5] * v[2]) * inverse_determinant,
                               (r[6] * v[0] + r[7] * v[1] + r[8] * v[2]) * inverse_determinant});
        uvs.insert(uvs.end(), mesh.uvs().begin(), mesh.uvs().end());
    }
};

void sync_side_by_side(benchmark::State& state)
{
    auto& host = headless_link_host();
    const host_project_t project = build_host_project(host, "Rhino");
    host.root = project.project_root;
    scene_sync_t sync(host);
    sync.set_host_objects(project.host_mesh_node, {}, {});

    constexpr int instances = 1000;
    auto mesh = grid(25, 20); // 1,000 triangles
    const auto material = make<basic_material_t, i_material_t>();
    auto scene = make<scene_t>();
    std::vector<matrix_t> placements;
    for (int k = 0; k < instances; ++k) {
        // Gives each instance its own matrix, with scales from 1 to 1.999 and places 30 units
        // apart in rows of 40. For k = 85 the scale is 1.085 and the translation (150, 60, 0), as
        // 85 % 40 is 5 and 85 / 40 is 2. The translation sits in elements 3, 7 and 11, where
        // append reads it.
        const float s = 1.0f + 0.001f * float(k);
        const matrix_t m = {s, 0, 0, float(k % 40) * 30, 0, s, 0, float(k / 40) * 30, 0, 0, s, 0, 0, 0, 0, 1};
        placements.push_back(m);
        auto transform = make<matrix_transform_t>();
        transform->matrix() = m;
        query<i_group_t>(transform)->children().insert(query<i_model_object_t>(instance_of(mesh, material)));
        query<i_group_t>(scene)->children().insert(query<i_model_object_t>(transform));
    }
    const auto model = query<i_model_object_t>(scene);
    plain_buffers_t plain;
    // Room for 546,000 vertices and 1,000,000 triangles, so growing the vectors never enters the
    // loop's time.
    plain.reserve(std::size_t(instances) * mesh->positions().size(), std::size_t(instances) * mesh->indices().size() / 3);
    // The same node that was handed to sync as its host mesh, so the separate core timing works on
    // the same target as the merge.
    const auto core_mesh = query<quorvel::api::i_triangle_mesh_t>(project.host_mesh_node);

    std::vector<double> ours, loop, core_set;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = clock_type::now();
            if (turn == 0) {
                edit_scope_t bracket(host.engine_root());
                sync.sync_scene(model);
                ours.push_back(milliseconds(clock_type::now() - start));
            } else {
                // The buffers stay filled after this turn: the core timing below sends them, and
                // the triangle counter reads them after the last iteration.
                plain.clear();
                for (const auto& m : placements)
                    plain.append(*mesh, m);
                loop.push_back(milliseconds(clock_type::now() - start));
            }
        }
        benchmark::DoNotOptimize(plain.positions.data());
        // the core's share of the merge: its copy and build of the same arrays
        const auto start = clock_type::now();
        {
            edit_scope_t bracket(host.engine_root());
            core_mesh->set_mesh_data(std::uint64_t(plain.positions.size()), plain.positions.data(), 12,
                                     plain.normals.data(), 12, plain.uvs.data(), 8,
                                     std::uint64_t(plain.indices.size() / 3), plain.indices.data(), 12, 1,
                                     plain.face_groups.data(), 4);
            query<quorvel::api::i_node1_t>(project.host_mesh_node)->update(nullptr, false);
        }
        core_set.push_back(milliseconds(clock_type::now() - start));
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["plain_loop_ms"] = median(loop);
    state.counters["ours_over_plain_loop"] = median(ours) / median(loop);
    state.counters["core_set_ms"] = median(core_set);
    // Takes the core's share out of the merge before comparing. With medians of 30 ms for the
    // merge, 10 ms for the core and 16 ms for the loop, the result is 20 / 16 = 1.25.
    state.counters["ours_without_core_set_over_plain_loop"] = (median(ours) - median(core_set)) / median(loop);
    state.counters["triangles"] = double(plain.indices.size() / 3);
    // The host is only borrowed by reference and outlives this function, so it must not keep the
    // project's root.
    host.root = nullptr;
}

} // namespace

// The fixed count gives each side exactly five samples for its median; otherwise the library would
// choose the number of iterations itself.
BENCHMARK(transfer_side_by_side)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(sync_side_by_side)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
