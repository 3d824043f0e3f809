// The composite scattering function: which lobes a pair admits, the choice in proportion to the lobes'
// contributions, sums without choice probabilities, lobe records, and sampling that is unbiased for the
// value it reports, over diffuse, glossy and pass-through lobes.
#include "core/scattering/composite_bsdf.h"

#include <gtest/gtest.h>

#include "core/scattering/fresnel.h"
#include "core/scattering/lambertian.h"
#include "core/scattering/microfacet_reflection.h"
#include "core/scattering/power_cosine_distribution.h"
#include "core/scattering/scattering_testing.h"
#include "core/scattering/straight_transmission.h"

namespace {

using namespace scattering_testing;

using translucent_t = composite_bsdf<lambertian_t, brdf_to_btdf<lambertian_t>>;
using glossy_t = microfacet_reflection<fresnel_none_t, power_cosine_distribution_t>;
using three_lobes_t = composite_bsdf<lambertian_t, glossy_t, straight_transmission_t>;

const label_t reflect_label = label_t::intern("r");
const label_t transmit_label = label_t::intern("t");

// Builds a two-lobe function with reflectance r above and transmittance t below. The order of the
// arguments to make_bsdf makes reflection lobe 0 and transmission lobe 1, which the tests at the
// ends of u rely on.
translucent_t* translucent(render_context_t& context, const surface_hit_t& hit, float r, float t)
{
    lambertian_t reflection;
    // 9 is 8 + 1 and the transmission's 10 is 8 + 2: the lobes share one bit and differ in the bit
    // that side_mask clears.
    reflection.flags = 9;
    reflection.label = reflect_label;
    reflection.reflectance = spectral_value_t(r);
    brdf_to_btdf<lambertian_t> transmission;
    transmission.flags = 10;
    transmission.label = transmit_label;
    // Copies the whole reflection lobe, so its reflectance must be replaced after this line, not
    // before.
    transmission.brdf = reflection;
    transmission.brdf.reflectance = spectral_value_t(t);
    return make_bsdf<translucent_t>(context, hit, reflection, transmission);
}

// The labels stay at their default here, so tests using this function tell the lobes apart by
// flags 9, 17 and 66.
three_lobes_t* three_lobes(render_context_t& context, const surface_hit_t& hit, float kd, float ks, float n, float kt)
{
    lambertian_t diffuse;
    diffuse.flags = 9;
    diffuse.reflectance = spectral_value_t(kd);
    glossy_t glossy;
    glossy.flags = 17;
    glossy.reflectance = spectral_value_t(ks);
    glossy.distribution.exponent = n;
    straight_transmission_t through;
    // 66 is 64 + 2, which lies outside mask 31. Tests that want this lobe admitted pass 127 or 66.
    through.flags = 66;
    through.transmittance = spectral_value_t(kt);
    return make_bsdf<three_lobes_t>(context, hit, diffuse, glossy, through);
}

TEST(CompositeBsdf, EvalAdmitsOnlyTheLobesOfThePairsSide)
{
    context_fixture_t f;
    const auto* bsdf = translucent(f.context, hit_with_tilt(0.0f), 0.6f, 0.3f);
    const vector4_t wo = direction_at(0.4f, 0.0f);
    struct case_t {
        const char* name;
        vector4_t wi;
        std::uint32_t flags;
        label_t label;
        float reflectance;
    };
    // The angles are measured from the normal, so 0.8 is above the plane and 2.5, being more than
    // pi / 2, is below it.
    const case_t cases[] = {{"same side", direction_at(0.8f, 2.0f), 9, reflect_label, 0.6f},
                            {"opposite sides", direction_at(2.5f, 2.0f), 10, transmit_label, 0.3f},
                            // wi·Ng exactly 0 counts as opposite sides; the transmission lobe sees wi.z = 0
                            {"in the plane", v3(0, 1, 0), 10, transmit_label, 0.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t flags = 0;
        label_t label;
        float pdf = 0.0f;
        // With a single lobe admitted, even u = 0.99 must select it; the lobe refused by the side
        // test may not take a share of the probability.
        const spectral_value_t value = bsdf->eval(wo, c.wi, 0.99f, 127, flags, label, pdf, f.context);
        const float cos_i = std::fabs(c.wi.z);
        // A zero contribution leaves nothing to choose, so flags and label are not compared for
        // this case.
        if (c.reflectance == 0.0f) {
            EXPECT_EQ(value[0], 0.0f);
            EXPECT_EQ(pdf, 0.0f);
            continue;
        }
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(label, c.label);
        // the one admitted lobe is chosen with probability 1
        EXPECT_NEAR(pdf, cos_i * inv_pi_f, 1e-6f);
        // For the first case the cosine is cos(0.8) = 0.697, giving a density of 0.222 and a value
        // of 0.6 * 0.222 = 0.133.
        expect_lanes_near(value, spectral_value_t(c.reflectance * cos_i * inv_pi_f), 1e-5f, "value");
        float sum_pdf = 0.0f;
        // One admitted lobe makes the sum and the chosen result the same, so the two code paths
        // can be checked against each other.
        expect_lanes_near(bsdf->eval_pdf(wo, c.wi, 127, sum_pdf, f.context), value, 1e-5f, "summed value");
        EXPECT_NEAR(sum_pdf, pdf, 1e-6f);
    }
}

TEST(CompositeBsdf, SamplingChoosesLobesInProportionToTheirWeights)
{
    // The tilt of 0.3 separates the shading normal from the geometric one, which brings the side
    // test after sampling into play.
    for (float tilt : {0.0f, 0.3f}) {
        // 2.6 is beyond pi / 2 and puts wo below the surface, so both lobes are also tried from
        // behind.
        for (float theta : {0.2f, 1.1f, 2.6f}) {
            SCOPED_TRACE(::testing::Message() << "tilt " << tilt << " theta " << theta);
            context_fixture_t f;
            const auto* bsdf = translucent(f.context, hit_with_tilt(tilt), 0.6f, 0.2f);
            const vector4_t wo = direction_at(theta, 1.0f);
            // the lobe weights are the reflectance and transmittance: the density is 3/4 and 1/4 of each side's
            const auto draw = [&](double a, double b, double c) {
                bsdf_sample_t s;
                std::uint32_t flags;
                label_t label;
                const spectral_value_t w = bsdf->sample(wo, s, {{static_cast<float>(a), static_cast<float>(b)}},
                                                        static_cast<float>(c), 31, flags, label, f.context);
                drawn_t d;
                // A rejected sample has weight 0 and is marked invalid instead of being counted at
                // its direction.
                d.valid = mean(w) != 0.0f;
                d.direction = s.direction;
                if (d.valid) {
                    // 0.6 / (0.6 + 0.2) is 0.75, which leaves 0.25 for transmission.
                    const float p = flags == 9 ? 0.75f : 0.25f;
                    float pdf = 0.0f;
                    // The drawn direction admits only the lobe of its own side, so the sum is that
                    // lobe's density and still lacks the choice probability.
                    bsdf->eval_pdf(wo, s.direction, 31, pdf, f.context);
                    EXPECT_NEAR(s.pdf, p * pdf, 1e-4f);
                    // Both lobes give the same weight, 0.6 / 0.75 = 0.2 / 0.25 = 0.8, the sum of
                    // the two tints. Choosing in exact proportion removes the variation between
                    // lobes.
                    EXPECT_NEAR(w[0], (flags == 9 ? 0.6f : 0.2f) / p, 1e-4f);
                }
                return d;
            };
            const auto density = [&](const vector4_t& wi) {
                float pdf = 0.0f;
                bsdf->eval_pdf(wo, wi, 31, pdf, f.context);
                return (wi.z * wo.z > 0.0f ? 0.75 : 0.25) * pdf;
            };
            // The limit is low so that chance deviations pass and only a real mismatch between
            // draws and density fails.
            EXPECT_GT(chi2_sphere(draw, density).p_value, 1e-4);
        }
    }
}

TEST(CompositeBsdf, ChoiceNumberAtTheEndsPicksTheFirstAndLastPositiveLobe)
{
    context_fixture_t f;
    const auto* bsdf = translucent(f.context, hit_with_tilt(0.0f), 0.6f, 0.3f);
    const vector4_t wo = v3(0, 0, 1);
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    bsdf->sample(wo, s, {{0.3f, 0.3f}}, 0.0f, 31, flags, label, f.context);
    EXPECT_EQ(flags, 9u);
    // The largest float below 1, so the highest choice number a half-open uniform range can
    // produce.
    bsdf->sample(wo, s, {{0.3f, 0.3f}}, 0.99999994f, 31, flags, label, f.context);
    EXPECT_EQ(flags, 10u);
    // a black reflection is skipped even at u = 0
    const auto* black = translucent(f.context, hit_with_tilt(0.0f), 0.0f, 0.3f);
    black->sample(wo, s, {{0.3f, 0.3f}}, 0.0f, 31, flags, label, f.context);
    EXPECT_EQ(flags, 10u);
    // the choice helper: rounding past the end keeps the last positive entry
    const float t[] = {0.0f, 0.5f, 0.25f, 0.0f};
    // At u = 0 the first entry is passed over because it is 0, not because of the number drawn.
    EXPECT_EQ(choose_lobe(t, 4, 0.75f, 0.0f), 1);
    // The target is 0.7 * 0.75 = 0.525, just past the 0.5 that entry 1 covers.
    EXPECT_EQ(choose_lobe(t, 4, 0.75f, 0.7f), 2);
    // The total is deliberately larger than the real sum of 0.75, so the target 0.9 is never
    // reached. The answer must be entry 2, not the zero entry after it.
    EXPECT_EQ(choose_lobe(t, 4, 1.0f, 0.9f), 2);
    // A total of 0 or NaN has no valid choice and gives -1.
    EXPECT_EQ(choose_lobe(t, 4, 0.0f, 0.5f), -1);
    EXPECT_EQ(choose_lobe(t, 4, NAN, 0.5f), -1);
}

TEST(CompositeBsdf, AllSelectionWeightsZeroGiveTheZeroResult)
{
    context_fixture_t f;
    const auto* black = translucent(f.context, hit_with_tilt(0.0f), 0.0f, 0.0f);
    const auto* lit = translucent(f.context, hit_with_tilt(0.0f), 0.5f, 0.5f);
    const vector4_t wo = v3(0, 0, 1);
    // Two different causes of an all-zero choice: lobes that are black, and lit lobes on a path
    // whose lane weight is 0.
    for (const auto& [bsdf, lane_weight] : {std::pair{black, 1.0f}, {lit, 0.0f}}) {
        f.context.lane_weight = spectral_value_t(lane_weight);
        bsdf_sample_t s;
        // Flags 5 and pdf 1 are values the calls must overwrite; starting from 0 would hide an
        // output left unset.
        std::uint32_t flags = 5;
        label_t label;
        float pdf = 1.0f;
        EXPECT_EQ(bsdf->eval(wo, direction_at(0.5f, 0.0f), 0.5f, 127, flags, label, pdf, f.context)[0], 0.0f);
        EXPECT_EQ(pdf, 0.0f);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(bsdf->sample(wo, s, {{0.3f, 0.3f}}, 0.5f, 127, flags, label, f.context)[0], 0.0f);
        EXPECT_EQ(s.pdf, 0.0f);
        // Again nonzero at first, to show that the reverse outputs are cleared on the early exit.
        spectral_value_t rw(1.0f);
        float rp = 1.0f;
        EXPECT_EQ(bsdf->sample_bidir(wo, s, {{0.3f, 0.3f}}, 0.5f, 127, flags, label, rw, rp, f.context)[0], 0.0f);
        EXPECT_EQ(rw[0], 0.0f);
        EXPECT_EQ(rp, 0.0f);
    }
}

TEST(CompositeBsdf, ASampleOnTheWrongSideOfTheGeometricNormalIsRejectedButReported)
{
    // Ns leans 1.2 rad from Ng: a transmission sample for a wo near the geometric plane comes out above Ng
    context_fixture_t f;
    // The reflectance is 0, so only the transmission lobe can be chosen and each sample at u = 0.5
    // comes from it.
    const auto* bsdf = translucent(f.context, hit_with_tilt(1.2f), 0.0f, 0.5f);
    const vector4_t wo = normalize(v3(-1.0f, 0.0f, 0.3f));
    int rejected = 0;
    for (int k = 0; k < 50; ++k) {
        bsdf_sample_t s;
        std::uint32_t flags = 0;
        label_t label;
        const spectral_value_t w = bsdf->sample(wo, s, {{k / 50.0f, 0.5f}}, 0.5f, 127, flags, label, f.context);
        // Same side of Ng as wo, which is the wrong side for a transmission sample.
        if (dot3(s.direction, bsdf->Ng) * dot3(wo, bsdf->Ng) > 0.0f) {
            ++rejected;
            EXPECT_EQ(w[0], 0.0f);
            EXPECT_EQ(s.pdf, 0.0f);
            EXPECT_EQ(flags, 10u);
            EXPECT_EQ(label, transmit_label);
        }
    }
    // Without this the checks inside the loop could pass by never running.
    EXPECT_GT(rejected, 0);
}

TEST(CompositeBsdf, MatchesCountsLobesInsideTheMask)
{
    context_fixture_t f;
    const auto* two = translucent(f.context, hit_with_tilt(0.0f), 0.5f, 0.5f);
    const auto* three = three_lobes(f.context, hit_with_tilt(0.0f), 0.5f, 0.5f, 10.0f, 0.5f);
    EXPECT_EQ(two->matches(9), 1);
    // 31 holds all bits of both 9 and 10.
    EXPECT_EQ(two->matches(31), 2);
    EXPECT_EQ(two->matches(0), 0);
    EXPECT_EQ(three->matches(127), 3);
    // 66 & 31 is 2, so the pass-through lobe drops out and two remain.
    EXPECT_EQ(three->matches(31), 2);
    // A mask equal to one lobe's flags admits that lobe alone here: neither 9 nor 17 shares a bit
    // with 66.
    EXPECT_EQ(three->matches(66), 1);
}

TEST(CompositeBsdf, EvalLobesAppendsOneRecordPerContributingLobeAndAddsToTheTotal)
{
    context_fixture_t f;
    const auto* bsdf = three_lobes(f.context, hit_with_tilt(0.0f), 0.5f, 0.4f, 10.0f, 0.5f);
    const vector4_t wo = direction_at(0.3f, 0.0f);
    // The mirror direction of wo, where the glossy lobe peaks, so that both reflection lobes
    // contribute.
    const vector4_t wi = direction_at(0.3f, 3.14159265f);
    lobe_record_t* head = nullptr;
    lobe_record_t** tail = &head;
    // Starts at 1 to show that the call adds to the total instead of replacing it.
    float total = 1.0f;
    bsdf->eval_lobes(wo, wi, 127, 1.0f, total, tail, f.context);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->next, nullptr);
    // The pass-through lobe is within mask 127, but both directions lie on the same side, so it
    // leaves no record.
    EXPECT_EQ(head->next->next, nullptr);
    EXPECT_EQ(head->flags, 9u);
    EXPECT_EQ(head->next->flags, 17u);
    EXPECT_NEAR(total, 1.0f + head->weight + head->next->weight, 1e-6f);
    // the pass-through lobe for the opposite direction, appended after the list so far
    bsdf->eval_lobes(wo, -wo, 66, 1.0f, total, tail, f.context);
    // The tail was moved along by the first call, so the new record follows the two already there.
    ASSERT_NE(head->next->next, nullptr);
    EXPECT_EQ(head->next->next->flags, 66u);
    // a grazing wo terminates the list and appends nothing
    lobe_record_t* list = reinterpret_cast<lobe_record_t*>(1);
    lobe_record_t** end = &list;
    float unchanged = 2.0f;
    bsdf->eval_lobes(v3(1, 0, 0), wi, 127, 1.0f, unchanged, end, f.context);
    // The list began as a non-null dummy pointer, so it can be null only if the call wrote the
    // terminator before its grazing exit.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(unchanged, 2.0f);
}

TEST(CompositeBsdf, SampleWeightsAverageToTheAlbedo)
{
    // with a glossy lobe the choice depends on the sample, so check what importance sampling promises:
    // the mean sample weight is the integral of the summed value
    for (float theta : {0.3f, 1.0f, 1.4f}) {
        SCOPED_TRACE(theta);
        context_fixture_t f;
        // The transmittance is 0 because a pass-through lobe acts in a single direction, which a
        // numerical integral over directions cannot pick up.
        const auto* bsdf = three_lobes(f.context, hit_with_tilt(0.2f), 0.5f, 0.4f, 20.0f, 0.0f);
        const vector4_t wo = direction_at(theta, 0.5f);
        const double expected = albedo(*bsdf, wo, f.context, 800);
        // Three numbers per sample: two for the direction and one for the choice.
        const std::vector<double> u = sampling_test::uniform_numbers(3 * 200000, 9);
        double sum = 0.0, sum_adjoint_check = 0.0;
        for (std::size_t k = 0; k < u.size(); k += 3) {
            bsdf_sample_t s;
            std::uint32_t flags;
            label_t label;
            const spectral_value_t w = bsdf->sample(
                wo, s, {{static_cast<float>(u[k]), static_cast<float>(u[k + 1])}}, static_cast<float>(u[k + 2]),
                127, flags, label, f.context);
            sum += mean(w);
            if (mean(w) != 0.0f) {
                // the reported pdf is the chosen lobe's density times its choice probability
                float pdf = 0.0f;
                bsdf->eval_pdf(wo, s.direction, 127, pdf, f.context);
                // Counts violations. The reported density is one lobe's density times a
                // probability of at most 1, so it cannot exceed the sum over all lobes; the factor
                // 1.0001 allows for rounding.
                sum_adjoint_check += s.pdf <= pdf * 1.0001f ? 0.0 : 1.0;
            }
        }
        // One percent plus a fixed 0.002 for sampling noise: an albedo of 0.8 may be missed by
        // 0.01.
        EXPECT_NEAR(sum / 200000.0, expected, 0.01 * expected + 2e-3);
        EXPECT_EQ(sum_adjoint_check, 0.0);
    }
}

} // namespace
