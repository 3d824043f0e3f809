// Speed of the analytic shapes on the render path: a ray through the shape's own Embree scene with hit
// completion, the bare ray test of its callback, and drawing a point for an area light.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/framework/embree_device.h"
#include "core/framework/node_class.h"
#include "core/scene/box.h"
#include "core/scene/plane.h"
#include "core/scene/point.h"
#include "core/scene/sphere.h"

namespace quorvel {
namespace {

using iface::iptr;

struct shape_bench_t {
    iptr<api::i_node1_t> node;
    iptr<i_surface_geometry_t> geometry;
    iptr<i_surface_samplable_t> samplable;
};

// A shape of the class with its default values, updated once.
shape_bench_t make_bench_shape(const iface::guid_t& clsid)
{
    if (!embree::device())
        embree::init_device();
    shape_bench_t shape;
    node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, shape.node.slot());
    shape.node->update(nullptr, false);
    shape.geometry = iface::query<i_surface_geometry_t>(shape.node);
    shape.samplable = iface::query<i_surface_samplable_t>(shape.node);
    return shape;
}

// Rays from a sphere of radius 3 towards points near the origin: most hit a unit shape, some miss.
std::vector<ray_t> rays_towards_origin(std::size_t count)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<ray_t> rays;
    while (rays.size() < count) {
        const vector4_t from{uniform(generator), uniform(generator), uniform(generator), 0};
        if (length_squared3(from) < 1e-4f)
            continue;
        const vector4_t origin = normalize(from) * 3.0f;
        const vector4_t target{0.6f * uniform(generator), 0.6f * uniform(generator), 0.6f * uniform(generator), 0};
        rays.push_back(make_ray(origin, normalize(target - origin)));
    }
    return rays;
}

template <class Imp>
const Imp& imp_of(const shape_bench_t& shape)
{
    return *dynamic_cast<const Imp*>(shape.node.get());
}

// Embree query on the shape's scene, then fill_hit for hits: what the Scene pays per ray in object space.
template <class Imp>
void intersect_and_fill(benchmark::State& state)
{
    const shape_bench_t shape = make_bench_shape(Imp::class_data().clsid());
    const embree::scene_t& scene = *imp_of<Imp>(shape).scene();
    const std::vector<ray_t> rays = rays_towards_origin(4096);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const ray_t& ray = rays[i++ & 4095];
        const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
        const float direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        const embree::query_hit_t found = scene.intersect(origin, direction, ray.t_near, ray.t_far);
        if (found.hit()) {
            surface_hit_t hit;
            hit.primitive_id = static_cast<std::int32_t>(found.primitive_id);
            hit.u = found.u;
            hit.v = found.v;
            hit.t = found.t;
            shape.geometry->fill_hit(ray, hit);
            benchmark::DoNotOptimize(hit);
            ++hits;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// The intersect callback alone, as Embree calls it for each candidate ray.
template <class Imp>
void ray_test(benchmark::State& state)
{
    const shape_bench_t shape = make_bench_shape(Imp::class_data().clsid());
    const Imp& imp = imp_of<Imp>(shape);
    const embree::shape_callbacks_t callbacks = Imp::callbacks();
    const std::vector<ray_t> rays = rays_towards_origin(4096);
    std::vector<embree::shape_ray_t> shape_rays;
    for (const ray_t& ray : rays) {
        embree::shape_ray_t r{};
        r.org[0] = ray.origin.x, r.org[1] = ray.origin.y, r.org[2] = ray.origin.z;
        r.dir[0] = ray.direction.x, r.dir[1] = ray.direction.y, r.dir[2] = ray.direction.z;
        r.tnear = 0;
        r.tfar = INFINITY;
        r.geomID = embree::invalid_id;
        shape_rays.push_back(r);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        embree::shape_ray_t ray = shape_rays[i++ & 4095];
        callbacks.intersect(const_cast<Imp*>(&imp), ray, 0);
        benchmark::DoNotOptimize(ray);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Imp>
void sample(benchmark::State& state)
{
    const shape_bench_t shape = make_bench_shape(Imp::class_data().clsid());
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::vector<float> numbers(8192);
    for (float& u : numbers)
        u = uniform(generator);
    std::size_t i = 0;
    for (auto _ : state) {
        surface_hit_t hit;
        float density;
        const std::size_t k = (i++ & 4095) * 2;
        shape.samplable->sample(hit, numbers[k], numbers[k + 1], static_cast<std::int32_t>(k % 6), density);
        benchmark::DoNotOptimize(hit);
        benchmark::DoNotOptimize(density);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(intersect_and_fill, sphere_imp_t);
BENCHMARK_TEMPLATE(intersect_and_fill, box_imp_t);
BENCHMARK_TEMPLATE(intersect_and_fill, plane_imp_t);
BENCHMARK_TEMPLATE(ray_test, sphere_imp_t);
BENCHMARK_TEMPLATE(ray_test, box_imp_t);
BENCHMARK_TEMPLATE(ray_test, plane_imp_t);
BENCHMARK_TEMPLATE(sample, sphere_imp_t);
BENCHMARK_TEMPLATE(sample, box_imp_t);
BENCHMARK_TEMPLATE(sample, plane_imp_t);
BENCHMARK_TEMPLATE(sample, point_imp_t);

} // namespace
} // namespace quorvel
