// Media and phase functions against plain loops of the same formulas, run side by side in one program so
// that their ratio is read from one run: a phase function's create_bsdf + sample + eval_pdf per item
// against std:: functions with normalised cross products; a homogeneous medium's sample_distance and
// transmittance (spectra evaluated per call) against the same evaluations with std::exp per lane.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/api/values.h"
#include "core/framework/node_class.h"
#include "core/media/homogeneous_medium.h"
#include "core/media/phase_function.h"
#include "core/values/float.h"

using namespace quorvel;

namespace {

// Pseudo-random numbers from a fixed table, the same for both sides of a comparison.
struct numbers_t {
    // Fills the table with a linear recurrence whose unsigned overflow wraps by definition.
    // Shifting by 8 leaves 24 bits, which a float holds exactly, so values lie in [0, 1) and never
    // reach 1.
    numbers_t()
    {
        std::uint32_t x = 12345u;
        for (float& v : values) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<float>(x >> 8) * 0x1p-24f;
        }
    }
    // The mask wraps the index into the table, so draw 4096 reads values[0] again; it works only
    // while the table size is a power of two. The counter itself runs on, and the loops read it to
    // time their pool resets.
    float next() { return values[i++ & 4095u]; }
    float values[4096];
    std::uint32_t i = 0;
};

iface::iptr<api::i_node1_t> make(const iface::guid_t& clsid)
{
    iface::iptr<api::i_node1_t> node;
    node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
    node->update(nullptr, false);
    return node;
}

// Each drawn direction sets the next wo, so every iteration depends on the one before and the work
// can't be hoisted out of the loop. `phase` is a borrowed pointer: `node` has to stay in scope as
// long as it is used.
void phase_node(benchmark::State& state, const iface::guid_t& clsid)
{
    auto node = make(clsid);
    const i_phase_function_t* phase = iface::query<i_phase_function_t>(node).get();
    memory_pool_t pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    numbers_t u;
    vector4_t wo{0.48f, 0.6f, 0.64f, 0.0f};
    for (auto _ : state) {
        // An iteration takes two numbers, so this holds on the first one and then every 512th,
        // which bounds the pool's growth and spreads the cost of the reset. It has to come before
        // create_bsdf, as a reset ends the life of what the pool held.
        if ((u.i & 1023u) == 0)
            pool.reset();
        const bsdf_t* bsdf = phase->create_bsdf(wo, context);
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        // Inside braces the two numbers are drawn left to right, so the order is defined.
        const spectral_value_t w =
            bsdf->sample(wo, s, sml::float2{{u.next(), u.next()}}, 0.5f, lobe_flags::all, flags, label, context);
        float pdf;
        // Evaluates at the direction just sampled, the counterpart of the value() call in
        // phase_plain.
        const spectral_value_t v = bsdf->eval_pdf(wo, s.direction, lobe_flags::non_singular, pdf, context);
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        // Directions point away from the scattering point, so light that leaves along s.direction
        // arrives at the next event with wo reversed.
        wo = -s.direction;
    }
    state.SetItemsProcessed(state.iterations());
}

// The plain forms: the same formulas with std:: functions and normalised cross products.
struct plain_vec_t {
    float x, y, z;
};
plain_vec_t plain_cross(const plain_vec_t& a, const plain_vec_t& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector would divide by zero; plain_about passes only vectors that are clearly longer than
// that.
plain_vec_t plain_normalised(const plain_vec_t& a)
{
    const float s = 1.0f / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x * s, a.y * s, a.z * s};
}
// Turns an angle around the direction of travel e = -wo into a world direction, so cos_theta = 1
// goes straight on. wo has to be of unit length.
plain_vec_t plain_about(const plain_vec_t& wo, float cos_theta, float phi)
{
    const plain_vec_t e{-wo.x, -wo.y, -wo.z};
    const plain_vec_t cx = plain_cross({1, 0, 0}, e), cy = plain_cross({0, 1, 0}, e);
    // Takes the longer cross product: for a unit e the squared lengths are 1 - e.x² and 1 - e.y²,
    // so the larger is at least 0.5 and can be normalised. The starting wo (0.48, 0.6, 0.64) gives
    // 0.7696 against 0.64, which picks cx.
    const plain_vec_t t1 = plain_normalised(cx.x * cx.x + cx.y * cx.y + cx.z * cx.z >
                                                    cy.x * cy.x + cy.y * cy.y + cy.z * cy.z
                                                ? cx
                                                : cy);
    const plain_vec_t t2 = plain_normalised(plain_cross(e, t1));
    // Rounding can bring cos_theta slightly past 1 in size; the clamp keeps the root from becoming
    // NaN.
    const float s = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    const float c = std::cos(phi), n = std::sin(phi);
    return {s * c * t1.x + s * n * t2.x + cos_theta * e.x, s * c * t1.y + s * n * t2.y + cos_theta * e.y,
            s * c * t1.z + s * n * t2.z + cos_theta * e.z};
}

// The same loop as phase_node with the formulas passed in: `draw` returns wi and writes its
// density, `value` gets the cosine between wo and wi. Both vectors point away from the event, so
// that cosine is -1 for light going straight on.
template <class Draw, class Value>
void phase_plain(benchmark::State& state, Draw draw, Value value)
{
    numbers_t u;
    plain_vec_t wo{0.48f, 0.6f, 0.64f};
    for (auto _ : state) {
        float pdf_drawn;
        const plain_vec_t wi = draw(wo, u.next(), u.next(), pdf_drawn);
        // The one value is copied to each lane, since the node's side returns a whole spectral
        // value.
        float values[lanes];
        const float p = value(wo.x * wi.x + wo.y * wi.y + wo.z * wi.z);
        for (float& v : values)
            v = p;
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(pdf_drawn);
        benchmark::DoNotOptimize(wi);
        wo = {-wi.x, -wi.y, -wi.z};
    }
    state.SetItemsProcessed(state.iterations());
}

// `c` is the cosine between wo and wi, hence the plus sign before 2gc. For g = 0.8, straight on (c
// = -1) gives d = 0.04 and a value near 3.58, straight back (c = 1) d = 3.24 and about 0.0049. |g|
// has to stay below 1, or d can reach 0.
float plain_hg(float g, float c)
{
    const float d = 1.0f + g * g + 2.0f * g * c;
    return (1.0f - g * g) / (4.0f * 3.14159265f * d * std::sqrt(d));
}

void hg_node(benchmark::State& state) { phase_node(state, clsids::HGPhaseFunction); }
void hg_plain(benchmark::State& state)
{
    const float g = 0.8f;
    phase_plain(
        state,
        [g](const plain_vec_t& wo, float u0, float u1, float& pdf) {
            // Inverts the cumulative distribution of the cosine. For g = 0.8, u0 = 0 gives s = 1.8
            // and cosine -1, u0 = 0.5 gives 0.36 and 0.944, and u0 = 1 would give 0.2 and 1. The
            // next step divides by 2g, so g = 0 would need a form of its own.
            const float s = (1.0f - g * g) / (1.0f - g + 2.0f * g * u0);
            const float cos_theta = (1.0f + g * g - s * s) / (2.0f * g);
            // cos_theta is measured from the direction of travel, plain_hg expects it from wo:
            // hence the sign.
            pdf = plain_hg(g, -cos_theta);
            return plain_about(wo, cos_theta, 6.2831853f * u1);
        },
        [g](float c) { return plain_hg(g, c); });
}

void isotropic_node(benchmark::State& state) { phase_node(state, clsids::IsotropicPhaseFunction); }
void isotropic_plain(benchmark::State& state)
{
    phase_plain(
        state,
        [](const plain_vec_t&, float u0, float u1, float& pdf) {
            // Equal steps in z cover equal areas of the sphere, so z is uniform, and r is sqrt(1 -
            // z²) written in u1: u1 = 0.25 gives z = 0.5 and r = 0.866. With a constant density no
            // frame around wo is needed.
            const float z = 1.0f - 2.0f * u1, r = 2.0f * std::sqrt(u1 * (1.0f - u1)), phi = 6.2831853f * u0;
            pdf = 1.0f / (4.0f * 3.14159265f);
            return plain_vec_t{r * std::cos(phi), r * std::sin(phi), z};
        },
        [](float) { return 1.0f / (4.0f * 3.14159265f); });
}

void rayleigh_node(benchmark::State& state) { phase_node(state, clsids::RayleighPhaseFunction); }
void rayleigh_plain(benchmark::State& state)
{
    phase_plain(
        state,
        [](const plain_vec_t& wo, float u0, float u1, float& pdf) {
            // Solves mu³ + 3 mu = 8 u0 - 4, the inverted cumulative distribution of 1 + mu², by
            // Cardano's formula. a - d is negative for every u0, which std::cbrt accepts and
            // std::pow would not. u0 = 0 gives 0.618 - 1.618 = -1, u0 = 0.5 gives 0.
            const float a = 2.0f * (2.0f * u0 - 1.0f), d = std::sqrt(1.0f + a * a);
            const float mu = std::cbrt(a + d) + std::cbrt(a - d);
            // Even in mu, so the change of sign that plain_hg needs makes no difference here.
            pdf = 3.0f / (16.0f * 3.14159265f) * (1.0f + mu * mu);
            return plain_about(wo, mu, 6.2831853f * u1);
        },
        [](float c) { return 3.0f / (16.0f * 3.14159265f) * (1.0f + c * c); });
}

// A homogeneous medium of Float coefficients (strategy as given) and its context.
struct homogeneous_inputs_t {
    // Connects the two coefficients and updates before it sets the strategy, because that value is
    // set on the node found connected to the plug; a second update follows the change. The
    // coefficients 0.3 and 0.2 make an extinction of 0.5 and an albedo of 0.6.
    explicit homogeneous_inputs_t(std::int32_t strategy) : context(0, nullptr, nullptr, &pool, nullptr, nullptr)
    {
        node_classes().at(clsids::HomogeneousMedium).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
        for (const auto& [plug, value] : {std::pair<std::int32_t, float>{homogeneous_medium_imp_t::sigma_s_plug, 0.3f},
                                          {homogeneous_medium_imp_t::sigma_a_plug, 0.2f}}) {
            iface::iptr<api::i_node1_t> source;
            quorvel::float_t::create(nullptr, value, api::i_node1_t::iid, source.slot());
            node->connect(node->plugs().at(plug), source);
        }
        node->update(nullptr, false);
        iface::query<api::i_int_t>(
            *node->plugs().at(homogeneous_medium_imp_t::sampling_strategy_plug)->connections().begin())
            ->set_value(strategy);
        node->update(nullptr, false);
        medium = iface::query<i_medium_t>(node).get();
        spectra[0] = iface::query<i_spectrum_t>(
                         *node->plugs().at(homogeneous_medium_imp_t::sigma_s_plug)->connections().begin())
                         .get();
        spectra[1] = iface::query<i_spectrum_t>(
                         *node->plugs().at(homogeneous_medium_imp_t::sigma_a_plug)->connections().begin())
                         .get();
    }
    // The context keeps this pool's address, so a copy of the struct would still point at the pool
    // of its source.
    memory_pool_t pool;
    render_context_t context;
    iface::iptr<api::i_node1_t> node;
    // Borrowed, like the spectra below: `node` keeps them alive.
    const i_medium_t* medium;
    // Index 0 is sigma_s and 1 is sigma_a; the plain loops rely on this order.
    const i_spectrum_t* spectra[2];
};

// The benchmark's argument is the sampling strategy. Segments are 1 to 5 long, an optical depth of
// 0.5 to 2.5, so that both scattering and passing occur.
void homogeneous_sample_node(benchmark::State& state)
{
    homogeneous_inputs_t in(static_cast<std::int32_t>(state.range(0)));
    numbers_t u;
    for (auto _ : state) {
        if ((u.i & 1023u) == 0)
            in.pool.reset();
        const ray_t segment = make_ray({0, 0, 0, 0}, {0, 0, 1, 0}, 0.0f, 1.0f + 4.0f * u.next());
        float t, pdf_scatter, pdf_reverse, pdf_pass;
        bsdf_t* phase;
        const spectral_value_t w =
            in.medium->sample_distance(segment, u.next(), t, phase, pdf_scatter, pdf_reverse, pdf_pass, in.context);
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(pdf_pass);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same free flight written out: the spectra through their interfaces, then std::exp per lane.
void homogeneous_sample_plain(benchmark::State& state)
{
    homogeneous_inputs_t in(static_cast<std::int32_t>(state.range(0)));
    const bool fixed = state.range(0) != 0;
    numbers_t u;
    for (auto _ : state) {
        // Length first, then the sampling number, as on the node's side, so both work on the same
        // inputs.
        const float d = 1.0f + 4.0f * u.next();
        const float v = u.next();
        const spectral_value_t ss = in.spectra[0]->evaluate_reflectance(in.context);
        const spectral_value_t st = in.spectra[1]->evaluate_reflectance(in.context) + ss;
        float albedo = 0.0f;
        for (int i = 0; i < lanes; ++i)
            albedo = std::max(albedo, ss[i] / st[i]);
        // The probability of trying to scatter: the largest albedo, here 0.6, but at least 0.5,
        // which also keeps the division by w defined.
        const float w = std::max(0.5f, albedo);
        // Infinity stands for no scattering; the min with d below turns it into the segment's end.
        float s = INFINITY;
        if (v < w) {
            // One number serves three choices: v < w decides to try, the whole part of x picks a
            // lane and its fraction becomes the flight's own random number. The min keeps the
            // index in range should x round up to `lanes`. With the fixed density, v = 0.3 and w =
            // 0.6 give s = -ln(0.5) = 0.693.
            const float x = lanes * v / w;
            const int j = std::min(static_cast<int>(x), lanes - 1);
            s = -std::log(1.0f - (fixed ? v / w : x - static_cast<float>(j))) / (fixed ? 1.0f : st[j]);
        }
        s = std::min(s, d);
        float pdf = 0.0f, pass = 0.0f;
        spectral_value_t T;
        for (int i = 0; i < lanes; ++i)
            T[i] = std::exp(-st[i] * s);
        if (fixed) {
            // the fixed density (1) flies with densities of its own
            pdf = pass = std::exp(-s);
        } else {
            // The lane was picked uniformly, so the density of the flight is the mean over the
            // lanes, not that of the picked one.
            for (int i = 0; i < lanes; ++i) {
                pdf += st[i] * T[i];
                pass += T[i];
            }
            pdf /= lanes;
            pass /= lanes;
        }
        pdf = w * pdf;
        // Light passes either without a try or with a flight beyond the end. For extinction 0.5, w
        // = 0.6 and d = 2, T is 0.368, pass is 0.4 + 0.6 * 0.368 = 0.621 and the weight 0.593.
        pass = (1.0f - w) + w * pass;
        // s equals d exactly when light passed, so the strict comparison tells the two cases
        // apart.
        const spectral_value_t weight = s < d ? T * ss * (1.0f / pdf) : T * (1.0f / pass);
        benchmark::DoNotOptimize(weight);
        benchmark::DoNotOptimize(pass);
    }
    state.SetItemsProcessed(state.iterations());
}

void homogeneous_transmittance_node(benchmark::State& state)
{
    homogeneous_inputs_t in(0);
    numbers_t u;
    for (auto _ : state) {
        const ray_t segment = make_ray({0, 0, 0, 0}, {0, 0, 1, 0}, 0.0f, 4.0f * u.next());
        const spectral_value_t T = in.medium->transmittance(segment, in.context);
        benchmark::DoNotOptimize(T);
    }
    state.SetItemsProcessed(state.iterations());
}

// Draws the same lengths from 0 to 4 as the node's loop, and adds up the spectra inside the loop,
// so their evaluation is part of the time.
void homogeneous_transmittance_plain(benchmark::State& state)
{
    homogeneous_inputs_t in(0);
    numbers_t u;
    for (auto _ : state) {
        const float d = 4.0f * u.next();
        const spectral_value_t st =
            in.spectra[0]->evaluate_reflectance(in.context) + in.spectra[1]->evaluate_reflectance(in.context);
        spectral_value_t T;
        for (int i = 0; i < lanes; ++i)
            T[i] = std::exp(-st[i] * d);
        benchmark::DoNotOptimize(T);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(hg_node);
BENCHMARK(hg_plain);
BENCHMARK(isotropic_node);
BENCHMARK(isotropic_plain);
BENCHMARK(rayleigh_node);
BENCHMARK(rayleigh_plain);
// Arguments 0 and 1 choose the strategy; compare node and plain at the same argument, since the
// plain loop takes a different branch for each.
BENCHMARK(homogeneous_sample_node)->Arg(0)->Arg(1);
BENCHMARK(homogeneous_sample_plain)->Arg(0)->Arg(1);
BENCHMARK(homogeneous_transmittance_node);
BENCHMARK(homogeneous_transmittance_plain);
