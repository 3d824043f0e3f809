// The colour-space record and the ColorSpace node: matrices of known spaces, degenerate parameters, the
// node's plugs, defaults, updates and body.
#include "core/values/color_space.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/values/wavelength_node_testing.h"

namespace {

using namespace spectrum_testing;
using iface::query;

using row3 = std::array<float, 3>;

// Drops the fourth float, which only repeats the third, so that a row can be multiplied as a plain
// (x, y, z).
row3 row_of(const sml::float3x4& m, int r) { return {m(r, 0), m(r, 1), m(r, 2)}; }

// The expected rows have three columns. The fourth float is compared exactly, without the
// tolerance, because it is stored from the same value as the third.
void expect_rows(const sml::float3x4& m, const std::array<row3, 3>& expected, float tolerance)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m(r, c), expected[r][c], tolerance) << "row " << r << " column " << c;
        // whole rows are loaded as four floats
        EXPECT_EQ(m(r, 3), m(r, 2)) << "row " << r;
    }
}

// (x, y, z) times the rows of m
row3 times(const row3& v, const sml::float3x4& m)
{
    row3 out{};
    for (int c = 0; c < 3; ++c)
        out[c] = v[0] * m(0, c) + v[1] * m(1, c) + v[2] * m(2, c);
    return out;
}

// Row r of rgb_to_xyz is the XYZ of one primary at unit intensity, so xyz_to_rgb must take it back
// to that primary alone: row 0, red, returns to (1, 0, 0). Together the three rows check the whole
// product against the identity.
void expect_inverse_pair(const color_space_record_t& record)
{
    for (int r = 0; r < 3; ++r) {
        const row3 back = times(row_of(record.rgb_to_xyz, r), record.xyz_to_rgb);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[c], r == c ? 1.0f : 0.0f, 2e-6f) << r << ", " << c;
    }
}

struct known_space_t {
    const char* name;
    sml::float2 red, green, blue, white;
    // the XYZ of each primary at unit intensity (the rows of RGB-to-XYZ), from published tables
    std::array<row3, 3> rgb_to_xyz;
    // The XYZ of RGB (1, 1, 1), which is the sum of the three rows above. For sRGB, X is 0.4124 +
    // 0.3576 + 0.1805 = 0.9505.
    row3 white_xyz;
    // the published tables round the white to four or five digits of XYZ
    float tolerance;
};

// Checks the matrices against numbers that do not come from color_space_set, so an error in the
// formula cannot hide on both sides. The other tests may then use color_space_set for their
// expected values.
TEST(ColorSpaceRecord, KnownSpacesGiveTheirPublishedMatrices)
{
    const known_space_t spaces[] = {
        {"sRGB",
         {0.64f, 0.33f},
         {0.30f, 0.60f},
         {0.15f, 0.06f},
         {0.3127f, 0.329f},
         {{{0.4124f, 0.2126f, 0.0193f}, {0.3576f, 0.7152f, 0.1192f}, {0.1805f, 0.0722f, 0.9505f}}},
         {0.9505f, 1.0f, 1.0891f},
         1e-4f},
        {"wide-gamut RGB with D65 white (0.64/0.33, 0.21/0.71, 0.15/0.06)",
         {0.64f, 0.33f},
         {0.21f, 0.71f},
         {0.15f, 0.06f},
         {0.3127f, 0.329f},
         {{{0.5767f, 0.2973f, 0.0270f}, {0.1856f, 0.6274f, 0.0707f}, {0.1882f, 0.0753f, 0.9911f}}},
         {0.9505f, 1.0f, 1.0891f},
         3e-4f},
    };
    for (const known_space_t& space : spaces) {
        SCOPED_TRACE(space.name);
        color_space_record_t record{};
        ASSERT_TRUE(color_space_set(record, space.red, space.green, space.blue, space.white, 1.0f));
        // Only this comparison uses the tolerance of the space; the white and the inverse pair
        // below keep fixed ones.
        expect_rows(record.rgb_to_xyz, space.rgb_to_xyz, space.tolerance);
        // the white is (1, 1, 1), and the two matrices undo each other
        const row3 white = times({1, 1, 1}, record.rgb_to_xyz);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(white[c], space.white_xyz[c], 1e-4f);
        expect_inverse_pair(record);
        EXPECT_EQ(record.red, space.red);
        EXPECT_EQ(record.white, space.white);
        EXPECT_EQ(record.white_luminance, 1.0f);
    }
}

TEST(ColorSpaceRecord, SrgbInitGivesTheSrgbRecord)
{
    color_space_record_t record{};
    srgb_color_space_init(record);
    // Rows act on row vectors, so row 0 is what X contributes to red, green and blue: 3.2410,
    // -0.9692, 0.0556. A table written for column vectors has to be transposed before it is
    // entered here.
    expect_rows(record.xyz_to_rgb,
                {{{3.2410f, -0.9692f, 0.0556f}, {-1.5374f, 1.8760f, -0.2040f}, {-0.4986f, 0.0416f, 1.0570f}}}, 1e-3f);
    EXPECT_EQ(record.green, (sml::float2{0.30f, 0.60f}));
    EXPECT_EQ(record.blue, (sml::float2{0.15f, 0.06f}));
}

TEST(ColorSpaceRecord, WhiteLuminanceScalesOneMatrixAndDividesTheOther)
{
    color_space_record_t one{}, two{};
    srgb_color_space_init(one);
    // Doubling the luminance doubles the white's XYZ and with it the weight of each primary. The Y
    // of green goes from 0.7152 to 1.4304, and the inverse halves, its first entry going from
    // 3.2410 to about 1.6205.
    ASSERT_TRUE(color_space_set(two, one.red, one.green, one.blue, one.white, 2.0f));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(two.rgb_to_xyz(r, c), 2.0f * one.rgb_to_xyz(r, c), 1e-6f);
            EXPECT_NEAR(two.xyz_to_rgb(r, c), 0.5f * one.xyz_to_rgb(r, c), 1e-6f);
        }
}

TEST(ColorSpaceRecord, ParametersThatDescribeNoSpaceLeaveTheRecordAsItWas)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct case_t {
        const char* name;
        sml::float2 red, green, blue, white;
        float luminance;
    };
    // The cases fail at different stages. A white y of 0 already divides by zero in the white's
    // XYZ. A luminance of 0 gives an rgb_to_xyz of zeros, which is finite, so only the check of
    // the second inverse catches it. A single NaN coordinate spreads through the determinant to
    // the matrices.
    const case_t cases[] = {
        {"red and green equal", {0.64f, 0.33f}, {0.64f, 0.33f}, {0.15f, 0.06f}, {0.3127f, 0.329f}, 1.0f},
        {"collinear primaries", {0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}, {0.3127f, 0.329f}, 1.0f},
        {"white y of 0", {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, {0.3127f, 0.0f}, 1.0f},
        {"white luminance 0", {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, {0.3127f, 0.329f}, 0.0f},
        {"NaN chromaticity", {nan, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, {0.3127f, 0.329f}, 1.0f},
        {"infinite luminance", {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, {0.3127f, 0.329f}, inf},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        color_space_record_t record{}, before{};
        srgb_color_space_init(record);
        before = record;
        EXPECT_FALSE(color_space_set(record, c.red, c.green, c.blue, c.white, c.luminance));
        // Compares all the bytes at once, so a refusal that had stored only one matrix or one
        // chromaticity would show.
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    }
}

// --- the node ---

struct default_t {
    int plug;
    const char* name;
    sml::float2 value;
};
// The expected index, name and default of each plug that takes a pair. The white luminance is
// checked separately because its source is an i_float_t.
const default_t pair_defaults[] = {{0, "red", {0.64f, 0.33f}},
                                   {1, "gree", {0.30f, 0.60f}},
                                   {2, "blue", {0.15f, 0.06f}},
                                   {3, "white", {0.3127f, 0.329f}}};

// The reference points into the node: it is valid only while the caller holds the node, and its
// contents change with the node's updates.
const color_space_record_t& record_of(const iptr<api::i_node1_t>& node)
{
    return *query<quorvel::i_color_space_t>(node)->record();
}

// Comes from the same function as the node's initial record, so comparing with it shows that a
// node holds sRGB, not that the sRGB numbers are right; the record tests above cover those.
color_space_record_t srgb()
{
    color_space_record_t record{};
    srgb_color_space_init(record);
    return record;
}

// Exact equality is meant: both records come from the same calculation on the same floats, so no
// rounding difference is expected.
void expect_same_record(const color_space_record_t& a, const color_space_record_t& b)
{
    EXPECT_EQ(a.rgb_to_xyz, b.rgb_to_xyz);
    EXPECT_EQ(a.xyz_to_rgb, b.xyz_to_rgb);
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.green, b.green);
    EXPECT_EQ(a.blue, b.blue);
    EXPECT_EQ(a.white, b.white);
    EXPECT_EQ(a.white_luminance, b.white_luminance);
}

TEST(ColorSpaceNode, RegisteredWithItsNamesInterfacesAndBareMetadata)
{
    const auto registry = value_testing::registry();
    const auto& info = registry->class_info(api::clsids::ColorSpace);
    EXPECT_EQ(any_map_get<std::string>(info, "class_name"), "ColorSpace");
    EXPECT_EQ(any_map_get<std::string>(info, "ui-name"), "Color Space");
    // Two distinct interfaces are called i_color_space_t: the one in api::iids, and the one in
    // iids through which other nodes reach the record. Both must be listed.
    EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"),
              (iface::guid_set{api::iids::i_node1_t, iface::i_serializable_t::iid, api::iids::i_color_space_t,
                               iids::i_color_space_t}));
    auto node = registered(api::clsids::ColorSpace);
    const iface::any_map& metadata = *node->metadata();
    // The two empty entries in class_data must leave these keys out altogether, not present with
    // empty values.
    EXPECT_EQ(metadata.count("desc"), 0u);
    EXPECT_EQ(metadata.count("refs"), 0u);
    EXPECT_EQ(metadata.count("plug_info"), 1u);
}

TEST(ColorSpaceNode, AnswersItsInterfacesAndRefusesOthers)
{
    iptr<iface::i_unknown_t> node;
    ASSERT_TRUE(color_space_t::create(nullptr, api::i_color_space_t::iid, node.slot()));
    for (const iface::guid_t& id : {iface::i_unknown_t::iid, api::iids::i_color_space_t, iids::i_color_space_t,
                                    api::iids::i_node1_t, iface::i_serializable_t::iid}) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_TRUE(node->query_interface(id, answer.slot()));
    }
    for (const iface::guid_t& id : {iids::i_spectrum_t, iids::i_float2_t, api::iids::i_rgb_spectrum_t}) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_FALSE(node->query_interface(id, answer.slot()));
        // A refused query must also leave the caller's pointer empty.
        EXPECT_FALSE(answer);
    }

    // The helper gets the create function itself, an outer node, one interface this class answers
    // and one it refuses.
    EXPECT_TRUE(quorvel::testing::aggregates_only_through_unknown(&color_space_t::create, registered(api::clsids::Float),
                                                                  iids::i_color_space_t, iids::i_spectrum_t));
}

TEST(ColorSpaceNode, NewNodeHoldsSrgbAndItsFirstUpdateConnectsTheDefaults)
{
    iptr<api::i_node1_t> node;
    ASSERT_TRUE(color_space_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    // Checked before the update, so this is the record from the constructor, with no input read
    // yet.
    expect_same_record(record_of(node), srgb());

    node->update(nullptr, false);
    for (const default_t& d : pair_defaults) {
        SCOPED_TRACE(d.name);
        auto source = source_of<quorvel::i_float2_t>(node, d.name);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->value(), d.value);
        EXPECT_EQ(node->find_plug(d.name)->index(), d.plug);
    }
    auto luminance = source_of<quorvel::i_float_t>(node, "white luminance");
    ASSERT_TRUE(luminance);
    EXPECT_EQ(luminance->value(), 1.0f);
    // Holds to the last bit only because the plug defaults and srgb_color_space_init use the same
    // literals; changing a digit in just one of them fails here.
    expect_same_record(record_of(node), srgb());
    // projects store the green plug under these four letters
    EXPECT_FALSE(node->find_plug("green"));
}

TEST(ColorSpaceNode, ChangingOneInputRecomputesTheRecordFromIt)
{
    auto node = registered(api::clsids::ColorSpace);
    node->update(nullptr, false);
    const color_space_record_t* record = query<quorvel::i_color_space_t>(node)->record();

    // The new value is set on the source node, not on the ColorSpace node, so the next check shows
    // that the change reaches the node that reads it. The update above had to come first, since it
    // connects the default sources.
    query<api::i_float_t>(source_of<iface::i_unknown_t>(node, "white luminance"))->set_value(2.0f);
    EXPECT_TRUE(dynamic_cast<node_imp_t&>(*node).is_dirty());
    node->update(nullptr, false);
    // the pointer stays, the contents follow the update
    EXPECT_EQ(query<quorvel::i_color_space_t>(node)->record(), record);
    // Entry (1, 1) is the Y of the green primary, so at luminance 2 it is about 1.4304.
    EXPECT_NEAR(record->rgb_to_xyz(1, 1), 2.0f * 0.7152f, 1e-4f);

    query<api::i_float2_t>(source_of<iface::i_unknown_t>(node, "red"))->set_value({0.7f, 0.29f});
    node->update(nullptr, false);
    color_space_record_t expected{};
    // The luminance set earlier is still 2, so the expected record needs it too: an update must
    // keep the inputs that did not change.
    ASSERT_TRUE(color_space_set(expected, {0.7f, 0.29f}, {0.30f, 0.60f}, {0.15f, 0.06f}, {0.3127f, 0.329f}, 2.0f));
    expect_same_record(*record, expected);
}

TEST(ColorSpaceNode, DegenerateInputsKeepTheLastColourSpace)
{
    auto node = registered(api::clsids::ColorSpace);
    node->update(nullptr, false);
    // red onto green: no colour space; the node keeps sRGB rather than handing out NaN matrices
    query<api::i_float2_t>(source_of<iface::i_unknown_t>(node, "red"))->set_value({0.30f, 0.60f});
    node->update(nullptr, false);
    // The comparison includes the chromaticities: record.red must still be (0.64, 0.33), although
    // the input now says (0.30, 0.60).
    expect_same_record(record_of(node), srgb());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(std::isfinite(record_of(node).xyz_to_rgb(r, c)));
}

TEST(ColorSpaceNode, BodyIsTheNodeBodyAloneAndReadsBackToTheSameRecord)
{
    iptr<api::i_node1_t> node;
    ASSERT_TRUE(color_space_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    // In plug index order, with the interface each plug accepts. A changed name, order or
    // interface changes the stored bytes and fails the comparison below.
    const std::vector<stored_plug_t> plugs{{"red", {iids::i_float2_t}},
                                          {"gree", {iids::i_float2_t}},
                                          {"blue", {iids::i_float2_t}},
                                          {"white", {iids::i_float2_t}},
                                          {"white luminance", {iids::i_float_t}}};
    // Written before any update, while the plugs are still unconnected. Hex text makes a mismatch
    // readable in the test output.
    EXPECT_EQ(test_bytes::to_hex(node_testing::write_all(node)),
              test_bytes::to_hex(new_node_stream(api::clsids::ColorSpace, plugs)));

    // Connects the defaults, without which blue would have no source to change. Moving blue off
    // its default makes the final record differ from sRGB, so a read node that lost its inputs
    // would be noticed.
    node->update(nullptr, false);
    query<api::i_float2_t>(source_of<iface::i_unknown_t>(node, "blue"))->set_value({0.16f, 0.05f});
    node->update(nullptr, false);
    auto read = round_trip(node);
    ASSERT_TRUE(read);
    // the record is not stored: the read node holds sRGB until its first update reads the inputs
    expect_same_record(record_of(read), srgb());
    read->update(nullptr, false);
    // Exact again: the inputs must come back from the stream bit for bit for the recomputed
    // matrices to be equal.
    expect_same_record(record_of(read), record_of(node));
}

} // namespace
