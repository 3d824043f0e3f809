// Media through the path tracer: a unit sphere whose surface lets light straight through and whose inside
// is a homogeneous medium, under a uniform environment. A pure absorber dims the centre by the
// transmittance of its chord; a medium that scatters without absorbing leaves every pixel at the
// environment's radiance (furnace), whatever its phase function. Beside it, random walks of the medium and
// its phase functions alone escape the sphere with mean throughput 1.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/api/values.h"
#include "core/framework/embree_device.h"
#include "core/framework/testing/node_body.h"
#include "core/integrators/integrator_testing.h"
#include "core/integrators/path_trace_factory.h"
#include "core/media/homogeneous_medium.h"
#include "core/media/medium_stack.h"
#include "core/scattering/single_bsdf.h"
#include "core/scattering/straight_transmission.h"
#include "core/values/float.h"
#include "core/values/wavelength_node_testing.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;
using namespace integrator_testing;

// What a surface saw of the medium stack at one hit: whether the path came from outside the sphere, and
// the medium it was in.
struct stack_view_t {
    bool entering;
    const i_medium_t* medium;
};

// A surface that passes light on unchanged, and records what it saw when asked to.
class pass_through_material_t final : public i_material_t {
public:
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    std::uint32_t material_flags() const override { return material_visible; }
    const material_settings_t* material_settings() const override { return &settings_; }
    i_surface_scattering_t* scattering() const override { return nullptr; }
    i_surface_displacement_t* displacement() const override { return nullptr; }
    i_surface_area_emission_t* area_emission() const override { return nullptr; }
    i_surface_directional_emission_t* directional_emission() const override { return nullptr; }
    i_medium_t* medium() const override { return nullptr; }
    float emission_weight(const wavelength_quadrature_t&) const override { return 0.0f; }
    // the straight transmission lobe (flags 66) alone, letting everything through
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override
    {
        if (views)
            views->push_back(stack_view_t{dot3(ray.direction, hit.Ng) < 0.0f, current_medium(context.medium_stack)});
        straight_transmission_t through;
        through.flags = straight_transmission_t::default_flags;
        through.transmittance = spectral_value_t(1.0f);
        return make_in_pool<single_bsdf<straight_transmission_t>>(*context.memory_pool, hit, through);
    }

    std::vector<stack_view_t>* views = nullptr;

private:
    material_settings_t settings_;
};

using H = homogeneous_medium_imp_t;

// A homogeneous medium of flat coefficients, with the phase function of class `phase` (the default when null).
iptr<api::i_node1_t> medium_with(float sigma_s, float sigma_a, const iface::guid_t* phase = nullptr,
                                 std::int32_t strategy = 0, float weight = 0.0f, float density = 1.0f)
{
    auto node = testing::make_node(clsids::HomogeneousMedium);
    for (const auto& [plug, value] : {std::pair<std::int32_t, float>{H::sigma_s_plug, sigma_s}, {H::sigma_a_plug, sigma_a}}) {
        iptr<api::i_node1_t> source;
        EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, source.slot()));
        EXPECT_TRUE(node->connect(node->plugs().at(plug), source));
    }
    if (phase) {
        EXPECT_TRUE(node->connect(node->plugs().at(H::phase_function_plug), testing::make_node(*phase)));
    }
    node->update(nullptr, false);
    query<api::i_int_t>(*node->plugs().at(H::sampling_strategy_plug)->connections().begin())->set_value(strategy);
    query<api::i_float_t>(*node->plugs().at(H::sampling_weight_plug)->connections().begin())->set_value(weight);
    query<api::i_float_t>(*node->plugs().at(H::sampling_density_plug)->connections().begin())->set_value(density);
    node->update(nullptr, false);
    return node;
}

path_trace_settings_t unclamped(std::int32_t light_samples)
{
    path_trace_settings_t s;
    s.max_path_length = 64;
    s.light_samples = light_samples;
    s.caustics = true;
    s.specular_clamping = 1e10f;
    s.secondary_clamping = 1e10f;
    return s;
}

std::vector<pixel_estimate_t> render_sphere(i_medium_t* medium, int width, int samples,
                                            const path_trace_settings_t& settings)
{
    pass_through_material_t material;
    sphere_world_t world(&material, 1.0f);
    world.set_sphere_medium(medium);
    world_render_t render;
    return render.run(make_integrator_factory<path_trace_integrator_factory_t>(settings), world, width, samples);
}

TEST(MediumPathTrace, AnAbsorbingSphereDimsItsCentreByTheChordsTransmittance)
{
    const int width = 31, centre = (width / 2) * width + width / 2;
    // trying to scatter almost never: the passing weight is the transmittance itself
    auto absorber = medium_with(0.0f, 0.5f, nullptr, 0, 1e-6f);
    const auto clear = render_sphere(nullptr, width, 4, unclamped(0));
    const auto dimmed = render_sphere(query<i_medium_t>(absorber).get(), width, 4, unclamped(0));
    EXPECT_NEAR(clear[centre].mean, 1.0, 1e-4);
    // the centre pixel's chords are between 1.99 and 2 long
    EXPECT_NEAR(dimmed[centre].mean, std::exp(-0.5 * 1.995), 2e-3);
    EXPECT_NEAR(dimmed[0].mean, 1.0, 1e-4); // a corner misses the sphere
}

TEST(MediumPathTrace, NonAbsorbingSphereIsAFurnaceForEveryPhaseFunction)
{
    const iface::guid_t phases[] = {clsids::IsotropicPhaseFunction, clsids::HGPhaseFunction,
                                    clsids::RayleighPhaseFunction};
    for (const iface::guid_t& phase : phases) {
        for (const std::int32_t light_samples : {0, 2}) {
            auto fog = medium_with(1.5f, 0.0f, &phase, 1, 0.8f, 1.5f);
            const auto pixels = render_sphere(query<i_medium_t>(fog).get(), 5, 256, unclamped(light_samples));
            double total = 0.0;
            for (const pixel_estimate_t& p : pixels) {
                EXPECT_NEAR(p.mean, 1.0, 4.0 * p.error + 1e-3) << light_samples;
                total += p.mean;
            }
            EXPECT_NEAR(total / static_cast<double>(pixels.size()), 1.0, 0.02) << light_samples;
        }
    }
}

// Among vacuums alone the path tracer keeps the stack's first level from one sample to the next, as the
// render loop hands it the same context: a path that ends inside the sphere must not start the next
// camera ray inside it.
struct MediumPathTraceAmongVacuums : ::testing::Test {
    // the listed surface instance is a node of its own, which needs the device
    void SetUp() override { embree::init_device(); }
    void TearDown() override { embree::release_device(); }
};

TEST_F(MediumPathTraceAmongVacuums, EveryCameraRayStartsInTheScenesMedium)
{
    auto vacuum = testing::make_node(clsids::VacuumMedium);
    vacuum->update(nullptr, false);
    i_medium_t* inside = query<i_medium_t>(vacuum).get();
    // a surface instance without materials: the scene holds only vacuums
    auto listed = testing::make_node(api::clsids::SurfaceInstance);
    listed->update(nullptr, false);
    // 2 ends every path inside the sphere, 3 just after leaving it, 64 in the environment
    for (const std::int32_t length : {2, 3, 64}) {
        std::vector<stack_view_t> views;
        pass_through_material_t material;
        material.views = &views;
        sphere_world_t world(&material, 1.0f);
        world.set_sphere_medium(inside);
        world.list_sphere_as(query<i_instance_t>(listed).get());
        world_render_t render;
        render.reset_medium_stack = false;
        path_trace_settings_t settings = unclamped(0);
        settings.max_path_length = length;
        render.run(make_integrator_factory<path_trace_integrator_factory_t>(settings), world, 5, 4);
        int entering = 0, leaving = 0;
        for (const stack_view_t& view : views) {
            (view.entering ? entering : leaving) += 1;
            EXPECT_EQ(view.medium, view.entering ? nullptr : inside) << "length " << length;
        }
        EXPECT_GT(entering, 0) << "length " << length;
        EXPECT_GT(leaving, 0) << "length " << length;
    }
}

// Random walks from the centre of a unit sphere filled with the medium, straight through its surface:
// the mean throughput of escaping walks per lane.
spectral_value_t mean_escape_throughput(const i_medium_t& medium, int walks, unsigned seed)
{
    memory_pool_t pool;
    spectrum_testing::context_at_t at(550.0f);
    at.context.memory_pool = &pool;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    spectral_value_t sum(0.0f);
    for (int k = 0; k < walks; ++k) {
        pool.reset();
        vector4_t p{0, 0, 0, 0};
        const float z = 1.0f - 2.0f * uniform(rng), phi = 6.2831853f * uniform(rng);
        const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
        vector4_t d{r * std::cos(phi), r * std::sin(phi), z, 0.0f};
        spectral_value_t throughput(1.0f);
        for (int bounce = 0; bounce < 10000; ++bounce) {
            const float b = dot3(p, d), c = dot3(p, p) - 1.0f;
            const float exit = -b + std::sqrt(std::fmax(0.0f, b * b - c));
            float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
            bsdf_t* phase = nullptr;
            throughput *= medium.sample_distance(make_ray(p, d, 0.0f, exit), uniform(rng), t, phase, pdf_scatter,
                                                 pdf_reverse, pdf_pass, at.context);
            if (!phase) {
                sum += throughput;
                break;
            }
            p = p + d * t;
            bsdf_sample_t s;
            std::uint32_t flags;
            label_t label;
            throughput *= phase->sample(-d, s, sml::float2{{uniform(rng), uniform(rng)}}, uniform(rng),
                                        lobe_flags::all, flags, label, at.context);
            d = s.direction;
        }
    }
    return sum * (1.0f / static_cast<float>(walks));
}

TEST(MediumPathTrace, RandomWalksInANonAbsorbingSphereKeepTheirEnergy)
{
    const iface::guid_t phases[] = {clsids::IsotropicPhaseFunction, clsids::HGPhaseFunction,
                                    clsids::RayleighPhaseFunction};
    struct strategy_t {
        std::int32_t strategy;
        float weight;
        float density;
    } strategies[] = {{0, 0.0f, 1.0f}, {0, 0.7f, 1.0f}, {1, 0.8f, 2.0f}, {1, 1.0f, 1.5f}};
    for (const iface::guid_t& phase : phases)
        for (const strategy_t& s : strategies) {
            auto fog = medium_with(2.0f, 0.0f, &phase, s.strategy, s.weight, s.density);
            const spectral_value_t mean = mean_escape_throughput(*query<i_medium_t>(fog), 40000, 11);
            for (int i = 0; i < lanes; ++i)
                EXPECT_NEAR(mean[i], 1.0f, 0.03f) << "strategy " << s.strategy << " weight " << s.weight << " density "
                                                  << s.density;
        }
    // with absorption the walks lose energy
    auto smoke = medium_with(1.0f, 1.0f);
    EXPECT_LT(mean_escape_throughput(*query<i_medium_t>(smoke), 4000, 5)[0], 0.9f);
}

} // namespace
} // namespace quorvel
