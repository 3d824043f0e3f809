// The single-lobe wrapper around the pass-through lobe: the grazing cut-off, the side and mask tests, what
// each operation writes before it rejects, and the lobe records of eval_lobes.
#include "core/scattering/single_bsdf.h"

#include <gtest/gtest.h>

#include "core/scattering/scattering_testing.h"
#include "core/scattering/straight_transmission.h"

namespace {

using namespace scattering_testing;

using pass_through_t = single_bsdf<straight_transmission_t>;

// A single lobe with flags 66 and transmittance 0.75. That number is exact in binary floating
// point, so many of the tests can compare with equality instead of a tolerance.
struct pass_through_fixture_t : context_fixture_t {
    explicit pass_through_fixture_t(const surface_hit_t& hit = hit_with_tilt(0.0f))
    {
        straight_transmission_t lobe;
        lobe.flags = straight_transmission_t::default_flags;
        lobe.label = label_t::intern("glass");
        lobe.transmittance = spectral_value_t(0.75f);
        bsdf = make_bsdf<pass_through_t>(context, hit, lobe);
    }
    pass_through_t* bsdf;
};

TEST(SingleBsdf, PassThroughEvaluatesOnlyTheOppositeDirectionUnderAMaskWithItsBits)
{
    pass_through_fixture_t f;
    const vector4_t wo = normalize(v3(0.3f, 0.2f, 0.9f));
    struct case_t {
        const char* name;
        vector4_t wi;
        std::uint32_t mask;
        float value, pdf;
    };
    // The rows fail for different reasons. The third mask lacks a bit of 66, the fourth pair lies
    // on one side, where a transmission lobe is not admitted, and the last passes the side test
    // but gets 0 from the lobe itself.
    const case_t cases[] = {
        {"opposite, every lobe", -wo, lobe_flags::all, 0.75f, 1.0f},
        {"opposite, pass-through only", -wo, 66, 0.75f, 1.0f},
        {"opposite, non-singular lobes", -wo, lobe_flags::non_singular, 0.0f, 0.0f},
        {"the same direction", wo, lobe_flags::all, 0.0f, 0.0f},
        {"a little off the opposite", normalize(-wo + v3(0.01f, 0, 0)), lobe_flags::all, 0.0f, 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t flags = 0;
        label_t label;
        // Starting from -1 shows that a density of 0 was really written and not just left over.
        float pdf = -1.0f;
        const spectral_value_t value = f.bsdf->eval(wo, c.wi, 0.5f, c.mask, flags, label, pdf, f.context);
        EXPECT_EQ(value[0], c.value);
        EXPECT_EQ(pdf, c.pdf);
        // flags and label are written whatever the outcome
        EXPECT_EQ(flags, 66u);
        EXPECT_EQ(label, label_t::intern("glass"));
        float sum_pdf = -1.0f;
        EXPECT_EQ(f.bsdf->eval_pdf(wo, c.wi, c.mask, sum_pdf, f.context)[0], c.value);
        EXPECT_EQ(sum_pdf, c.pdf);
    }
}

TEST(SingleBsdf, MatchesCountsTheLobeWhenItsFlagsLieInsideTheMask)
{
    pass_through_fixture_t f;
    // The lobe needs both 64 and 2. A mask of 127 has them, 31 and 2 lack the 64, and 0 has
    // neither.
    for (auto [mask, expected] : {std::pair{66u, 1}, {127u, 1}, {31u, 0}, {2u, 0}, {0u, 0}})
        EXPECT_EQ(f.bsdf->matches(mask), expected) << mask;
}

TEST(SingleBsdf, GrazingCutOffRejectsBelowTwoToTheMinusSixteenAndPassesAtIt)
{
    pass_through_fixture_t f;
    // The neighbouring float just below the threshold must fail while the threshold itself passes,
    // which pins the comparison in is_grazing as strict.
    for (const auto& [cosine, passes] : {std::pair{bsdf_epsilon, true}, {std::nextafter(bsdf_epsilon, 0.0f), false}}) {
        SCOPED_TRACE(cosine);
        // The squared cosine is about 2^-32, too small to change 1 in float, so x rounds to 1
        // while z keeps the cosine exactly.
        const vector4_t wo = v3(std::sqrt(1.0f - cosine * cosine), 0.0f, cosine);
        const float expected = passes ? 0.75f : 0.0f;
        std::uint32_t flags;
        label_t label;
        float pdf;
        EXPECT_EQ(f.bsdf->eval(wo, -wo, 0, 127, flags, label, pdf, f.context)[0], expected);
        // With wi = -wo the ratio of cosines is exactly -1, so the adjoint forms must return the
        // same 0.75 as the plain ones.
        EXPECT_EQ(f.bsdf->eval_adjoint(wo, -wo, 0, 127, flags, label, pdf, f.context)[0], expected);
        EXPECT_EQ(f.bsdf->eval_adjoint_pdf(wo, -wo, 127, pdf, f.context)[0], expected);
        bsdf_sample_t s;
        EXPECT_EQ(f.bsdf->sample(wo, s, {{0.5f, 0.5f}}, 0.5f, 127, flags, label, f.context)[0], expected);
        EXPECT_EQ(f.bsdf->sample_adjoint(wo, s, {{0.5f, 0.5f}}, 0.5f, 127, flags, label, f.context)[0], expected);
        spectral_value_t rw;
        float rp;
        EXPECT_EQ(f.bsdf->sample_adjoint_bidir(wo, s, {{0.5f, 0.5f}}, 0.5f, 127, flags, label, rw, rp, f.context)[0],
                  expected);
        // the plain form with reverse looks at the sampled direction, which grazes just as much
        EXPECT_EQ(f.bsdf->sample_bidir(wo, s, {{0.5f, 0.5f}}, 0.5f, 127, flags, label, rw, rp, f.context)[0],
                  expected);
    }
}

TEST(SingleBsdf, SamplingRejectsAMaskWithoutTheLobeBeforeWritingAnything)
{
    pass_through_fixture_t f;
    bsdf_sample_t s;
    // A direction no sampler would produce, so that any write to it would show.
    s.direction = v3(9, 9, 9);
    std::uint32_t flags = 7;
    label_t label = label_t::intern("x");
    // Mask 31 lacks the 64 of the lobe's flags, so the call returns before the lobe is sampled.
    // Density, flags and label are reset by then; the direction is not.
    const spectral_value_t weight = f.bsdf->sample(v3(0, 0, 1), s, {{0.5f, 0.5f}}, 0.5f, 31, flags, label, f.context);
    EXPECT_EQ(weight[0], 0.0f);
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(label.is_null());
    EXPECT_EQ(s.direction.x, 9.0f);
}

TEST(SingleBsdf, SampleBidirOnAGrazingDirectionKeepsWhatItWrote)
{
    pass_through_fixture_t f;
    // This direction lies in the surface plane, with cosine 0. The method does not test wo, so the
    // lobe is still sampled and only the sampled direction's cosine stops it.
    const vector4_t wo = v3(1, 0, 0);
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    spectral_value_t reverse_weight;
    float reverse_pdf;
    const spectral_value_t weight =
        f.bsdf->sample_bidir(wo, s, {{0.5f, 0.5f}}, 0.5f, 127, flags, label, reverse_weight, reverse_pdf, f.context);
    EXPECT_EQ(weight[0], 0.0f);
    EXPECT_EQ(s.direction.x, -1.0f);
    EXPECT_EQ(s.pdf, 1.0f);
    EXPECT_EQ(flags, 66u);
    EXPECT_EQ(label, label_t::intern("glass"));
    // The reverse weight is the lobe's own 0.75, because the return comes before the ratio of
    // cosines is applied.
    EXPECT_EQ(reverse_weight[0], 0.75f);
    EXPECT_EQ(reverse_pdf, 1.0f);
}

TEST(SingleBsdf, AdjointFormsCarryTheRatioOfGeometricCosines)
{
    // a shading normal tilted away from Ng: the pass-through ratio is 1 since wi = -wo
    pass_through_fixture_t f(hit_with_tilt(0.4f));
    const vector4_t wo = normalize(v3(0.5f, -0.2f, 0.6f));
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    const spectral_value_t weight = f.bsdf->sample_adjoint(wo, s, {{0.1f, 0.9f}}, 0.5f, 127, flags, label, f.context);
    // The tilted frame takes the direction to local space and back, which rounds, so this test
    // compares with tolerances.
    expect_lanes_near(weight, spectral_value_t(0.75f), 1e-5f, "adjoint weight");
    EXPECT_NEAR(s.direction.x, -wo.x, 1e-6f);
    EXPECT_NEAR(s.direction.z, -wo.z, 1e-6f);
}

TEST(SingleBsdf, EvalLobesAppendsOneRecordAndAlwaysTerminatesTheList)
{
    pass_through_fixture_t f;
    const vector4_t wo = v3(0, 0, 1);
    // A non-null dummy that is never dereferenced; it makes sure the terminating null was written
    // by the call.
    lobe_record_t* head = reinterpret_cast<lobe_record_t*>(1);
    lobe_record_t** tail = &head;
    float total = 0.5f;
    f.bsdf->eval_lobes(wo, -wo, 127, 2.0f, total, tail, f.context);
    ASSERT_NE(head, nullptr);
    // The scale of 2 times the transmittance 0.75. Divided by the density 1 this is also the
    // weight, and added to the starting total of 0.5 it gives the 2.0 checked below.
    EXPECT_EQ(head->value[0], 1.5f);
    EXPECT_EQ(head->pdf, 1.0f);
    EXPECT_EQ(head->weight, 1.5f);
    EXPECT_EQ(head->flags, 66u);
    EXPECT_EQ(head->next, nullptr);
    // The tail must have moved to the new record's link, ready for another lobe to append there.
    EXPECT_EQ(tail, &head->next);
    EXPECT_FLOAT_EQ(total, 2.0f);

    // a scale of 0, a mask without the lobe, or a zero context weight: nothing appended, the list ended
    for (const auto& [scale, mask, lane_weight] : {std::tuple{0.0f, 127u, 1.0f}, {1.0f, 31u, 1.0f}, {1.0f, 127u, 0.0f}}) {
        // The three rows leave by different exits: the scale makes the value 0, the mask fails the
        // side test, and the context weight makes the record's weight 0 although the value is
        // 0.75.
        f.context.lane_weight = spectral_value_t(lane_weight);
        lobe_record_t* list = reinterpret_cast<lobe_record_t*>(1);
        lobe_record_t** end = &list;
        float sum = 0.25f;
        f.bsdf->eval_lobes(wo, -wo, mask, scale, sum, end, f.context);
        EXPECT_EQ(list, nullptr);
        // An unmoved tail means a later append would still start the list at its head.
        EXPECT_EQ(end, &list);
        EXPECT_EQ(sum, 0.25f);
    }
}

} // namespace
