// Evaluate + sample per call through the scattering functions (single, composite, mixed), measured beside
// plain loops that call the same lobes' formulas directly on the same directions and numbers: the ratio
// of the two is what the wrappers and the lobe choice cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/framework/memory_pool.h"
#include "core/scattering/composite_bsdf.h"
#include "core/scattering/dielectric.h"
#include "core/scattering/glossy.h"
#include "core/scattering/lambertian.h"
#include "core/scattering/mix_bsdf.h"

namespace {

using namespace quorvel;

// Times scattering functions against direct calls of the same lobes. Each benchmark builds a
// fixture with a flat frame, makes its lobes from the small factories and hands them to
// run_function or run_direct, which walk the same prepared cases. The functions are built once
// before the timed loop, so their construction is not measured. The case count has to stay a power
// of two because the loops wrap their index with a bit mask.
constexpr int case_count = 4096;

// Parallel arrays: element i of each belongs to case i.
struct inputs_t {
    std::vector<vector4_t> wo, wi;
    std::vector<sml::float2> u2;
    std::vector<float> u1;
};

// Made on the first call and then shared. The fixed seed gives every benchmark of a run the same
// cases, which the ratios depend on.
const inputs_t& inputs()
{
    static const inputs_t made = [] {
        inputs_t in;
        std::mt19937 generator(17);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        const auto direction = [&](bool upper) {
            // A z drawn uniformly gives directions uniform over the sphere's area. wo keeps z at
            // 0.05 or more, away from grazing, while wi covers the whole sphere, so about half the
            // pairs lie on opposite sides of the surface.
            const float z = upper ? 0.05f + 0.95f * uniform(generator) : -1.0f + 2.0f * uniform(generator);
            const float phi = 6.2831853f * uniform(generator);
            const float r = std::sqrt(1.0f - z * z);
            return vector4_t{r * std::cos(phi), r * std::sin(phi), z, 0.0f};
        };
        for (int i = 0; i < case_count; ++i) {
            in.wo.push_back(direction(true));
            in.wi.push_back(direction(false));
            // The order of the draws is part of the data: adding or moving one changes all the
            // later cases.
            in.u2.push_back(sml::float2{{uniform(generator), uniform(generator)}});
            in.u1.push_back(uniform(generator));
        }
        return in;
    }();
    return made;
}

// The context points at the pool in the same object, so a fixture has to stay in place and outlive
// the functions made from it. Its frame is the world's axes.
struct fixture_t {
    fixture_t()
    {
        context.lane_weight = spectral_value_t(1.0f);
        hit.Ng = hit.Ns = vector4_t{0, 0, 1, 0};
        hit.S = vector4_t{1, 0, 0, 0};
        hit.T = vector4_t{0, 1, 0, 0};
    }
    memory_pool_t pool;
    render_context_t context{0, nullptr, nullptr, &pool, nullptr, nullptr};
    surface_hit_t hit{};
};

lambertian_t lambertian()
{
    lambertian_t lobe;
    // 9 is 1 | 8, the same bits that the diffuse lobe carries under a plastic coat.
    lobe.flags = 9;
    lobe.reflectance = spectral_value_t(0.7f);
    return lobe;
}

dielectric_glossy_lobe_t glossy()
{
    dielectric_glossy_lobe_t lobe;
    lobe.flags = 17;
    lobe.reflectance = spectral_value_t(0.9f);
    // The Fresnel term takes the inverse index, here for an index of 1.5.
    lobe.fresnel.eta = spectral_value_t(1.0f / 1.5f);
    lobe.distribution.exponent = 30.0f;
    return lobe;
}

microfacet_transmission<fresnel_dielectric_t, power_cosine_distribution_t> rough_transmission()
{
    microfacet_transmission<fresnel_dielectric_t, power_cosine_distribution_t> lobe;
    // 18 is 2 | 16: it shares the glossy bit with the reflection lobe but has 2 in place of 1.
    // Index and exponent equal those of glossy(), so the two can form one rough dielectric.
    lobe.flags = 18;
    lobe.transmittance = spectral_value_t(0.9f);
    lobe.fresnel.eta = spectral_value_t(1.0f / 1.5f);
    lobe.distribution.exponent = 30.0f;
    return lobe;
}

// One eval_pdf and one sample per case through the function's ten operations.
void run_function(benchmark::State& state, const bsdf_t& bsdf, render_context_t& context)
{
    const inputs_t& in = inputs();
    int i = 0;
    for (auto _ : state) {
        float pdf;
        bsdf_sample_t sample;
        std::uint32_t flags;
        label_t label;
        spectral_value_t v = bsdf.eval_pdf(in.wo[i], in.wi[i], lobe_flags::all, pdf, context);
        // Adding the sample's weight to the value makes one result that depends on both calls, so
        // neither can be dropped as unused.
        v += bsdf.sample(in.wo[i], sample, in.u2[i], in.u1[i], lobe_flags::all, flags, label, context);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(sample);
        // The mask wraps the index without a division: 4095 + 1 = 4096, and 4096 & 4095 is 0.
        i = (i + 1) & (case_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same lobes' formulas called directly: local directions, each lobe's evaluation and sample, the
// sample taken back to world space; no wrapper, no tests against Ng, no choice. The frame is the hit's,
// read from memory as the functions read theirs: a frame known to the compiler would fold the
// conversions away and measure less work than the functions do.
template <class... Lobes>
void run_direct(benchmark::State& state, render_context_t& context, const surface_hit_t& hit, const Lobes&... lobes)
{
    const inputs_t& in = inputs();
    shading_frame_t frame{hit.S, hit.T, hit.Ns};
    benchmark::DoNotOptimize(frame);
    int i = 0;
    for (auto _ : state) {
        const vector4_t lo = frame.to_local(in.wo[i]), li = frame.to_local(in.wi[i]);
        spectral_value_t v(0.0f);
        float pdf = 0.0f;
        vector4_t direction{};
        // Runs once for each lobe in the pack, summing values, densities and weights; direction
        // keeps what the last lobe wrote.
        const auto one = [&](const auto& lobe) {
            const lobe_value_t e = lobe.eval(lo, li, context);
            v += e.value;
            pdf += e.pdf;
            const lobe_sample_t s = lobe.sample(lo, in.u2[i], context);
            v += s.weight;
            direction = frame.to_world(s.direction);
        };
        (one(lobes), ...);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (case_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void Lambertian_Function(benchmark::State& state)
{
    fixture_t f;
    run_function(state, *make_bsdf<single_bsdf<lambertian_t>>(f.context, f.hit, lambertian()), f.context);
}
void Lambertian_Direct(benchmark::State& state)
{
    fixture_t f;
    run_direct(state, f.context, f.hit, lambertian());
}

void Glossy_Function(benchmark::State& state)
{
    fixture_t f;
    run_function(state, *make_bsdf<single_bsdf<dielectric_glossy_lobe_t>>(f.context, f.hit, glossy()), f.context);
}
void Glossy_Direct(benchmark::State& state)
{
    fixture_t f;
    run_direct(state, f.context, f.hit, glossy());
}

void RoughDielectric_Function(benchmark::State& state)
{
    fixture_t f;
    // Reflection and transmission lobes go into one composite, so this pair also measures the
    // choice between two lobes.
    run_function(state, *make_bsdf<rough_dielectric_bsdf_t>(f.context, f.hit, glossy(), rough_transmission()),
                 f.context);
}
void RoughDielectric_Direct(benchmark::State& state)
{
    fixture_t f;
    run_direct(state, f.context, f.hit, glossy(), rough_transmission());
}

void MixOfTwo_Function(benchmark::State& state)
{
    fixture_t f;
    auto* mix = make_bsdf<mix_bsdf<2>>(f.context, f.hit);
    // Each child is a complete function with its own wrapper, so this case adds a level of calls
    // to the composite one. The halves are the mix's weights.
    mix->add_child(make_bsdf<single_bsdf<lambertian_t>>(f.context, f.hit, lambertian()), 0.5f);
    mix->add_child(make_bsdf<single_bsdf<dielectric_glossy_lobe_t>>(f.context, f.hit, glossy()), 0.5f);
    run_function(state, *mix, f.context);
}
void MixOfTwo_Direct(benchmark::State& state)
{
    fixture_t f;
    // The lobes come without the halves used by the mix, so applying those weights counts as part
    // of the mix's cost.
    run_direct(state, f.context, f.hit, lambertian(), glossy());
}

// Each function is registered next to its direct loop so that the report lists the two times
// together.
BENCHMARK(Lambertian_Function);
BENCHMARK(Lambertian_Direct);
BENCHMARK(Glossy_Function);
BENCHMARK(Glossy_Direct);
BENCHMARK(RoughDielectric_Function);
BENCHMARK(RoughDielectric_Direct);
BENCHMARK(MixOfTwo_Function);
BENCHMARK(MixOfTwo_Direct);

} // namespace
