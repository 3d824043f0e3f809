// The coated glossy-diffuse lobes: worked values, sampling against the reported density, the furnace
// bound, the faces of the two-sided lobe and the pairs that scatter nothing.
#include "core/scattering/schlick_coating.h"

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "core/scattering/composite_bsdf.h"
#include "core/scattering/scattering_testing.h"
#include "core/scattering/schlick_two_sided.h"
#include "core/scattering/single_bsdf.h"

namespace {

using namespace scattering_testing;

schlick_coat_t coat(float R0, float r, float an = 0.0f, float A = 0.0f, float d = 0.0f, bool mb = false)
{
    schlick_coat_t c;
    c.R0 = spectral_value_t(R0);
    c.A = spectral_value_t(A);
    c.d = d;
    c.r = r;
    c.an = an;
    c.mb = mb;
    return c;
}

schlick_reflection_t one_sided(float Rd, const schlick_coat_t& c)
{
    schlick_reflection_t lobe;
    lobe.flags = schlick_reflection_t::default_flags;
    lobe.label = label_t::intern("coat");
    lobe.Rd = spectral_value_t(Rd);
    lobe.coat = c;
    return lobe;
}

schlick_two_sided_reflection_t two_sided(float Rd, const schlick_coat_t& front, const schlick_coat_t& back)
{
    schlick_two_sided_reflection_t lobe;
    lobe.flags = schlick_two_sided_reflection_t::default_flags;
    lobe.Rd = spectral_value_t(Rd);
    lobe.front = front;
    lobe.back = back;
    return lobe;
}

schlick_transmission_t transmission(float Rd, float Rt, const schlick_coat_t& front, const schlick_coat_t& back)
{
    schlick_transmission_t lobe;
    lobe.flags = schlick_transmission_t::default_flags;
    lobe.label = label_t::intern("sheet");
    lobe.Rd = spectral_value_t(Rd);
    lobe.Rt = spectral_value_t(Rt);
    lobe.R0 = front.R0;
    lobe.R0_b = back.R0;
    lobe.A = front.A;
    lobe.A_b = back.A;
    lobe.d = front.d;
    lobe.d_b = back.d;
    return lobe;
}

vector4_t below(const vector4_t& w) { return v3(w.x, w.y, -w.z); }

TEST(SchlickReflection, WorkedValuesAndDensities)
{
    struct case_t {
        const char* what;
        float Rd;
        schlick_coat_t coat;
        vector4_t wo, wi;
        float value, pdf;
    };
    const vector4_t a = direction_at(0.5f, 0.0f), b = direction_at(0.7f, 2.5f);
    const vector4_t a2 = direction_at(0.9f, 0.3f), b2 = direction_at(0.4f, 2.0f);
    const vector4_t up = v3(0, 0, 1);
    const case_t cases[] = {
        {"normal incidence", 0.5f, coat(0.04f, 0.1f), up, up, 0.1846197f, 0.5570423f},
        {"absorbing coat", 0.5f, coat(0.04f, 0.1f, 0.0f, 0.2f, 0.5f), a, b, 0.1074934f, 0.3329656f},
        {"anisotropic with multi-bounce", 0.5f, coat(0.04f, 0.1f, 0.5f, 0.2f, 0.5f, true), a2, b2, 0.1125303f,
         0.1845946f},
        {"anisotropic along S", 0.5f, coat(0.04f, 0.1f, -0.5f, 0.2f, 0.5f, true), a2, b2, 0.1125337f, 0.1846689f},
        {"behind the shading normal: no highlight", 0.5f, coat(0.04f, 0.1f, 0.0f, 0.2f, 0.5f), below(a), below(b),
         0.0914856f, 0.3329656f},
        {"no coat reflectance: plain Lambertian", 0.5f, coat(0.0f, 0.1f), a, b, 0.5f * std::cos(0.7f) / 3.1415927f,
         0.3329656f},
        {"opposite sides", 0.5f, coat(0.04f, 0.1f), a, below(b), 0.0f, 0.0f},
    };
    context_fixture_t f;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* bsdf = make_bsdf<single_bsdf<schlick_reflection_t>>(f.context, hit_with_tilt(0.0f), one_sided(c.Rd, c.coat));
        const lobe_value_t l = bsdf->lobe.eval(c.wo, c.wi, f.context);
        expect_lanes_near(l.value, spectral_value_t(c.value), 2e-5f, "value");
        EXPECT_NEAR(l.pdf, c.pdf, 2e-5f);
        // through the wrapper (Ng = Ns = +z) for pairs in front
        if (c.wo.z > 0.0f && c.wi.z > 0.0f) {
            float pdf = 0.0f;
            expect_lanes_near(bsdf->eval_pdf(c.wo, c.wi, 127, pdf, f.context), l.value, 0.0f, "wrapped");
            EXPECT_EQ(pdf, l.pdf);
        }
        // the adjoint value swaps the cosine of the second direction for the first's
        const lobe_value_t adjoint = bsdf->lobe.eval_adjoint(c.wo, c.wi, f.context);
        if (c.value > 0.0f)
            expect_lanes_near(adjoint.value, l.value * (std::fabs(c.wo.z) / std::fabs(c.wi.z)), 2e-5f, "adjoint");
        EXPECT_EQ(adjoint.pdf, l.pdf);
    }
}

TEST(SchlickReflection, FaceTerms)
{
    // strongest anisotropy: the highlight's half vectors lie along T for an > 0, along S for an < 0
    const vector4_t along_s = normalize(v3(1.0f, 0.0f, 1.0f)), along_t = normalize(v3(0.0f, 1.0f, 1.0f));
    struct case_t {
        float an;
        vector4_t h;
        float psi;
    };
    for (const case_t& c : {case_t{0.9999f, along_t, 100.0f}, {0.9999f, along_s, 0.01f}, {-0.9999f, along_s, 100.0f},
                            {-0.9999f, along_t, 0.01f}, {0.0f, along_s, 1.0f}, {0.5f, v3(0, 0, 1), 1.0f}}) {
        EXPECT_NEAR(coat(0.0f, 0.1f, c.an).azimuth(c.h), c.psi, 1e-3f * c.psi) << c.an;
    }
    // r = 1: Z = 1 and G(v) = v
    const schlick_coat_t flat = coat(0.0f, 1.0f);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        EXPECT_FLOAT_EQ(flat.zenith(t), 1.0f);
        EXPECT_FLOAT_EQ(flat.geometric(t), t);
    }
    // depth not above 0 absorbs nothing, whatever A is
    for (float d : {0.0f, -1.0f, NAN})
        expect_lanes_near(coat(0.0f, 0.1f, 0.0f, 0.7f, d).transmittance(0.5f, 0.5f), spectral_value_t(1.0f), 0.0f, "Tc");
    // an endless coat of no absorption stays clear; an absorbing one is black, not NaN
    expect_lanes_near(coat(0.0f, 0.1f, 0.0f, 0.0f, INFINITY).transmittance(0.5f, 0.5f), spectral_value_t(1.0f), 0.0f,
                      "clear");
    expect_lanes_near(coat(0.0f, 0.1f, 0.0f, 0.5f, INFINITY).transmittance(0.5f, 0.5f), spectral_value_t(0.0f), 1e-30f,
                      "black");
    // the multi-bounce term is capped at 1 for grazing pairs
    const schlick_coat_t mb = coat(0.0f, 0.1f, 0.0f, 0.0f, 0.0f, true), plain = coat(0.0f, 0.1f);
    const vector4_t h = v3(0, 0, 1);
    EXPECT_NEAR(mb.glossy(1e-4f, 1e-4f, h) - plain.glossy(1e-4f, 1e-4f, h), 1.0f, 1e-6f);
    EXPECT_NEAR(mb.glossy(1.0f, 1.0f, h), plain.glossy(1.0f, 1.0f, h), 1e-7f);
}

TEST(SchlickReflection, BranchesAndRejectedSamples)
{
    context_fixture_t f;
    const auto* bsdf = make_bsdf<single_bsdf<schlick_reflection_t>>(f.context, hit_with_tilt(0.0f),
                                                                     one_sided(0.5f, coat(0.0f, 0.2f)));
    const vector4_t wo = direction_at(0.4f, 0.0f);
    // u2[0] = 0.5 is the glossy branch: xi = 0 puts the half vector in the tangent plane, which mirrors
    // wo below the surface; R0 = 0 still samples the glossy branch, with the diffuse value
    lobe_sample_t s = bsdf->lobe.sample(wo, {{0.5f, 0.3f}}, f.context);
    EXPECT_LE(s.direction.z, 1e-6f);
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_EQ(mean(s.weight), 0.0f);
    s = bsdf->lobe.sample(wo, {{0.9f, 0.3f}}, f.context);
    ASSERT_GT(s.pdf, 0.0f);
    expect_lanes_near(s.weight * s.pdf, spectral_value_t(0.5f * s.direction.z * inv_pi_f), 1e-5f, "diffuse value");
    // the diffuse branch with u2[1] = 0 lies in the tangent plane: rejected
    s = bsdf->lobe.sample(wo, {{0.2f, 0.0f}}, f.context);
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_EQ(mean(s.weight), 0.0f);
    // the wrapper still reports flags and label of a rejected sample
    bsdf_sample_t out;
    std::uint32_t flags = 0;
    label_t label;
    EXPECT_EQ(mean(bsdf->sample(wo, out, {{0.5f, 0.3f}}, 0.5f, 127, flags, label, f.context)), 0.0f);
    EXPECT_EQ(flags, 17u);
    EXPECT_EQ(label, label_t::intern("coat"));
    EXPECT_EQ(bsdf->matches(17), 1);
    EXPECT_EQ(bsdf->matches(31), 1);
    EXPECT_EQ(bsdf->matches(15), 0);
    EXPECT_EQ(bsdf->matches(16), 0);
}

struct sampling_case_t {
    float r, an, tilt, theta;
    bool mb;
};
const sampling_case_t sampling_cases[] = {
    {1.0f, 0.0f, 0.0f, 0.3f, false}, {0.1f, 0.0f, 0.0f, 1.0f, false}, {0.02f, 0.7f, 0.0f, 0.6f, true},
    {0.05f, -0.9f, 0.3f, 0.9f, false}, {0.1f, 0.95f, 0.0f, 0.5f, false}, {0.2f, 0.3f, 0.0f, 2.3f, true},
};

TEST(SchlickReflection, SamplesFollowTheReportedDensity)
{
    for (const sampling_case_t& c : sampling_cases) {
        SCOPED_TRACE(::testing::Message() << "r " << c.r << " an " << c.an << " tilt " << c.tilt << " theta " << c.theta);
        context_fixture_t f;
        const auto* bsdf = make_bsdf<single_bsdf<schlick_reflection_t>>(
            f.context, hit_with_tilt(c.tilt), one_sided(0.6f, coat(0.08f, c.r, c.an, 0.3f, 0.2f, c.mb)));
        check_sampling(*bsdf, direction_at(c.theta, 0.4f), f.context, lobe_flags::all, 200000, true, 16);
    }
}

TEST(SchlickTwoSidedReflection, SamplesFollowTheReportedDensityOnBothFaces)
{
    for (const sampling_case_t& c : sampling_cases) {
        SCOPED_TRACE(::testing::Message() << "r " << c.r << " an " << c.an << " tilt " << c.tilt << " theta " << c.theta);
        context_fixture_t f;
        // the back coat differs, so a face mix-up shows as a density mismatch
        const auto* bsdf = make_bsdf<single_bsdf<schlick_two_sided_reflection_t>>(
            f.context, hit_with_tilt(c.tilt),
            two_sided(0.6f, coat(0.08f, c.r, c.an, 0.3f, 0.2f, c.mb), coat(0.3f, 0.5f, -0.4f, 0.0f, 0.0f, !c.mb)));
        check_sampling(*bsdf, direction_at(c.theta, 0.4f), f.context, lobe_flags::all, 200000, true, 16);
    }
}

TEST(SchlickTransmission, SamplesFollowTheReportedDensity)
{
    for (float theta : {0.2f, 1.1f, 2.0f, 2.9f}) {
        SCOPED_TRACE(theta);
        context_fixture_t f;
        const auto* bsdf = make_bsdf<single_bsdf<schlick_transmission_t>>(
            f.context, hit_with_tilt(0.0f),
            transmission(0.3f, 0.9f, coat(0.04f, 0.1f, 0.0f, 0.2f, 0.5f), coat(0.1f, 0.1f, 0.0f, 0.5f, 1.0f)));
        check_sampling(*bsdf, direction_at(theta, 0.4f), f.context);
    }
}

TEST(SchlickTwoSidedReflection, EachFaceAnswersWithItsOwnCoat)
{
    context_fixture_t f;
    const schlick_coat_t x = coat(0.04f, 0.1f, 0.5f, 0.2f, 0.5f, true), y = coat(0.3f, 0.4f, -0.2f, 0.6f, 0.1f);
    const auto front_x = two_sided(0.5f, x, y), front_y = two_sided(0.5f, y, x);
    const vector4_t a = direction_at(0.9f, 0.3f), b = direction_at(0.4f, 2.0f);
    // a pair behind the normal sees the back coat as a pair in front sees the front coat
    const lobe_value_t back = front_x.eval(below(a), below(b), f.context);
    const lobe_value_t mirrored = front_y.eval(a, b, f.context);
    expect_lanes_near(back.value, mirrored.value, 1e-6f, "value");
    EXPECT_NEAR(back.pdf, mirrored.pdf, 1e-6f * mirrored.pdf);
    // the one-sided lobe's formula, highlight included, on the front
    const lobe_value_t one = one_sided(0.5f, x).eval(a, b, f.context);
    const lobe_value_t two = front_x.eval(a, b, f.context);
    expect_lanes_near(two.value, one.value, 1e-6f, "front");
    // with no coat reflectance the two-sided lobe keeps its Fresnel loss and highlight
    const lobe_value_t bare = two_sided(0.5f, coat(0.0f, 0.1f), coat(0.0f, 0.1f)).eval(a, b, f.context);
    const lobe_value_t lambert = one_sided(0.5f, coat(0.0f, 0.1f)).eval(a, b, f.context);
    EXPECT_NE(bare.value[0], lambert.value[0]);
    EXPECT_EQ(bare.pdf, lambert.pdf);
}

TEST(SchlickTransmission, WorkedValueAndPairsThatPassNothing)
{
    context_fixture_t f;
    const schlick_coat_t front = coat(0.04f, 0.1f, 0.0f, 0.2f, 0.5f), back = coat(0.1f, 0.1f, 0.0f, 0.5f, 1.0f);
    const schlick_transmission_t lobe = transmission(0.3f, 0.9f, front, back);
    const vector4_t a = direction_at(0.5f, 0.0f), b = below(direction_at(0.7f, 2.5f));
    const lobe_value_t v = lobe.eval(a, b, f.context);
    expect_lanes_near(v.value, spectral_value_t(0.04471020f), 2e-5f, "value");
    EXPECT_NEAR(v.pdf, 0.2434568f, 1e-6f);
    // symmetric apart from the cosine of the second direction
    expect_lanes_near(lobe.eval(b, a, f.context).value, v.value * (std::fabs(a.z) / std::fabs(b.z)), 2e-5f, "reversed");
    // the same side, or a direction in the tangent plane, passes nothing
    EXPECT_EQ(lobe.eval(a, direction_at(0.7f, 2.5f), f.context).pdf, 0.0f);
    EXPECT_EQ(lobe.eval(a, v3(1, 0, 0), f.context).pdf, 0.0f);
    // straight through has no half vector: a finite 0 rather than NaN
    const lobe_value_t straight = lobe.eval(a, -a, f.context);
    EXPECT_EQ(straight.value[0], 0.0f);
    EXPECT_GT(straight.pdf, 0.0f);
    // a negative depth absorbs nothing rather than amplifying
    schlick_coat_t negative = front;
    negative.d = -1.0f;
    schlick_coat_t none = front;
    none.d = 0.0f;
    expect_lanes_near(transmission(0.3f, 0.9f, negative, back).eval(a, b, f.context).value,
                      transmission(0.3f, 0.9f, none, back).eval(a, b, f.context).value, 1e-7f, "negative depth");
    // sampling lands on the other side of wo; a.z = 0 gives nothing
    EXPECT_LT(lobe.sample(a, {{0.3f, 0.6f}}, f.context).direction.z, 0.0f);
    EXPECT_GT(lobe.sample(below(a), {{0.3f, 0.6f}}, f.context).direction.z, 0.0f);
    EXPECT_EQ(lobe.sample(v3(1, 0, 0), {{0.3f, 0.6f}}, f.context).pdf, 0.0f);
}

// The albedo for white colours stays at most 1 up to 70 degrees; towards grazing incidence the formulas
// themselves return more than they receive (Schlick's shadowing does not bound his distribution there,
// and the multi-bounce term adds to it), which is reported and bounded here.
TEST(SchlickCoatedLobes, FurnaceAlbedo)
{
    context_fixture_t f;
    struct case_t {
        float r;
        bool mb;
        float theta;
        double bound;
    };
    std::vector<case_t> cases;
    for (float r : {0.02f, 0.2f, 1.0f})
        for (bool mb : {false, true}) {
            for (float theta : {0.0f, 0.7f})
                cases.push_back({r, mb, theta, 1.0});
            cases.push_back({r, mb, 1.2f, r == 1.0f && !mb ? 1.0 : 1.1});
            cases.push_back({r, mb, 1.5f, r == 1.0f && !mb ? 1.0 : 1.45});
        }
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << "r " << c.r << " mb " << c.mb << " theta " << c.theta);
        const schlick_coat_t coat_ = coat(0.04f, c.r, 0.0f, 0.0f, 0.0f, c.mb);
        const auto* one = make_bsdf<single_bsdf<schlick_reflection_t>>(f.context, hit_with_tilt(0.0f), one_sided(1.0f, coat_));
        const auto* sheet = make_bsdf<composite_bsdf<schlick_two_sided_reflection_t, schlick_transmission_t>>(
            f.context, hit_with_tilt(0.0f), two_sided(0.5f, coat_, coat_), transmission(0.5f, 1.0f, coat_, coat_));
        const int bins = c.r < 0.05f ? 1200 : 400;
        const double a = albedo(*one, direction_at(c.theta, 0.3f), f.context, bins);
        const double s = albedo(*sheet, direction_at(c.theta, 0.3f), f.context, bins);
        if (c.bound > 1.0)
            std::printf("coated lobe r %.2f mb %d theta %.1f: albedo %.3f, sheet %.3f\n", c.r, c.mb ? 1 : 0, c.theta, a, s);
        EXPECT_LE(a, c.bound + 5e-3);
        EXPECT_GT(a, 0.0);
        EXPECT_LE(s, c.bound + 5e-3);
        EXPECT_GT(s, 0.0);
    }
}

TEST(SchlickCoatedLobes, SheetCountsItsTwoLobes)
{
    context_fixture_t f;
    const schlick_coat_t c = coat(0.04f, 0.1f);
    const auto* sheet = make_bsdf<composite_bsdf<schlick_two_sided_reflection_t, schlick_transmission_t>>(
        f.context, hit_with_tilt(0.0f), two_sided(0.5f, c, c), transmission(0.5f, 1.0f, c, c));
    struct case_t {
        std::uint32_t mask;
        int count;
    };
    for (const case_t& k : {case_t{31, 2}, {27, 2}, {17, 1}, {10, 1}, {16, 0}, {9, 0}, {66, 0}})
        EXPECT_EQ(sheet->matches(k.mask), k.count) << k.mask;
    // for each mask the sheet's sampling follows its density
    for (std::uint32_t mask : {17u, 10u}) {
        SCOPED_TRACE(mask);
        check_sampling(*sheet, direction_at(0.6f, 0.2f), f.context, mask);
    }
}

} // namespace
