// BlackbodySPD: Planck's law at known temperatures, the node's inputs and defaults, the interfaces it
// answers and lists, bad temperatures and scales, and its body.
#include "core/values/blackbody_spd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/scene/hit.h"
#include "core/values/wavelength_node_testing.h"

namespace {

using namespace spectrum_testing;
using iface::query;

// Planck's exitance in double precision, with the node's normalisation: an independent reference.
double planck(double lambda_nm, double temperature)
{
    // c1 is 2 pi h c^2 and c2 is h c / k_B, both in SI units, so the wavelength is converted to
    // metres below and the header's factor of 1e45 has no counterpart here.
    const double c1 = 3.74183e-16; // W m^2
    const double c2 = 0.014388;    // m K
    const double l = lambda_nm * 1e-9;
    // std::expm1 keeps full precision where the exponent is small, as at 720 nm and 50000 K, where
    // it is 0.40. The two leading factors multiply to the 5.1465E-15 of blackbody_factor.
    return 1.2866290e-5 * 4.0e-10 * c1 / std::pow(l, 5) / std::expm1(c2 / (l * temperature));
}

// A new node, updated once, with its inputs set through their Float nodes.
iptr<api::i_node1_t> blackbody(float temperature = 6500.0f, float scale = 1.0f)
{
    // The Float nodes are looked up after a first update. The second update is needed because
    // set_value alone leaves the node's copied temperature and scale as they were.
    auto node = registered(api::clsids::BlackbodySPD);
    node->update(nullptr, false);
    query<api::i_float_t>(source_of<iface::i_unknown_t>(node, "temperature"))->set_value(temperature);
    query<api::i_float_t>(source_of<iface::i_unknown_t>(node, "scale"))->set_value(scale);
    node->update(nullptr, false);
    return node;
}

// The node must have been updated before this call, since evaluation uses the copied temperature
// and scale, not the Float nodes. One wavelength is set, so reading lane 0 is enough.
float illuminant_at(const iptr<api::i_node1_t>& node, float lambda)
{
    const context_at_t at(lambda);
    return query<i_spectrum_t>(node)->evaluate_illuminant(at.context)[0];
}

TEST(BlackbodySpectrum, ValuesOfThePublishedExamples)
{
    struct case_t {
        float temperature, lambda, expected;
    };
    // Worked through for 6500 K at 560 nm: x = 1.4388E7 / 6500 / 560 = 3.9527 and exp(x) - 1 =
    // 51.078; blackbody_factor / 560^5 = 34.967, and 34.967 / 51.078 = 0.68458.
    const case_t cases[] = {{6500, 380, 0.71970f}, {6500, 450, 0.76813f}, {6500, 560, 0.68458f},
                            {6500, 600, 0.63478f}, {6500, 720, 0.48229f}, {1000, 560, 2.4288E-10f},
                            {20000, 560, 13.380f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.temperature << " K at " << c.lambda << " nm");
        // The tolerance is relative because the expected values run from 2.4E-10 to 13.4; a fixed
        // one that suits 13.4 would accept even 0 at 1000 K.
        EXPECT_NEAR(illuminant_at(blackbody(c.temperature), c.lambda), c.expected, 5e-5f * c.expected);
    }
}

TEST(BlackbodySpectrum, FollowsPlancksLawAcrossTemperaturesAndWavelengths)
{
    // The hardest case for the exponential is 800 K at 380 nm, where x = 47.3, still well under
    // the 88 from which blackbody_radiance returns 0.
    for (float temperature : {800.0f, 1000.0f, 2700.0f, 5778.0f, 6500.0f, 10000.0f, 20000.0f, 50000.0f}) {
        for (float first : {380.0f, 550.0f}) {
            // The two starting points give sets over 380-550 nm and 550-720 nm, which together
            // span the 380-720 nm range used by the other tests.
            const spectral_value_t lambda = spread(first, first + 170.0f);
            // Calls the function without a node, so that a failure here points to the formula and
            // not to plugs or updates. The scale of 3 checks that the scale enters as a plain
            // factor.
            const spectral_value_t path = blackbody_radiance(lambda, temperature, 3.0f);
            for (int i = 0; i < lanes; ++i)
                EXPECT_NEAR(path[i], 3.0 * planck(lambda[i], temperature), 2e-5 * 3.0 * planck(lambda[i], temperature))
                    << temperature << " K at " << lambda[i] << " nm";
        }
    }
    // Wien's displacement law: at 5000 K the curve peaks at 2.8977719e6 / 5000 = 579.6 nm
    const float peak = 2.8977719e6f / 5000.0f;
    // The temporary array lives until the end of the full expression, so the pointer from data()
    // stays valid during load.
    const auto around = blackbody_radiance(basic_spectral_value_t<4>::load(std::array<float, 4>{
                                               peak - 20.0f, peak - 2.0f, peak + 2.0f, peak + 20.0f}
                                                                                  .data()),
                                           5000.0f, 1.0f);
    const float at_peak = blackbody_radiance(basic_spectral_value_t<1>(peak), 5000.0f, 1.0f)[0];
    // The curve is flat at its top: 2 nm away it has dropped by only about 3 parts in 100,000.
    // That is still hundreds of times the float rounding step, so a strict comparison holds.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(around[i], at_peak);
}

TEST(BlackbodySpectrum, BothReadingsAndEveryPlaceGiveTheSameSpectrum)
{
    auto node = blackbody(4000.0f, 2.5f);
    const context_at_t at(spread(380.0f, 720.0f));
    // Taken from the same wavelengths that the context holds, so both sides run the same formula
    // on the same floats and can be compared for exact equality.
    const spectral_value_t expected = blackbody_radiance(at.sample.wavelengths.lambda, 4000.0f, 2.5f);
    const surface_hit_t hit{};
    const point_2d_t point{0.25f, 0.75f};
    // Hit and point are arbitrary: the spectrum depends on the wavelengths alone, so the surface,
    // 2D and lat-long readings must not differ from the plain one.
    const spectral_value_t readings[] = {
        query<i_spectrum_t>(node)->evaluate_illuminant(at.context),
        query<i_spectrum_t>(node)->evaluate_reflectance(at.context),
        query<i_surface_spectrum_t>(node)->evaluate_illuminant(hit, at.context),
        query<i_surface_spectrum_t>(node)->evaluate_reflectance(hit, at.context),
        query<i_2d_spectrum_t>(node)->evaluate_illuminant(point, at.context),
        query<i_2d_spectrum_t>(node)->evaluate_reflectance(point, at.context),
        query<i_latlong_spectrum_t>(node)->evaluate_illuminant(point, at.context),
        query<i_latlong_spectrum_t>(node)->evaluate_reflectance(point, at.context),
    };
    for (const spectral_value_t& reading : readings)
        for (int i = 0; i < lanes; ++i)
            EXPECT_EQ(reading[i], expected[i]);

    // The quadrature path has its own overrides and runs the template with the quadrature's lane
    // count, so it needs a check of its own against the same formula.
    const auto quadrature_reading = query<i_pspectrum_t>(node)->evaluate_reflectance(quadrature());
    const auto quadrature_expected = blackbody_radiance(quadrature().lambda, 4000.0f, 2.5f);
    for (int i = 0; i < quadrature_lanes; ++i) {
        EXPECT_EQ(quadrature_reading[i], quadrature_expected[i]);
        EXPECT_EQ(query<i_pspectrum_t>(node)->evaluate_illuminant(quadrature())[i], quadrature_expected[i]);
    }
}

TEST(BlackbodySpectrum, ScalarReadingsAreItsLuminance)
{
    auto node = blackbody();
    // the 16-band estimate and 683 x the integral of P y over 380-720 nm
    EXPECT_NEAR(spectral_luminance(query<i_pspectrum_t>(node)->evaluate_illuminant(quadrature()), quadrature()),
                49682.0f, 5.0f);

    // averaged over path sets, the per-path luminance estimates the same integral
    std::mt19937 generator(7);
    // The generator's fixed seed repeats the same draws on each run, so the averaged result below
    // does not pass or fail by chance.
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    // The sum reaches about 20000 x 49670 = 9.9E8. Neighbouring floats are 64 apart there, so a
    // float sum would lose part of each addend; double does not.
    double sum = 0.0;
    const int paths = 20000;
    for (int k = 0; k < paths; ++k) {
        spectral_value_t u;
        for (int i = 0; i < lanes; ++i)
            u[i] = uniform(generator);
        pixel_sample_t sample{};
        // The wavelengths have to be filled in before the context is used: a value-initialised
        // sample would hold zeros and give a luminance of 0.
        fill_wavelength_set(sample.wavelengths, u, 0.0f);
        render_context_t context(0, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The context points to the sample and does not own it, so both are made inside the loop
        // and the sample, declared first, outlives the context.
        context.pixel_sample = &sample;
        const float y = query<i_surface_numeric_t>(node)->evaluate(surface_hit_t{}, context);
        EXPECT_EQ(query<i_2d_numeric_t>(node)->evaluate({0.5f, 0.5f}, context), y);
        sum += y;
    }
    // A random average scatters around the integral, hence 1 percent here, about 497, against the
    // fixed 5 allowed for the 16-band estimate above.
    EXPECT_NEAR(sum / paths, 49670.0, 49670.0 * 0.01);

    // the context's lane weight takes part
    const context_at_t at(560.0f);
    const float unweighted = query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context);
    // Not const, unlike the context before it, because its weight is changed after construction.
    // Half the weight in each lane must halve the sum over the lanes.
    context_at_t weighted(560.0f);
    weighted.context.lane_weight = spectral_value_t(0.5f);
    EXPECT_FLOAT_EQ(query<i_2d_numeric_t>(node)->evaluate({0, 0}, weighted.context), 0.5f * unweighted);
}

TEST(BlackbodySpectrum, ConstantOverTheSurfaceForBumpsAndSampling)
{
    auto node = blackbody();
    const context_at_t at(500.0f);
    // A spectrum that does not vary over the surface has no slope, so a bump taken from it leaves
    // the normal alone; hence exactly 0 in both directions.
    const auto gradient = query<i_surface_numeric_t>(node)->gradient(surface_hit_t{}, at.context);
    EXPECT_EQ(gradient, (gradient_t{0.0f, 0.0f}));
    for (const point_2d_t& u : {point_2d_t{0.0f, 0.0f}, point_2d_t{0.3f, 0.9f}}) {
        // Sampling a constant is uniform sampling of the unit square: the random point comes back
        // unchanged with a density of 1, and pdf() must report the same density for that point.
        for (const sample_2d_t s : {query<i_y_samplable_2d_t>(node)->sample(u), query<i_y_samplable_latlong_t>(node)->sample(u)}) {
            EXPECT_EQ(s.point, u);
            EXPECT_EQ(s.pdf, 1.0f);
        }
        EXPECT_EQ(query<i_y_samplable_2d_t>(node)->pdf(u), 1.0f);
        EXPECT_EQ(query<i_y_samplable_latlong_t>(node)->pdf(u), 1.0f);
    }
}

TEST(BlackbodySpectrum, NewNodeTakesDefaultsAndFollowsItsInputs)
{
    // Created without an update, so the checks that follow see the member initialisers and not
    // values copied from the inputs.
    iptr<api::i_node1_t> node;
    ASSERT_TRUE(value_testing::registry()->create(api::clsids::BlackbodySPD, nullptr, nullptr, api::i_node1_t::iid,
                                                  node.slot()));
    auto& imp = imp_of<blackbody_spd_t>(node);
    EXPECT_EQ(imp.temperature(), 6500.0f);
    EXPECT_EQ(imp.scale(), 1.0f);
    EXPECT_TRUE(imp.is_dirty());
    ASSERT_EQ(node->plugs().size(), 2u);
    // The positions match plug_index_t, scale at 0 and temperature at 1; on_plug_update relies on
    // this order.
    EXPECT_EQ(node->plugs().at(0)->name(), "scale");
    EXPECT_EQ(node->plugs().at(1)->name(), "temperature");

    node->update(nullptr, false);
    EXPECT_EQ(source_of<quorvel::i_float_t>(node, "scale")->value(), 1.0f);
    EXPECT_EQ(source_of<quorvel::i_float_t>(node, "temperature")->value(), 6500.0f);

    // a change of a source reaches the node, which copies it at its next update
    query<api::i_float_t>(source_of<iface::i_unknown_t>(node, "temperature"))->set_value(3000.0f);
    EXPECT_TRUE(imp.is_dirty());
    EXPECT_EQ(imp.temperature(), 6500.0f);
    node->update(nullptr, false);
    EXPECT_EQ(imp.temperature(), 3000.0f);

    // a new source replaces the old one
    auto plug = node->find_plug("scale");
    // Copied out of the connection set first, because disconnect removes the element that begin()
    // refers to.
    auto old_source = *plug->connections().begin();
    iptr<api::i_node1_t> replacement;
    ASSERT_TRUE(quorvel::float_t::create(nullptr, 7.0f, api::i_node1_t::iid, replacement.slot()));
    ASSERT_TRUE(node->disconnect(plug, old_source));
    ASSERT_TRUE(node->connect(plug, replacement));
    // The new source reaches scale() in two steps: on_plug_update swaps the held pointer, then
    // on_update copies its value. A 1 here instead of 7 would mean that the old pointer was still
    // in use.
    node->update(nullptr, false);
    EXPECT_EQ(imp.scale(), 7.0f);
}

TEST(BlackbodySpectrum, AnswersAndListsItsInterfaces)
{
    const auto registry = value_testing::registry();
    const auto& info = registry->class_info(api::clsids::BlackbodySPD);
    EXPECT_EQ(any_map_get<std::string>(info, "class_name"), "BlackbodySPD");
    EXPECT_EQ(any_map_get<std::string>(info, "ui-name"), "Blackbody SPD");
    const iface::guid_set listed{api::iids::i_node1_t,      api::iids::i_spd_t,          api::iids::i_blackbody_spd_t,
                                 iids::i_pspectrum_t,        iids::i_spectrum_t,          iids::i_surface_spectrum_t,
                                 iids::i_2d_numeric_t,       iids::i_2d_spectrum_t,       iids::i_y_samplable_2d_t,
                                 iids::i_latlong_spectrum_t, iids::i_y_samplable_latlong_t, iface::i_serializable_t::iid};
    // The sets are compared whole, so a missing id fails as well as an extra one. A change to the
    // list in class_data has to be made here too.
    EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"), listed);

    auto node = registered(api::clsids::BlackbodySPD);
    EXPECT_EQ(node->supported_interfaces(), listed);
    for (const iface::guid_t& id : listed) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_TRUE(node->query_interface(id, answer.slot()));
    }
    // answered, but not listed: a plug that asks for it refuses the node while it takes a Float
    EXPECT_TRUE(query<i_surface_numeric_t>(node));
    auto consumer = node_testing::make<node_testing::mixer_t>("consumer");
    auto plug = consumer->find_plug("second");
    plug->set_accepted_interfaces({iids::i_surface_numeric_t});
    EXPECT_FALSE(consumer->can_connect(plug, node));
    // The control for the line before: the same plug accepts a Float, so the refusal comes from
    // what the blackbody node lists and not from the plug.
    EXPECT_TRUE(consumer->can_connect(plug, registered(api::clsids::Float)));
    for (const iface::guid_t& id : {iids::i_3d_spectrum_t, iids::i_rgb_color_t, api::iids::i_regular_spd_t}) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_FALSE(node->query_interface(id, answer.slot()));
    }

    const iface::any_map& temperature = node->plug_info("temperature");
    EXPECT_EQ(any_map_get<std::string>(temperature, "slider_scale"), "linear");
    EXPECT_EQ(any_map_get<float>(temperature, "min"), 1000.0f);
    EXPECT_EQ(any_map_get<float>(temperature, "slider_max"), 20000.0f);
    const iface::any_map& scale = node->plug_info("scale");
    EXPECT_EQ(any_map_get<std::string>(scale, "widget_type"), "edit+slider");
    EXPECT_EQ(any_map_get<float>(scale, "max"), 1E15f);
    EXPECT_EQ(any_map_get<float>(scale, "min"), 1E-9f);
    EXPECT_EQ(any_map_get<const std::vector<std::string>&>(*node->metadata(), "refs").size(), 2u);
}

// Two guards in blackbody_radiance are exercised: x must be below 88 and the product must be
// finite. Since a comparison with NaN is false, NaN ends as 0 through the same tests.
TEST(BlackbodySpectrum, BadTemperaturesAndScalesGiveFiniteSpectra)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct case_t {
        const char* name;
        float temperature, scale;
        enum { zero, negative } expected;
    };
    // Temperature 0 makes x infinite, which fails x < 88. An infinite temperature makes x 0, so
    // the division by exp(0) - 1 = 0 gives infinity; 1e30 K ends the same way, as exp(x) rounds to
    // 1. Scale 0 times that infinity is NaN, also 0. At -6500 K, exp(x) - 1 lies between -1 and 0,
    // so the result is finite and negative.
    const case_t cases[] = {
        {"temperature 0", 0.0f, 1.0f, case_t::zero},
        {"NaN temperature", nan, 1.0f, case_t::zero},
        {"infinite temperature", inf, 1.0f, case_t::zero},
        {"temperature beyond float range of the result", 1e30f, 1.0f, case_t::zero},
        {"NaN scale", 6500.0f, nan, case_t::zero},
        {"infinite scale", 6500.0f, inf, case_t::zero},
        {"scale 0 with an infinite temperature", inf, 0.0f, case_t::zero},
        {"negative temperature", -6500.0f, 1.0f, case_t::negative},
        {"negative scale", 6500.0f, -1.0f, case_t::negative},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = blackbody(c.temperature, c.scale);
        const context_at_t at(spread(380.0f, 720.0f));
        const spectral_value_t values = query<i_spectrum_t>(node)->evaluate_illuminant(at.context);
        for (int i = 0; i < lanes; ++i) {
            if (c.expected == case_t::zero)
                EXPECT_EQ(values[i], 0.0f);
            else
                EXPECT_TRUE(std::isfinite(values[i]) && values[i] < 0.0f) << values[i];
        }
        // The luminance adds up the lanes, so a single NaN or infinite lane would spoil it; this
        // checks the sum as well as its parts.
        EXPECT_TRUE(std::isfinite(query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context)));
        const auto sixteen = query<i_pspectrum_t>(node)->evaluate_illuminant(quadrature());
        for (int i = 0; i < quadrature_lanes; ++i)
            EXPECT_TRUE(std::isfinite(sixteen[i]));
    }

    // a scale far beyond the slider is applied where the product stays in float range
    EXPECT_NEAR(illuminant_at(blackbody(1000.0f, 1e30f), 560.0f), 2.4288E20f, 1e-4f * 2.4288E20f);

    // a context whose sampler has not handed out a pixel sample holds wavelengths of 0
    const render_context_t unset(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A wavelength of 0 is raised to 0.1 nm, so x = 1.4388E7 / 6500 / 0.1, about 22135. That is
    // far beyond 88, and each lane is 0.
    const spectral_value_t values = query<i_spectrum_t>(blackbody())->evaluate_reflectance(unset);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(values[i], 0.0f);
}

TEST(BlackbodySpectrum, BodyIsTheNodeBodyAloneAndTheInputsTravelInTheirFloats)
{
    iptr<api::i_node1_t> fresh;
    // Not updated before writing, so the expected stream describes just the two plugs with their
    // names and accepted interfaces.
    ASSERT_TRUE(create_default_node<blackbody_spd_t>(nullptr, nullptr, api::i_node1_t::iid, fresh.slot()));
    EXPECT_EQ(test_bytes::to_hex(node_testing::write_all(fresh)),
              test_bytes::to_hex(new_node_stream(api::clsids::BlackbodySPD,
                                                 {{"scale", {iids::i_float_t}}, {"temperature", {iids::i_float_t}}})));

    // made to be read: no plugs, and nothing after the node body
    iptr<iface::i_unknown_t> empty;
    ASSERT_TRUE(iface::deserialize_object<blackbody_spd_t>(nullptr, nullptr, empty));
    EXPECT_EQ(test_bytes::to_hex(value_testing::body_of(empty)),
              test_bytes::to_hex(test_bytes::hex(value_testing::unused_node_body)));

    auto node = blackbody(2700.0f, 40.0f);
    auto read = round_trip(node);
    ASSERT_TRUE(read);
    auto& imp = imp_of<blackbody_spd_t>(read);
    // not stored: the read node starts from the defaults until its first update
    EXPECT_EQ(imp.temperature(), 6500.0f);
    ASSERT_EQ(read->plugs().size(), 2u);
    // The temperature arrives through the Float node stored with the connection, which is why it
    // is already there while the node's own copy still holds 6500.
    EXPECT_EQ(source_of<quorvel::i_float_t>(read, "temperature")->value(), 2700.0f);
    read->update(nullptr, false);
    EXPECT_EQ(imp.temperature(), 2700.0f);
    EXPECT_EQ(imp.scale(), 40.0f);
}

} // namespace
