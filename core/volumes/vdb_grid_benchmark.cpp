// Volume-grid lookups, line sums and stored streams, measured side by side with OpenVDB alone in the same
// run: a level-set sphere of radius 62 made a fog volume (about a million active voxels), a million random
// points and a million rays through it. The plain loops call OpenVDB directly, as a caller without our
// node would: BoxSampler on a ValueAccessor, VolumeRayIntersector::march with unit steps, io::Stream.
// The threaded runs set each loop's scaling beside that of a loop of pure arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include <openvdb/io/Stream.h>
#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/LevelSetUtil.h>
#include <openvdb/tools/RayIntersector.h>

#include "core/volumes/grid_stream.h"
#include "core/volumes/vdb_grid.h"

namespace {

using namespace quorvel;

// The grid loops all draw on world(), which builds one grid, one node and one set of points and
// rays on the first call and keeps them for the whole process. Loops ending in ours go through the
// node's inner object, those ending in openvdb straight to the same tree. Threaded loops split the
// rays with slice and keep their sums to themselves. Setup stays outside the timed loop, and each
// result goes to DoNotOptimize so that the work can't be dropped.
constexpr std::size_t point_count = 1'000'000;
constexpr std::size_t ray_count = 1'000'000;

struct world_t {
    world_t()
    {
        // Registers OpenVDB's grid types, which reading a grid back from a stream depends on.
        openvdb::initialize();
        grid = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(62.0f, openvdb::Vec3f(0), 1.0f, 3.0f);
        // Inside the sphere the distances become densities from 0 to 1 and the voxels active;
        // outside becomes background 0. 4/3 pi 62^3 is about 998,000 voxels.
        openvdb::tools::sdfToFogVolume(*grid);
        if (!vdb_grid_float_t::create(nullptr, api::i_node1_t::iid, node.slot()))
            throw std::runtime_error("no grid node made");
        iface::query<api::i_vdb_grid_float_t>(node)->set_grid(grid);
        // The first update connects a default scale and mapping to the empty plugs, so it comes
        // before any lookup.
        node->update(nullptr, false);
        imp = &dynamic_cast<vdb_grid<openvdb::FloatGrid>&>(*node);

        // A fixed seed gives every run with the same standard library the same points and rays, so
        // that timings can be compared.
        std::mt19937 generator(20261218);
        // The cube of side 132 holds about 2.3 million unit cells against the sphere's million, so
        // some 43 percent of the points fall inside and the rest read empty space.
        std::uniform_real_distribution<float> inside(-66.0f, 66.0f), unit(0.0f, 1.0f);
        points.reserve(point_count);
        for (std::size_t i = 0; i < point_count; ++i)
            points.push_back({{inside(generator), inside(generator), inside(generator)}});
        // from a sphere of radius 100 towards a point within 50 of the centre, unit directions
        rays.reserve(ray_count);
        for (std::size_t i = 0; i < ray_count; ++i) {
            // A uniform z with a uniform angle spreads the origins evenly over the sphere. With z
            // = 0.6, r is 0.8 and the origin lies at height 60 on a circle of radius 80.
            const float z = 1.0f - 2.0f * unit(generator), phi = 6.2831853f * unit(generator);
            const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
            const vector4_t origin{100.0f * r * std::cos(phi), 100.0f * r * std::sin(phi), 100.0f * z, 1.0f};
            // Each coordinate falls between -25 and 25, so a target is at most about 43.3 from the
            // centre: every ray passes through the sphere, and length below is at least about
            // 56.7, never zero.
            vector4_t target{50.0f * (unit(generator) - 0.5f), 50.0f * (unit(generator) - 0.5f),
                             50.0f * (unit(generator) - 0.5f), 1.0f};
            vector4_t d{target.x - origin.x, target.y - origin.y, target.z - origin.z, 0.0f};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            d = vector4_t{d.x / length, d.y / length, d.z / length, 0.0f};
            rays.push_back(make_ray(origin, d, 0.0f, INFINITY));
        }
    }
    openvdb::FloatGrid::Ptr grid;
    iface::iptr<api::i_node1_t> node;
    // Points into the object that node owns, so it is valid only while node holds it.
    vdb_grid<openvdb::FloatGrid>* imp = nullptr;
    std::vector<point_3d_t> points;
    std::vector<ray_t> rays;
};

world_t& world()
{
    // Initialised once even when 16 threads arrive together: the language makes the others wait.
    static world_t the_world;
    return the_world;
}

// The share of a batch that thread `index` of `count` takes.
std::pair<std::size_t, std::size_t> slice(std::size_t total, const benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.threads());
    const std::size_t index = static_cast<std::size_t>(state.thread_index());
    // Adjoining slices share a bound, so nothing is skipped or counted twice even when the
    // division leaves a remainder: 10 items over 3 threads give 0-3, 3-6 and 6-10.
    return {total * index / count, total * (index + 1) / count};
}

void value_ours(benchmark::State& state)
{
    world_t& w = world();
    render_context_t context(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    float sum = 0.0f;
    for (auto _ : state)
        for (const point_3d_t& p : w.points)
            sum += w.imp->value(p, context);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

void value_openvdb(benchmark::State& state)
{
    world_t& w = world();
    const auto accessor = w.grid->getConstAccessor();
    float sum = 0.0f;
    // BoxSampler wants index space; with voxel size 1 and no offset in the grid's transform, world
    // coordinates are index coordinates.
    for (auto _ : state)
        for (const point_3d_t& p : w.points)
            sum += openvdb::tools::BoxSampler::sample(accessor, openvdb::Vec3R(p[0], p[1], p[2]));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

void integrate_ours(benchmark::State& state)
{
    world_t& w = world();
    render_context_t context(static_cast<std::uint64_t>(state.thread_index()), nullptr, nullptr, nullptr, nullptr,
                             nullptr);
    const auto [first, last] = slice(ray_count, state);
    float sum = 0.0f;
    for (auto _ : state)
        for (std::size_t i = first; i < last; ++i)
            sum += w.imp->integrate(w.rays[i], INFINITY, context);
    benchmark::DoNotOptimize(sum);
    // The library adds up the threads' counts, so each reports only its slice: 16 times 62,500
    // makes the full million per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (last - first)));
}

void integrate_to_ours(benchmark::State& state)
{
    world_t& w = world();
    render_context_t context(static_cast<std::uint64_t>(state.thread_index()), nullptr, nullptr, nullptr, nullptr,
                             nullptr);
    const auto [first, last] = slice(ray_count, state);
    float sum = 0.0f;
    for (auto _ : state)
        for (std::size_t i = first; i < last; ++i) {
            float partial, start, end;
            // a target beyond every sum: the whole walk, as integrate makes it
            sum += w.imp->integrate_to(w.rays[i], 1e30f, partial, start, end, context) + partial;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (last - first)));
}

void integrate_openvdb(benchmark::State& state)
{
    world_t& w = world();
    // each thread with its own intersector copy and accessor, as a caller of OpenVDB must
    static const openvdb::tools::VolumeRayIntersector<openvdb::FloatGrid> master(*w.grid);
    openvdb::tools::VolumeRayIntersector<openvdb::FloatGrid> intersector(master);
    const auto accessor = w.grid->getConstAccessor();
    const auto [first, last] = slice(ray_count, state);
    float sum = 0.0f;
    for (auto _ : state)
        for (std::size_t i = first; i < last; ++i) {
            const ray_t& r = w.rays[i];
            const openvdb::math::Ray<double> ray(openvdb::Vec3R(r.origin.x, r.origin.y, r.origin.z),
                                                 openvdb::Vec3R(r.direction.x, r.direction.y, r.direction.z), 1e-9,
                                                 std::numeric_limits<double>::infinity());
            if (!intersector.setIndexRay(ray))
                continue;
            double t0 = 0, t1 = 0;
            // Each march gives the next active stretch of the ray. Samples fall on whole distances
            // from the origin: a stretch from 37.4 to 40.2 is read at 38, 39 and 40, one from 5.2
            // to 5.8 not at all.
            while (intersector.march(t0, t1))
                for (double k = std::ceil(t0); k <= t1; k += 1.0)
                    sum += openvdb::tools::BoxSampler::sample(accessor, ray(k));
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (last - first)));
}

// Pure arithmetic of a similar length per item: the scaling the machine gives a loop that shares nothing.
void arithmetic_control(benchmark::State& state)
{
    const auto [first, last] = slice(ray_count, state);
    // Every step below needs the result of the one before, so the chain can't be split up or run
    // out of order.
    double x = 1.0 + 1e-3 * state.thread_index();
    for (auto _ : state)
        for (std::size_t i = first; i < last; ++i)
            for (int k = 0; k < 200; ++k)
                x = x * 1.0000001 + 1e-9;
    benchmark::DoNotOptimize(x);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (last - first)));
}

void save_load_ours(benchmark::State& state)
{
    world_t& w = world();
    std::size_t voxels = 0;
    for (auto _ : state) {
        const std::string bytes = write_grid_stream(w.grid);
        voxels += read_grid<openvdb::FloatGrid>(bytes)->activeVoxelCount();
    }
    benchmark::DoNotOptimize(voxels);
}

void save_load_openvdb(benchmark::State& state)
{
    world_t& w = world();
    std::size_t voxels = 0;
    for (auto _ : state) {
        std::ostringstream out;
        openvdb::io::Stream writer(out);
        writer.setCompression(openvdb::io::COMPRESS_ZIP | openvdb::io::COMPRESS_ACTIVE_MASK);
        writer.write(openvdb::GridCPtrVec{w.grid});
        std::istringstream in(out.str());
        // Passing false turns off delayed loading, so the voxel values are read here, inside the
        // timed loop.
        openvdb::io::Stream reader(in, false);
        voxels += reader.getGrids()->front()->activeVoxelCount();
    }
    benchmark::DoNotOptimize(voxels);
}

} // namespace

BENCHMARK(value_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(value_openvdb)->Unit(benchmark::kMillisecond);
// Two runs are registered, on 1 and on 16 threads. Wall-clock time is what shows scaling: with
// perfect scaling the items per second grow 16 times.
BENCHMARK(integrate_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(16);
BENCHMARK(integrate_to_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(16);
BENCHMARK(integrate_openvdb)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(16);
BENCHMARK(arithmetic_control)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(16);
BENCHMARK(save_load_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(save_load_openvdb)->Unit(benchmark::kMillisecond);
