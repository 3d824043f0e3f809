// MetalScattering: the conductor's Fresnel numbers, the Schlick distribution's half vectors against its
// density, the smooth or rough function the roughness chooses, sampling and sample weights against the
// evaluation, and inputs that must not reach the film as NaN.
#include "core/scattering/metal.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "core/scattering/scattering_testing.h"
#include "core/values/float.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Checks the metal node from its formulas up to whole scattering functions. `metal_with` sets up a
// node with uniform inputs and `bsdf_of` makes its function for a hit; the node tests go through
// this pair, while the Fresnel and distribution tests build their objects directly. Expected
// reflectances come from `conductor_reference`, worked out in double precision. In `metal_with`
// the first update precedes the read of the roughness plug's first connection, which has to exist
// by then, and a second update follows the changed inputs.
iptr<api::i_node1_t> metal_with(float r, float n, float k, float roughness)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(metal_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    connect_uniform(node, "reflectance", r);
    connect_uniform(node, "refraction", n);
    connect_uniform(node, "absorption", k);
    query<api::i_float_t>(*node->find_plug("roughness")->connections().begin())->set_value(roughness);
    node->update(nullptr, false);
    return node;
}

// The function lies in the memory pool of the fixture's context, so the reference is good only
// while `f` keeps that memory. The node may go earlier: tests pass a temporary from `metal_with`,
// and the lobe holds evaluated numbers, not the node's source pointers.
const bsdf_t& bsdf_of(const iptr<api::i_node1_t>& node, context_fixture_t& f, float tilt = 0.0f)
{
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(tilt), f.context);
    EXPECT_TRUE(bsdf);
    return *bsdf;
}

// Averages the parallel and perpendicular reflectances at cosine `c`, in the common approximate
// form built on n² + k². For n 0.62, k 4.8 and c 1, t is 23.4244 and both parts are 23.1844 /
// 25.6644, so the result is 0.9034.
double conductor_reference(double n, double k, double c)
{
    const double t = n * n + k * k;
    const double par = (t * c * c - 2 * n * c + 1) / (t * c * c + 2 * n * c + 1);
    const double below = t + 2 * n * c + c * c;
    // With n, k and c all 0 this would be 0 / 0; it is taken as 1, which agrees with the parallel
    // part (1 / 1).
    const double perp = below > 0.0 ? (t - 2 * n * c + c * c) / below : 1.0;
    return 0.5 * (par + perp);
}

TEST(FresnelConductor, ReflectanceAgainstTheEquationsAndAtTheLimits)
{
    struct case_t {
        float n, k, c;
    };
    // Cosine 0 must give 1 whatever the metal; k 0 with n 1.5 at cosine 1 gives (0.5 / 2.5)² =
    // 0.04; all zeros reach the guarded division; and 1e15 is the largest coefficient a node
    // keeps, whose squares add up to 2e30, still within float range.
    const case_t cases[] = {{0.62f, 4.8f, 1.0f}, {0.62f, 4.8f, 0.5f}, {0.62f, 4.8f, 0.0f}, {0.2f, 3.0f, 0.1f},
                            {1.5f, 0.0f, 1.0f},  {1.5f, 0.0f, 0.3f},  {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.7f},
                            {1e15f, 1e15f, 0.5f}};
    for (const case_t& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.n << " " << k.k << " " << k.c);
        const fresnel_conductor_t f{spectral_value_t(k.n), spectral_value_t(k.k)};
        expect_lanes_near(f.reflectance(k.c), spectral_value_t(static_cast<float>(conductor_reference(k.n, k.k, k.c))),
                          1e-5f, "F");
    }
    // the figure at normal incidence of the default coefficients
    const fresnel_conductor_t f{spectral_value_t(0.62f), spectral_value_t(4.8f)};
    EXPECT_NEAR(f.reflectance(1.0f)[0], (0.38f * 0.38f + 4.8f * 4.8f) / (1.62f * 1.62f + 4.8f * 4.8f), 1e-5f);
    EXPECT_NEAR(f.reflectance(0.0f)[0], 1.0f, 1e-6f);
    // what a node keeps of bad coefficients
    spectral_value_t bad(0.0f);
    // NaN and negative inputs end at 0, and anything above 1e15 ends there. Mixing them in one
    // value shows that each lane is limited on its own. Both tables need an entry for every lane,
    // since the loops index them up to `lanes`.
    const float inputs[] = {NAN, -1.0f, INFINITY, -INFINITY, 2.0f, 1e30f, 0.0f, 3.0f};
    const float kept[] = {0.0f, 0.0f, 1e15f, 0.0f, 2.0f, 1e15f, 0.0f, 3.0f};
    for (int i = 0; i < lanes; ++i)
        bad.lane[i] = inputs[i];
    const spectral_value_t c = conductor_coefficient(bad);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(c[i], kept[i]) << inputs[i];
}

TEST(SchlickDistribution, HalfVectorsFollowDTimesCosine)
{
    struct case_t {
        float r, an;
    };
    // the anisotropic form samples its own warp of the azimuth, whose density it reports
    for (const case_t& c : {case_t{0.01f, 0.0f}, {0.2f, 0.0f}, {1.0f, 0.0f}, {3.0f, 0.0f}, {0.2f, 0.6f},
                            {0.05f, -0.9f}, {1.0f, 0.95f}}) {
        const float r = c.r;
        SCOPED_TRACE(::testing::Message() << r << " " << c.an);
        const schlick_distribution_t d{r, c.an};
        const auto draw = [&](double a, double b, double) {
            drawn_t s;
            s.direction = d.sample(static_cast<float>(a), static_cast<float>(b));
            s.valid = true;
            return s;
        };
        const auto density = [&](const vector4_t& h) {
            // The density is 0 below the surface, so half vectors drawn there would count against
            // the sampler.
            if (h.z < 0.0f)
                return 0.0;
            float value, pdf;
            d.density_and_pdf(h, value, pdf);
            // The tolerance grows with D, which is large for small roughness: along the normal it
            // is 1 / (pi r), about 31.8 at 0.01.
            if (c.an == 0.0f) {
                EXPECT_NEAR(pdf, value * h.z, 1e-6f * std::fmax(1.0f, value));
            }
            return static_cast<double>(pdf);
        };
        const sampling_test::chi2_result_t result = chi2_sphere(draw, density, 200000, 40, 80, 1, 32);
        // A chi-square test of a correct sampler gives a p-value this small only about once in ten
        // thousand independent runs.
        EXPECT_GT(result.p_value, 1e-4) << result.statistic;
        // G(1) = 1 and G(0) = 0 whatever the roughness
        EXPECT_NEAR(d.g1(1.0f), 1.0f, 1e-6f);
        EXPECT_EQ(d.g1(0.0f), 0.0f);
    }
}

TEST(MetalScattering, RoughnessChoosesTheFunction)
{
    context_fixture_t f;
    struct case_t {
        float roughness;
        bool smooth;
        float kept;
    };
    // a Float node reads the infinities as 0
    const case_t cases[] = {{0.0f, true, 0.0f},   {9.9e-7f, true, 0.0f},  {-2.0f, true, 0.0f}, {NAN, true, 0.0f},
                            {1e-6f, false, 1e-6f}, {0.01f, false, 0.01f}, {5.0f, false, 5.0f},
                            {1e30f, false, metal_imp_t::largest_roughness}, {INFINITY, true, 0.0f}};
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.roughness);
        const bsdf_t& bsdf = bsdf_of(metal_with(1.0f, 0.62f, 4.8f, k.roughness), f);
        // `kept` is compared only for the rough function; the mirror has no roughness to read
        // back.
        if (k.smooth) {
            ASSERT_TRUE(dynamic_cast<const metal_mirror_bsdf_t*>(&bsdf));
            EXPECT_EQ(bsdf.flags, 33u);
            EXPECT_EQ(bsdf.matches(33), 1);
            // Mask 31 shares bit 1 with the flags 33 but lacks bit 32, so one common bit is not
            // enough for a match. The rough case below does the same by removing bit 16 from 127.
            EXPECT_EQ(bsdf.matches(31), 0);
        } else {
            const auto* rough = dynamic_cast<const metal_rough_bsdf_t*>(&bsdf);
            // The assertion ends the test on a wrong type, because the next line dereferences the
            // pointer.
            ASSERT_TRUE(rough);
            EXPECT_EQ(rough->lobe.distribution.roughness, k.kept);
            EXPECT_EQ(bsdf.flags, 17u);
            EXPECT_EQ(bsdf.matches(17), 1);
            EXPECT_EQ(bsdf.matches(127 & ~16u), 0);
        }
    }
}

TEST(MetalScattering, NumbersAlongTheNormal)
{
    context_fixture_t f;
    const float reference = static_cast<float>(conductor_reference(0.62, 4.8, 1.0));
    const vector4_t up = v3(0, 0, 1);
    // smooth: nothing by evaluation, the mirror image with pdf 1 and weight R F(1) by sampling
    const bsdf_t& smooth = bsdf_of(metal_with(0.5f, 0.62f, 4.8f, 0.0f), f);
    // Starts at 1 so that reading 0 afterwards proves `eval_pdf` wrote it.
    float pdf = 1.0f;
    EXPECT_EQ(mean(smooth.eval_pdf(up, up, 127, pdf, f.context)), 0.0f);
    EXPECT_EQ(pdf, 0.0f);
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    expect_lanes_near(smooth.sample(up, s, {{0.2f, 0.7f}}, 0.5f, 127, flags, label, f.context),
                      spectral_value_t(0.5f * reference), 1e-5f, "smooth weight");
    EXPECT_EQ(s.pdf, 1.0f);
    EXPECT_NEAR(s.direction.z, 1.0f, 1e-6f);
    // rough: D = 1/(pi r), pdf 1/(4 pi r), value R F(1) / (4 pi r)
    const float r = 0.1f;
    const bsdf_t& rough = bsdf_of(metal_with(0.5f, 0.62f, 4.8f, r), f);
    // With r 0.1, D is 3.183 and the density D / 4 = 0.7958, so the expected value is 0.5 × 0.9034
    // × 0.7958 = 0.3594.
    const float quarter = 1.0f / (4.0f * static_cast<float>(M_PI) * r);
    expect_lanes_near(rough.eval_pdf(up, up, 127, pdf, f.context), spectral_value_t(0.5f * reference * quarter), 1e-5f,
                      "rough value");
    EXPECT_NEAR(pdf, quarter, 1e-5f);
}

TEST(MetalScattering, RoughSamplesFollowTheirDensityOnBothSides)
{
    context_fixture_t f;
    for (float roughness : {0.02f, 0.3f}) {
        const bsdf_t& bsdf = bsdf_of(metal_with(0.8f, 0.62f, 4.8f, roughness), f, 0.2f);
        // Polar angles in radians: 0.3 is near the normal, 1.3 is towards grazing, and 2.6, with a
        // cosine of about -0.86, lies below the surface.
        for (const vector4_t& wo : {direction_at(0.3f, 0.4f), direction_at(1.3f, 2.0f), direction_at(2.6f, 1.0f)}) {
            SCOPED_TRACE(::testing::Message() << roughness << " wo.z " << wo.z);
            // peaked densities need a fine quadrature of the cells
            check_sampling(bsdf, wo, f.context, lobe_flags::all, 200000, true, 64);
        }
    }
}

TEST(MetalScattering, SampleWeightsAverageToTheQuadratureAndSmoothMetalKeepsAtMostAll)
{
    context_fixture_t f;
    for (float roughness : {0.0f, 0.05f, 0.5f}) {
        const bsdf_t& bsdf = bsdf_of(metal_with(1.0f, 0.62f, 4.8f, roughness), f);
        for (float theta : {0.3f, 1.2f}) {
            const vector4_t wo = direction_at(theta, 0.0f);
            // Evaluation gives 0 for a mirror, so no quadrature can find its reflection; the
            // Fresnel reference stands in for it.
            const double singular = roughness == 0.0f ? conductor_reference(0.62, 4.8, std::cos(theta)) : 0.0;
            const double quadrature = roughness == 0.0f ? 0.0 : albedo(bsdf, wo, f.context, 800);
            // Mask 31 leaves out the mirror's bit 32, so its expected mean there is 0. The rough
            // function's flags, 17, lie within both masks, so it must give the same albedo under
            // either.
            for (std::uint32_t mask : {31u, 127u}) {
                SCOPED_TRACE(::testing::Message() << roughness << " " << theta << " mask " << mask);
                const weight_estimate_t e = mean_sample_weight(bsdf, wo, mask, f.context);
                const double expected = quadrature + (mask == 127u ? singular : 0.0);
                // Four standard errors allow for sampling noise, and the relative 0.2 % for the
                // error of the quadrature.
                EXPECT_NEAR(e.mean, expected, 4.0 * e.standard_error + 2e-3 * expected);
                // With reflectance 1 the metal may lose light but not add any.
                EXPECT_LE(e.mean, 1.0 + 4.0 * e.standard_error);
                std::printf("metal roughness %g theta %g mask %u albedo %.4f\n", roughness, theta, mask, expected);
            }
        }
    }
}

// Puts one extreme value at a time into reflectance, refraction or absorption and leaves the other
// two ordinary, for a mirror, a rough metal and a roughness that is clamped to 1e4: 6 × 3 × 3 = 54
// functions, each seen from two angles.
TEST(MetalScattering, BadInputsStayFinite)
{
    context_fixture_t f;
    const float bad[] = {NAN, INFINITY, -INFINITY, 0.0f, -1.0f, 1e30f};
    for (float value : bad)
        for (float roughness : {0.0f, 0.1f, 1e30f}) {
            SCOPED_TRACE(::testing::Message() << value << " " << roughness);
            for (int which = 0; which < 3; ++which) {
                const bsdf_t& bsdf = bsdf_of(metal_with(which == 0 ? value : 1.0f, which == 1 ? value : 0.62f,
                                                        which == 2 ? value : 4.8f, roughness),
                                             f);
                // 1.5707 is about 1e-4 short of a right angle, so the cosine is nearly 0 and
                // whatever is divided by it is at its largest.
                for (float theta : {0.2f, 1.5707f}) {
                    const vector4_t wo = direction_at(theta, 0.5f);
                    bsdf_sample_t s;
                    std::uint32_t flags;
                    label_t label;
                    float pdf = 0.0f;
                    const spectral_value_t w = bsdf.sample(wo, s, {{0.3f, 0.6f}}, 0.7f, 127, flags, label, f.context);
                    // Sampling alone exercises the mirror, which evaluates to 0; this pair
                    // exercises the rough lobe. Azimuth 3.6 is almost opposite 0.5 (0.5 + pi =
                    // 3.64), so for the steeper `wo` it lies near the mirror direction.
                    const spectral_value_t v = bsdf.eval_pdf(wo, direction_at(0.4f, 3.6f), 127, pdf, f.context);
                    for (int i = 0; i < lanes; ++i) {
                        EXPECT_TRUE(std::isfinite(w[i]));
                        EXPECT_TRUE(std::isfinite(v[i]));
                    }
                    EXPECT_TRUE(std::isfinite(pdf));
                }
            }
        }
}

} // namespace
