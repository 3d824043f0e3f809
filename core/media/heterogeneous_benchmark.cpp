// The heterogeneous medium's transmittance over a real grid, measured beside OpenVDB alone in the same run:
// a level-set sphere of radius 128 (256 voxels across) made a fog volume in memory, and a million random
// rays through it. The plain loop calls OpenVDB as a caller without our nodes would: its own
// VolumeRayIntersector copy and accessor per thread, BoxSampler at the same whole-unit sample points, the
// same opaque cutoff and one exp. Both run on oneTBB arenas of 1 and 16 threads, beside a loop of pure
// arithmetic whose scaling is what the machine gives work that shares nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/LevelSetUtil.h>
#include <openvdb/tools/RayIntersector.h>

#include "core/api/values.h"
#include "core/framework/node_class.h"
#include "core/media/heterogeneous_medium.h"
#include "core/volumes/vdb_grid.h"

namespace {

using namespace quorvel;

constexpr std::size_t ray_count = 1'000'000;
// thin enough that no ray reaches the opaque cutoff: every sample along every ray is read
constexpr float density_scale = 0.01f;
constexpr float opaque_depth = 9.2103405f;

struct world_t {
    world_t()
    {
        openvdb::initialize();
        grid = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(128.0f, openvdb::Vec3f(0), 1.0f, 3.0f);
        openvdb::tools::sdfToFogVolume(*grid);
        if (!vdb_grid_float_t::create(nullptr, api::i_node1_t::iid, density.slot()))
            throw std::runtime_error("no grid node made");
        iface::query<api::i_vdb_grid_float_t>(density)->set_grid(grid);
        density->update(nullptr, false);
        node_classes().at(api::clsids::HeterogeneousMedium).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
        node->connect(node->plugs().at(heterogeneous_medium_imp_t::density_plug), density);
        node->update(nullptr, false);
        iface::query<api::i_float_t>(
            *node->plugs().at(heterogeneous_medium_imp_t::density_scale_plug)->connections().begin())
            ->set_value(density_scale);
        node->update(nullptr, false);
        medium = iface::query<i_medium_t>(node).get();
        master = std::make_unique<openvdb::tools::VolumeRayIntersector<openvdb::FloatGrid>>(*grid);

        // from a sphere of radius 200 towards a point within 100 of the centre on each axis, unit directions
        std::mt19937 generator(20261218);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        rays.reserve(ray_count);
        for (std::size_t i = 0; i < ray_count; ++i) {
            const float z = 1.0f - 2.0f * unit(generator), phi = 6.2831853f * unit(generator);
            const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
            const vector4_t origin{200.0f * r * std::cos(phi), 200.0f * r * std::sin(phi), 200.0f * z, 1.0f};
            const vector4_t target{200.0f * (unit(generator) - 0.5f), 200.0f * (unit(generator) - 0.5f),
                                   200.0f * (unit(generator) - 0.5f), 1.0f};
            vector4_t d{target.x - origin.x, target.y - origin.y, target.z - origin.z, 0.0f};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            d = vector4_t{d.x / length, d.y / length, d.z / length, 0.0f};
            rays.push_back(make_ray(origin, d, 0.0f, INFINITY));
        }
    }
    openvdb::FloatGrid::Ptr grid;
    iface::iptr<api::i_node1_t> density, node;
    const i_medium_t* medium = nullptr;
    std::unique_ptr<openvdb::tools::VolumeRayIntersector<openvdb::FloatGrid>> master;
    std::vector<ray_t> rays;
};

world_t& world()
{
    static world_t the_world;
    return the_world;
}

// Runs `body`(first, last, thread index) over all rays on an arena of `threads` threads and returns the
// sum of what it returns.
template <class Body>
float over_rays(int threads, Body&& body)
{
    oneapi::tbb::task_arena arena(threads);
    oneapi::tbb::enumerable_thread_specific<float> sums(0.0f);
    arena.execute([&] {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, ray_count, 1024),
                                  [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
                                      const int index = oneapi::tbb::this_task_arena::current_thread_index();
                                      sums.local() += body(range.begin(), range.end(), index);
                                  });
    });
    return sums.combine([](float a, float b) { return a + b; });
}

void transmittance_medium(benchmark::State& state)
{
    world_t& w = world();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(over_rays(threads, [&](std::size_t first, std::size_t last, int index) {
            const render_context_t context(static_cast<std::uint64_t>(index), nullptr, nullptr, nullptr, nullptr,
                                           nullptr);
            float sum = 0.0f;
            for (std::size_t i = first; i < last; ++i)
                sum += w.medium->transmittance(w.rays[i], context)[0];
            return sum;
        }));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ray_count));
}

void transmittance_openvdb(benchmark::State& state)
{
    world_t& w = world();
    const int threads = static_cast<int>(state.range(0));
    using intersector_t = openvdb::tools::VolumeRayIntersector<openvdb::FloatGrid>;
    struct local_t {
        explicit local_t(const world_t& w) : intersector(*w.master), accessor(w.grid->getConstAccessor()) {}
        intersector_t intersector;
        openvdb::FloatGrid::ConstAccessor accessor;
    };
    for (auto _ : state) {
        oneapi::tbb::enumerable_thread_specific<local_t> locals([&] { return local_t(w); });
        benchmark::DoNotOptimize(over_rays(threads, [&](std::size_t first, std::size_t last, int) {
            local_t& local = locals.local();
            const float cutoff = opaque_depth / density_scale;
            float total = 0.0f;
            for (std::size_t i = first; i < last; ++i) {
                const ray_t& r = w.rays[i];
                const openvdb::math::Ray<double> ray(openvdb::Vec3R(r.origin.x, r.origin.y, r.origin.z),
                                                     openvdb::Vec3R(r.direction.x, r.direction.y, r.direction.z),
                                                     1e-9, std::numeric_limits<double>::infinity());
                float sum = 0.0f;
                if (local.intersector.setIndexRay(ray)) {
                    double t0 = 0, t1 = 0;
                    while (sum <= cutoff && local.intersector.march(t0, t1))
                        for (double k = std::ceil(t0); k <= t1 && sum <= cutoff; k += 1.0)
                            sum += openvdb::tools::BoxSampler::sample(local.accessor, ray(k));
                }
                total += sum > cutoff ? 0.0f : std::exp(-density_scale * sum);
            }
            return total;
        }));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ray_count));
}

// Pure arithmetic of a similar length per ray.
void transmittance_arithmetic_control(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(over_rays(threads, [](std::size_t first, std::size_t last, int index) {
            double x = 1.0 + 1e-3 * index;
            for (std::size_t i = first; i < last; ++i)
                for (int k = 0; k < 400; ++k)
                    x = x * 1.0000001 + 1e-9;
            return static_cast<float>(x);
        }));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ray_count));
}

} // namespace

BENCHMARK(transmittance_medium)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->Arg(16);
BENCHMARK(transmittance_openvdb)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->Arg(16);
BENCHMARK(transmittance_arithmetic_control)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->Arg(16);
