// The Lambertian lobe and its transmission adaptor: sampling against the reported density over angles
// and tilted frames, the white furnace, the table of the lobe's values, and the side rules.
#include "core/scattering/lambertian.h"

#include <gtest/gtest.h>

#include "core/scattering/scattering_testing.h"
#include "core/scattering/single_bsdf.h"

namespace {

using namespace scattering_testing;

lambertian_t lambertian(float r)
{
    lambertian_t lobe;
    lobe.flags = lambertian_t::default_flags;
    lobe.reflectance = spectral_value_t(r);
    return lobe;
}

brdf_to_btdf<lambertian_t> diffuse_transmission(float t)
{
    brdf_to_btdf<lambertian_t> lobe;
    lobe.flags = lobe_flags::transmission | lobe_flags::diffuse;
    lobe.brdf = lambertian(t);
    return lobe;
}

TEST(Lambertian, SamplesFollowTheReportedDensity)
{
    struct case_t {
        float tilt, theta, phi;
    };
    const case_t cases[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.2f, 0.5f}, {0.3f, 0.7f, 2.0f}, {0.0f, 2.5f, 1.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tilt " << c.tilt << " theta " << c.theta);
        context_fixture_t f;
        const surface_hit_t hit = hit_with_tilt(c.tilt);
        const vector4_t wo = direction_at(c.theta, c.phi);
        check_sampling(*make_bsdf<single_bsdf<lambertian_t>>(f.context, hit, lambertian(0.8f)), wo, f.context);
        check_sampling(*make_bsdf<single_bsdf<brdf_to_btdf<lambertian_t>>>(f.context, hit, diffuse_transmission(0.6f)),
                       wo, f.context);
    }
}

TEST(Lambertian, WhiteFurnaceReflectsEverything)
{
    context_fixture_t f;
    const surface_hit_t hit = hit_with_tilt(0.0f);
    const auto* white = make_bsdf<single_bsdf<lambertian_t>>(f.context, hit, lambertian(1.0f));
    const auto* through = make_bsdf<single_bsdf<brdf_to_btdf<lambertian_t>>>(f.context, hit, diffuse_transmission(1.0f));
    for (float theta : {0.0f, 0.5f, 1.0f, 1.4f, 2.0f}) {
        const vector4_t wo = direction_at(theta, 0.3f);
        EXPECT_NEAR(albedo(*white, wo, f.context), 1.0, 2e-3) << theta;
        EXPECT_NEAR(albedo(*through, wo, f.context), 1.0, 2e-3) << theta;
        // every sample carries the reflectance itself
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        for (float u : {0.1f, 0.5f, 0.9f})
            EXPECT_FLOAT_EQ(white->sample(wo, s, {{u, u}}, 0.5f, 127, flags, label, f.context)[0], 1.0f);
    }
}

TEST(Lambertian, LobeValuesOnLocalDirections)
{
    context_fixture_t f;
    const lambertian_t lobe = lambertian(0.5f);
    const vector4_t up = v3(0, 0, 1);
    const vector4_t half = v3(std::sqrt(0.75f), 0, 0.5f);
    // the table of the lobe's six functions for wo = (0, 0, 1) and wi.z = 0.5
    const lobe_value_t plain = lobe.eval(up, half, f.context);
    const lobe_value_t adjoint = lobe.eval_adjoint(up, half, f.context);
    EXPECT_FLOAT_EQ(plain.value[0], 0.5f * 0.5f * inv_pi_f);
    EXPECT_FLOAT_EQ(plain.pdf, 0.5f * inv_pi_f);
    EXPECT_FLOAT_EQ(adjoint.value[0], 0.5f * inv_pi_f);
    EXPECT_FLOAT_EQ(adjoint.pdf, plain.pdf);

    // u2[1] = 0.25 gives wi.z = 0.5
    const lobe_sample_t s = lobe.sample_bidir(up, {{0.0f, 0.25f}}, f.context);
    EXPECT_FLOAT_EQ(s.direction.z, 0.5f);
    EXPECT_FLOAT_EQ(s.weight[0], 0.5f);
    EXPECT_FLOAT_EQ(s.pdf, 0.5f / pi_f);
    EXPECT_FLOAT_EQ(s.reverse_weight[0], 0.25f);
    EXPECT_FLOAT_EQ(s.reverse_pdf, inv_pi_f);
    const lobe_sample_t a = lobe.sample_adjoint_bidir(up, {{0.0f, 0.25f}}, f.context);
    EXPECT_FLOAT_EQ(a.weight[0], 1.0f);
    EXPECT_FLOAT_EQ(a.reverse_weight[0], 0.5f);

    // below the shading plane the sample follows wo
    EXPECT_LT(lobe.sample(v3(0, 0.6f, -0.8f), {{0.3f, 0.6f}}, f.context).direction.z, 0.0f);
    // u2 = (0, 0): a horizontal direction, nothing scattered and density 0
    const lobe_sample_t flat = lobe.sample_bidir(up, {{0.0f, 0.0f}}, f.context);
    EXPECT_EQ(flat.weight[0], 0.0f);
    EXPECT_EQ(flat.pdf, 0.0f);
    EXPECT_EQ(flat.reverse_pdf, 0.0f);
    // wo in the shading plane scatters nothing, and samples stay above it
    const lobe_sample_t in_plane = lobe.sample(v3(1, 0, 0), {{0.3f, 0.6f}}, f.context);
    EXPECT_EQ(in_plane.weight[0], 0.0f);
    EXPECT_GT(in_plane.direction.z, 0.0f);
    EXPECT_EQ(lobe.eval(v3(1, 0, 0), up, f.context).pdf, 0.0f);
}

TEST(Lambertian, TransmissionAdaptorScattersOnlyToTheOtherSide)
{
    context_fixture_t f;
    const auto lobe = diffuse_transmission(0.4f);
    const vector4_t up = v3(0, 0, 1);
    EXPECT_EQ(lobe.eval(up, normalize(v3(0.2f, 0, 1)), f.context).pdf, 0.0f);
    const lobe_value_t through = lobe.eval(up, normalize(v3(0.2f, 0, -1)), f.context);
    EXPECT_GT(through.pdf, 0.0f);
    EXPECT_FLOAT_EQ(through.value[0], 0.4f * through.pdf);
    EXPECT_FLOAT_EQ(lobe.sample(up, {{0.3f, 0.36f}}, f.context).direction.z, -0.6f);
}

TEST(Lambertian, PairsOnTheWrongSideOfTheGeometricNormalAreRejectedUnlessTheProductIsZero)
{
    // Ns leans towards +x, so a direction in the geometric plane along +x is still above the shading plane
    context_fixture_t f;
    const auto* bsdf = make_bsdf<single_bsdf<lambertian_t>>(f.context, hit_with_tilt(0.3f), lambertian(1.0f));
    const vector4_t wo = v3(0, 0, 1);
    float pdf = 0.0f;
    // same side: a mask without the reflection bit rejects
    EXPECT_EQ(bsdf->eval_pdf(wo, normalize(v3(1, 0, 0.1f)), lobe_flags::transmission | lobe_flags::diffuse, pdf,
                             f.context)[0],
              0.0f);
    // a side product of exactly 0 restricts nothing
    EXPECT_GT(bsdf->eval_pdf(wo, v3(1, 0, 0), lobe_flags::transmission | lobe_flags::diffuse, pdf, f.context)[0], 0.0f);
    // below Ng but above the shading plane: a reflection lobe is not admitted on opposite sides
    EXPECT_EQ(bsdf->eval_pdf(wo, normalize(v3(1, 0, -0.1f)), 127, pdf, f.context)[0], 0.0f);
}

} // namespace
