// HomogeneousMedium: its class and plugs, the clamps of its inputs, the free-flight arithmetic per lane in
// both strategies (means of the weights, chi-square of the distances against the densities it reports)
// and the segments where the arithmetic would otherwise leave the numbers.
#include "core/media/homogeneous_medium.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/api/values.h"
#include "core/framework/node_class.h"
#include "core/framework/testing/chi2.h"
#include "core/framework/testing/node_body.h"
#include "core/values/float.h"
#include "core/values/int.h"
#include "core/values/wavelength_node_testing.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;

// One expected plug: its name and the text form of the interface id it accepts.
struct plug_row_t {
    const char* name;
    const char* accepted;
};

// The rows stand in the order of plug_index_t. Precedence has to stay last, because the test of
// older bodies keeps just the first 8 rows to leave it out.
const std::vector<plug_row_t> plug_rows{
    {"sigma_s", "{E8037024-E65E-47eb-B6D7-06BCFB7D053E}"},
    {"sigma_a", "{E8037024-E65E-47eb-B6D7-06BCFB7D053E}"},
    {"density scale", "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}"},
    {"eta", "{E8037024-E65E-47eb-B6D7-06BCFB7D053E}"},
    {"phase function", "{A83AC3C8-8023-4488-89E7-1AD33EFBA522}"},
    {"sampling strategy", "{C80D5890-A36C-454f-9C85-98F2E955BFC1}"},
    {"sampling weight", "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}"},
    {"sampling density", "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}"},
    {"precedence", "{C80D5890-A36C-454f-9C85-98F2E955BFC1}"},
};

// A medium whose plugs have their defaults; a render context at 550 nm with a pool.
struct medium_fixture_t {
    // The context stores the address of this fixture's own pool, so a fixture must not be copied
    // or moved. The first update brings the default sources into the cached members; before it,
    // precedence would read 1 instead of 10.
    medium_fixture_t() : at(550.0f)
    {
        at.context.memory_pool = &pool;
        node->update(nullptr, false);
    }
    // Sets the value node on plug `index` (a Float or an Int) and updates.
    void set_float(std::int32_t index, float value)
    {
        // Relies on the plug still having its default source, since it changes the value of the
        // connected node instead of connecting a new one.
        query<api::i_float_t>(*node->plugs().at(index)->connections().begin())->set_value(value);
        node->update(nullptr, false);
    }
    void set_int(std::int32_t index, std::int32_t value)
    {
        // The plug's source has to be an Int node here, because the query asks for that interface.
        query<api::i_int_t>(*node->plugs().at(index)->connections().begin())->set_value(value);
        node->update(nullptr, false);
    }
    // Connects a Float node of `value` to a spectrum plug.
    void set_spectrum(std::int32_t index, float value)
    {
        iptr<api::i_node1_t> source;
        // A failed assertion returns from this helper and not from the calling test, which then
        // runs on with the old source.
        ASSERT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, source.slot()));
        const auto plug = node->plugs().at(index);
        // The existing source is taken off first, so the new Float replaces it. A Float gives the
        // same value at every wavelength, which keeps the expected results simple.
        if (!plug->connections().empty()) {
            ASSERT_TRUE(node->disconnect(plug, *plug->connections().begin()));
        }
        ASSERT_TRUE(node->connect(plug, source));
        node->update(nullptr, false);
    }
    const homogeneous_medium_imp_t& imp() const
    {
        // The cast is valid because node is always made from the HomogeneousMedium class. Tests
        // need the implementation type to reach coefficients().
        return *static_cast<const homogeneous_medium_imp_t*>(query<i_medium_t>(node).get());
    }
    const i_medium_t& medium() const { return *query<i_medium_t>(node); }

    memory_pool_t pool;
    spectrum_testing::context_at_t at;
    iptr<api::i_node1_t> node = testing::make_node(clsids::HomogeneousMedium);
};

using P = homogeneous_medium_imp_t;

TEST(HomogeneousMedium, ClassPlugsAndStoredBodies)
{
    const iface::any_map& info = node_classes().at(clsids::HomogeneousMedium).class_info();
    EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), "HomogeneousMedium");
    EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), "Homogeneous Medium");
    // The whole set is compared, so an interface added to the class fails here as well as one
    // removed.
    const iface::guid_set supported{api::i_node1_t::iid, i_medium_t::iid, iface::i_serializable_t::iid,
                                    api::i_medium_t::iid};
    EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"), supported);
    auto node = testing::make_node(clsids::HomogeneousMedium);
    EXPECT_TRUE(testing::declares_plugs(node, testing::stored_plugs(plug_rows)));
    // The class description lists no references, and the metadata then has no such key at all.
    EXPECT_EQ(node->metadata()->count("refs"), 0u);
    const iface::any_map& scale = node->plug_info("density scale");
    // The scale spans many magnitudes. Its hard maximum has to agree with the clamp in
    // on_plug_update, while the slider stops much earlier.
    EXPECT_EQ(any_map_get<const std::string&>(scale, "slider_scale"), "log");
    EXPECT_EQ(any_map_get<float>(scale, "max"), 1e9f);
    EXPECT_EQ(any_map_get<float>(scale, "slider_max"), 100.0f);
    EXPECT_EQ(node->plug_info("sigma_s").count("widget_type"), 0u);
    EXPECT_TRUE(testing::aggregates_only_through_unknown(testing::registered_create(clsids::HomogeneousMedium), node,
                                                         i_medium_t::iid, iids::i_phase_function_t));
    // Writes a new node with these plugs and reads it back.
    testing::read_back_new_node(clsids::HomogeneousMedium, testing::stored_plugs(plug_rows));

    // a body from before the precedence plug loads with precedence 10
    auto old = testing::read_stream(
        testing::new_node_stream(clsids::HomogeneousMedium, testing::stored_plugs(plug_rows, 8)));
    ASSERT_TRUE(old);
    // Without this update the cached precedence would still be its initial 1, not the plug's
    // default.
    old->update(nullptr, false);
    EXPECT_EQ(old->plugs().at(P::precedence_plug)->name(), "precedence");
    EXPECT_EQ(query<i_medium_t>(old)->get_precedence(), 10);
}

TEST(HomogeneousMedium, DefaultsAndClampedInputs)
{
    medium_fixture_t f;
    // the default white coefficients: albedo 0.5, so the automatic weight is 0.5
    homogeneous_coefficients_t c = f.imp().coefficients(f.at.context);
    // The tolerance is wide because the white color is evaluated as a spectrum and need not give
    // exactly 0.01. The next check compares against the measured sigma_s and can be tight.
    EXPECT_NEAR(c.sigma_s[0], 0.01f, 2e-3f);
    EXPECT_NEAR(c.sigma_t[0], 2.0f * c.sigma_s[0], 1e-6f);
    EXPECT_FLOAT_EQ(c.weight, 0.5f);
    EXPECT_EQ(c.strategy, 0);
    EXPECT_EQ(f.medium().get_precedence(), 10);
    EXPECT_EQ(f.medium().index_of_refraction(f.at.context)[0], 1.0f);

    // Each case sets one plug and reads back one effect. The density scale is not exposed, so its
    // cases recover it by dividing sigma_s by the default 0.01.
    struct case_t {
        const char* name;
        std::int32_t plug;
        float value;
        std::function<float(const homogeneous_coefficients_t&)> read;
        float expected;
    } cases[] = {
        {"scale above the range", P::density_scale_plug, 1e12f, [](auto& c) { return c.sigma_s[0] / 0.01f; }, 1e9f},
        {"scale below the range", P::density_scale_plug, -4.0f, [](auto& c) { return c.sigma_s[0] / 0.01f; }, 1e-6f},
        {"scale NaN", P::density_scale_plug, NAN, [](auto& c) { return c.sigma_s[0] / 0.01f; }, 1.0f},
        {"weight above 1", P::sampling_weight_plug, 7.0f, [](auto& c) { return c.weight; }, 1.0f},
        {"weight NaN is automatic", P::sampling_weight_plug, NAN, [](auto& c) { return c.weight; }, 0.5f},
        {"weight 0.25", P::sampling_weight_plug, 0.25f, [](auto& c) { return c.weight; }, 0.25f},
        {"density below 1e-5", P::sampling_density_plug, 0.0f, [](auto& c) { return c.density; }, 1e-5f},
        {"density NaN", P::sampling_density_plug, NAN, [](auto& c) { return c.density; }, 1.0f},
    };
    for (const case_t& k : cases) {
        // A new node for each case keeps one setting from affecting the next.
        medium_fixture_t g;
        g.set_float(k.plug, k.value);
        // The tolerance is relative because the expected values run from 1e-6 to 1e9; 20 percent
        // also covers the difference between the white spectrum and 0.01.
        EXPECT_NEAR(k.read(g.imp().coefficients(g.at.context)), k.expected, 0.2f * k.expected) << k.name;
    }
    // Values beyond 0 and 1 have to fold onto the two strategies: 5 selects the fixed density and
    // -3 the mixture.
    for (const auto& [value, strategy] : std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 1}, {-3, 0}, {1, 1}}) {
        f.set_int(P::sampling_strategy_plug, value);
        EXPECT_EQ(f.imp().coefficients(f.at.context).strategy, strategy) << value;
    }
    // Precedence is passed through without a clamp, so a negative value has to come back
    // unchanged.
    f.set_int(P::precedence_plug, -7);
    EXPECT_EQ(f.medium().get_precedence(), -7);
}

// Per-lane coefficients: σt rises over the lanes, lane 1 does not attenuate at all.
homogeneous_coefficients_t lane_coefficients(std::int32_t strategy, float weight, float density)
{
    homogeneous_coefficients_t c{};
    for (int i = 0; i < lanes; ++i) {
        // Lane 0 gets sigma_t = 0.2 and albedo 0.3, so sigma_s = 0.06; lane 2 gets 0.5 and 0.46,
        // so 0.23. Different values per lane expose any mix-up between the lane that was drawn and
        // the lanes that are weighted.
        c.sigma_t[i] = i == 1 ? 0.0f : 0.2f + 0.15f * static_cast<float>(i);
        c.sigma_s[i] = c.sigma_t[i] * (0.3f + 0.08f * static_cast<float>(i));
    }
    // Follows the rule of coefficients_here, where a weight of 0 asks for the automatic one.
    c.weight = weight > 0.0f ? weight : automatic_sampling_weight(c.sigma_s, c.sigma_t);
    c.strategy = strategy;
    c.density = density;
    return c;
}

// Stands for a segment on which no event rounds onto the origin, so every distance below d
// scatters.
const auto nowhere_at_origin = [](float) { return false; };

// The settings of one sampling run over a segment of length d; a weight of 0 means automatic.
struct strategy_case_t {
    const char* name;
    std::int32_t strategy;
    float weight;
    float density;
    float d;
};

const strategy_case_t strategy_cases[] = {
    {"mixture, automatic weight", 0, 0.0f, 1.0f, 2.5f},
    {"mixture, always tries", 0, 1.0f, 1.0f, 2.5f},
    {"mixture, long segment", 0, 0.7f, 1.0f, 12.0f},
    {"fixed density", 1, 0.6f, 0.7f, 2.5f},
    {"fixed density, always tries", 1, 1.0f, 0.3f, 4.0f},
};

// Checks that the estimator is unbiased: averaged over u, the weights have to give each lane's
// transmittance for passing and its scattered fraction for events, whichever strategy drew the
// distance.
TEST(HomogeneousMedium, MeanWeightsAreTransmittanceAndScatteredFractionPerLane)
{
    const int n = 200000;
    for (const strategy_case_t& k : strategy_cases) {
        const homogeneous_coefficients_t c = lane_coefficients(k.strategy, k.weight, k.density);
        std::vector<double> passed(lanes, 0.0), scattered(lanes, 0.0);
        for (int j = 0; j < n; ++j) {
            // The numbers are evenly spaced midpoints, 2.5e-6 being the first, so the averages
            // carry no random noise and the test gives the same result on each run.
            const float u = (static_cast<float>(j) + 0.5f) / static_cast<float>(n);
            const free_flight_t f = sample_free_flight(c, k.d, u, nowhere_at_origin);
            // Each flight adds to one of the two sums, yet both are later divided by n. The
            // weights already contain the probability of their outcome, so dividing by the count
            // of that outcome would be wrong.
            for (int i = 0; i < lanes; ++i)
                (f.scatter ? scattered : passed)[static_cast<std::size_t>(i)] += f.weight[i];
        }
        for (int i = 0; i < lanes; ++i) {
            // For lane 0 over d = 2.5, T is e^-0.5, about 0.607, and the scattered fraction is 0.3
            // * 0.393, about 0.118. Lane 1 does not attenuate, so it passes fully and scatters
            // nothing, and its 0/0 has to be avoided.
            const double st = c.sigma_t[i], ss = c.sigma_s[i];
            const double T = std::exp(-st * k.d);
            const double fraction = st > 0.0 ? ss / st * (1.0 - T) : 0.0;
            EXPECT_NEAR(passed[static_cast<std::size_t>(i)] / n, T, 5e-3) << k.name << " lane " << i;
            EXPECT_NEAR(scattered[static_cast<std::size_t>(i)] / n, fraction, 5e-3) << k.name << " lane " << i;
        }
        spectral_value_t transmitted;
        float end = 0, end_reverse = 0, pass = 0;
        // The segment evaluation has to return the same transmittance without sampling.
        transmitted = homogeneous_segment(c, k.d, end, end_reverse, pass);
        for (int i = 0; i < lanes; ++i)
            EXPECT_NEAR(transmitted[i], std::exp(-c.sigma_t[i] * k.d), 1e-6f) << k.name;
    }
}

// The sampler and the segment evaluation compute their densities separately; this test fails when
// the two drift apart.
TEST(HomogeneousMedium, DistancesFollowTheReportedDensities)
{
    const std::vector<double> u = sampling_test::uniform_numbers(200000, 7);
    for (const strategy_case_t& k : strategy_cases) {
        const homogeneous_coefficients_t c = lane_coefficients(k.strategy, k.weight, k.density);
        // Maps one uniform number to a distance for the histogram.
        const auto sample = [&](double v) {
            const free_flight_t f = sample_free_flight(c, k.d, static_cast<float>(v), nowhere_at_origin);
            return f.scatter ? static_cast<double>(f.s) : k.d + 1.0; // passing lands in the outside cell
        };
        // The end density of a segment of length s is the density of an event at s, so evaluating
        // segments of varying length traces the whole distribution.
        const auto density = [&](double s) {
            float end = 0, end_reverse = 0, pass = 0;
            homogeneous_segment(c, static_cast<float>(s), end, end_reverse, pass);
            return static_cast<double>(end);
        };
        // The interval from 0 to d is split into 40 cells, and flights that pass are counted
        // outside them.
        const sampling_test::chi2_result_t r = sampling_test::chi2_test_1d(sample, density, 0.0, k.d, 40, u);
        // The limit is low so that ordinary scatter in the counts does not fail the test.
        EXPECT_GT(r.p_value, 1e-4) << k.name << ": chi-square " << r.statistic;
        // the outside cell expects what the medium reports as the pass probability
        float end = 0, end_reverse = 0, pass = 0;
        homogeneous_segment(c, k.d, end, end_reverse, pass);
        // With a total of 1 the expected counts are probabilities, and the last one is what the
        // event density leaves over. For weight 0.6, density 0.7 and d = 2.5 it is 0.4 + 0.6
        // e^-1.75, about 0.504.
        const std::vector<double> expected = sampling_test::expected_counts_1d(density, 0.0, k.d, 40, 1.0);
        EXPECT_NEAR(expected.back(), pass, 2e-3) << k.name;
        // each event reports the density the segment does at its distance
        free_flight_t f{};
        // Steps through u until a flight scatters, since which numbers do so depends on the
        // strategy and the weight.
        for (float v = 0.001f; v < 1.0f && !f.scatter; v += 0.01f)
            f = sample_free_flight(c, k.d, v, nowhere_at_origin);
        // If no number scattered, f.s would be the segment's length and the comparison below would
        // say nothing about events.
        ASSERT_TRUE(f.scatter) << k.name;
        homogeneous_segment(c, f.s, end, end_reverse, pass);
        EXPECT_NEAR(f.pdf_scatter, end, 1e-5f * end) << k.name;
    }
}

TEST(HomogeneousMedium, SegmentsAtTheEdgesOfTheArithmetic)
{
    homogeneous_coefficients_t none{};
    // Zero extinction makes every albedo 0, so the automatic weight is its floor of 0.5. Of the
    // numbers below, 0 and 0.3 therefore try to scatter and 0.9 does not.
    none.weight = automatic_sampling_weight(none.sigma_s, none.sigma_t);
    none.strategy = 0;
    none.density = 1.0f;
    // no extinction, even to infinity: everything passes with weight 1
    for (const float u : {0.0f, 0.3f, 0.9f}) {
        // A try with rate 0 gives an infinite distance, which is not below the infinite d, so it
        // passes like a flight that never tried.
        const free_flight_t f = sample_free_flight(none, INFINITY, u, nowhere_at_origin);
        EXPECT_FALSE(f.scatter);
        EXPECT_EQ(f.pdf_scatter, 0.0f);
        EXPECT_EQ(f.pdf_pass, 1.0f);
        EXPECT_EQ(f.weight[lanes - 1], 1.0f);
    }
    // an escaping ray through lanes of which some do not attenuate: those transmit fully, the rest not at all
    const homogeneous_coefficients_t c = lane_coefficients(0, 0.5f, 1.0f);
    // u = 0.8 is above the weight of 0.5, so the flight goes to infinity without a try. Half of
    // the pass probability comes from not trying, which keeps the divisor well above 0 and the
    // weights finite.
    const free_flight_t far = sample_free_flight(c, INFINITY, 0.8f, nowhere_at_origin);
    EXPECT_FALSE(far.scatter);
    for (int i = 0; i < lanes; ++i) {
        EXPECT_TRUE(std::isfinite(far.weight[i])) << i;
        EXPECT_EQ(far.weight[i] > 0.0f, i == 1) << i;
    }
    float end = 0, end_reverse = 0, pass = 0;
    const spectral_value_t through = homogeneous_segment(c, INFINITY, end, end_reverse, pass);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(through[i], i == 1 ? 1.0f : 0.0f) << i;
    // In each lane either the transmittance or the extinction is 0, so the density of ending there
    // vanishes.
    EXPECT_EQ(end, 0.0f);

    // below 1e-20 in every lane: no weight, no transmittance
    homogeneous_coefficients_t dense = c;
    // Over a length of 1 the transmittance is e^-100, far below the threshold, and u = 0.99 makes
    // the flight cross the whole segment. Both functions then return early, with the reverse
    // density left at 0.
    dense.sigma_t = dense.sigma_s = spectral_value_t(100.0f);
    const free_flight_t opaque = sample_free_flight(dense, 1.0f, 0.99f, nowhere_at_origin);
    EXPECT_EQ(opaque.weight[0], 0.0f);
    EXPECT_EQ(opaque.pdf_scatter_reverse, 0.0f);
    EXPECT_EQ(homogeneous_segment(dense, 1.0f, end, end_reverse, pass)[0], 0.0f);
    EXPECT_EQ(end_reverse, 0.0f);

    // u at or above the weight never tries; weight 1 always tries and its pass probability is P
    const free_flight_t skipped = sample_free_flight(c, 2.0f, 0.5f, nowhere_at_origin);
    EXPECT_FALSE(skipped.scatter);
    EXPECT_EQ(skipped.s, 2.0f);
    homogeneous_coefficients_t always = c;
    always.weight = 1.0f;
    // With weight 1 there is no share of flights that never try, so the pass probability is the
    // plain one without any mixing.
    const free_flight_t tried = sample_free_flight(always, 0.5f, 0.999f, nowhere_at_origin);
    EXPECT_FALSE(tried.scatter);
    EXPECT_NEAR(tried.pdf_pass, flight_densities(always, 0.5f).pass, 1e-7f);

    // fixed density: the distance ignores σt and the weight divides by w ρ e^(-ρ s)
    homogeneous_coefficients_t fixed = c;
    fixed.strategy = 1;
    fixed.density = 0.5f;
    fixed.weight = 0.8f;
    // The number is rescaled to 0.4 / 0.8 = 0.5 before the distance is drawn, giving s = ln 2 /
    // 0.5, about 1.386.
    const free_flight_t e = sample_free_flight(fixed, 100.0f, 0.4f, nowhere_at_origin);
    ASSERT_TRUE(e.scatter);
    EXPECT_NEAR(e.s, -std::log(1.0f - 0.5f) / 0.5f, 1e-5f);
    // The weight still uses each lane's own coefficients: lane 0 gives e^(-0.2 * 1.386) * 0.06 /
    // 0.2, about 0.227.
    for (int i = 0; i < lanes; ++i)
        EXPECT_NEAR(e.weight[i],
                    std::exp(-c.sigma_t[i] * e.s) * c.sigma_s[i] / (0.8f * 0.5f * std::exp(-0.5f * e.s)), 1e-5f);

    // a point that rounds onto the origin passes at that short distance
    const free_flight_t same = sample_free_flight(always, 2.0f, 0.001f, [](float) { return true; });
    EXPECT_FALSE(same.scatter);
    EXPECT_LT(same.s, 2.0f);
    EXPECT_NEAR(same.weight[0], std::exp(-c.sigma_t[0] * same.s) / same.pdf_pass, 1e-6f);
}

TEST(HomogeneousMedium, NodeScattersThroughItsPhaseFunction)
{
    medium_fixture_t f;
    // Constant inputs of 0.6 and 0.2 give every lane an extinction of 0.8, so the expected
    // distance does not depend on which lane the mixture picks.
    f.set_spectrum(P::sigma_s_plug, 0.6f);
    f.set_spectrum(P::sigma_a_plug, 0.2f);
    // With weight 1 every number tries and u is not rescaled, which keeps the expected values
    // below short.
    f.set_float(P::sampling_weight_plug, 1.0f);
    const ray_t segment = make_ray({1, 2, 3, 0}, {0, 0, 2, 0}, 0.5f, 3.0f);
    float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
    bsdf_t* phase = nullptr;
    const spectral_value_t w =
        f.medium().sample_distance(segment, 0.2f, t, phase, pdf_scatter, pdf_reverse, pdf_pass, f.at.context);
    // The phase function comes from the plug's default source, as the test connects none. The
    // assertion has to stop the test here, since the next line reads through the pointer.
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->flags, 12u);
    // the mixture spends u's first digit on the lane: the rest is the number of the flight
    const float v = lanes * 0.2f - std::floor(lanes * 0.2f);
    const float s = -std::log(1.0f - v) / 0.8f;
    // The distance is reported along the ray, so the flight s is added to the segment's start at
    // 0.5.
    EXPECT_NEAR(t, 0.5f + s, 1e-5f);
    EXPECT_NEAR(pdf_scatter, 0.8f * std::exp(-0.8f * s), 1e-5f);
    EXPECT_EQ(pdf_reverse, pdf_scatter);
    // The transmittance cancels between weight and density, leaving sigma_s / sigma_t = 0.6 / 0.8.
    EXPECT_NEAR(w[0], 0.75f, 1e-5f);
    // passing: t is the segment's end and the weight T / pdf_pass
    const spectral_value_t through =
        f.medium().sample_distance(segment, 0.99f, t, phase, pdf_scatter, pdf_reverse, pdf_pass, f.at.context);
    // The pointer still holds the first call's function, so this also checks that sample_distance
    // clears it.
    EXPECT_EQ(phase, nullptr);
    EXPECT_EQ(t, 3.0f);
    // Multiplying the weight by its probability leaves the transmittance over the length 3 - 0.5 =
    // 2.5, which is e^-2, about 0.135.
    EXPECT_NEAR(through[0] * pdf_pass, std::exp(-0.8f * 2.5f), 1e-6f);
    EXPECT_NEAR(f.medium().transmittance(segment, f.at.context)[lanes - 1], std::exp(-0.8f * 2.5f), 1e-6f);
}

TEST(HomogeneousMedium, BadCoefficientsGiveDefinedResults)
{
    for (const float bad : {-3.0f, NAN, INFINITY, -INFINITY}) {
        medium_fixture_t f;
        f.set_spectrum(P::sigma_s_plug, bad);
        // Positive infinity is paired with a finite absorption, so one case has a single bad input
        // while the other cases have two.
        f.set_spectrum(P::sigma_a_plug, bad == INFINITY ? 0.5f : bad);
        // The lengths cover an empty segment, a finite one and a ray that escapes. Infinite length
        // is where 0 times infinity could otherwise arise.
        for (const float t_far : {0.0f, 2.0f, INFINITY}) {
            const ray_t segment = make_ray({0, 0, 0, 0}, {1, 0, 0, 0}, 0.0f, t_far);
            const spectral_value_t T = f.medium().transmittance(segment, f.at.context);
            EXPECT_TRUE(T[0] >= 0.0f && T[0] <= 1.0f) << bad << " " << t_far;
            // u = 0 draws a flight of length 0 wherever the rate is positive, which lands on the
            // origin and passes. NaN fails the comparison with the weight, so it never tries and
            // also passes.
            for (const float u : {0.0f, 0.4f, 0.95f, NAN}) {
                float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
                bsdf_t* phase = nullptr;
                const spectral_value_t w = f.medium().sample_distance(segment, u, t, phase, pdf_scatter, pdf_reverse,
                                                                      pdf_pass, f.at.context);
                // No exact values are expected here, just finite densities and a finite weight
                // that is not negative.
                EXPECT_TRUE(std::isfinite(w[0]) && w[0] >= 0.0f) << bad << " " << t_far << " " << u;
                EXPECT_TRUE(std::isfinite(pdf_scatter) && std::isfinite(pdf_pass)) << bad << " " << u;
            }
            float end = 0, end_reverse = 0, pass = 0;
            // Evaluating the same segment without sampling has to stay within the same bounds,
            // with a transmittance between 0 and 1.
            const spectral_value_t through = f.medium().evaluate_segment(segment, end, end_reverse, pass, f.at.context);
            EXPECT_TRUE(through[0] >= 0.0f && through[0] <= 1.0f && std::isfinite(end) && std::isfinite(pass));
        }
    }
}

} // namespace
} // namespace quorvel
