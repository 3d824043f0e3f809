// Scattering nodes per hit: create_bsdf + sample + eval_pdf over prepared hits, beside reference loops that
// do the same work in plain code (the same source evaluations, the lobe math written per lane with exact
// divisions and std:: functions, no wrapper, pool or virtual call into the lobe); the conductor Fresnel
// and thin-slice terms on whole spectral values beside per-lane loops; and sixteen workers sampling one
// shared node beside a pure-arithmetic control loop on the same workers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <random>
#include <vector>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "core/framework/memory_pool.h"
#include "core/framework/node_class.h"
#include "core/scattering/diffuse.h"
#include "core/scattering/metallic_paint.h"
#include "core/scattering/fresnel_conductor.h"
#include "core/scattering/metal.h"
#include "core/scattering/mirror.h"
#include "core/scattering/null_scattering.h"
#include "core/scattering/obj_scattering.h"
#include "core/scattering/plastic.h"
#include "core/scattering/thin_dielectric.h"
#include "core/scattering/velvet.h"
#include "core/scattering/thin_transmission.h"
#include "core/values/evaluation.h"

namespace {

using namespace quorvel;
using iface::iptr;
using iface::query;

// Measures scattering nodes at prepared hits beside hand-written loops for the same materials.
// prepared() supplies hits, directions and random numbers, updated() makes a node on its default
// sources, and run_node times creation, sampling and evaluation through it. Each reference loop
// reads the same sources and repeats the lobe mathematics in local coordinates, sharing helpers
// such as glossy_sample, glossy_eval and choose. A reference is only a fair measure while it
// follows the formulas and clamps of its node. The count has to be a power of two for the index
// masks.
constexpr int hit_count = 4096;
constexpr float pi = 3.14159265f;

// Parallel arrays: hit i goes with directions, sample pair and choice number i.
struct prepared_t {
    std::vector<surface_hit_t> hits;
    std::vector<vector4_t> wo, wi;
    std::vector<sml::float2> u2;
    std::vector<float> u1;
};

// Hits with tilted frames, directions above each hit's surface and sample numbers.
const prepared_t& prepared()
{
    // Built once from a fixed seed and only read afterwards, so the workers of the shared
    // benchmarks can use it together.
    static const prepared_t made = [] {
        prepared_t p;
        std::mt19937 generator(29);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        // Draws a direction uniformly by area from the cap around n whose cosine is at least
        // min_z. With -1 the cap is the whole sphere; 0.05 keeps directions off the horizon, where
        // the loops divide by the cosine.
        const auto around = [&](const vector4_t& n, float min_z) {
            const float z = min_z + (1.0f - min_z) * uniform(generator);
            const float phi = 6.2831853f * uniform(generator);
            const float r = std::sqrt(1.0f - z * z);
            // The helper axis changes when n comes close to x, because the cross product of two
            // nearly parallel vectors is too short to normalize well.
            const vector4_t a = std::fabs(n.x) < 0.9f ? vector4_t{1, 0, 0, 0} : vector4_t{0, 1, 0, 0};
            const vector4_t s = normalize(cross(a, n));
            const vector4_t t = cross(n, s);
            return normalize(s * (r * std::cos(phi)) + t * (r * std::sin(phi)) + n * z);
        };
        for (int i = 0; i < hit_count; ++i) {
            surface_hit_t hit{};
            // The geometric and shading normals are equal, so no case depends on a difference
            // between them.
            hit.Ng = hit.Ns = around(vector4_t{0, 0, 1, 0}, -1.0f);
            const vector4_t a = std::fabs(hit.Ns.x) < 0.9f ? vector4_t{1, 0, 0, 0} : vector4_t{0, 1, 0, 0};
            hit.S = normalize(cross(a, hit.Ns));
            hit.T = cross(hit.Ns, hit.S);
            p.hits.push_back(hit);
            // Both directions lie on the normal's side, so the evaluations take their reflection
            // branch for every hit.
            p.wo.push_back(around(hit.Ns, 0.05f));
            p.wi.push_back(around(hit.Ns, 0.05f));
            p.u2.push_back(sml::float2{{uniform(generator), uniform(generator)}});
            p.u1.push_back(uniform(generator));
        }
        return p;
    }();
    return made;
}

// A render context at eight spread wavelengths with its own pool.
struct context_t {
    context_t()
    {
        spectral_value_t lambda;
        // Even steps from 420 to 680: with eight lanes they are about 37.1 apart, so lane 1 is at
        // 457.1.
        for (int i = 0; i < lanes; ++i)
            lambda[i] = 420.0f + 260.0f * static_cast<float>(i) / static_cast<float>(lanes - 1);
        // The inverse densities and the basis tables derive from the same lambda, so a change of
        // the wavelengths has to refresh all three.
        sample.wavelengths.lambda = lambda;
        sample.wavelengths.inv_pdf = wavelength_inv_pdf(lambda);
        basis_tables_eval(sample.wavelengths, lambda);
        // The context points at the sample and the pool of this same object, so a context_t must
        // not be moved while it is in use.
        context.pixel_sample = &sample;
        context.lane_weight = spectral_value_t(1.0f);
    }
    pixel_sample_t sample{};
    memory_pool_t pool;
    render_context_t context{0, nullptr, nullptr, &pool, nullptr, nullptr};
};

// The update connects default sources to the plugs that have none and lets the node cache them;
// without it the node has nothing to read and source_of finds no connection.
iptr<api::i_node1_t> updated(const iface::guid_t& clsid)
{
    iptr<api::i_node1_t> node;
    node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
    node->update(nullptr, false);
    return node;
}

// Returns a bare pointer while the smart pointer from the query ends here. The plug's connection
// is what keeps the source alive, so the caller has to hold the node for as long as it uses the
// result.
template <class Interface>
const Interface* source_of(const iptr<api::i_node1_t>& node, const char* plug)
{
    return query<Interface>(*node->find_plug(plug)->connections().begin()).get();
}

// create_bsdf + sample + eval_pdf per hit through the node.
void run_node(benchmark::State& state, const iface::guid_t& clsid)
{
    const prepared_t& p = prepared();
    const auto node = updated(clsid);
    // Again a bare pointer, kept valid by node, which stays in scope for the whole loop.
    const i_surface_scattering_t* scattering = query<i_surface_scattering_t>(node).get();
    context_t c;
    int i = 0;
    for (auto _ : state) {
        // Creation lies inside the timed loop, so reading the sources and building the function
        // are part of the node's cost.
        const bsdf_t* bsdf = scattering->create_bsdf(ray_t{}, p.hits[i], c.context);
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        float pdf;
        // Weight and value are summed so that the result depends on both calls and the compiler
        // has to keep them.
        spectral_value_t v = bsdf->sample(p.wo[i], s, p.u2[i], p.u1[i], lobe_flags::all, flags, label, c.context);
        v += bsdf->eval_pdf(p.wo[i], p.wi[i], lobe_flags::all, pdf, c.context);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (hit_count - 1);
        // a render worker rewinds its pool at the end of every camera sample, so the functions of one
        // path reuse the same few cache lines
        c.pool.reset();
    }
    state.SetItemsProcessed(state.iterations());
}

// A direction in the hit's frame: z is the cosine to the shading normal, and its sign tells the
// side of the surface.
struct local_t {
    float x, y, z;
};
// Three dot products with the frame's axes. This is a change of coordinates only because S, T and
// Ns are unit vectors at right angles to each other.
local_t local_of(const surface_hit_t& h, const vector4_t& w)
{
    return {w.x * h.S.x + w.y * h.S.y + w.z * h.S.z, w.x * h.T.x + w.y * h.T.y + w.z * h.T.z,
            w.x * h.Ns.x + w.y * h.Ns.y + w.z * h.Ns.z};
}
// The inverse of local_of for the same orthonormal frame.
vector4_t world_of(const surface_hit_t& h, const local_t& l)
{
    return h.S * l.x + h.T * l.y + h.Ns * l.z;
}

void Diffuse_Node(benchmark::State& state) { run_node(state, clsids::DiffuseScattering); }
void Diffuse_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    const auto node = updated(clsids::DiffuseScattering);
    // The source is taken from a real node, so the reference pays for the same evaluation of the
    // same default colour and differs only in what follows.
    const i_surface_spectrum_t* reflectance = source_of<i_surface_spectrum_t>(node, "reflectance");
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        const spectral_value_t R = reflectance->evaluate_reflectance(h, c.context);
        // sample: cosine-weighted, weight R
        const local_t a = local_of(h, p.wo[i]);
        const float phi = 2.0f * pi * p.u2[i][0];
        // Taking the square root of a uniform number gives a density proportional to the cosine: u
        // = 0.25 gives cos_t = 0.5 and sin_t = 0.866.
        const float cos_t = std::sqrt(p.u2[i][1]), sin_t = std::sqrt(1.0f - p.u2[i][1]);
        // The sampled direction goes to the side of the surface on which wo lies.
        const local_t b{sin_t * std::cos(phi), sin_t * std::sin(phi), a.z < 0.0f ? -cos_t : cos_t};
        const vector4_t direction = world_of(h, b);
        // The value R cos / pi divided by this density leaves R, which is why the weight below
        // contains no cosine.
        const float sample_pdf = cos_t / pi;
        spectral_value_t v;
        for (int k = 0; k < lanes; ++k)
            v.lane[k] = a.z * b.z > 0.0f ? R.lane[k] : 0.0f;
        // eval_pdf: R |cos| / pi
        const local_t li = local_of(h, p.wi[i]);
        const float pdf = a.z * li.z > 0.0f ? std::fabs(li.z) / pi : 0.0f;
        for (int k = 0; k < lanes; ++k)
            v.lane[k] += R.lane[k] * pdf;
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        // Direction and density are kept alive as well; otherwise the compiler could remove the
        // work that produces them.
        benchmark::DoNotOptimize(direction);
        benchmark::DoNotOptimize(sample_pdf);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void Mirror_Node(benchmark::State& state) { run_node(state, clsids::MirrorScattering); }
void Mirror_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    const auto node = updated(clsids::MirrorScattering);
    const i_surface_spectrum_t* reflectance = source_of<i_surface_spectrum_t>(node, "reflectance");
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        const spectral_value_t R = reflectance->evaluate_reflectance(h, c.context);
        const local_t a = local_of(h, p.wo[i]);
        // Reflection about the normal flips x and y and keeps z, so no half vector is needed.
        const vector4_t direction = world_of(h, local_t{-a.x, -a.y, a.z});
        spectral_value_t v = R;
        // a delta lobe evaluates to 0
        float pdf = 0.0f;
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// Reflectance of a conductor with index n and absorption k at cosine c, as the mean of both
// polarizations. At c = 1 the two agree: n = 0.62 and k = 4.8 give t = 23.42 and 23.18 / 25.66 =
// 0.903. At c = 0 both are 1.
float conductor_lane(float n, float k, float c)
{
    const float t = n * n + k * k;
    const float par = (t * c * c - 2.0f * n * c + 1.0f) / (t * c * c + 2.0f * n * c + 1.0f);
    const float perp = (t - 2.0f * n * c + c * c) / (t + 2.0f * n * c + c * c);
    return 0.5f * (par + perp);
}

void Metal_Node(benchmark::State& state) { run_node(state, clsids::MetalScattering); }
void Metal_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    const auto node = updated(clsids::MetalScattering);
    const i_surface_spectrum_t* reflectance = source_of<i_surface_spectrum_t>(node, "reflectance");
    const i_surface_spectrum_t* refraction = source_of<i_surface_spectrum_t>(node, "refraction");
    const i_surface_spectrum_t* absorption = source_of<i_surface_spectrum_t>(node, "absorption");
    const i_surface_numeric_t* roughness = source_of<i_surface_numeric_t>(node, "roughness");
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        // A negative roughness counts as 0, which keeps the denominators of G and the half-vector
        // formula from changing sign.
        const float r = std::max(roughness->evaluate(h, c.context), 0.0f);
        const spectral_value_t R = reflectance->evaluate_reflectance(h, c.context);
        const spectral_value_t n = refraction->evaluate_reflectance(h, c.context);
        const spectral_value_t k = absorption->evaluate_reflectance(h, c.context);
        // One direction's share of the shadowing: r = 1 gives v itself, r = 0 gives 1, and r = 0.5
        // at v = 0.5 gives 0.5 / 0.75 = 0.667.
        const auto G = [r](float v) { return v / (r - (r - 1.0f) * v); };
        const local_t a = local_of(h, p.wo[i]);
        // sample: Schlick half vector, density D cos_h
        const float u = p.u2[i][1];
        // Inverts the distribution for the squared cosine. With r = 1 it is u; with r = 0.1 and u
        // = 0.5 it is 0.5 / 0.55 = 0.909, so small r gathers the half vectors around the normal.
        const float cos2 = u / (r * (1.0f - u) + u);
        const float cos_h = std::sqrt(cos2), sin_h = std::sqrt(std::max(0.0f, 1.0f - cos2));
        const float phi = 2.0f * pi * p.u2[i][0];
        const local_t hh{sin_h * std::cos(phi), sin_h * std::sin(phi), cos_h};
        const float ah = a.x * hh.x + a.y * hh.y + a.z * hh.z;
        // Reflects a about the half vector. The result can end up below the surface, which the
        // sign test further down catches.
        const local_t b{2.0f * ah * hh.x - a.x, 2.0f * ah * hh.y - a.y, 2.0f * ah * hh.z - a.z};
        const vector4_t direction = world_of(h, b);
        spectral_value_t v;
        float sample_pdf = 0.0f;
        const float q = 1.0f + (r - 1.0f) * cos2;
        // The normal distribution at the sampled half vector; for r = 1 it is the constant 1 / pi.
        const float D = r / (q * q) / pi;
        if (a.z * b.z > 0.0f) {
            const float c_ah = std::fabs(ah);
            // D cos_h is a density over half vectors. Dividing by 4 |a.h| turns it into one over
            // reflected directions.
            sample_pdf = D * cos_h / (4.0f * c_ah);
            const float g = G(std::fabs(a.z)) * G(std::fabs(b.z));
            // Value over density: D and the factor 4 cancel, which leaves F G |a.h| / (cos_h
            // |a.z|). D is therefore needed for the density alone.
            for (int l = 0; l < lanes; ++l)
                v.lane[l] = R.lane[l] * conductor_lane(n.lane[l], k.lane[l], c_ah) * c_ah * g / (cos_h * std::fabs(a.z));
        }
        // eval_pdf
        const local_t li = local_of(h, p.wi[i]);
        float pdf = 0.0f;
        if (a.z * li.z > 0.0f) {
            // The half vector of a given pair is their normalized sum. Both lie on the same side
            // here, so the length cannot be 0.
            local_t e{a.x + li.x, a.y + li.y, a.z + li.z};
            const float length = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
            e = {e.x / length, e.y / length, std::fabs(e.z / length)};
            const float c_ah = std::fabs(a.x * e.x + a.y * e.y + a.z * e.z);
            const float qe = 1.0f + (r - 1.0f) * e.z * e.z;
            const float De = r / (qe * qe) / pi;
            pdf = De * e.z / (4.0f * c_ah);
            const float g = G(std::fabs(a.z)) * G(std::fabs(li.z));
            // The value already contains the cosine of wi, which cancels one of the two cosines in
            // the usual denominator and leaves 4 |a.z|.
            for (int l = 0; l < lanes; ++l)
                v.lane[l] += R.lane[l] * conductor_lane(n.lane[l], k.lane[l], c_ah) * De * g / (4.0f * std::fabs(a.z));
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(sample_pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// The pieces the reference loops below share, written per lane with exact divisions: the dielectric
// Fresnel term, cosine-weighted and power-cosine half-vector sampling, the V-cavity term, and the one-sample
// choice between lobes that the composite functions make.
float dielectric_lane(float e, float c)
{
    // The squared cosine on the far side, from Snell's law with e as the index ratio. At 0 or less
    // no light gets through: e = 2 and c = 0.5 give 1 - 4 * 0.75 = -2, so the reflectance is 1.
    // This test also comes before the square root for that reason.
    const float t = 1.0f - e * e * (1.0f - c * c);
    if (t <= 0.0f)
        return 1.0f;
    const float ct = std::sqrt(t);
    const float rs = (e * c - ct) / (e * c + ct), rp = (c - e * ct) / (c + e * ct);
    // The mean of both polarizations. For e = 1 / 1.5 at c = 1 the terms are -0.2 and 0.2, so the
    // result is 0.04.
    return 0.5f * (rs * rs + rp * rp);
}

// u2[0] sets the azimuth and u2[1] the squared cosine. The density that belongs to the result is
// |z| / pi, which the callers work out themselves.
local_t cosine_direction(const local_t& a, const sml::float2& u2)
{
    const float phi = 2.0f * pi * u2[0];
    const float cos_t = std::sqrt(u2[1]), sin_t = std::sqrt(1.0f - u2[1]);
    return {sin_t * std::cos(phi), sin_t * std::sin(phi), a.z < 0.0f ? -cos_t : cos_t};
}

float dot_local(const local_t& a, const local_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// c is the cosine between a direction and the half vector and must not be 0. For cos_h = 0.8,
// cosines 0.3 and 0.9 and c = 0.5 the ratios are 0.96 and 2.88, so the result is 0.96.
float vcavity(float cos_h, float cos_a, float cos_b, float c)
{
    return std::min(1.0f, std::min(2.0f * cos_h * std::fabs(cos_a) / c, 2.0f * cos_h * std::fabs(cos_b) / c));
}

// A glossy reflection of power-cosine exponent n, per lane through `fresnel(lane, c)`: the sample's
// direction, pdf and weight, and the value and pdf of a given pair.
template <class Fresnel>
void glossy_sample(const local_t& a, const sml::float2& u2, float n, const Fresnel& fresnel, local_t& b, float& pdf,
                   spectral_value_t& weight)
{
    // Inverts the distribution of cos_h^n: for n = 1, u = 0.25 gives 0.5, and for n = 99, u = 0.5
    // gives 0.993. A larger n draws the half vectors toward the normal.
    const float cos_h = std::pow(u2[1], 1.0f / (n + 1.0f)), sin_h = std::sqrt(std::max(0.0f, 1.0f - cos_h * cos_h));
    const float phi = 2.0f * pi * u2[0];
    const local_t h{sin_h * std::cos(phi), sin_h * std::sin(phi), cos_h};
    const float ah = dot_local(a, h);
    b = {2.0f * ah * h.x - a.x, 2.0f * ah * h.y - a.y, 2.0f * ah * h.z - a.z};
    // Density and weight are cleared before the early return, so a rejected sample reaches choose
    // with weight 0 and is never picked.
    pdf = 0.0f;
    weight = spectral_value_t(0.0f);
    // One power serves the sampling density with n + 1 and the distribution with n + 2.
    const float power = std::pow(cos_h, n) / (2.0f * pi);
    const float pdf_h = power * (n + 1.0f), D = power * (n + 2.0f);
    // Rejects a direction that ends up below the surface and a density that has underflowed to 0,
    // by which the weight would divide. Written as negations, the tests reject NaN too.
    if (!(a.z * b.z > 0.0f) || !(pdf_h > 0.0f))
        return;
    const float c = std::fabs(ah);
    pdf = pdf_h / (4.0f * c);
    const float g = vcavity(cos_h, a.z, b.z, c);
    // The power cancels in D / pdf_h, which leaves (n + 2) / (n + 1): for n = 30 that is 32 / 31 =
    // 1.032, times F g c / |a.z|.
    for (int l = 0; l < lanes; ++l)
        weight.lane[l] = fresnel(l, c) * g * (D * c / pdf_h) / std::fabs(a.z);
}

// Adds the lobe's value to what value already holds and returns the density, so the caller has to
// initialise value and can sum several lobes. A pair on opposite sides adds nothing and returns 0.
template <class Fresnel>
float glossy_eval(const local_t& a, const local_t& b, float n, const Fresnel& fresnel, spectral_value_t& value)
{
    if (!(a.z * b.z > 0.0f))
        return 0.0f;
    // Both directions are on the same side at this point, so their sum has a length above 0 and
    // can be normalized.
    local_t h{a.x + b.x, a.y + b.y, a.z + b.z};
    const float length = std::sqrt(dot_local(h, h));
    h = {h.x / length, h.y / length, std::fabs(h.z / length)};
    const float c = std::fabs(dot_local(a, h));
    const float power = std::pow(h.z, n) / (2.0f * pi);
    const float D = power * (n + 2.0f);
    const float g = vcavity(h.z, a.z, b.z, c);
    // As in the conductor loop, the cosine of b is already in the value, which leaves only 4 |a.z|
    // below.
    for (int l = 0; l < lanes; ++l)
        value.lane[l] += fresnel(l, c) * D * g / (4.0f * std::fabs(a.z));
    return power * (n + 1.0f) / (4.0f * c);
}

// The lobe that u picks among weights w[0..count) in proportion to their lane means, with its probability.
int choose(const spectral_value_t* w, int count, float u, float& probability)
{
    // Room for three lobes, so count must not exceed 3.
    float t[3], total = 0.0f;
    for (int k = 0; k < count; ++k) {
        float sum = 0.0f;
        for (int l = 0; l < lanes; ++l)
            sum += w[k].lane[l];
        t[k] = sum / lanes;
        total += t[k];
    }
    probability = 0.0f;
    // With no weight at all, or a NaN total, the answer is -1 with probability 0. Callers have to
    // test for it before they use the result as an index or divide by the probability.
    if (!(total > 0.0f))
        return -1;
    // Walks along the weights until x drops below 0. For means 0.2 and 0.6 with u = 0.5, x starts
    // at 0.4, becomes 0.2 and then -0.4, so lobe 1 is chosen with probability 0.75.
    float x = u * total;
    int chosen = -1;
    for (int k = 0; k < count; ++k) {
        // Lobes without weight are passed over, so the chosen one never has probability 0. If
        // rounding keeps x at 0 or above to the end, the last lobe with weight stands.
        if (!(t[k] > 0.0f))
            continue;
        chosen = k;
        x -= t[k];
        if (x < 0.0f)
            break;
    }
    // chosen is a valid index here, because a positive total needs at least one positive mean.
    probability = t[chosen] / total;
    return chosen;
}

void Null_Node(benchmark::State& state) { run_node(state, api::clsids::NullScattering); }
void Null_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        const local_t a = local_of(h, p.wo[i]);
        // The path continues straight on with weight 1, so the local direction is simply negated.
        const vector4_t direction = world_of(h, local_t{-a.x, -a.y, -a.z});
        spectral_value_t v(1.0f);
        // evaluation: only the opposite direction passes
        const local_t li = local_of(h, p.wi[i]);
        // The margin of 2^-16 allows for rounding in the dot product. wo and wi are both above the
        // surface here, with a dot product of about -0.995 at the lowest, so the loop pays for the
        // test but adds 0.
        const float pdf = dot_local(a, li) <= -1.0f + 1.52587890625e-05f ? 1.0f : 0.0f;
        for (int l = 0; l < lanes; ++l)
            v.lane[l] += pdf;
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void Velvet_Node(benchmark::State& state) { run_node(state, clsids::VelvetScattering); }
void Velvet_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    const auto node = updated(clsids::VelvetScattering);
    const i_surface_spectrum_t* back_colour = source_of<i_surface_spectrum_t>(node, "reflectance");
    const i_surface_numeric_t* back_exponent = source_of<i_surface_numeric_t>(node, "back_scattering");
    const i_surface_spectrum_t* horizon_colour = source_of<i_surface_spectrum_t>(node, "horizon_scattering_color");
    const i_surface_numeric_t* horizon_exponent = source_of<i_surface_numeric_t>(node, "horizon_scattering_falloff");
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        const spectral_value_t cb = back_colour->evaluate_reflectance(h, c.context);
        // Negative exponents are cut to 0, where the power is 1 and the lobe loses its shape;
        // below 0 a small cosine would give very large values.
        const float eb = std::max(back_exponent->evaluate(h, c.context), 0.0f);
        const spectral_value_t ch = horizon_colour->evaluate_reflectance(h, c.context);
        const float eh = std::max(horizon_exponent->evaluate(h, c.context), 0.0f);
        // Largest when the second direction points back along the first. The clamp keeps the base
        // in 0..1: below 0 a fractional exponent would give NaN, and above 1 rounding would grow
        // with the exponent.
        const auto back = [eb](const local_t& x, const local_t& y) {
            return std::pow(std::min(std::max(dot_local(x, y), 0.0f), 1.0f), eb);
        };
        // Depends on the viewing direction alone and rises toward the horizon: |z| = 0.75 gives a
        // base of 0.5, and an exponent of 2 makes that 0.25.
        const auto horizon = [eh](const local_t& x) { return std::pow(std::sqrt(std::max(0.0f, 1.0f - std::fabs(x.z))), eh); };
        const local_t a = local_of(h, p.wo[i]);
        // both lobes sample the cosine from the same numbers; one is chosen by its weight
        const local_t b = cosine_direction(a, p.u2[i]);
        spectral_value_t w[2];
        for (int l = 0; l < lanes; ++l) {
            // Both lobes use cosine sampling, so the factor cos / pi cancels and the weights are
            // just colour times shape.
            w[0].lane[l] = cb.lane[l] * back(a, b);
            w[1].lane[l] = ch.lane[l] * horizon(a);
        }
        float probability;
        const int chosen = choose(w, 2, p.u1[i], probability);
        spectral_value_t v(0.0f);
        float sample_pdf = 0.0f;
        if (chosen >= 0) {
            // Both lobes share one direction, so the density is the cosine density times the
            // probability of the choice.
            sample_pdf = probability * std::fabs(b.z) / pi;
            // Dividing by the probability makes up for the lobe that was not taken, so the average
            // over many choices is the sum of both.
            for (int l = 0; l < lanes; ++l)
                v.lane[l] = w[chosen].lane[l] / probability;
        }
        const vector4_t direction = world_of(h, b);
        // evaluation: both lobes add
        const local_t li = local_of(h, p.wi[i]);
        float pdf = 0.0f;
        if (a.z * li.z > 0.0f) {
            const float cosine = std::fabs(li.z) / pi;
            // The densities of the two lobes are equal and are added without the choice
            // probability.
            pdf = 2.0f * cosine;
            const float sb = back(a, li), sh = horizon(a);
            for (int l = 0; l < lanes; ++l)
                v.lane[l] += (cb.lane[l] * sb + ch.lane[l] * sh) * cosine;
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(sample_pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void ThinDielectric_Node(benchmark::State& state) { run_node(state, clsids::ThinDielectricScattering); }
void ThinDielectric_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    const auto node = updated(clsids::ThinDielectricScattering);
    const i_surface_spectrum_t* reflectance = source_of<i_surface_spectrum_t>(node, "reflectance");
    const i_surface_spectrum_t* transmittance = source_of<i_surface_spectrum_t>(node, "transmittance");
    const i_surface_numeric_t* eta = source_of<i_surface_numeric_t>(node, "eta");
    const i_surface_numeric_t* thickness = source_of<i_surface_numeric_t>(node, "thickness");
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        // The Fresnel helper expects the inverse of the index that the plug holds.
        const float e = 1.0f / eta->evaluate(h, c.context);
        const spectral_value_t R = reflectance->evaluate_reflectance(h, c.context);
        const spectral_value_t Tr = transmittance->evaluate_reflectance(h, c.context);
        const float d = thickness->evaluate(h, c.context);
        const local_t a = local_of(h, p.wo[i]);
        // Attenuation is the transmittance raised to the path length d / cosine: d = 0.5 at cosine
        // 0.5 gives the power 1, so Tr itself. The floor of 1e-30 keeps the logarithm finite for a
        // black lane. The last factor removes what the surface reflects.
        const auto passed = [&](float cosine, int l) {
            return std::exp(d / cosine * std::log(std::max(Tr.lane[l], 1e-30f))) * (1.0f - dielectric_lane(e, cosine));
        };
        const float ca = std::fabs(a.z);
        spectral_value_t w[2];
        for (int l = 0; l < lanes; ++l) {
            w[0].lane[l] = R.lane[l] * dielectric_lane(e, ca);
            w[1].lane[l] = passed(ca, l);
        }
        float probability;
        const int chosen = choose(w, 2, p.u1[i], probability);
        spectral_value_t v(0.0f);
        // Lobe 0 reflects; anything else goes straight on. That includes -1, whose direction then
        // comes with weight 0 and probability 0.
        const local_t b = chosen == 0 ? local_t{-a.x, -a.y, a.z} : local_t{-a.x, -a.y, -a.z};
        const vector4_t direction = world_of(h, b);
        // Both lobes have a single direction that counts with density 1, so only the probability
        // of the choice is left.
        const float sample_pdf = probability;
        if (chosen >= 0)
            for (int l = 0; l < lanes; ++l)
                v.lane[l] = w[chosen].lane[l] / probability;
        // evaluation: only the straight line through the slice has a value
        const local_t li = local_of(h, p.wi[i]);
        float pdf = 0.0f;
        if (dot_local(a, li) <= -1.0f + 1.52587890625e-05f) {
            pdf = 1.0f;
            // The mirror part has no value for a given pair, so only the passed part is added. The
            // prepared pairs do not get here, as both directions are above the surface.
            for (int l = 0; l < lanes; ++l)
                v.lane[l] += passed(ca, l);
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(sample_pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void Plastic_Node(benchmark::State& state) { run_node(state, clsids::PlasticScattering); }
void Plastic_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    const auto node = updated(clsids::PlasticScattering);
    const i_surface_spectrum_t* reflectance = source_of<i_surface_spectrum_t>(node, "reflectance");
    const i_surface_numeric_t* eta = source_of<i_surface_numeric_t>(node, "eta");
    const i_surface_numeric_t* roughness = source_of<i_surface_numeric_t>(node, "roughness");
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        // The exponent is the inverse roughness, with no branch for a mirror coat: the loop relies
        // on the node's default roughness being one that selects the glossy coat.
        const float n = 1.0f / roughness->evaluate(h, c.context);
        const float e = 1.0f / eta->evaluate(h, c.context);
        spectral_value_t R = reflectance->evaluate_reflectance(h, c.context);
        // Only the diffuse colour is clamped. The coat is white, so its Fresnel term enters
        // without a colour.
        for (int l = 0; l < lanes; ++l)
            R.lane[l] = std::min(std::max(R.lane[l], 0.0f), 1.0f);
        // The index is one number for the hit, so the lane is ignored.
        const auto fresnel = [e](int, float cosine) { return dielectric_lane(e, cosine); };
        const local_t a = local_of(h, p.wo[i]);
        // the diffuse base and the glossy coat each sample from the same numbers
        local_t b[2];
        float pdfs[2];
        spectral_value_t w[2];
        b[0] = cosine_direction(a, p.u2[i]);
        pdfs[0] = std::fabs(b[0].z) / pi;
        // Cosine sampling leaves R as the weight. The side test drops the case in which the
        // sampled cosine is 0.
        w[0] = a.z * b[0].z > 0.0f ? R : spectral_value_t(0.0f);
        glossy_sample(a, p.u2[i], n, fresnel, b[1], pdfs[1], w[1]);
        float probability;
        const int chosen = choose(w, 2, p.u1[i], probability);
        spectral_value_t v(0.0f);
        float sample_pdf = 0.0f;
        vector4_t direction{};
        // chosen is -1 when both weights are 0, so density, direction and weight keep their zeros
        // and the arrays are not indexed.
        if (chosen >= 0) {
            sample_pdf = probability * pdfs[chosen];
            direction = world_of(h, b[chosen]);
            for (int l = 0; l < lanes; ++l)
                v.lane[l] = w[chosen].lane[l] / probability;
        }
        // evaluation: the two lobes add
        const local_t li = local_of(h, p.wi[i]);
        float pdf = 0.0f;
        if (a.z * li.z > 0.0f) {
            pdf = std::fabs(li.z) / pi;
            // pdf still holds just the diffuse density here, which doubles as the factor cos / pi
            // of the value. The coat's density has to be added after this loop.
            for (int l = 0; l < lanes; ++l)
                v.lane[l] += R.lane[l] * pdf;
            pdf += glossy_eval(a, li, n, fresnel, v);
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(sample_pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void Obj_Node(benchmark::State& state) { run_node(state, api::clsids::ObjScattering); }
void Obj_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    const auto node = updated(api::clsids::ObjScattering);
    const i_surface_spectrum_t* diffuse = source_of<i_surface_spectrum_t>(node, "diffuse");
    const i_surface_spectrum_t* specular = source_of<i_surface_spectrum_t>(node, "specular");
    const i_surface_spectrum_t* transparent = source_of<i_surface_spectrum_t>(node, "transparent color");
    const i_surface_numeric_t* shininess = source_of<i_surface_numeric_t>(node, "shininess");
    const i_surface_numeric_t* opaqueness = source_of<i_surface_numeric_t>(node, "opaqueness");
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        // Opacity has to lie in 0..1 because it splits the light: the diffuse and glossy colours
        // are scaled by it and the straight lobe by what is left.
        const float opacity = std::min(std::max(opaqueness->evaluate(h, c.context), 0.0f), 1.0f);
        const spectral_value_t T = transparent->evaluate_reflectance(h, c.context);
        spectral_value_t D = diffuse->evaluate_reflectance(h, c.context);
        spectral_value_t S = specular->evaluate_reflectance(h, c.context);
        for (int l = 0; l < lanes; ++l) {
            // The clamp comes after the scaling: a colour of 3 at opacity 0.5 gives 1.5 and then
            // 1, while clamping first would give 0.5.
            D.lane[l] = std::min(std::max(opacity * D.lane[l], 0.0f), 1.0f);
            S.lane[l] = std::min(std::max(opacity * S.lane[l], 0.0f), 1.0f);
        }
        // At least 1 and at most 10000, which bounds how narrow the highlight and how small its
        // power can become.
        const float n = std::min(std::max(shininess->evaluate(h, c.context), 1.0f), 10000.0f);
        // The specular colour stands in for the Fresnel term and does not change with the angle. S
        // is captured by reference and has to be final before the lambda is called.
        const auto fresnel = [&S](int l, float) { return S.lane[l]; };
        const local_t a = local_of(h, p.wo[i]);
        // the diffuse, glossy and straight lobes each sample; one is chosen by its weight
        local_t b[3];
        float pdfs[3];
        spectral_value_t w[3];
        b[0] = cosine_direction(a, p.u2[i]);
        pdfs[0] = std::fabs(b[0].z) / pi;
        w[0] = a.z * b[0].z > 0.0f ? D : spectral_value_t(0.0f);
        glossy_sample(a, p.u2[i], n, fresnel, b[1], pdfs[1], w[1]);
        b[2] = local_t{-a.x, -a.y, -a.z};
        // The straight lobe has one direction, counted with density 1, so its weight is equal to
        // its value.
        pdfs[2] = 1.0f;
        // A fully opaque hit gives this lobe weight 0, and choose then skips it.
        for (int l = 0; l < lanes; ++l)
            w[2].lane[l] = (1.0f - opacity) * T.lane[l];
        float probability;
        const int chosen = choose(w, 3, p.u1[i], probability);
        spectral_value_t v(0.0f);
        float sample_pdf = 0.0f;
        vector4_t direction{};
        if (chosen >= 0) {
            sample_pdf = probability * pdfs[chosen];
            direction = world_of(h, b[chosen]);
            for (int l = 0; l < lanes; ++l)
                v.lane[l] = w[chosen].lane[l] / probability;
        }
        // evaluation: the diffuse and glossy lobes add; the straight one only on the line through
        const local_t li = local_of(h, p.wi[i]);
        float pdf = 0.0f;
        if (a.z * li.z > 0.0f) {
            pdf = std::fabs(li.z) / pi;
            for (int l = 0; l < lanes; ++l)
                v.lane[l] += D.lane[l] * pdf;
            // Added only after pdf has served as the diffuse factor above; glossy_eval adds the
            // highlight to v itself.
            pdf += glossy_eval(a, li, n, fresnel, v);
        } else if (dot_local(a, li) <= -1.0f + 1.52587890625e-05f) {
            pdf = 1.0f;
            for (int l = 0; l < lanes; ++l)
                v.lane[l] += w[2].lane[l];
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(sample_pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void MetallicPaint_Node(benchmark::State& state) { run_node(state, clsids::MetallicPaintScattering); }
void MetallicPaint_Reference(benchmark::State& state)
{
    const prepared_t& p = prepared();
    const auto node = updated(clsids::MetallicPaintScattering);
    const i_surface_spectrum_t* shade = source_of<i_surface_spectrum_t>(node, "shade color");
    const i_surface_spectrum_t* glitter = source_of<i_surface_spectrum_t>(node, "glitter color");
    // Sines are multiplied by e on the way into the coat and divided by it on the way out, so both
    // crossings have to use this one ratio.
    constexpr float e = metallic_paint_imp_t::coat_ratio;
    // the coat's reflectance between an outside cosine c1 and its coat-side cosine c2
    const auto coat_f = [](float c1, float c2) {
        // Both cosines are passed in, so the refraction is not worked out again, and the caller
        // has to make sure that they belong to the same ray.
        const float rs = (e * c1 - c2) / (e * c1 + c2), rp = (c1 - e * c2) / (c1 + e * c2);
        return 0.5f * (rs * rs + rp * rp);
    };
    // the coat-side cosine of an outside cosine c; false where it cannot enter
    const auto enter = [](float c, float& c_in) {
        // Snell's law for the squared cosine inside. The maximum guards the square root, and the
        // result still reports failure from t itself.
        const float t = 1.0f - (1.0f - c * c) * e * e;
        c_in = std::sqrt(std::max(t, 0.0f));
        return t >= 0.0f && c_in > 0.0f;
    };
    context_t c;
    int i = 0;
    for (auto _ : state) {
        const surface_hit_t& h = p.hits[i];
        // the glitter colour is black by default: the plain paint, a diffuse base under the clear coat
        spectral_value_t G = glitter->evaluate_reflectance(h, c.context);
        spectral_value_t R = shade->evaluate_reflectance(h, c.context);
        bool black = true;
        for (int l = 0; l < lanes; ++l) {
            G.lane[l] = std::min(std::max(G.lane[l], 0.0f), 1.0f);
            R.lane[l] = std::min(std::max(R.lane[l], 0.0f), 1.0f);
            // Stays true only if every lane of the clamped glitter colour is exactly 0.
            black &= G.lane[l] == 0.0f;
        }
        // Nothing below uses the flag, so it is kept alive here to make the loop pay for the
        // glitter test.
        benchmark::DoNotOptimize(black);
        const local_t a = local_of(h, p.wo[i]);
        const float ca = std::fabs(a.z);
        // the base samples the cosine inside the coat and leaves it; the coat reflects
        local_t b[2];
        float pdfs[2] = {0.0f, 1.0f};
        spectral_value_t w[2];
        // The base keeps weight 0 unless light both enters and leaves the coat. b[0] is unset in
        // that case, which does no harm because choose never picks a lobe without weight.
        w[0] = spectral_value_t(0.0f);
        float ca_in;
        if (enter(ca, ca_in)) {
            // The tangential part shrinks by e and z takes the refracted cosine, so the vector
            // stays a unit vector on the same side.
            const local_t a_in{e * a.x, e * a.y, a.z > 0.0f ? ca_in : -ca_in};
            const local_t b_in = cosine_direction(a_in, p.u2[i]);
            const float m = std::fabs(b_in.z);
            // The squared cosine after leaving the coat; at 0 or below the light is reflected back
            // inside. With e = 0.5 and m = 0.8 the sine squared is 0.36, so t = 1 - 0.36 / 0.25 =
            // -0.44 and nothing gets out.
            const float t = 1.0f - (1.0f - m * m) / (e * e);
            if (m > 0.0f && t > 0.0f) {
                const float H = std::sqrt(t);
                b[0] = local_t{b_in.x / e, b_in.y / e, b_in.z >= 0.0f ? H : -H};
                // The ratio of solid angles between outside and inside. Dividing the inner density
                // m / pi by it gives e * e * H / pi, the same form that the evaluation below uses
                // for pdf.
                const float J = m / (e * e * H);
                pdfs[0] = m / pi / J;
                // Value over density: what passes on the way in, what passes on the way out, and
                // the factor J that is left when pi cancels.
                const float pass = (1.0f - coat_f(ca, ca_in)) * (1.0f - coat_f(H, m)) * J;
                for (int l = 0; l < lanes; ++l)
                    w[0].lane[l] = R.lane[l] * pass;
            }
        }
        b[1] = local_t{-a.x, -a.y, a.z};
        // The coat is a mirror, so its weight is the Fresnel term alone and its density the 1 set
        // in pdfs.
        w[1] = spectral_value_t(dielectric_lane(e, ca));
        float probability;
        const int chosen = choose(w, 2, p.u1[i], probability);
        spectral_value_t v(0.0f);
        float sample_pdf = 0.0f;
        vector4_t direction{};
        if (chosen >= 0) {
            sample_pdf = probability * pdfs[chosen];
            direction = world_of(h, b[chosen]);
            for (int l = 0; l < lanes; ++l)
                v.lane[l] = w[chosen].lane[l] / probability;
        }
        // evaluation: only the base has a value
        const local_t li = local_of(h, p.wi[i]);
        float pdf = 0.0f;
        float cb_in;
        // The tests run from left to right, and the two calls of enter also fill in ca_in and
        // cb_in, which the body may read only once both have succeeded.
        if (a.z * li.z > 0.0f && enter(ca, ca_in) && enter(std::fabs(li.z), cb_in)) {
            const float cb = std::fabs(li.z);
            pdf = cb * e * e / pi;
            // The diffuse cosine is the one inside the coat, cb_in, while the density above uses
            // the outside cosine cb.
            const float pass = (1.0f - coat_f(ca, ca_in)) * cb_in / pi * (1.0f - coat_f(cb, cb_in));
            for (int l = 0; l < lanes; ++l)
                v.lane[l] += R.lane[l] * pass;
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(pdf);
        benchmark::DoNotOptimize(sample_pdf);
        benchmark::DoNotOptimize(direction);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// The conductor term alone, on whole spectral values and lane by lane.
void ConductorFresnel_Lanes(benchmark::State& state)
{
    const prepared_t& p = prepared();
    fresnel_conductor_t f;
    f.n = spectral_value_t(0.62f);
    f.k = spectral_value_t(4.8f);
    int i = 0;
    for (auto _ : state) {
        // The world z of wo is used as a plain number between 0 and 1; no frame is involved, so
        // just the Fresnel term is timed.
        spectral_value_t v = f.reflectance(std::fabs(p.wo[i].z));
        benchmark::DoNotOptimize(v);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
void ConductorFresnel_PerLane(benchmark::State& state)
{
    const prepared_t& p = prepared();
    spectral_value_t n(0.62f), k(4.8f);
    // Hides the constants from the compiler, which could otherwise fold part of the formula and
    // make the loop look cheaper.
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(k);
    int i = 0;
    for (auto _ : state) {
        const float c = std::fabs(p.wo[i].z);
        spectral_value_t v;
        for (int l = 0; l < lanes; ++l)
            v.lane[l] = conductor_lane(n.lane[l], k.lane[l], c);
        benchmark::DoNotOptimize(v);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// The thin slice's passed fraction with its attenuation, on whole spectral values and lane by lane.
void ThinSlice_Lanes(benchmark::State& state)
{
    const prepared_t& p = prepared();
    context_t c;
    thin_transmission<fresnel_dielectric_t> slice;
    slice.fresnel.eta = spectral_value_t(1.0f / 1.5f);
    // The slice takes the logarithm of its transmittance, so the attenuation needs one exponential
    // per lane: 0.8 at thickness 0.5 and cosine 0.5 gives exp(1 * log 0.8) = 0.8.
    slice.log_transmittance = spectral_value_t(std::log(0.8f));
    slice.thickness = 0.5f;
    int i = 0;
    for (auto _ : state) {
        spectral_value_t v = slice.value_at(std::fabs(p.wo[i].z), c.context);
        benchmark::DoNotOptimize(v);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
void ThinSlice_PerLane(benchmark::State& state)
{
    const prepared_t& p = prepared();
    spectral_value_t eta(1.0f / 1.5f), log_t(std::log(0.8f));
    float thickness = 0.5f;
    // All three inputs are made opaque, so the divisions and the exponential are computed for
    // every hit.
    benchmark::DoNotOptimize(eta);
    benchmark::DoNotOptimize(log_t);
    benchmark::DoNotOptimize(thickness);
    int i = 0;
    for (auto _ : state) {
        const float c = std::fabs(p.wo[i].z);
        spectral_value_t v;
        for (int l = 0; l < lanes; ++l) {
            const float e = eta.lane[l];
            // The maximum replaces the early return of dielectric_lane: at t = 0 both ratios below
            // are 1, so the reflectance is 1 and nothing passes.
            const float t = std::sqrt(std::max(0.0f, 1.0f - e * e * (1.0f - c * c)));
            const float r1 = (e * c - t) / (e * c + t), r2 = (c - e * t) / (c + e * t);
            v.lane[l] = std::exp(thickness / c * log_t.lane[l]) * (1.0f - 0.5f * (r1 * r1 + r2 * r2));
        }
        benchmark::DoNotOptimize(v);
        i = (i + 1) & (hit_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// Sixteen workers (state.range(0) of them), each with its own context and pool, sampling one shared node;
// the control does pure arithmetic of similar length on the same workers. Scaling is items per second
// at 16 workers over items per second at 1, for each.
constexpr int per_worker = 1 << 16;

void Shared_Node(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const auto node = updated(clsids::MetalScattering);
    // The one node is shared by all the workers, and its create_bsdf is const; what changes during
    // the loop belongs to each task.
    const i_surface_scattering_t* scattering = query<i_surface_scattering_t>(node).get();
    const prepared_t& p = prepared();
    // The arena limits the concurrency to the requested number, whatever the machine offers.
    tbb::task_arena arena(workers);
    for (auto _ : state) {
        arena.execute([&] {
            // One index stands for one worker's whole share. The static partitioner divides the
            // range evenly up front and does not rebalance it.
            tbb::parallel_for(0, workers, [&](int) {
                // Each task needs its own context, because creating functions takes memory from
                // the pool and the pool is reset in the loop. Setting it up counts toward the
                // measured time.
                context_t c;
                spectral_value_t sum(0.0f);
                for (int k = 0; k < per_worker; ++k) {
                    const int i = k & (hit_count - 1);
                    const bsdf_t* bsdf = scattering->create_bsdf(ray_t{}, p.hits[i], c.context);
                    bsdf_sample_t s;
                    std::uint32_t flags;
                    label_t label;
                    sum += bsdf->sample(p.wo[i], s, p.u2[i], p.u1[i], lobe_flags::all, flags, label, c.context);
                    // The pool is rewound after each pass over the hits, 16 times per task, and
                    // only when the function of the last hit is finished with. Between resets it
                    // holds the functions of up to 4096 hits.
                    if (i == hit_count - 1)
                        c.pool.reset();
                }
                benchmark::DoNotOptimize(sum);
            }, tbb::static_partitioner());
        });
    }
    // Counts every worker's samples: 16 workers do 16 * 65536 = 1048576 per iteration.
    state.SetItemsProcessed(state.iterations() * workers * per_worker);
}

void Shared_Control(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const prepared_t& p = prepared();
    tbb::task_arena arena(workers);
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(0, workers, [&](int) {
                float sum = 0.0f;
                for (int k = 0; k < per_worker; ++k) {
                    const int i = k & (hit_count - 1);
                    float x = p.u1[i];
                    // Each step needs the result of the one before, so the chain cannot be spread
                    // over vector lanes. The values settle near 1.16 and neither overflow nor die
                    // out.
                    for (int j = 0; j < 24; ++j)
                        x = std::sqrt(x * 1.0001f + 0.5f) * 0.9f;
                    // No allocation and no shared writes: whatever keeps this loop from scaling
                    // comes from the machine or the scheduler, and it is the yardstick for the
                    // node loop.
                    sum += x;
                }
                benchmark::DoNotOptimize(sum);
            }, tbb::static_partitioner());
        });
    }
    state.SetItemsProcessed(state.iterations() * workers * per_worker);
}

// Each node stands next to its reference so that the report shows the two times together.
BENCHMARK(Diffuse_Node);
BENCHMARK(Diffuse_Reference);
BENCHMARK(Mirror_Node);
BENCHMARK(Mirror_Reference);
BENCHMARK(Metal_Node);
BENCHMARK(Metal_Reference);
BENCHMARK(Null_Node);
BENCHMARK(Null_Reference);
BENCHMARK(Velvet_Node);
BENCHMARK(Velvet_Reference);
BENCHMARK(ThinDielectric_Node);
BENCHMARK(ThinDielectric_Reference);
BENCHMARK(Plastic_Node);
BENCHMARK(Plastic_Reference);
BENCHMARK(Obj_Node);
BENCHMARK(Obj_Reference);
BENCHMARK(MetallicPaint_Node);
BENCHMARK(MetallicPaint_Reference);
BENCHMARK(ConductorFresnel_Lanes);
BENCHMARK(ConductorFresnel_PerLane);
BENCHMARK(ThinSlice_Lanes);
BENCHMARK(ThinSlice_PerLane);
// Wall time is needed here: the work runs on several threads, so the CPU time of the calling
// thread would give wrong rates. The arguments are the worker counts.
BENCHMARK(Shared_Node)->Arg(1)->Arg(16)->UseRealTime();
BENCHMARK(Shared_Control)->Arg(1)->Arg(16)->UseRealTime();

} // namespace
