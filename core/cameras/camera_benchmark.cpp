// Primary-ray generation of the cameras as renderers call it, through the instance interface, on one core:
// items_per_second counts rays (target: at least 50 million per second). Also camera vertices with their
// scattering function, as every eye path starts.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/cameras/camera.h"
#include "core/framework/memory_pool.h"
#include "core/framework/node_class.h"
#include "core/values/float.h"
#include "core/values/look_at_transform.h"

using namespace quorvel;

namespace {

constexpr int batch = 1024;

void set_float(const iface::iptr<api::i_node1_t>& node, const char* plug, float value)
{
    iface::query<api::i_float_t>(*node->find_plug(plug)->connections().begin())->set_value(value);
}

// A camera of class `clsid` with its defaults, placed off the axes; a pinhole camera may get a lens.
iface::iptr<api::i_node1_t> make_camera(const iface::guid_t& clsid, bool lens)
{
    iface::iptr<api::i_node1_t> node;
    node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
    node->update(nullptr, false);
    auto look_at = *node->find_plug("transform")->connections().begin();
    iface::query<api::i_float3_t>(*look_at->find_plug("eye")->connections().begin())->set_value({{3.0f, 2.0f, 5.0f}});
    if (lens) {
        set_float(node, "lens_radius", 0.05f);
        set_float(node, "focal_distance", 4.0f);
    }
    node->update(nullptr, false);
    return node;
}

struct samples_t {
    std::vector<sml::float2> raster, lens;
};

samples_t random_samples()
{
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    samples_t samples;
    for (int i = 0; i < batch; ++i) {
        samples.raster.push_back(sml::float2{{uniform(generator), uniform(generator)}});
        samples.lens.push_back(sml::float2{{uniform(generator), uniform(generator)}});
    }
    return samples;
}

void generate_rays(benchmark::State& state, const iface::guid_t& clsid, bool lens)
{
    const auto factory = iface::query<i_camera_t>(make_camera(clsid, lens))->create_factory();
    const scoped_camera_instance_t instance(factory);
    const i_camera_instance_t* camera = instance.get();
    const samples_t samples = random_samples();
    std::vector<ray_t> rays(batch);
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            camera->generate_ray(samples.raster[i], samples.lens[i], &rays[i]);
        benchmark::DoNotOptimize(rays.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void pinhole_rays(benchmark::State& state) { generate_rays(state, api::clsids::PinholeCamera, false); }
void pinhole_rays_through_a_lens(benchmark::State& state) { generate_rays(state, api::clsids::PinholeCamera, true); }
void orthographic_rays(benchmark::State& state) { generate_rays(state, api::clsids::OrthographicCamera, false); }

// start_path, as an integrator starts an eye path: the vertex, its density and the scattering function in
// the thread's pool, which the worker rewinds after every batch of samples.
void start_paths(benchmark::State& state, const iface::guid_t& clsid, bool lens)
{
    const auto factory = iface::query<i_camera_t>(make_camera(clsid, lens))->create_factory();
    const scoped_camera_instance_t instance(factory);
    const i_camera_instance_t* camera = instance.get();
    const samples_t samples = random_samples();
    memory_pool_t pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    std::vector<surface_hit_t> vertices(batch);
    spectral_value_t weight;
    float density = 0.0f;
    bsdf_t* bsdf = nullptr;
    for (auto _ : state) {
        pool.reset();
        for (int i = 0; i < batch; ++i)
            camera->start_path(weight, vertices[i], density, bsdf, camera_samples_t{samples.lens[i], samples.raster[i]},
                               0.5f, context);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(bsdf);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void pinhole_start_paths(benchmark::State& state) { start_paths(state, api::clsids::PinholeCamera, true); }
void orthographic_start_paths(benchmark::State& state) { start_paths(state, api::clsids::OrthographicCamera, false); }

} // namespace

BENCHMARK(pinhole_rays);
BENCHMARK(pinhole_rays_through_a_lens);
BENCHMARK(orthographic_rays);
BENCHMARK(pinhole_start_paths);
BENCHMARK(orthographic_start_paths);
