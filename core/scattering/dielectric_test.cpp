// The dielectric transmission lobes and DielectricScattering: the worked numbers, energy kept between
// reflection and transmission, rough and smooth agreeing as roughness vanishes, the lane collapse of a
// dispersing path, sampling against the density, the media on the two sides, and bad inputs.
#include "core/scattering/dielectric.h"

#include <gtest/gtest.h>

#include "core/media/medium.h"
#include "core/scattering/scattering_testing.h"
#include "core/scattering/single_bsdf.h"

namespace {

using namespace scattering_testing;

using smooth_t = specular_transmission<fresnel_dielectric_t>;
using rough_t = microfacet_transmission<fresnel_dielectric_t, power_cosine_distribution_t>;

// Transmittance 1 leaves only the Fresnel term and the index factor in the weights that the tests
// check. eta is the index on the side of wo over the index beyond, so 1/1.5 goes from air into
// glass and 1.5 comes back out.
smooth_t smooth_lobe(const spectral_value_t& eta)
{
    smooth_t lobe;
    // 34 is the singular bit 32 plus the transmission bit 2. The mirror lobe of the composite
    // carries 33, the same with the reflection bit 1, and the rough lobes use 16 in place of 32.
    lobe.flags = 34;
    lobe.transmittance = spectral_value_t(1.0f);
    lobe.fresnel.eta = eta;
    return lobe;
}

// A higher exponent n gathers the facet normals more tightly around the shading normal: 20000 is
// nearly flat, 8 gives a broad lobe.
rough_t rough_lobe(float eta, float n)
{
    rough_t lobe;
    lobe.flags = 18;
    lobe.transmittance = spectral_value_t(1.0f);
    lobe.fresnel.eta = spectral_value_t(eta);
    lobe.distribution.exponent = n;
    return lobe;
}

// Both lobes get the same eta, so what one reflects is the complement of what the other lets
// through. The reflection goes in first: tests reach it with std::get<0> and the transmission with
// std::get<1>, so the argument order matters.
smooth_dielectric_bsdf_t* smooth_composite(render_context_t& context, const spectral_value_t& eta)
{
    specular_reflection<fresnel_dielectric_t> reflection;
    reflection.flags = 33;
    reflection.reflectance = spectral_value_t(1.0f);
    reflection.fresnel.eta = eta;
    return make_bsdf<smooth_dielectric_bsdf_t>(context, hit_with_tilt(0.0f), reflection, smooth_lobe(eta));
}

// A nonzero tilt turns the shading normal away from the geometric one; at the default 0 the two
// agree.
rough_dielectric_bsdf_t* rough_composite(render_context_t& context, float eta, float n, float tilt = 0.0f)
{
    microfacet_reflection<fresnel_dielectric_t, power_cosine_distribution_t> reflection;
    reflection.flags = 17;
    reflection.reflectance = spectral_value_t(1.0f);
    reflection.fresnel.eta = spectral_value_t(eta);
    reflection.distribution.exponent = n;
    return make_bsdf<rough_dielectric_bsdf_t>(context, hit_with_tilt(tilt), reflection, rough_lobe(eta, n));
}

TEST(DielectricTransmission, SmoothLobeNumbers)
{
    context_fixture_t f;
    const vector4_t up = v3(0, 0, 1);
    const smooth_t glass = smooth_lobe(spectral_value_t(1.0f / 1.5f));
    const lobe_sample_t plain = glass.sample_bidir(up, {{0.3f, 0.3f}}, f.context);
    EXPECT_NEAR(plain.direction.z, -1.0f, 1e-6f);
    EXPECT_EQ(plain.pdf, 1.0f);
    // At normal incidence F = (0.5 / 2.5)^2 = 0.04, so 0.96 passes. The plain weight also carries
    // eta^2 = 0.444444, which gives 0.96 * 0.444444 = 0.426667.
    expect_lanes_near(plain.weight, spectral_value_t(0.426667f), 1e-5f, "weight");
    expect_lanes_near(plain.reverse_weight, spectral_value_t(0.96f), 1e-5f, "reverse weight");
    EXPECT_EQ(plain.reverse_pdf, 1.0f);
    const lobe_sample_t adjoint = glass.sample_adjoint_bidir(up, {{0.3f, 0.3f}}, f.context);
    // The adjoint leaves out eta^2, so its forward and reverse weights are the plain pair swapped.
    // A change to one of the two sampling paths has to keep this symmetry.
    expect_lanes_near(adjoint.weight, spectral_value_t(0.96f), 1e-5f, "adjoint weight");
    expect_lanes_near(adjoint.reverse_weight, spectral_value_t(0.426667f), 1e-5f, "adjoint reverse weight");

    // matched indices: no bending, nothing reflected
    const vector4_t wo = direction_at(0.7f, 0.4f);
    const lobe_sample_t straight = smooth_lobe(spectral_value_t(1.0f)).sample(wo, {{0.3f, 0.3f}}, f.context);
    EXPECT_NEAR(straight.direction.x, -wo.x, 1e-6f);
    EXPECT_NEAR(straight.direction.z, -wo.z, 1e-6f);
    expect_lanes_near(straight.weight, spectral_value_t(1.0f), 1e-6f, "weight");
    // evaluation never hits the delta
    EXPECT_EQ(glass.eval(up, v3(0, 0, -1), f.context).pdf, 0.0f);
}

TEST(DielectricTransmission, TotalInternalReflectionLeavesOnlyTheMirror)
{
    context_fixture_t f;
    const auto* bsdf = smooth_composite(f.context, spectral_value_t(1.5f));
    // With cosine 0.5 the squared sine is 0.75, and 1 - 1.5^2 * 0.75 = -0.6875 is negative: no
    // refracted direction exists and F is 1.
    const vector4_t wo = direction_at(std::acos(0.5f), 0.0f);
    // u chooses between the lobes. Even near the top of its range the mirror must be picked, so
    // the transmission may claim no share of the choice; a share would show up as other flags or a
    // weight off 1.
    for (float u : {0.0f, 0.5f, 0.99f}) {
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        const spectral_value_t w = bsdf->sample(wo, s, {{0.3f, 0.3f}}, u, 127, flags, label, f.context);
        EXPECT_EQ(flags, 33u);
        expect_lanes_near(w, spectral_value_t(1.0f), 1e-6f, "mirror weight");
        EXPECT_NEAR(s.direction.z, 0.5f, 1e-6f);
    }
}

TEST(DielectricTransmission, SmoothReflectionAndTransmissionKeepAllTheLight)
{
    context_fixture_t f;
    spectral_value_t eta;
    for (int i = 0; i < lanes; ++i)
        eta[i] = 1.0f / 1.5f;
    const auto* bsdf = smooth_composite(f.context, eta);
    for (float theta : {0.0f, 0.5f, 1.0f, 1.4f, 2.0f, 2.8f}) {
        const vector4_t lo = direction_at(theta, 0.0f);
        // Each lobe is asked directly, so the probability of choosing between them does not enter
        // the weights.
        const lobe_sample_t r = std::get<0>(bsdf->lobes).sample(lo, {{0.3f, 0.3f}}, f.context);
        const lobe_sample_t t = std::get<1>(bsdf->lobes).sample_adjoint(lo, {{0.3f, 0.3f}}, f.context);
        // the adjoint weight over the cosine ratio is the transmitted fraction X = (1 - F) T
        const float e = 1.0f / 1.5f;
        // k is the squared cosine of the refracted direction by Snell's law. It depends on lo.z
        // squared only, so directions below the surface use the same ratio e as those above.
        const float k = 1.0f - e * e * (1.0f - lo.z * lo.z);
        if (k < 0.0f)
            continue;
        // At theta 0 the ratio is 1 and the sum is 0.04 + 0.96. At theta 1.4 it is about 0.17 /
        // 0.754 = 0.225, and without dividing it out the sum would fall well short of 1.
        const float ratio = std::fabs(lo.z) / std::sqrt(k);
        for (int i = 0; i < lanes; ++i)
            EXPECT_NEAR(r.weight[i] + t.weight[i] / ratio, 1.0f, 1e-5f) << theta << " lane " << i;
    }
}

TEST(DielectricTransmission, DispersionCollapsesThePathToItsPrimaryLane)
{
    context_fixture_t f;
    pixel_sample_head_t sample{};
    // A lane other than the first, when there are more than two, so that code which simply keeps
    // lane 0 fails the checks below.
    sample.wavelengths.selected_lane = lanes / 2 - 1;
    f.context.pixel_sample = &sample;
    spectral_value_t eta;
    // Every lane gets its own index, so one refracted direction cannot serve them all and the path
    // has to disperse.
    for (int i = 0; i < lanes; ++i)
        eta[i] = 0.660f + 0.001f * i;
    const auto* bsdf = smooth_composite(f.context, eta);
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    // whichever lobe is chosen, sampling with the transmission admitted collapses the context weight
    bsdf->sample(v3(0, 0, 1), s, {{0.3f, 0.3f}}, 0.0f, 127, flags, label, f.context);
    // The surviving lane is scaled by the lane count, which keeps the mean over the lanes at 1:
    // with 8 lanes, one weight of 8 and seven of 0 still average to 1.
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(f.context.lane_weight[i], i == sample.wavelengths.selected_lane ? static_cast<float>(lanes) : 0.0f);
    // the refraction bent with the primary lane's index
    const vector4_t wo = direction_at(0.6f, 0.0f);
    const lobe_sample_t t = std::get<1>(bsdf->lobes).sample(wo, {{0.3f, 0.3f}}, f.context);
    // Refraction flips the tangential part of wo and scales it by eta. If lane 3 is selected, its
    // index is 0.663 and x becomes -0.663 * sin(0.6), about -0.374.
    EXPECT_NEAR(t.direction.x, -eta[sample.wavelengths.selected_lane] * wo.x, 1e-6f);

    // a rough pair on opposite sides of Ng but the same side of Ns: rejected before the collapse
    context_fixture_t g;
    // The second context starts with its lane weights at 1, so a collapse seen here can only come
    // from the rough function.
    g.context.pixel_sample = &sample;
    microfacet_reflection<fresnel_dielectric_t, power_cosine_distribution_t> reflection;
    reflection.flags = 17;
    reflection.fresnel.eta = eta;
    reflection.distribution.exponent = 10.0f;
    rough_t transmission = rough_lobe(1.0f, 10.0f);
    transmission.fresnel.eta = eta;
    // The tilt of 0.5 puts Ns near (0.479, 0, 0.878) while Ng stays on z, which opens a wedge of
    // directions below Ng but above Ns.
    const auto* rough = make_bsdf<rough_dielectric_bsdf_t>(g.context, hit_with_tilt(0.5f), reflection, transmission);
    std::uint32_t f2;
    label_t l2;
    float pdf;
    // This direction is in that wedge: before normalising, its dot product with Ns is 0.479 -
    // 0.088, positive, while z is negative. The pair scatters nothing, so it must not cost the
    // path its other lanes.
    rough->eval(v3(0, 0, 1), normalize(v3(1.0f, 0.0f, -0.1f)), 0.5f, 127, f2, l2, pdf, g.context);
    EXPECT_EQ(g.context.lane_weight[0], 1.0f);
    // Here the dot product with Ns is 0.096 - 0.878, negative as well, so both normals agree on
    // transmission and the collapse happens.
    rough->eval(v3(0, 0, 1), normalize(v3(0.2f, 0.0f, -1.0f)), 0.5f, 127, f2, l2, pdf, g.context);
    EXPECT_EQ(g.context.lane_weight[0], sample.wavelengths.selected_lane == 0 ? static_cast<float>(lanes) : 0.0f);
}

TEST(DielectricTransmission, RoughLobeNumbersAtNormalIncidence)
{
    context_fixture_t f;
    const float e = 1.0f / 1.5f;
    const rough_t lobe = rough_lobe(e, 100.0f);
    const vector4_t up = v3(0, 0, 1), down = v3(0, 0, -1);
    const lobe_value_t adjoint = lobe.eval_adjoint(up, down, f.context);
    // The half vector is the normal here. Facets are sampled with density (100 + 1) / (2 pi) =
    // 16.0746, and the change from half vector to direction multiplies by 1 / (1 - e)^2 = 9,
    // giving 144.672.
    EXPECT_NEAR(adjoint.pdf, 144.672f, 2e-2f);
    // The distribution itself is normalised with n + 2, not n + 1: 102 / (2 pi) = 16.2338, times 9
    // and times 1 - F = 0.96, is 140.260.
    EXPECT_NEAR(adjoint.value[0], 140.260f, 2e-2f);
    // the plain value carries e^2, as the smooth lobe's plain weight does
    const lobe_value_t plain = lobe.eval(up, down, f.context);
    EXPECT_NEAR(plain.pdf, adjoint.pdf, 1e-3f);
    EXPECT_NEAR(plain.value[0], 140.260f * e * e, 1e-2f);
    // The second number is the largest float below 1. It puts the sampled half vector practically
    // on the normal, so the results can be compared with the evaluation above.
    const lobe_sample_t s = lobe.sample_bidir(up, {{0.3f, 0.99999994f}}, f.context);
    EXPECT_NEAR(s.direction.z, -1.0f, 1e-5f);
    EXPECT_NEAR(s.pdf, 144.672f, 2e-2f);
    // Value over density is 0.96 * 102 / 101 = 0.969505; the 102 / 101 comes from the two
    // normalisations and is no loss of precision.
    EXPECT_NEAR(s.weight[0], 0.969505f * e * e, 1e-4f);
    EXPECT_NEAR(s.reverse_weight[0], 0.969505f, 1e-4f);
    // Seen from the far side the ratio is 1.5, so the factor is 1 / (1 - 1.5)^2 = 4 in place of 9:
    // 16.0746 * 4 = 64.2986.
    EXPECT_NEAR(s.reverse_pdf, 64.2986f, 1e-2f);
    const lobe_sample_t a = lobe.sample_adjoint(up, {{0.3f, 0.99999994f}}, f.context);
    EXPECT_NEAR(a.weight[0], 0.969505f, 1e-4f);
}

TEST(DielectricTransmission, RoughApproachesSmoothAsRoughnessVanishes)
{
    context_fixture_t f;
    const float e = 1.0f / 1.5f;
    const vector4_t wo = direction_at(0.5f, 0.0f);
    // The smooth lobe has a single outcome, so one sample is already its exact weight and the two
    // random numbers do not matter.
    const float smooth = mean(smooth_lobe(spectral_value_t(e)).sample(wo, {{0.0f, 0.0f}}, f.context).weight);
    const rough_t lobe = rough_lobe(e, 20000.0f);
    const std::vector<double> u = sampling_test::uniform_numbers(20000, 5);
    double sum = 0.0;
    // Two numbers make one sample, so 20000 numbers give the 10000 samples that the sum is divided
    // by.
    for (std::size_t k = 0; k < u.size(); k += 2)
        sum += mean(lobe.sample(wo, {{static_cast<float>(u[k]), static_cast<float>(u[k + 1])}}, f.context).weight);
    EXPECT_NEAR(sum / 10000.0, smooth, 0.01 * smooth);
}

TEST(DielectricTransmission, RoughTransmissionSamplesFollowItsDensity)
{
    // In each case the central direction refracts without total reflection: for 1.5 at 0.2 the
    // refracted sine is about 0.298. The angle 2.6 starts below the surface, so that side is
    // covered too.
    for (const auto& [eta, theta] : {std::pair{1.0f / 1.5f, 0.3f}, {1.0f / 1.5f, 1.1f}, {1.5f, 0.2f}, {1.33f, 2.6f}}) {
        SCOPED_TRACE(::testing::Message() << "eta " << eta << " theta " << theta);
        context_fixture_t f;
        // The transmission stands alone, so its density is tested without the lobe choice of the
        // composite mixed in.
        const auto* bsdf = make_bsdf<single_bsdf<rough_t>>(f.context, hit_with_tilt(0.0f), rough_lobe(eta, 8.0f));
        // the reverse density belongs to the other medium's ratio: not checked against this function
        // the refracted lobe is narrow: its cells are integrated finely
        check_sampling(*bsdf, direction_at(theta, 0.5f), f.context, lobe_flags::all, 200000, false, 16);
    }
}

TEST(DielectricTransmission, RoughCompositeSamplesAverageToItsAlbedoAndMatchesItsMasks)
{
    for (float theta : {0.3f, 1.2f}) {
        context_fixture_t f;
        const auto* bsdf = rough_composite(f.context, 1.0f / 1.5f, 20.0f, 0.1f);
        const vector4_t wo = direction_at(theta, 0.0f);
        // The reference is integrated from evaluation, the sum below from sampling. Agreement
        // within 1.5% ties the two together, including the weights for choosing a lobe.
        const double expected = albedo(*bsdf, wo, f.context, 800);
        const std::vector<double> u = sampling_test::uniform_numbers(3 * 200000, 2);
        double sum = 0.0;
        // Each sample takes three numbers: two for the direction and one for the lobe choice.
        for (std::size_t k = 0; k < u.size(); k += 3) {
            bsdf_sample_t s;
            std::uint32_t flags;
            label_t label;
            sum += mean(bsdf->sample(wo, s, {{static_cast<float>(u[k]), static_cast<float>(u[k + 1])}},
                                     static_cast<float>(u[k + 2]), 127, flags, label, f.context));
        }
        EXPECT_NEAR(sum / 200000.0, expected, 0.015 * expected) << theta;
        // A lobe counts only if the mask holds all of its bits: 19 covers both 17 and 18, while 16
        // alone covers neither.
        EXPECT_EQ(bsdf->matches(19), 2);
        EXPECT_EQ(bsdf->matches(17), 1);
        EXPECT_EQ(bsdf->matches(18), 1);
        EXPECT_EQ(bsdf->matches(16), 0);
    }
}

// A medium of one index, for the sides of a surface.
struct index_medium_t : i_medium_t {
    index_medium_t(float n, std::int32_t p) : index(n), precedence(p) {}
    float index;
    std::int32_t precedence;
    bool query_interface(const iface::guid_t&, void*) override { return false; }
    // The media here are locals of the test, so counting is switched off and release never
    // destroys anything.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    spectral_value_t index_of_refraction(const render_context_t&) const override { return spectral_value_t(index); }
    std::int32_t get_precedence() const override { return precedence; }
    spectral_value_t transmittance(const ray_t&, const render_context_t&) const override { return spectral_value_t(1.0f); }
    // Reports no phase function and full throughput; the float references are left unwritten.
    spectral_value_t sample_distance(const ray_t&, float, float&, bsdf_t*& phase, float&, float&, float&,
                                     const render_context_t&) const override
    {
        phase = nullptr;
        return spectral_value_t(1.0f);
    }
    spectral_value_t evaluate_segment(const ray_t&, float&, float&, float&, const render_context_t&) const override
    {
        return spectral_value_t(1.0f);
    }
};

TEST(DielectricScattering, TheFarSideFollowsTheStackAndPrecedence)
{
    // glass and coating share precedence 2 on purpose, so that the table can test a tie.
    index_medium_t air(1.0f, 0), glass(1.5f, 2), water(1.33f, 1), coating(1.2f, 2);
    struct case_t {
        const char* name;
        medium_sides_t top;
        i_medium_t* enclosed;
        i_medium_t* expected;
    };
    // The rules the table fixes: crossing the boundary of the current medium leads to the one
    // below it, or to vacuum if there is none. Another medium takes over only with a strictly
    // higher precedence; otherwise, or with no enclosed medium, the current one continues.
    const case_t cases[] = {
        {"entering glass from air", {&air, 0, nullptr}, &glass, &glass},
        {"leaving glass into air", {&glass, 2, &air}, &glass, &air},
        {"leaving the only medium: vacuum beyond", {&glass, 2, nullptr}, &glass, nullptr},
        {"a lower precedence inside glass changes nothing", {&glass, 2, &air}, &water, &glass},
        {"an equal precedence changes nothing", {&glass, 2, &air}, &coating, &glass},
        {"entering from vacuum", {}, &water, &water},
        {"no enclosed medium", {&glass, 2, &air}, nullptr, &glass},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(other_side_medium(c.top, c.enclosed), c.expected) << c.name;

    // what the path's stack says: air below glass, and an empty stack as vacuum
    context_fixture_t f;
    const medium_sides_t empty = current_medium_sides(f.context.medium_stack);
    EXPECT_EQ(empty.current, nullptr);
    EXPECT_EQ(empty.below, nullptr);
    medium_stack_reset(f.context.medium_stack, air.precedence, -1, nullptr, &air);
    // Toggling glass in puts it above air, and its higher precedence makes it the current medium.
    medium_stack_toggle(f.context.medium_stack, 3, nullptr, &glass);
    const medium_sides_t inside = current_medium_sides(f.context.medium_stack);
    EXPECT_EQ(inside.current, &glass);
    EXPECT_EQ(inside.precedence, 2);
    EXPECT_EQ(inside.below, &air);
    // The sides read from a real stack give the same answer as the hand-built leaving case in the
    // table.
    EXPECT_EQ(other_side_medium(inside, &glass), &air);

    // A null medium means vacuum, with index 1.
    EXPECT_EQ(medium_index(nullptr, f.context)[0], 1.0f);
    // An index of zero or NaN would spoil every ratio built from it, so both fall back to 1.
    index_medium_t broken(0.0f, 0), undefined(NAN, 0);
    EXPECT_EQ(medium_index(&broken, f.context)[0], 1.0f);
    EXPECT_EQ(medium_index(&undefined, f.context)[lanes - 1], 1.0f);
    EXPECT_EQ(medium_index(&glass, f.context)[0], 1.5f);
}

} // namespace
