// RegularSPD: filling the table evenly or from pairs, its scale input, readings at and between samples,
// refused input from the application and from streams, and its body.
#include "core/values/regular_spd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/scene/hit.h"
#include "core/values/blackbody_spd.h"
#include "core/values/wavelength_node_testing.h"
#include "object_model/streams.h"

namespace {

using namespace spectrum_testing;
using iface::query;
using test_bytes::hex;

// The first lanes at the given wavelengths, the others at the last one.
spectral_value_t lanes_at(std::initializer_list<float> wavelengths)
{
    // Starts with every lane at the last wavelength, so the list must hold at least one.
    spectral_value_t lambda(*(wavelengths.end() - 1));
    int i = 0;
    // Wavelengths beyond the number of lanes are dropped, which keeps the index inside the value.
    for (float w : wavelengths)
        if (i < lanes)
            lambda[i++] = w;
    return lambda;
}

// The update is what makes the node look up its scale input. Without it each reading is 0,
// whatever the table holds.
iptr<api::i_node1_t> updated_regular_spd()
{
    auto node = registered(api::clsids::RegularSPD);
    node->update(nullptr, false);
    return node;
}

// Gives the tests the implementation behind the interface, for what no interface shows here, such
// as the table and the dirty flag.
regular_spd_imp_t& imp(const iptr<api::i_node1_t>& node) { return imp_of<regular_spd_t>(node); }

// Copies the samples into a vector so that expectations compare length and contents in one step.
std::vector<float> values_of(const regular_spectrum_table_t& table)
{
    return std::vector<float>(table.values(), table.values() + table.count());
}

// Here the scale input is present and the table is empty, so the zeros come from the table having
// fewer than two samples. The last part turns this round, with a filled table and no scale.
TEST(RegularSpectrum, NewNodeReadsZeroEverywhere)
{
    auto node = updated_regular_spd();
    EXPECT_EQ(imp(node).table().count(), 0);
    // the default scale is a white RGB colour of intensity 1
    auto scale = source_of<api::i_rgb_spectrum_t>(node, "scale");
    // Stops the test here, since the next steps call through this pointer.
    ASSERT_TRUE(scale);
    float intensity = 0;
    sml::float3 color{};
    scale->get_value(intensity, color);
    EXPECT_EQ(intensity, 1.0f);
    EXPECT_EQ(color, (sml::float3{1, 1, 1}));

    const context_at_t at(spread(380.0f, 720.0f));
    for (const spectral_value_t& v : {query<i_spectrum_t>(node)->evaluate_illuminant(at.context),
                                      query<i_spectrum_t>(node)->evaluate_reflectance(at.context)})
        for (int i = 0; i < lanes; ++i)
            EXPECT_EQ(v[i], 0.0f);
    // The single-number reading has to be 0 as well, being derived from the spectrum.
    EXPECT_EQ(query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context), 0.0f);
    const auto sixteen = query<i_pspectrum_t>(node)->evaluate_illuminant(quadrature());
    for (int i = 0; i < quadrature_lanes; ++i)
        EXPECT_EQ(sixteen[i], 0.0f);

    // before its first update it has no scale input and reads 0 as well
    auto fresh = registered(api::clsids::RegularSPD);
    // The samples are 1 across 400 to 700 nm, so a reading of 0 can only come from the scale input
    // that has not been looked up yet.
    const float one[] = {1, 1};
    query<api::i_regular_spd_t>(fresh)->set_regular(2, 400, 700, one, 1);
    EXPECT_EQ(query<i_spectrum_t>(fresh)->evaluate_illuminant(at.context)[0], 0.0f);
    EXPECT_EQ(query<i_pspectrum_t>(fresh)->evaluate_reflectance(quadrature())[0], 0.0f);
}

TEST(RegularSpectrum, EvenSamplesAreReadAtAndBetweenThemTimesTheScale)
{
    auto node = updated_regular_spd();
    const float values[] = {1, 2, 3};
    // The last argument doubles the samples as they are stored. The connected scale stays white,
    // so the two factors can be told apart.
    query<api::i_regular_spd_t>(node)->set_regular(3, 400, 600, values, 2);
    const regular_spectrum_table_t& table = imp(node).table();
    EXPECT_EQ(values_of(table), (std::vector<float>{2, 4, 6}));
    // Three samples have two gaps, so the step is (600 - 400) / 2.
    EXPECT_EQ(table.step(), 100.0f);

    // lanes at 399, 450, 600 and 601 nm: below, between, at the end, above
    const context_at_t at(lanes_at({399.0f, 450.0f, 600.0f, 601.0f}));
    const spectral_value_t illuminant = query<i_spectrum_t>(node)->evaluate_illuminant(at.context);
    const spectral_value_t reflectance = query<i_spectrum_t>(node)->evaluate_reflectance(at.context);
    const auto& set = at.sample.wavelengths;
    // 450 nm lies halfway between the stored 2 and 4, which gives 3. At 600 nm the position is 2,
    // but the cell is held at 1, the last one with a right neighbour, and a weight of 1 gives 4 +
    // 1 * (6 - 4) = 6 without reading past the end. 399 and 601 nm are outside the range.
    const float expected_s[] = {0.0f, 3.0f, 6.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(set.lambda[i]);
        // with a white scale: S times the white row of the basis of each reading
        EXPECT_FLOAT_EQ(illuminant[i], expected_s[i] * set.illuminant_basis()[basis_white][i]);
        EXPECT_FLOAT_EQ(reflectance[i], expected_s[i] * set.reflectance_basis()[basis_white][i]);
    }
    // The node does not depend on position, so any hit or point will do. The surface, 2D and
    // latlong readings must equal the plain one exactly.
    const surface_hit_t hit{};
    const point_2d_t point{0.5f, 0.5f};
    const spectral_value_t elsewhere[] = {query<i_surface_spectrum_t>(node)->evaluate_illuminant(hit, at.context),
                                          query<i_2d_spectrum_t>(node)->evaluate_illuminant(point, at.context),
                                          query<i_latlong_spectrum_t>(node)->evaluate_illuminant(point, at.context)};
    for (const spectral_value_t& v : elsewhere)
        for (int i = 0; i < lanes; ++i)
            EXPECT_EQ(v[i], illuminant[i]);
    // The numeric reading is the luminance of the illuminant reading, not of the reflectance one.
    EXPECT_FLOAT_EQ(query<i_surface_numeric_t>(node)->evaluate(hit, at.context),
                    spectral_luminance(illuminant, at.context));

    // the 16-band readings take the scale's 16-band readings
    const auto sixteen = query<i_pspectrum_t>(node)->evaluate_reflectance(quadrature());
    // The table's own lookup serves as the reference here, multiplied by the white row of the
    // quadrature's reflectance basis at the same lane.
    for (int i = 0; i < quadrature_lanes; ++i)
        EXPECT_FLOAT_EQ(sixteen[i], table.value_at(quadrature().lambda[i]) *
                                        quadrature().reflectance_basis()[basis_white][i]);
}

// The lane loops read every table as the table's own lookup does, at the edges and beyond them too.
TEST(RegularSpectrum, LaneReadingsAgreeWithTheTableLookup)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Each table takes its first `count` values from here, so no case may ask for more than five.
    // The negative value shows that readings are not clamped at 0.
    const float samples[] = {0.5f, 2.0f, -1.0f, 4.0f, 3.0f};
    struct table_case_t {
        const char* name;
        std::int32_t count;
        float lambda_min, lambda_max;
    };
    // These go through allocate directly because set_regular refuses zero-width, reversed and
    // infinite ranges and empties the table for one sample. Such tables can still arrive from a
    // stream, so the lane loops have to cope with them.
    const table_case_t tables[] = {{"five samples", 5, 400, 700},
                                   {"two samples", 2, 380, 720},
                                   {"zero-width range", 3, 500, 500},
                                   {"reversed range", 4, 700, 400},
                                   {"one sample", 1, 500, 500},
                                   {"infinite range", 3, -inf, inf}};
    // Holds points on, just inside and just outside the bounds, plus values that are no usable
    // wavelength. In the five-sample table the step is 75 nm, so 475 and 625 nm fall on samples 1
    // and 3, and 700 nm needs the last cell with a weight of 1.
    const float wavelengths[] = {0.0f, 379.9f, 380.0f, 399.99f, 400.0f, 400.01f, 475.0f, 500.0f, 549.999f,
                                 625.0f, 699.99f, 700.0f, 700.01f, 720.0f, 1e30f, -5.0f, nan, inf, -inf};
    for (const table_case_t& c : tables) {
        SCOPED_TRACE(c.name);
        regular_spectrum_table_t table;
        float* values = table.allocate(c.count, c.lambda_min, c.lambda_max);
        for (std::int32_t k = 0; k < c.count; ++k)
            values[k] = samples[k];
        for (float lambda : wavelengths) {
            // One lane is enough, since each lane is computed independently of the others.
            const auto lane =
                scaled_table_values(table, basic_spectral_value_t<1>(lambda), basic_spectral_value_t<1>(1.5f));
            const float expected = table.value_at(lambda) * 1.5f;
            // The lane loops turn a product that is not finite into 0, whereas the reference
            // multiplication here may yield NaN or infinity, so the expectation is mapped the same
            // way. The comparison is exact, without tolerance.
            EXPECT_EQ(lane[0], std::isfinite(expected) ? expected : 0.0f) << lambda << " nm";
        }
    }
}

TEST(RegularSpectrum, ScaleInputTakesOnlySpectraWithBothReadings)
{
    auto node = updated_regular_spd();
    // A table of ones from 380 to 720 nm leaves the scale unchanged, so the node's reading below
    // is that of the connected spectrum itself.
    const float values[] = {1, 1};
    query<api::i_regular_spd_t>(node)->set_regular(2, 380, 720, values, 1);
    auto plug = node->find_plug("scale");
    // A source must offer both interfaces, not just one of them, as the next two checks show.
    EXPECT_EQ(plug->accepted_interfaces(), (iface::guid_set{iids::i_spectrum_t, iids::i_pspectrum_t}));
    // the Cauchy spectrum has no 16-band reading
    EXPECT_FALSE(node->can_connect(plug, registered(api::clsids::CauchySpectrum)));
    EXPECT_TRUE(node->can_connect(plug, registered(api::clsids::Float)));

    auto blackbody = registered(api::clsids::BlackbodySPD);
    // The plug already holds its default source, which is taken off before the new one is
    // connected.
    ASSERT_TRUE(node->disconnect(plug, *plug->connections().begin()));
    ASSERT_TRUE(node->connect(plug, blackbody));
    // Repeats the lookup of the scale input. Until then the node still holds the pointers to the
    // source that was just disconnected.
    node->update(nullptr, false);
    const context_at_t at(spread(400.0f, 700.0f));
    const spectral_value_t v = query<i_spectrum_t>(node)->evaluate_reflectance(at.context);
    // The blackbody node is left at its defaults, so this also relies on those matching the two
    // arguments given here.
    const spectral_value_t planck = blackbody_radiance(at.sample.wavelengths.lambda, 6500.0f, 1.0f);
    for (int i = 0; i < lanes; ++i)
        EXPECT_FLOAT_EQ(v[i], planck[i]);
}

// The application fills a node before it joins a project: no edit, no invalidation.
TEST(RegularSpectrum, FillingOpensNoEditAndInvalidatesNothing)
{
    auto node = updated_regular_spd();
    // A node downstream of the spectrum, connected so that an invalidation passed on by the fill
    // would show in its dirty flag.
    auto consumer = node_testing::make<node_testing::mixer_t>("consumer");
    ASSERT_TRUE(consumer->connect(consumer->find_plug("second"), node));
    // Leaves the consumer up to date, otherwise the check of its flag below would say nothing
    // about the fills.
    consumer->update(nullptr, true);
    value_testing::registered_engine_t engine;
    // Cleared after the setup, so whatever the log holds afterwards was caused by the two fills.
    node_testing::hook_log().clear();
    const float values[] = {1, 2, 3};
    const float wavelengths[] = {400, 500, 600};
    query<api::i_regular_spd_t>(node)->set_regular(3, 400, 600, values, 1);
    query<api::i_regular_spd_t>(node)->set_from_pairs(4, 3, wavelengths, values, 1);
    EXPECT_TRUE(node_testing::hook_log().empty());
    EXPECT_FALSE(imp(node).is_dirty());
    EXPECT_FALSE(dynamic_cast<node_imp_t&>(*consumer).is_dirty());
    // Four samples are what the second call asked for, which shows that the calls did replace the
    // table and were not just quiet because they did nothing.
    EXPECT_EQ(imp(node).table().count(), 4);
}

// Covers plain interpolation, sorting, uneven spacing and a grid coarser than the pairs, then the
// end of the range, where rounding matters.
TEST(RegularSpectrum, PairsAreResampledOntoAnEvenGrid)
{
    struct case_t {
        const char* name;
        std::int32_t count;
        std::vector<float> wavelengths, values;
        std::vector<float> expected;
        float lambda_min, lambda_max;
    };
    // In the last case two samples over 400 to 550 nm give a step of 150, so the grid has just the
    // two ends. The pairs at 450 and 500 nm are passed over and not averaged in, which leaves 9
    // and 7.
    const case_t cases[] = {
        {"interpolated between the pairs", 5, {400, 500, 600}, {1, 3, 5}, {1, 2, 3, 4, 5}, 400, 600},
        {"pairs out of order are taken in order", 5, {600, 400, 500}, {5, 1, 3}, {1, 2, 3, 4, 5}, 400, 600},
        {"unevenly spaced pairs", 4, {400, 450, 700}, {0, 10, 35}, {0, 15, 25, 35}, 400, 700},
        {"fewer samples than pairs", 2, {400, 450, 500, 550}, {9, 1, 1, 7}, {9, 7}, 400, 550},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = updated_regular_spd();
        query<api::i_regular_spd_t>(node)->set_from_pairs(c.count, static_cast<std::int32_t>(c.wavelengths.size()),
                                                          c.wavelengths.data(), c.values.data(), 1.0f);
        const regular_spectrum_table_t& table = imp(node).table();
        // The bounds come from the lowest and highest wavelength, not from the first and last pair
        // as given: the second case starts with 600 nm and still begins at 400.
        EXPECT_EQ(table.lambda_min(), c.lambda_min);
        EXPECT_EQ(table.lambda_max(), c.lambda_max);
        ASSERT_EQ(table.count(), c.count);
        for (int k = 0; k < c.count; ++k)
            EXPECT_FLOAT_EQ(table.values()[k], c.expected[static_cast<std::size_t>(k)]) << k;
    }

    // 30 samples over 400-700 nm: the running wavelength passes 700 nm at the last sample, which is
    // taken at 700 nm and holds the last value
    std::vector<float> wavelengths, values;
    // 31 pairs, 10 nm apart, whose values are the squares of their index, so the last one is 30 *
    // 30 = 900. The 30 samples have a step of 300 / 29, about 10.34 nm, which no float holds
    // exactly.
    for (int k = 0; k <= 30; ++k) {
        wavelengths.push_back(400.0f + 10.0f * static_cast<float>(k));
        values.push_back(static_cast<float>(k * k));
    }
    auto node = updated_regular_spd();
    query<api::i_regular_spd_t>(node)->set_from_pairs(30, 31, wavelengths.data(), values.data(), 1.0f);
    const regular_spectrum_table_t& table = imp(node).table();
    ASSERT_EQ(table.count(), 30);
    // Compared exactly, because a sample held at the last wavelength copies that pair's value and
    // does not interpolate. Without the hold, the sample would be extrapolated past 900.
    EXPECT_EQ(table.values()[29], 900.0f);
    EXPECT_EQ(table.values()[0], 0.0f);
    // the scale argument is not applied
    query<api::i_regular_spd_t>(node)->set_from_pairs(30, 31, wavelengths.data(), values.data(), 4.0f);
    // Had the scale of 4 been applied, this would read 3600.
    EXPECT_EQ(imp(node).table().values()[29], 900.0f);
}

TEST(RegularSpectrum, CountsBelowTwoEmptyTheTable)
{
    const float values[] = {1, 2, 3};
    const float wavelengths[] = {400, 500, 600};
    // The smallest int is written as a difference because 2147483648 does not fit an int, so
    // putting a minus sign before it would not give an int either.
    for (std::int32_t count : {1, 0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(count);
        auto node = updated_regular_spd();
        auto table = query<api::i_regular_spd_t>(node);
        // The table is filled before each call that should empty it, so that a count of 0
        // afterwards is the work of that call and not the state of a new node.
        table->set_regular(3, 400, 600, values, 1);
        table->set_regular(count, 400, 600, values, 1);
        EXPECT_EQ(imp(node).table().count(), 0);
        table->set_regular(3, 400, 600, values, 1);
        table->set_from_pairs(count, 3, wavelengths, values, 1);
        EXPECT_EQ(imp(node).table().count(), 0);
        // 500 nm lies in the middle of the former range, where the old samples would have given a
        // reading other than 0.
        const context_at_t at(500.0f);
        EXPECT_EQ(query<i_spectrum_t>(node)->evaluate_illuminant(at.context)[0], 0.0f);
    }
}

TEST(RegularSpectrum, RefusedInputLeavesTheTableAsItWas)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const float good[] = {1, 2, 3};
    const float ascending[] = {400, 500, 600};
    struct case_t {
        const char* name;
        std::function<void(api::i_regular_spd_t&)> call;
    };
    // The value 3e38 is finite by itself and passes the check of the values. It is refused only
    // once the scale of 10 takes it beyond float range.
    const std::vector<float> with_nan{1, nan, 3}, with_inf{1, inf, 3}, huge{1, 3e38f, 3};
    // The repeated 500 counts as sorted and finite, so that case gets through to the check that
    // the wavelengths span a range.
    const std::vector<float> nan_wavelength{400, nan, 600}, same_wavelength{500, 500, 500};
    // Two cases pass the largest count plus one along with an array of three values. The count
    // therefore has to be refused before any value is read, or the call would run past the array.
    const case_t cases[] = {
        {"set_regular: no values", [&](auto& t) { t.set_regular(3, 400, 600, nullptr, 1); }},
        {"set_regular: a NaN value", [&](auto& t) { t.set_regular(3, 400, 600, with_nan.data(), 1); }},
        {"set_regular: an infinite value", [&](auto& t) { t.set_regular(3, 400, 600, with_inf.data(), 1); }},
        {"set_regular: a value overflowing with the scale", [&](auto& t) { t.set_regular(3, 400, 600, huge.data(), 10); }},
        {"set_regular: a NaN scale", [&](auto& t) { t.set_regular(3, 400, 600, good, nan); }},
        {"set_regular: a zero-width range", [&](auto& t) { t.set_regular(3, 500, 500, good, 1); }},
        {"set_regular: a reversed range", [&](auto& t) { t.set_regular(3, 600, 400, good, 1); }},
        {"set_regular: an infinite bound", [&](auto& t) { t.set_regular(3, 400, inf, good, 1); }},
        {"set_regular: a NaN bound", [&](auto& t) { t.set_regular(3, nan, 600, good, 1); }},
        {"set_regular: more samples than a spectrum takes",
         [&](auto& t) { t.set_regular(api::max_spectrum_samples + 1, 400, 600, good, 1); }},
        {"set_from_pairs: no pairs", [&](auto& t) { t.set_from_pairs(5, 0, ascending, good, 1); }},
        {"set_from_pairs: a negative number of pairs", [&](auto& t) { t.set_from_pairs(5, -3, ascending, good, 1); }},
        {"set_from_pairs: one pair", [&](auto& t) { t.set_from_pairs(5, 1, ascending, good, 1); }},
        {"set_from_pairs: no wavelengths", [&](auto& t) { t.set_from_pairs(5, 3, nullptr, good, 1); }},
        {"set_from_pairs: no values", [&](auto& t) { t.set_from_pairs(5, 3, ascending, nullptr, 1); }},
        {"set_from_pairs: a NaN wavelength", [&](auto& t) { t.set_from_pairs(5, 3, nan_wavelength.data(), good, 1); }},
        {"set_from_pairs: a NaN value", [&](auto& t) { t.set_from_pairs(5, 3, ascending, with_nan.data(), 1); }},
        {"set_from_pairs: one wavelength only", [&](auto& t) { t.set_from_pairs(5, 3, same_wavelength.data(), good, 1); }},
        {"set_from_pairs: more samples than a spectrum takes",
         [&](auto& t) { t.set_from_pairs(api::max_spectrum_samples + 1, 3, ascending, good, 1); }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each case keeps one failure from affecting the next.
        auto node = updated_regular_spd();
        auto table = query<api::i_regular_spd_t>(node);
        const float kept[] = {7, 8};
        // Gives the table contents and a range that no refused call uses, so any partial change
        // would show below.
        table->set_regular(2, 450, 650, kept, 1);
        // The exception type is part of the contract: bad arguments raise std::invalid_argument,
        // while a bad count in a stream raises std::runtime_error.
        EXPECT_THROW(c.call(*table), std::invalid_argument);
        EXPECT_EQ(values_of(imp(node).table()), (std::vector<float>{7, 8}));
        // The range is checked along with the samples, as a call could leave the values alone and
        // still move the bounds.
        EXPECT_EQ(imp(node).table().lambda_min(), 450.0f);
        EXPECT_EQ(imp(node).table().lambda_max(), 650.0f);
    }
}

TEST(RegularSpectrum, AnswersAndListsItsInterfaces)
{
    auto node = registered(api::clsids::RegularSPD);
    // Must agree with the list in class_data. The sets are compared as wholes, so an interface
    // added to either side alone fails the test.
    const iface::guid_set listed{api::iids::i_node1_t,      api::iids::i_spd_t,          api::iids::i_regular_spd_t,
                                 iids::i_pspectrum_t,        iids::i_spectrum_t,          iids::i_surface_spectrum_t,
                                 iids::i_2d_numeric_t,       iids::i_2d_spectrum_t,       iids::i_y_samplable_2d_t,
                                 iids::i_latlong_spectrum_t, iids::i_y_samplable_latlong_t, iface::i_serializable_t::iid};
    EXPECT_EQ(node->supported_interfaces(), listed);
    // Listing an interface is a promise that asking for it succeeds, which is tried here for each
    // entry.
    for (const iface::guid_t& id : listed) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_TRUE(node->query_interface(id, answer.slot()));
    }
    // Answered on request although it is absent from the list above.
    EXPECT_TRUE(query<i_surface_numeric_t>(node));
    // The next two are interfaces the class does not implement, and asking for them must yield
    // nothing.
    EXPECT_FALSE(query<i_3d_spectrum_t>(node));
    EXPECT_FALSE(query<i_rgb_color_t>(node));
    const iface::any_map& scale = node->plug_info("scale");
    EXPECT_EQ(any_map_get<std::string>(scale, "ui-name"), "Scale");
    EXPECT_EQ(any_map_get<std::string>(scale, "desc"), "Overall scale applied to the data.");
    EXPECT_EQ(scale.count("widget_type"), 0u);
    const auto registry = value_testing::registry();
    EXPECT_EQ(any_map_get<std::string>(registry->class_info(api::clsids::RegularSPD), "ui-name"), "Regular SPD");
}

// A node made to be read: no plugs, so its body is the unused node body and the table.
iptr<iface::i_unknown_t> empty_regular_spd()
{
    iptr<iface::i_unknown_t> node;
    iface::deserialize_object<regular_spd_t>(nullptr, nullptr, node);
    return node;
}

// The table as the body stores it: what follows the node body. (A node read from a body without its
// plug gets the plug, so the node bodies of written and read nodes differ.)
std::string table_bytes_of(const iptr<iface::i_unknown_t>& node)
{
    const regular_spectrum_table_t& table = dynamic_cast<regular_spd_imp_t&>(*query<api::i_node1_t>(node)).table();
    const std::string body = value_testing::body_of(node);
    // Cuts from the end, so the length of the node body in front does not matter: 12 bytes for
    // count and range and 4 per value, 24 bytes for a table of three.
    return body.substr(body.size() - 12 - 4 * static_cast<std::size_t>(table.count()));
}

TEST(RegularSpectrum, BodyHoldsCountRangeAndValues)
{
    struct case_t {
        const char* name;
        std::int32_t count;
        float lambda_min, lambda_max;
        std::vector<float> values;
        std::string table_bytes;
    };
    // The bytes are little-endian: the count as a 32-bit integer, the two bounds as floats, then
    // the samples. An empty table still stores its count and range, all zero.
    const case_t cases[] = {
        {"three samples", 3, 400, 600, {2, 4, 6},
         "03 00 00 00  00 00 C8 43  00 00 16 44  00 00 00 40  00 00 80 40  00 00 C0 40"},
        {"empty", 0, 0, 0, {}, "00 00 00 00  00 00 00 00  00 00 00 00"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = empty_regular_spd();
        // For the empty case a count of 0 clears the table before the pointer is looked at, so it
        // makes no difference what data() returns for an empty vector.
        query<api::i_regular_spd_t>(node)->set_regular(c.count, c.lambda_min, c.lambda_max, c.values.data(), 1);
        const std::string body = hex(value_testing::unused_node_body + c.table_bytes);
        // Compared as hex text, so that a failure prints readable bytes.
        EXPECT_EQ(test_bytes::to_hex(value_testing::body_of(node)), test_bytes::to_hex(body));

        // Reads the body into a second node and writes it out again, which checks that read_fields
        // takes what write_fields puts out.
        auto read = empty_regular_spd();
        ASSERT_TRUE(value_testing::read_body(read, body));
        EXPECT_EQ(table_bytes_of(read), hex(c.table_bytes));
    }

    // stored tables come back bit for bit, a NaN's payload and a single sample included; evaluation
    // reads a value that is not a finite number as 0
    const std::string not_finite = hex(value_testing::unused_node_body +
                                       "02 00 00 00  00 00 C8 43  00 00 16 44  01 00 C0 7F  00 00 80 7F");
    // One sample with both bounds equal, a table that set_regular would never store.
    const std::string one_sample =
        hex(value_testing::unused_node_body + "01 00 00 00  00 00 C8 43  00 00 C8 43  00 00 80 3F");
    auto read = empty_regular_spd();
    ASSERT_TRUE(value_testing::read_body(read, not_finite));
    // The node body takes the first 20 bytes, and the rest is the table. Comparing bytes rather
    // than floats is necessary because a NaN is not equal to itself.
    EXPECT_EQ(table_bytes_of(read), not_finite.substr(20));
    auto node = query<api::i_node1_t>(read);
    auto* spd = dynamic_cast<regular_spd_imp_t*>(node.get());
    ASSERT_NE(spd, nullptr);
    // The body holds no step, so it must have been worked out again from the range: (600 - 400) /
    // 1.
    EXPECT_EQ(spd->table().step(), 200.0f);
    // Looks up the scale input. Without this the readings below would be 0 for lack of a scale and
    // would prove nothing about the values.
    node->update(nullptr, false);
    // All lanes lie inside the stored range, the spare ones at 600 nm, so the zeros come from the
    // values and not from the bounds.
    const context_at_t at(lanes_at({400.0f, 500.0f, 600.0f}));
    const spectral_value_t v = query<i_spectrum_t>(node)->evaluate_illuminant(at.context);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(v[i], 0.0f);

    auto single = empty_regular_spd();
    ASSERT_TRUE(value_testing::read_body(single, one_sample));
    // A stored single sample is kept, whereas the setters turn a count of 1 into an empty table.
    EXPECT_EQ(dynamic_cast<regular_spd_imp_t&>(*query<api::i_node1_t>(single)).table().count(), 1);
    EXPECT_EQ(table_bytes_of(single), one_sample.substr(20));
}

TEST(RegularSpectrum, BadStoredCountsAreRefusedBeforeAnythingIsTaken)
{
    struct case_t {
        const char* name;
        std::string table_bytes;
    };
    // Each body ends right after the range. The count alone has to cause the refusal, before any
    // values are asked for.
    const case_t cases[] = {
        {"a negative count", "FF FF FF FF  00 00 C8 43  00 00 16 44"},
        {"the largest count", "FF FF FF 7F  00 00 C8 43  00 00 16 44"},
        {"a count beyond what a spectrum takes", "01 00 10 00  00 00 C8 43  00 00 16 44"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = empty_regular_spd();
        const float kept[] = {7, 8};
        // The node already holds a table, so the check after the throw can tell an untouched table
        // from an emptied one.
        query<api::i_regular_spd_t>(node)->set_regular(2, 450, 650, kept, 1);
        EXPECT_THROW(value_testing::read_body(node, hex(value_testing::unused_node_body + c.table_bytes)),
                     std::runtime_error);
        EXPECT_EQ(values_of(dynamic_cast<regular_spd_imp_t&>(*query<api::i_node1_t>(node)).table()),
                  (std::vector<float>{7, 8}));
    }

    // a count that the stream does not hold: the read fails at its end and the table stays
    auto node = empty_regular_spd();
    // The count in the body below is 256, which is within the limit and asks for 1024 bytes, but a
    // single value of 4 bytes follows. The failure therefore comes after allocation, in the middle
    // of reading.
    const float kept[] = {7, 8};
    query<api::i_regular_spd_t>(node)->set_regular(2, 450, 650, kept, 1);
    EXPECT_THROW(value_testing::read_body(
                     node, hex(value_testing::unused_node_body + "00 01 00 00  00 00 C8 43  00 00 16 44  00 00 80 3F")),
                 iface::end_of_stream);
    // The samples were being read into a local table, so the node still has its own two.
    EXPECT_EQ(values_of(dynamic_cast<regular_spd_imp_t&>(*query<api::i_node1_t>(node)).table()),
              (std::vector<float>{7, 8}));
}

TEST(RegularSpectrum, WrittenWithItsScaleInputAndReadBack)
{
    auto node = updated_regular_spd();
    const float values[] = {0.5f, 1.5f, 2.5f, 3.5f};
    query<api::i_regular_spd_t>(node)->set_regular(4, 380, 720, values, 1);
    // Changes the intensity of the connected scale from 1 to 3, so that a node read back with a
    // new default scale would give different readings.
    query<api::i_rgb_spectrum_t>(source_of<iface::i_unknown_t>(node, "scale"))->set_value(3.0f, {1, 1, 1});
    node->update(nullptr, false);
    auto read = round_trip(node);
    ASSERT_TRUE(read);
    // The node that was read needs its own update to find its own scale input, otherwise it would
    // read 0.
    read->update(nullptr, false);
    EXPECT_EQ(values_of(imp(read).table()), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
    // The lanes stay within the table's range of 380 to 720 nm, so the comparison is not one of
    // zeros outside it.
    const context_at_t at(spread(390.0f, 710.0f));
    const spectral_value_t a = query<i_spectrum_t>(node)->evaluate_illuminant(at.context);
    const spectral_value_t b = query<i_spectrum_t>(read)->evaluate_illuminant(at.context);
    // Exact equality is expected: the floats are stored bit for bit, and both nodes run the same
    // computation on them.
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(a[i], b[i]);
}

} // namespace
