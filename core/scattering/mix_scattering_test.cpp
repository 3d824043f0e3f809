// The mixed scattering function and MixScattering: averages, the choice of one child, weights that do
// not add up to 1, nesting, sampling against the mixture's density, and the node's amount.
#include "core/scattering/mix_scattering.h"

#include <gtest/gtest.h>

#include "core/scattering/diffuse.h"
#include "core/scattering/lambertian.h"
#include "core/scattering/mirror.h"
#include "core/scattering/scattering_testing.h"
#include "core/scattering/single_bsdf.h"
#include "core/values/wavelength_node_testing.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Checks the blend first on hand-built mixes of Lambertian children, then through the node with
// its plugs. This helper makes a child of constant reflectance with a recognisable label,
// reflecting or, on request, transmitting, so that tests can tell from the label or the side which
// child answered. The mix tests compare the choosing operations with the averaging ones and
// sampling with the reported density. The node tests read the weights of the function that
// create_bsdf returns.
bsdf_t* lambertian_child(render_context_t& context, float r, const char* label, bool transmits = false)
{
    lambertian_t lobe;
    lobe.flags = 9;
    lobe.label = label_t::intern(label);
    lobe.reflectance = spectral_value_t(r);
    if (!transmits)
        return make_bsdf<single_bsdf<lambertian_t>>(context, hit_with_tilt(0.0f), lobe);
    // The transmitting child wraps the same reflecting lobe and repeats its label, while carrying
    // flags of its own.
    brdf_to_btdf<lambertian_t> through;
    through.flags = 10;
    through.label = lobe.label;
    through.brdf = lobe;
    return make_bsdf<single_bsdf<brdf_to_btdf<lambertian_t>>>(context, hit_with_tilt(0.0f), through);
}

// Both children reflect fully, so their contributions are in the ratio of the weights and the pick
// turns at u = 0.25: 0 and 0.2 give the first child, 0.5 and 0.99 the second.
TEST(MixBsdf, ChoiceFollowsTheWeightsAndDividesByTheProbability)
{
    context_fixture_t f;
    auto* mix = make_bsdf<mix_bsdf<2>>(f.context, hit_with_tilt(0.0f));
    mix->add_child(lambertian_child(f.context, 1.0f, "a"), 0.25f);
    mix->add_child(lambertian_child(f.context, 1.0f, "b"), 0.75f);
    struct case_t {
        float u;
        const char* label;
        float p;
    };
    const vector4_t wo = v3(0, 0, 1);
    for (const case_t& c : {case_t{0.5f, "b", 0.75f}, {0.2f, "a", 0.25f}, {0.0f, "a", 0.25f}, {0.99f, "b", 0.75f}}) {
        SCOPED_TRACE(c.u);
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        // For the first child the weighted sample weight is 0.25 and the probability 0.25, which
        // gives 1; for the second it is 0.75 over 0.75.
        const spectral_value_t w = mix->sample(wo, s, {{0.3f, 0.4f}}, c.u, 127, flags, label, f.context);
        EXPECT_EQ(label, label_t::intern(c.label));
        // the child's weighted sample weight (its weight times R = 1) over the probability of the pick
        expect_lanes_near(w, spectral_value_t(1.0f), 1e-5f, "weight");
        // A cosine-distributed direction has density cos / pi, and the second random number 0.4
        // gives a cosine of sqrt(0.4). The factor in front is the probability of the pick.
        EXPECT_NEAR(s.pdf, c.p * std::sqrt(0.4f) / pi_f, 1e-5f);
    }
    // a child of weight 0 is never chosen
    auto* one_sided = make_bsdf<mix_bsdf<2>>(f.context, hit_with_tilt(0.0f));
    one_sided->add_child(lambertian_child(f.context, 1.0f, "a"), 0.0f);
    one_sided->add_child(lambertian_child(f.context, 1.0f, "b"), 0.75f);
    // u = 0 is the delicate case: the first child's share ends at 0 too, and a pick that accepted
    // equality there would return it.
    for (float u : {0.0f, 0.5f, 0.99f}) {
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        one_sided->sample(wo, s, {{0.3f, 0.4f}}, u, 127, flags, label, f.context);
        EXPECT_EQ(label, label_t::intern("b"));
    }
}

TEST(MixBsdf, ChoosingAndAveragingAgreeWhateverTheWeightsAddUpTo)
{
    // three equal children of weight 1 each: the weights add up to 3
    context_fixture_t f;
    auto* mix = make_bsdf<mix_bsdf<4>>(f.context, hit_with_tilt(0.0f));
    for (const char* label : {"a", "b", "c"})
        mix->add_child(lambertian_child(f.context, 0.6f, label), 1.0f);
    EXPECT_EQ(mix->count, 3);
    // The sum is kept as it is and not scaled to 1; an exact comparison works because 3 is
    // representable in a float.
    EXPECT_EQ(mix->weight_sum, 3.0f);
    const vector4_t wo = direction_at(0.3f, 0.0f), wi = direction_at(0.9f, 2.0f);
    float pdf = 0.0f;
    const spectral_value_t average = mix->eval_pdf(wo, wi, 127, pdf, f.context);
    double chosen = 0.0;
    // The three equal children have a third of the range each, and these values land once in each
    // third. Their plain mean is therefore the expected value of the choice.
    for (float u : {0.1f, 0.5f, 0.9f}) {
        std::uint32_t flags;
        label_t label;
        float p = 0.0f;
        const spectral_value_t v = mix->eval(wo, wi, u, 127, flags, label, p, f.context);
        chosen += mean(v) / 3.0;
        // The children have equal densities, so the average equals the density of one child, while
        // eval reports that density times the pick's probability of 1/3.
        EXPECT_NEAR(p, pdf / 3.0f, 1e-6f);
    }
    EXPECT_NEAR(chosen, mean(average), 1e-5);
    EXPECT_EQ(mix->matches(127), 3);

    // all weights 0: nothing
    auto* dark = make_bsdf<mix_bsdf<4>>(f.context, hit_with_tilt(0.0f));
    for (const char* label : {"a", "b", "c"})
        dark->add_child(lambertian_child(f.context, 0.6f, label), 0.0f);
    // Starts at 1 so that the check for 0 proves eval_pdf writes the density even when it returns
    // early.
    pdf = 1.0f;
    EXPECT_EQ(dark->eval_pdf(wo, wi, 127, pdf, f.context)[0], 0.0f);
    EXPECT_EQ(pdf, 0.0f);
    // A pointer that is not null and is not followed: the check below passes only if eval_lobes
    // ends the list before it returns for a weight sum of 0.
    lobe_record_t* list = reinterpret_cast<lobe_record_t*>(1);
    lobe_record_t** tail = &list;
    float total = 0.0f;
    dark->eval_lobes(wo, wi, 127, 1.0f, total, tail, f.context);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(total, 0.0f);
}

TEST(MixBsdf, SamplesFollowTheMixturesDensity)
{
    for (float theta : {0.4f, 1.2f}) {
        context_fixture_t f;
        auto* mix = make_bsdf<mix_bsdf<2>>(f.context, hit_with_tilt(0.0f));
        // The two children have the same reflectance, so picking by contribution comes to the same
        // shares as picking by weight, 0.3 and 0.7. With unequal reflectances the draws would no
        // longer follow the density that eval_pdf averages by weight alone.
        mix->add_child(lambertian_child(f.context, 0.8f, "r"), 0.3f);
        // Transmission puts this child's samples on the other side of the surface, so the test
        // covers the whole sphere and a wrong share shows up as a wrong balance of the two sides.
        mix->add_child(lambertian_child(f.context, 0.8f, "t", true), 0.7f);
        const vector4_t wo = direction_at(theta, 0.2f);
        const auto draw = [&](double a, double b, double c) {
            bsdf_sample_t s;
            std::uint32_t flags;
            label_t label;
            const spectral_value_t w = mix->sample(wo, s, {{static_cast<float>(a), static_cast<float>(b)}},
                                                   static_cast<float>(c), 127, flags, label, f.context);
            drawn_t d;
            // A sample of zero weight carries no usable direction and is marked as not valid.
            d.valid = mean(w) != 0.0f;
            d.direction = s.direction;
            return d;
        };
        // each child is picked with its weight's share; eval_pdf averages the densities the same way
        const auto density = [&](const vector4_t& wi) {
            float pdf = 0.0f;
            mix->eval_pdf(wo, wi, 127, pdf, f.context);
            return static_cast<double>(pdf);
        };
        // The test fails only on a very small p-value, since the draws scatter around the density
        // even when the code is right.
        EXPECT_GT(chi2_sphere(draw, density).p_value, 1e-4) << theta;
    }
}

TEST(MixBsdf, NestedMixesListTheirRecordsWithTheProductOfWeights)
{
    context_fixture_t f;
    auto* inner = make_bsdf<mix_bsdf<2>>(f.context, hit_with_tilt(0.0f));
    inner->add_child(lambertian_child(f.context, 1.0f, "a"), 0.25f);
    inner->add_child(lambertian_child(f.context, 1.0f, "b"), 0.75f);
    auto* outer = make_bsdf<mix_bsdf<2>>(f.context, hit_with_tilt(0.0f));
    // The inner mix is passed like any other child, which works because the mix calls its children
    // through the bsdf_t interface.
    outer->add_child(inner, 0.5f);
    outer->add_child(lambertian_child(f.context, 1.0f, "c"), 0.5f);
    const vector4_t wo = v3(0, 0, 1), wi = direction_at(0.5f, 1.0f);
    lobe_record_t* head = nullptr;
    lobe_record_t** tail = &head;
    float total = 0.0f;
    outer->eval_lobes(wo, wi, 127, 1.0f, total, tail, f.context);
    float pdf = 0.0f;
    // One white Lambertian function at the same pair of directions is the unit in which the
    // records are measured.
    const float single = mean(lambertian_child(f.context, 1.0f, "x")->eval_pdf(wo, wi, 127, pdf, f.context));
    // Outer weight times inner weight: 0.5 * 0.25 = 0.125, 0.5 * 0.75 = 0.375, and 0.5 for the
    // direct child. They add up to 1, like the total checked at the end.
    const float expected[] = {0.125f, 0.375f, 0.5f};
    const char* labels[] = {"a", "b", "c"};
    int k = 0;
    for (lobe_record_t* r = head; r; r = r->next, ++k) {
        // Stops the test before a surplus record would index past the two arrays; the check after
        // the loop catches a list that is too short.
        ASSERT_LT(k, 3);
        EXPECT_EQ(r->label, label_t::intern(labels[k]));
        EXPECT_NEAR(mean(r->value), expected[k] * single, 1e-6f);
    }
    EXPECT_EQ(k, 3);
    EXPECT_NEAR(total, 1.0f, 1e-5f);
}

iptr<api::i_node1_t> mix_node()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(lerp_scattering_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    // Brings the new node up to date before a test asks it for a scattering function.
    node->update(nullptr, false);
    return node;
}

TEST(MixScattering, DefaultsBlendDiffuseAndMirrorHalfAndHalf)
{
    node_context_t c;
    auto node = mix_node();
    // Looks at the nodes that the plugs connected by themselves, as the test has set no source.
    EXPECT_EQ(query<iface::i_serializable_t>(*node->find_plug("source 0")->connections().begin())->clsid(),
              clsids::DiffuseScattering);
    EXPECT_EQ(query<iface::i_serializable_t>(*node->find_plug("source 1")->connections().begin())->clsid(),
              clsids::MirrorScattering);
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), c.at.context);
    ASSERT_TRUE(bsdf);
    EXPECT_EQ(bsdf->matches(127), 2);
    // The narrower mask matches just one of the two children, while the full one above matches
    // both.
    EXPECT_EQ(bsdf->matches(31), 1);
    // A reference cast throws if the function is not a two-child mix, so the weights below are
    // read from the right type.
    const auto& mix = dynamic_cast<const mix_bsdf<2>&>(*bsdf);
    EXPECT_EQ(mix.weights[0], 0.5f);
    EXPECT_EQ(mix.weights[1], 0.5f);
    // eval never reports the mirror: the diffuse child is chosen with probability 1
    const vector4_t wo = direction_at(0.3f, 0.0f), wi = direction_at(0.6f, 2.0f);
    float diffuse_pdf = 0.0f;
    const spectral_value_t diffuse = mix.children[0]->eval_pdf(wo, wi, 127, diffuse_pdf, c.at.context);
    for (float u : {0.0f, 0.5f, 0.99f}) {
        std::uint32_t flags;
        label_t label;
        float pdf = 0.0f;
        const spectral_value_t v = bsdf->eval(wo, wi, u, 127, flags, label, pdf, c.at.context);
        EXPECT_EQ(flags, 9u);
        // The density is the diffuse child's full one because its pick is certain; eval_pdf would
        // average in the mirror and report less.
        EXPECT_NEAR(pdf, diffuse_pdf, 1e-6f);
        // The weight 0.5 stays in the value: half the diffuse value is divided by a probability of
        // 1.
        expect_lanes_near(v, 0.5f * diffuse, 1e-5f, "half the diffuse value");
    }
}

TEST(MixScattering, AmountIsClampedToTheUnitInterval)
{
    node_context_t c;
    struct case_t {
        float amount, first;
    };
    // 1.5 is cut to 1 and -0.5 to 0, while 0.25 and 1 pass unchanged. These results and their
    // complements are exact in binary, so the weights can be compared without a tolerance.
    for (const case_t& k : {case_t{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}}) {
        auto node = mix_node();
        query<api::i_float_t>(*node->find_plug("amount")->connections().begin())->set_value(k.amount);
        // The update has to come between setting the amount and building the function, as mix_node
        // already updated the node with the default amount.
        node->update(nullptr, false);
        const auto* mix = dynamic_cast<const mix_bsdf<2>*>(
            query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), c.at.context));
        ASSERT_TRUE(mix);
        EXPECT_EQ(mix->weights[0], k.first) << k.amount;
        EXPECT_EQ(mix->weights[1], 1.0f - k.first) << k.amount;
        // At the ends of the range one weight is 0, yet both children are stored; a zero weight
        // does not remove a child.
        EXPECT_EQ(mix->count, 2);
        // The one amount of the list that is inside the interval, so both children have a share
        // and the average can be compared with the children's own results.
        if (k.amount == 0.25f) {
            const vector4_t wo = direction_at(0.3f, 0.0f), wi = direction_at(0.6f, 2.0f);
            float p0 = 0.0f, p1 = 0.0f, p = 0.0f;
            const spectral_value_t v0 = mix->children[0]->eval_pdf(wo, wi, 127, p0, c.at.context);
            const spectral_value_t v1 = mix->children[1]->eval_pdf(wo, wi, 127, p1, c.at.context);
            const spectral_value_t v = mix->eval_pdf(wo, wi, 127, p, c.at.context);
            expect_lanes_near(v, 0.25f * v0 + 0.75f * v1, 1e-5f, "average");
            EXPECT_NEAR(p, 0.25f * p0 + 0.75f * p1, 1e-5f);
        }
    }
    // the clamp takes NaN to 1 (a Float source itself reads NaN as 0)
    EXPECT_EQ(clamp_nan_high(NAN, 0.0f, 1.0f), 1.0f);
}

} // namespace
