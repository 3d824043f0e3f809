// RGBSpectrum: gamma on the way in and out, white, black and primaries in both readings, the colour and
// luminance readings, the edit bracket of its setter, bad colours, and bodies of every stream version.
#include "core/values/rgb_color.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/scene/hit.h"
#include "core/values/wavelength_node_testing.h"
#include "object_model/streams.h"

namespace {

using namespace spectrum_testing;
using iface::query;
using test_bytes::hex;

// Makes a node through the public factory, with `color` gamma-encoded. It throws instead of
// returning an empty pointer, so a failed creation is reported here and not as a null access later
// in a test.
iptr<api::i_node1_t> rgb(float intensity, const sml::float3& color)
{
    iptr<api::i_node1_t> node;
    if (!rgb_spectrum_t::create_scaled(nullptr, intensity, color, api::i_node1_t::iid, node.slot()))
        throw std::logic_error("no RGB spectrum made");
    return node;
}

// Gives access to the linear colour, which no interface hands out as it is stored: get_value
// encodes it again and color() has the intensity multiplied in.
rgb_spectrum_imp_t& imp(const iptr<api::i_node1_t>& node) { return imp_of<rgb_spectrum_t>(node); }

// Covers the default member values, which no setter or colour constructor has touched.
TEST(RgbSpectrum, RegisteredNodeIsWhiteOfIntensityOne)
{
    auto node = registered(api::clsids::RGBSpectrum);
    const context_at_t at(spread(380.0f, 720.0f));
    const auto& set = at.sample.wavelengths;
    const spectral_value_t illuminant = query<i_spectrum_t>(node)->evaluate_illuminant(at.context);
    const spectral_value_t reflectance = query<i_spectrum_t>(node)->evaluate_reflectance(at.context);
    for (int i = 0; i < lanes; ++i) {
        // White at intensity 1 is the white basis row with weight 1, so the comparison can be
        // exact.
        EXPECT_EQ(illuminant[i], set.illuminant_basis()[basis_white][i]);
        EXPECT_EQ(reflectance[i], set.reflectance_basis()[basis_white][i]);
        // the reflectance white never reflects more than it receives
        EXPECT_LE(reflectance[i], 1.0f);
    }
    // The numeric reading is the luminance, whose weights 0.3, 0.59 and 0.11 add up to 1 for
    // white.
    EXPECT_EQ(query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context), 1.0f);
    const vector4_t color = query<i_rgb_color_t>(node)->color();
    EXPECT_EQ(color.x, 1.0f);
    EXPECT_EQ(color.y, 1.0f);
    EXPECT_EQ(color.z, 1.0f);
    // The fourth component repeats blue; it is not an alpha value.
    EXPECT_EQ(color.w, 1.0f);
    // A constant has no inputs, hence no plugs.
    EXPECT_EQ(node->plugs().size(), 0u);
}

// Components of 0 and 1 are unchanged by the gamma power, so the expected values can be written
// straight from the encoded colours.
TEST(RgbSpectrum, WhiteBlackAndPrimariesInBothReadings)
{
    struct case_t {
        const char* name;
        sml::float3 color;
        int row; // the basis row the colour turns into; -1 for black
    };
    // A colour with two full components is expected to give one row of its own: {0, 1, 1} is the
    // cyan row, not the sum of the green and blue rows.
    const case_t cases[] = {
        {"white", {1, 1, 1}, basis_white},  {"black", {0, 0, 0}, -1},       {"red", {1, 0, 0}, basis_red},
        {"green", {0, 1, 0}, basis_green},  {"blue", {0, 0, 1}, basis_blue}, {"cyan", {0, 1, 1}, basis_cyan},
        {"magenta", {1, 0, 1}, basis_magenta}, {"yellow", {1, 1, 0}, basis_yellow},
    };
    const context_at_t at(spread(400.0f, 700.0f));
    const auto& set = at.sample.wavelengths;
    const surface_hit_t hit{};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = rgb(1.0f, c.color);
        // The same colour through five interfaces, at arbitrary positions. Each must give the same
        // spectrum, since the node is constant and reads no position.
        const spectral_value_t illuminant_readings[] = {
            query<i_spectrum_t>(node)->evaluate_illuminant(at.context),
            query<i_surface_spectrum_t>(node)->evaluate_illuminant(hit, at.context),
            query<i_2d_spectrum_t>(node)->evaluate_illuminant({0.1f, 0.2f}, at.context),
            query<i_3d_spectrum_t>(node)->evaluate_illuminant({1, 2, 3}, at.context),
            query<i_latlong_spectrum_t>(node)->evaluate_illuminant({0.3f, 0.4f}, at.context)};
        const spectral_value_t reflectance_readings[] = {
            query<i_spectrum_t>(node)->evaluate_reflectance(at.context),
            query<i_surface_spectrum_t>(node)->evaluate_reflectance(hit, at.context),
            query<i_2d_spectrum_t>(node)->evaluate_reflectance({0.1f, 0.2f}, at.context),
            query<i_3d_spectrum_t>(node)->evaluate_reflectance({1, 2, 3}, at.context),
            query<i_latlong_spectrum_t>(node)->evaluate_reflectance({0.3f, 0.4f}, at.context)};
        for (int i = 0; i < lanes; ++i) {
            // Black has no row, and its -1 must be caught before it is used as an index.
            const float illuminant = c.row < 0 ? 0.0f : set.illuminant_basis()[c.row][i];
            const float reflectance = c.row < 0 ? 0.0f : set.reflectance_basis()[c.row][i];
            for (const spectral_value_t& v : illuminant_readings)
                EXPECT_FLOAT_EQ(v[i], illuminant);
            for (const spectral_value_t& v : reflectance_readings)
                EXPECT_FLOAT_EQ(v[i], reflectance);
        }
        // The sixteen-band readings go through the table conversions, separate functions from
        // those behind the readings above, so they are checked against the basis rows of the
        // quadrature on their own.
        const auto sixteen_illuminant = query<i_pspectrum_t>(node)->evaluate_illuminant(quadrature());
        const auto sixteen_reflectance = query<i_pspectrum_t>(node)->evaluate_reflectance(quadrature());
        for (int i = 0; i < quadrature_lanes; ++i) {
            EXPECT_FLOAT_EQ(sixteen_illuminant[i], c.row < 0 ? 0.0f : quadrature().illuminant_basis()[c.row][i]);
            EXPECT_FLOAT_EQ(sixteen_reflectance[i], c.row < 0 ? 0.0f : quadrature().reflectance_basis()[c.row][i]);
        }
        // The encoded colour can stand in for the linear one here because its components are only
        // 0 or 1. Yellow, for example, gives 0.3 + 0.59 = 0.89.
        EXPECT_FLOAT_EQ(query<i_surface_numeric_t>(node)->evaluate(hit, at.context),
                        0.3f * c.color[0] + 0.59f * c.color[1] + 0.11f * c.color[2]);
    }

    // an illuminant white has luminance 1 over the 16 bands, a measure of the basis normalisation
    EXPECT_NEAR(spectral_luminance(query<i_pspectrum_t>(rgb(1.0f, {1, 1, 1}))->evaluate_illuminant(quadrature()),
                                   quadrature()),
                1.0f, 0.01f);
}

// Uses mid-range components, where a missing or doubled gamma step shows up, unlike the 0 and 1 of
// the primaries.
TEST(RgbSpectrum, ColoursAreLinearisedAndHandedBackGammaEncoded)
{
    auto node = registered(api::clsids::RGBSpectrum);
    query<api::i_rgb_spectrum_t>(node)->set_value(2.0f, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(imp(node).intensity(), 2.0f);
    // 0.5 to the power 2.2 is about 0.2176. The intensity of 2 is kept apart and must not appear
    // in the linear colour.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(imp(node).linear_color()[i], 0.21763763f);
    float intensity = 0;
    sml::float3 color{};
    query<api::i_rgb_spectrum_t>(node)->get_value(intensity, color);
    EXPECT_EQ(intensity, 2.0f);
    // Encoding with 1 / 2.2 undoes the power only up to rounding, hence the tolerant comparison.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(color[i], 0.5f);
    const context_at_t at(550.0f);
    // For a grey the luminance is the component itself, here times the intensity: 2 x 0.2176,
    // about 0.4353. The wavelength of the context plays no part in it.
    EXPECT_FLOAT_EQ(query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context), 2.0f * 0.21763763f);
    const vector4_t premultiplied = query<i_rgb_color_t>(node)->color();
    EXPECT_FLOAT_EQ(premultiplied.x, 2.0f * 0.21763763f);
    EXPECT_EQ(premultiplied.w, premultiplied.z);

    // no clamp at 1, and the intensity scales every reading linearly
    query<api::i_rgb_spectrum_t>(node)->set_value(1.0f, {1.5f, 0.25f, 1.0f});
    // About 2.44: a component above 1 stays above 1, as only the far larger
    // rgb_max_linear_component limits it.
    EXPECT_FLOAT_EQ(imp(node).linear_color()[0], std::pow(1.5f, 2.2f));
    const spectral_value_t one = query<i_spectrum_t>(node)->evaluate_reflectance(at.context);
    // Same colour, only the intensity differs, so the ratio of the two readings is the ratio of
    // the intensities.
    query<api::i_rgb_spectrum_t>(node)->set_value(3.0f, {1.5f, 0.25f, 1.0f});
    const spectral_value_t three = query<i_spectrum_t>(node)->evaluate_reflectance(at.context);
    for (int i = 0; i < lanes; ++i)
        EXPECT_FLOAT_EQ(three[i], 3.0f * one[i]);

    // intensity 0: every reading is 0, the colour is still there to read
    query<api::i_rgb_spectrum_t>(node)->set_value(0.0f, {0.2f, 0.4f, 0.6f});
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(query<i_spectrum_t>(node)->evaluate_illuminant(at.context)[i], 0.0f);
    EXPECT_EQ(query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context), 0.0f);
    EXPECT_EQ(query<i_rgb_color_t>(node)->color().y, 0.0f);
    query<api::i_rgb_spectrum_t>(node)->get_value(intensity, color);
    EXPECT_EQ(intensity, 0.0f);
    // get_value works from linear_, not from the premultiplied colour, which is all 0 at this
    // intensity and could not give 0.4 back.
    EXPECT_FLOAT_EQ(color[1], 0.4f);

    // create gives intensity 1 and takes the colour gamma-encoded
    iptr<api::i_node1_t> made;
    ASSERT_TRUE(rgb_spectrum_t::create(nullptr, {0.5f, 1.0f, 0.0f}, api::i_node1_t::iid, made.slot()));
    EXPECT_EQ(imp(made).intensity(), 1.0f);
    EXPECT_FLOAT_EQ(imp(made).linear_color()[0], 0.21763763f);
    // A node fresh from the factory has not been updated yet and starts dirty.
    EXPECT_TRUE(imp(made).is_dirty());

    // the default sources of other classes' colour plugs: a new node at every call
    const auto grey = rgb_spectrum_t::default_source({0.5f, 0.5f, 0.5f});
    const auto bright = rgb_spectrum_t::default_source_scaled(40.0f, {1.0f, 1.0f, 1.0f});
    // `grey` is called twice to show that the function can be reused and shares no node between
    // its callers.
    auto first = grey(), second = grey(), third = bright();
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(first, second);
    EXPECT_EQ(imp(first).intensity(), 1.0f);
    EXPECT_FLOAT_EQ(imp(second).linear_color()[2], 0.21763763f);
    EXPECT_EQ(imp(third).intensity(), 40.0f);
    // Intensity 40 times a linear component of 1.
    EXPECT_EQ(query<i_rgb_color_t>(third)->color().x, 40.0f);
}

// Checks the order of events around set_value as seen by a connected consumer and a registered
// engine.
TEST(RgbSpectrum, SettingIsAnEditThatInvalidatesDownstream)
{
    auto node = rgb(1.0f, {1, 1, 1});
    auto consumer = node_testing::make<node_testing::mixer_t>("consumer");
    ASSERT_TRUE(consumer->connect(consumer->find_plug("second"), node));
    // Brings the consumer up to date before the first change; the update at the end of the loop
    // does the same for the second round.
    consumer->update(nullptr, true);
    // Stays registered for the rest of the test, so that the edit bracket has an engine to pause
    // and resume.
    value_testing::registered_engine_t engine;
    for (int repeat = 0; repeat < 2; ++repeat) {
        // the same value again still invalidates
        node_testing::hook_log().clear();
        // set_value does not compare with the current colour, so the second round, which changes
        // nothing, must give the same log.
        query<api::i_rgb_spectrum_t>(node)->set_value(1.0f, {0.5f, 0.5f, 0.5f});
        // The notice to the consumer has to lie between pause and resume: set_value opens the
        // bracket first, then invalidates, and the bracket closes when the function returns.
        EXPECT_EQ(node_testing::hook_log(),
                  (std::vector<std::string>{"engine pause@1", "consumer input_changed second", "engine resume@1"}));
        // The bracket must be fully unwound once the setter has returned.
        EXPECT_EQ(core().edit_depth(), 0);
        consumer->update(nullptr, false);
    }
}

TEST(RgbSpectrum, ConstantOverTheSurfaceForBumpsAndSampling)
{
    auto node = rgb(1.0f, {0.2f, 0.4f, 0.6f});
    const context_at_t at(600.0f);
    // A constant does not vary over the surface, so a bump taken from it has zero slope.
    EXPECT_EQ(query<i_surface_numeric_t>(node)->gradient(surface_hit_t{}, at.context), (gradient_t{0, 0}));
    // With no brighter region to prefer, sampling hands the input point back with density 1, which
    // is the uniform density over the unit square. The second point lies close to a corner.
    for (const point_2d_t& u : {point_2d_t{0, 0}, point_2d_t{0.99f, 0.01f}}) {
        for (const sample_2d_t s : {query<i_y_samplable_2d_t>(node)->sample(u), query<i_y_samplable_latlong_t>(node)->sample(u)}) {
            EXPECT_EQ(s.point, u);
            EXPECT_EQ(s.pdf, 1.0f);
        }
        EXPECT_EQ(query<i_y_samplable_latlong_t>(node)->pdf(u), 1.0f);
    }
}

TEST(RgbSpectrum, AnswersItsFourteenInterfacesAndAggregatesOnlyThroughUnknown)
{
    // Twelve of these are named in the base list of rgb_spectrum_imp_t; i_node1_t and
    // i_serializable_t come from the node bases. An interface added to that list has to be added
    // here too.
    const iface::guid_set listed{api::iids::i_node1_t,      iids::i_pspectrum_t,     iids::i_rgb_color_t,
                                 api::iids::i_rgb_spectrum_t, iids::i_spectrum_t,      iids::i_surface_spectrum_t,
                                 iids::i_surface_numeric_t,  iids::i_2d_numeric_t,    iids::i_2d_spectrum_t,
                                 iids::i_y_samplable_2d_t,   iids::i_3d_spectrum_t,   iids::i_latlong_spectrum_t,
                                 iids::i_y_samplable_latlong_t, iface::i_serializable_t::iid};
    const auto registry = value_testing::registry();
    const auto& info = registry->class_info(api::clsids::RGBSpectrum);
    // The whole set is compared, so an extra interface fails the test as well as a missing one.
    EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"), listed);
    EXPECT_EQ(any_map_get<std::string>(info, "class_name"), "RGBSpectrum");
    EXPECT_EQ(any_map_get<std::string>(info, "ui-name"), "RGB Color");
    auto node = registered(api::clsids::RGBSpectrum);
    // The registered set is only a statement about the class; this asks a live node for each
    // interface in it.
    for (const iface::guid_t& id : listed) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_TRUE(node->query_interface(id, answer.slot()));
    }
    EXPECT_FALSE(query<api::i_spd_t>(node));

    // Any node will do as the outer object; a Float node is at hand in the registry.
    auto outer = registered(api::clsids::Float);
    iptr<iface::i_unknown_t> inner;
    // An aggregated node may be asked only for i_unknown_t at creation, so this is refused and
    // `inner` stays empty.
    EXPECT_FALSE(rgb_spectrum_t::create(outer, {1, 1, 1}, api::i_rgb_spectrum_t::iid, inner.slot()));
    EXPECT_FALSE(inner);
    ASSERT_TRUE(rgb_spectrum_t::create_scaled(outer, 2.0f, {1, 1, 1}, iface::i_unknown_t::iid, inner.slot()));
    // Interfaces obtained from the inner object must report the outer one as their identity, so
    // that both look like a single object to a client.
    EXPECT_EQ(iface::identity(query<api::i_rgb_spectrum_t>(inner)), iface::identity(outer));
}

// Each case goes through the setter, then checks the stored values and that the readings made from
// them are finite.
TEST(RgbSpectrum, BadColoursAndIntensitiesGiveFiniteReadings)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct case_t {
        const char* name;
        float intensity;
        sml::float3 color;
        float stored_intensity;
        sml::float3 stored_linear;
    };
    // Bad components are replaced one by one and leave their neighbours alone. A bad intensity
    // becomes 0 while the colour is kept. In the last case 3e38 is within the float range but is
    // cut to 1E18 for both factors, so their product is 1E36 and the weighted sums of luminance
    // stay finite.
    const case_t cases[] = {
        {"a negative component", 1.0f, {-0.5f, 1.0f, 1.0f}, 1.0f, {0.0f, 1.0f, 1.0f}},
        {"a NaN component", 1.0f, {1.0f, nan, 1.0f}, 1.0f, {1.0f, 0.0f, 1.0f}},
        {"an infinite component", 1.0f, {1.0f, 1.0f, inf}, 1.0f, {1.0f, 1.0f, rgb_max_linear_component}},
        {"a negative intensity", -2.0f, {1.0f, 1.0f, 1.0f}, 0.0f, {1.0f, 1.0f, 1.0f}},
        {"a NaN intensity", nan, {1.0f, 1.0f, 1.0f}, 0.0f, {1.0f, 1.0f, 1.0f}},
        {"the largest intensity and colour", 3e38f, {3e38f, 3e38f, 0.0f}, rgb_max_intensity,
         {rgb_max_linear_component, rgb_max_linear_component, 0.0f}},
    };
    const context_at_t at(spread(380.0f, 720.0f));
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = registered(api::clsids::RGBSpectrum);
        query<api::i_rgb_spectrum_t>(node)->set_value(c.intensity, c.color);
        EXPECT_EQ(imp(node).intensity(), c.stored_intensity);
        // Exact, because the expected components are 0, 1 or the limit itself, which linearisation
        // must hit without rounding.
        EXPECT_EQ(imp(node).linear_color(), c.stored_linear);
        for (const spectral_value_t& v : {query<i_spectrum_t>(node)->evaluate_illuminant(at.context),
                                          query<i_spectrum_t>(node)->evaluate_reflectance(at.context)})
            for (int i = 0; i < lanes; ++i)
                EXPECT_TRUE(std::isfinite(v[i])) << v[i];
        // Luminance adds three products, so it would overflow if the limits left no headroom.
        EXPECT_TRUE(std::isfinite(query<i_2d_numeric_t>(node)->evaluate({0, 0}, at.context)));
        const vector4_t color = query<i_rgb_color_t>(node)->color();
        EXPECT_TRUE(std::isfinite(color.x) && std::isfinite(color.y) && std::isfinite(color.z));
        float intensity = 0;
        sml::float3 encoded{};
        // Encoding the limit must work too: 1E18 to the power 1 / 2.2 is about 1.5E8, far from
        // overflow.
        query<api::i_rgb_spectrum_t>(node)->get_value(intensity, encoded);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(std::isfinite(encoded[i]) && encoded[i] >= 0.0f);
    }
}

// Reads `body` into a node made to be read, from a stream of the given version.
iptr<api::i_node1_t> read_with_version(const std::string& body, std::int32_t version)
{
    // The object is first made without a colour and then filled by deserialize, which takes the
    // node body first and read_fields after it. The version given to the reader is the one
    // read_fields compares with rgb_linear_body_version.
    iptr<iface::i_unknown_t> node;
    iface::deserialize_object<rgb_spectrum_t>(nullptr, nullptr, node);
    auto reader = iface::make_reader(test_bytes::stream_of(body), value_testing::registry(), version);
    query<iface::i_serializable_t>(node)->deserialize(reader);
    return query<api::i_node1_t>(node);
}

// Pins the stored layout, then the treatment of older versions and bad values, and last a body
// that is cut short.
TEST(RgbSpectrum, BodyHoldsIntensityAndLinearColour)
{
    auto node = registered(api::clsids::RGBSpectrum);
    query<api::i_rgb_spectrum_t>(node)->set_value(2.0f, {1, 0, 1});
    // After the node body come the intensity and the three linear components. The colour uses only
    // 0 and 1, so these bytes do not depend on the gamma step.
    const std::string body =
        hex(value_testing::unused_node_body + "00 00 00 40  00 00 80 3F  00 00 00 00  00 00 80 3F");
    EXPECT_EQ(test_bytes::to_hex(value_testing::body_of(node)), test_bytes::to_hex(body));
    auto read = read_with_version(body, value_testing::stream_version);
    // Writing what was just read must give the same bytes, so a load followed by a save does not
    // drift.
    EXPECT_EQ(value_testing::body_of(read), body);
    // Intensity 2 times blue 1. The product is not in the stream, so this shows that reading
    // rebuilds it.
    EXPECT_EQ(query<i_rgb_color_t>(read)->color().z, 2.0f);

    struct case_t {
        const char* name;
        std::int32_t version;
        float stored, linear;
    };
    // 1795 and 1796 lie on either side of rgb_linear_body_version. Up to 1795 the stored value is
    // raised to 1 / 2.2, so 0.25 becomes about 0.5325; from 1796 on it is taken as it stands. The
    // NaN case uses 1795 to show that bounding comes before the power: it becomes 0, and 0 stays
    // 0.
    const case_t cases[] = {
        // before 0.7.4 the colour was stored gamma-encoded the other way
        {"0.7.3 stream", 1795, 0.25f, 0.53252053f},
        {"0.7.4 stream", 1796, 0.25f, 0.25f},
        {"current stream", value_testing::stream_version, 0.25f, 0.25f},
        {"a negative stored component", value_testing::stream_version, -0.25f, 0.0f},
        {"a NaN stored component", 1795, std::nanf(""), 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stored = hex(value_testing::unused_node_body + "00 00 80 3F");
        // Appends the raw bytes of the float, which lets the NaN case reach the reader unchanged.
        // All three components get the same value.
        for (int i = 0; i < 3; ++i)
            stored.append(reinterpret_cast<const char*>(&c.stored), 4);
        auto from_stream = read_with_version(stored, c.version);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(imp(from_stream).linear_color()[i], c.linear);
        // The intensity in this body is 1, so the premultiplied red equals the linear one.
        EXPECT_FLOAT_EQ(query<i_rgb_color_t>(from_stream)->color().x, c.linear);
    }

    // a body that ends early throws and leaves the colour as it was
    auto kept = rgb(1.0f, {1, 1, 1});
    // Two bytes short, the body breaks off inside the last colour component, after the intensity
    // has been read. read_fields assigns its members only once everything is read, so the white of
    // `kept` must survive.
    EXPECT_THROW(value_testing::read_body(kept, body.substr(0, body.size() - 2)), iface::end_of_stream);
    EXPECT_EQ(imp(kept).linear_color(), (sml::float3{1, 1, 1}));
}

} // namespace
