// The four reconstruction filter classes: class information, metadata and plugs, the interfaces they
// answer, defaults, stored bodies, weights against published values, span layout, scratch sizes, the
// order that decides which outputs share weights, and the guard on bad sizes and parameters.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/box_filter.h"
#include "core/cameras/bspline_filter.h"
#include "core/cameras/filter_testing.h"
#include "core/cameras/mitchell_filter.h"
#include "core/cameras/mitchell_filter_deprecated.h"
#include "core/framework/lanes.h"

namespace quorvel {
namespace {

using iface::iptr;
using namespace testing;

// Interface ids that the plugs accept, kept as text because stored_plugs takes them through
// plug_case. The float2 id belongs to the size plug of all four classes, the float id to the
// scalar plugs sharpness, B and C.
const char* const float2_id = "{0B7B3169-3DC0-4d95-8327-7DFF87021F6E}";
const char* const float_id = "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}";
const char* const size_desc = "Size in pixels of the area covered by the filter.";
// Both Mitchell classes are expected to carry this same text, so rewording it in one class alone
// makes the other class's entry in classes() fail.
const char* const mitchell_desc =
    "Mitchell-Netravali cubic antialiasing filter. Uses a polynomial of 3rd degree to evaluate the filter. Produces "
    "very sharp and high quality antialiasing results. Since this filter has negative lobes, high values of sharpness "
    "can produce ringing artifacts when facing light sources with strong emission.";

struct plug_case {
    const char* name;
    const char* accepted;
};

// What one class is expected to publish. The class data, interface and stored body tests loop over
// these records, so a class added here goes through those three, while the tests of weights, order
// and guards keep their own tables.
struct class_case {
    const char* clsid; // as text, as stored
    const char* class_name;
    const char* ui_name; // null: none
    const char* desc;
    bool deprecated;
    // Listed in plug index order, which the value helpers below depend on: size is plug 0,
    // sharpness or B is plug 1, C is plug 2.
    std::vector<plug_case> plugs;
};

const std::vector<class_case>& classes()
{
    // Built once on the first call and kept until the program ends, so the returned reference and
    // the text pointers in it stay valid for each caller.
    static const std::vector<class_case> cases{
        {"{4AAD1F5F-18A3-449B-BA72-2EAAFB2BC145}", "BoxFilter", "Box Filter",
         "Box antialiasing filter, where all points in the area covered by the filter are valued equally. It's the "
         "fastest filter available, but antialiasing is not as high quality as for more complex filters.",
         false,
         {{"size", float2_id}}},
        {"{A7B5BFEB-DB41-43a0-B872-65F71262D315}", "BSplineFilter", "BSpline Filter",
         "B-Spline cubic antialiasing filter. Uses a polynomial of 3rd degree to evaluate the filter. Produces good "
         "antialiasing results, and not having negative lobes, avoids ringing artifacts.",
         false,
         {{"size", float2_id}}},
        {"{5F8960F2-BFAB-48FA-9802-8DED211C591C}", "MitchellFilter", "Mitchell Filter", mitchell_desc, false,
         {{"size", float2_id}, {"sharpness", float_id}}},
        {"{745B0D38-DF8F-4979-91DB-1A0C2979052B}", "MitchellFilter-Deprecated", nullptr, mitchell_desc, true,
         {{"size", float2_id}, {"B", float_id}, {"C", float_id}}},
    };
    return cases;
}

guid_t id(const char* text) { return guid_t::parse(text); }

// --- class data ---

TEST(FilterNodes, ClassInformationMetadataAndPlugs)
{
    for (const class_case& c : classes()) {
        SCOPED_TRACE(c.class_name);
        // Taken from the class table before a node exists. The interface set is compared here and
        // again on a live node further down, so the registration and the instance can't drift
        // apart.
        const iface::any_map& info = node_classes().at(id(c.clsid)).class_info();
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.class_name);
        if (c.ui_name)
            EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), c.ui_name);
        else
            EXPECT_EQ(info.count("ui-name"), 0u);
        // Both filter ids belong in the set: the one under api::iids is listed but refused by
        // query_interface, the one under iids is answered. i_unknown_t is answered too but is not
        // listed, so adding it to the class would break this exact comparison.
        iface::guid_set expected{api::iids::i_node1_t, api::iids::i_filter_t, iids::i_filter_t,
                                 iface::i_serializable_t::iid};
        if (c.deprecated)
            expected.insert(api::iids::i_deprecated_t);
        EXPECT_EQ(iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces"), expected);

        auto node = make_node(id(c.clsid));
        EXPECT_EQ(node->supported_interfaces(), expected);
        const iface::any_map& metadata = *node->metadata();
        EXPECT_EQ(iface::any_map_get<std::string>(metadata, "desc"), c.desc);
        EXPECT_EQ(iface::any_map_get<const std::vector<std::string>&>(metadata, "refs").size(), 1u);
        // An assertion rather than an expectation, because the loop and the plug_info lookups
        // below make sense only for a node with the right plugs.
        ASSERT_TRUE(declares_plugs(node, stored_plugs(c.plugs)));
        for (const auto& entry : node->plugs())
            EXPECT_TRUE(entry.second->connections().empty());
        // "size" is described in every class (the deprecated one shows MitchellFilter's entries)
        const iface::any_map& size_info = node->plug_info("size");
        EXPECT_EQ(iface::any_map_get<std::string>(size_info, "ui-name"), "Size");
        EXPECT_EQ(iface::any_map_get<std::string>(size_info, "desc"), size_desc);
    }
}

TEST(FilterNodes, MitchellPlugInfoIsSharedByTheDeprecatedForm)
{
    // The second id is the deprecated class, whose plugs are size, B and C. It still has to return
    // the entries for size and sharpness, so its plug descriptions don't match its own plug names.
    for (const char* clsid : {"{5F8960F2-BFAB-48FA-9802-8DED211C591C}", "{745B0D38-DF8F-4979-91DB-1A0C2979052B}"}) {
        SCOPED_TRACE(clsid);
        auto node = make_node(id(clsid));
        const auto& plug_info = iface::any_map_get<const iface::any_map&>(*node->metadata(), "plug_info");
        EXPECT_EQ(plug_info.size(), 2u);
        // The sum of two counts is zero only when both names are absent.
        EXPECT_EQ(plug_info.count("B") + plug_info.count("C"), 0u);
        const iface::any_map& sharpness = node->plug_info("sharpness");
        EXPECT_EQ(iface::any_map_get<std::string>(sharpness, "ui-name"), "Sharpness");
        EXPECT_EQ(iface::any_map_get<std::string>(sharpness, "desc"), "How sharp the results will be.");
        EXPECT_EQ(iface::any_map_get<std::string>(sharpness, "widget_type"), "edit+slider");
        EXPECT_EQ(iface::any_map_get<std::string>(sharpness, "slider_scale"), "linear");
        EXPECT_EQ(iface::any_map_get<float>(sharpness, "min"), 0.0f);
        EXPECT_EQ(iface::any_map_get<float>(sharpness, "max"), 1.0f);
        EXPECT_EQ(iface::any_map_get<float>(sharpness, "slider_min"), 0.0f);
        EXPECT_EQ(iface::any_map_get<float>(sharpness, "slider_max"), 1.0f);
        // The lookup goes by the metadata and not by the plugs: on the deprecated node a plug
        // named B exists, and asking for its description throws all the same.
        EXPECT_THROW(node->plug_info("B"), iface::key_not_found);
    }
}

TEST(FilterNodes, AnswerTheirInterfacesButNotTheMarkers)
{
    for (const class_case& c : classes()) {
        SCOPED_TRACE(c.class_name);
        auto node = make_node(id(c.clsid));
        for (const guid_t& iid : {iface::i_unknown_t::iid, iids::i_filter_t, api::iids::i_node1_t,
                                  iface::i_serializable_t::iid}) {
            // A fresh pointer for each id, so that a result left from the previous query can't
            // make the check below pass.
            iptr<iface::i_unknown_t> out;
            EXPECT_TRUE(node->query_interface(iid, out.slot()));
            EXPECT_TRUE(out);
        }
        // The first id is listed by all four classes and the second by the deprecated one, yet a
        // query for either fails, so a listed id is no proof that a pointer can be had. The third
        // is neither listed nor answered. A refused query must also leave the output null.
        for (const guid_t& iid : {api::iids::i_filter_t, api::iids::i_deprecated_t, iids::i_float2_t}) {
            iptr<iface::i_unknown_t> out;
            EXPECT_FALSE(node->query_interface(iid, out.slot()));
            EXPECT_FALSE(out);
        }
        EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), id(c.clsid));

        // inside an outer object only i_unknown_t may be asked for
        auto outer = make_node(api::clsids::Float2);
        EXPECT_TRUE(aggregates_only_through_unknown(registered_create(id(c.clsid)), outer, iids::i_filter_t,
                                                    iids::i_float2_t));
    }
}

// --- defaults and updates ---

iptr<i_filter_t> filter_of(const iptr<api::i_node1_t>& node) { return iface::query<i_filter_t>(node); }

// Reads the value from the first source connected to a plug, not from the filter. The connection
// set is dereferenced without a check, so call this only once the plug has a source, which for a
// new node means after its first update.
sml::float2 float2_source(const iptr<api::i_node1_t>& node, std::int32_t plug)
{
    sml::float2 value{};
    iface::query<api::i_float2_t>(*node->plugs().at(plug)->connections().begin())->get_value(value);
    return value;
}

// The scalar counterpart of float2_source, with the same need for a connected source. Plug 1 is
// sharpness or B, plug 2 is C.
float float_source(const iptr<api::i_node1_t>& node, std::int32_t plug)
{
    float value = 0;
    iface::query<api::i_float_t>(*node->plugs().at(plug)->connections().begin())->get_value(value);
    return value;
}

// A new node has no connections and a zero extent. The first update has to create the default
// sources, connect them, take their values into the filter and clear the change flags, and the
// checks below follow that chain from the source to the extent.
TEST(FilterNodes, FirstUpdateConnectsTheDefaults)
{
    struct default_case {
        guid_t clsid;
        sml::float2 size;
        std::vector<float> scalars; // the Float defaults of plugs 1, 2, ...
        std::uint64_t scratch_bytes;
    };
    // Scratch sizes depend on the vector width. A 3 x 3 filter takes 64 bytes, or 16 floats, with
    // eight lanes and 48 bytes, or 12 floats, otherwise; the 1 x 1 box takes 32 bytes in both
    // builds.
    const bool eight = lanes == 8;
    const default_case cases[] = {
        {clsids::BoxFilter, {{1, 1}}, {}, 32},
        {clsids::BSplineFilter, {{3, 3}}, {}, eight ? 64u : 48u},
        {clsids::MitchellFilter, {{3, 3}}, {0.2f}, eight ? 64u : 48u},
        {clsids::MitchellFilter_Deprecated, {{4, 4}}, {0.33333334f, 0.33333334f}, eight ? 64u : 48u},
    };
    for (const default_case& c : cases) {
        auto node = make_node(c.clsid);
        // no extent before the first update
        EXPECT_EQ(filter_of(node)->extent(), (sml::float2{{0, 0}}));
        node->update(nullptr, false);
        // Checks the source itself, so a default held only inside the filter, with nothing
        // connected to the plug, would not pass.
        EXPECT_EQ(float2_source(node, 0), c.size);
        for (std::size_t i = 0; i < c.scalars.size(); ++i)
            EXPECT_EQ(float_source(node, static_cast<std::int32_t>(i + 1)), c.scalars[i]);
        EXPECT_EQ(filter_of(node)->extent(), c.size);
        EXPECT_EQ(filter_of(node)->scratch_size(), c.scratch_bytes);
        // A flag left set would mark the node as changed although its values have just been taken
        // in.
        for (const auto& plug : node->plugs())
            EXPECT_FALSE(plug.second->is_changed());
    }
}

// The filter works on values copied at its last update. Changing a source has no effect on the
// extent until update runs again, so code that sets a value and reads the filter straight away
// still sees the old one.
TEST(FilterNodes, FollowTheirSourcesAtTheNextUpdate)
{
    auto node = make_node(clsids::MitchellFilter);
    node->update(nullptr, false);
    auto size = *node->plugs().at(0)->connections().begin();
    iface::query<api::i_float2_t>(size)->set_value(sml::float2{{5, 2}});
    EXPECT_EQ(filter_of(node)->extent(), (sml::float2{{3, 3}})); // not before the update
    node->update(nullptr, false);
    EXPECT_EQ(filter_of(node)->extent(), (sml::float2{{5, 2}}));
}

// A node that lists the value interfaces, so that it can be connected, but answers neither.
constexpr guid_t impostor_clsid = "{3E1C0C65-8C1F-4F83-9B5C-2D0E1B6A7C41}"_guid;
// Needed because a plain unconnected plug would not reach the fallback: the first update would
// connect a default source to it. This node occupies the plug and yields no value.
class impostor_imp_t : public node_t<impostor_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            impostor_clsid, iface::make_class_info("Impostor", [] {
                // The two ids go only into the published set. Nothing is added that would answer a
                // query for them, so connect succeeds and the later request for a value interface
                // comes back empty.
                auto ids = answered_interfaces();
                ids.insert(iids::i_float2_t);
                ids.insert(iids::i_float_t);
                return ids;
            }())});
        return data;
    }
};
using impostor_t = core_object_t<impostor_imp_t>;

TEST(FilterNodes, SourceThatGivesNoValueLeavesTheClassFallback)
{
    struct fallback_case {
        guid_t clsid;
        sml::float2 extent;
        float centre_weight; // k(0) of the span, telling the coefficients apart
    };
    // These are the values used when a source gives nothing, and they need not equal the connected
    // defaults: the b-spline falls back to 2 x 2 while its default source says 3 x 3. For the
    // Mitchell classes k(0) = 1 - B/3, so B = 0.8 gives 0.7333 and B = 1/3 gives 0.8889.
    const fallback_case cases[] = {
        {clsids::BoxFilter, {{1, 1}}, 1.0f},
        {clsids::BSplineFilter, {{2, 2}}, 4.0f / 6.0f},
        {clsids::MitchellFilter, {{3, 3}}, 1.0f - 0.8f / 3.0f},
        {clsids::MitchellFilter_Deprecated, {{4, 4}}, 1.0f - 1.0f / 9.0f},
    };
    for (const fallback_case& c : cases) {
        auto node = make_node(c.clsid);
        // Each plug gets its own impostor, and this happens before the first update; otherwise the
        // defaults would already be connected.
        for (const auto& plug : node->plugs()) {
            iptr<api::i_node1_t> impostor;
            ASSERT_TRUE(create_node<impostor_t>(nullptr, api::i_node1_t::iid, impostor.slot()));
            ASSERT_TRUE(node->connect(plug.second, impostor));
        }
        node->update(nullptr, false);
        auto filter = filter_of(node);
        EXPECT_EQ(filter->extent(), c.extent);
        float scratch[64];
        float *xw = nullptr, *yw = nullptr;
        // One column and one row with the sample exactly on them, so xw[0] is the weight at
        // distance 0.
        filter->span_weights({{0, 0}}, {{0, 0}}, {{0, 0}}, scratch, &xw, &yw);
        EXPECT_NEAR(xw[0], c.centre_weight, 1e-3f);
    }
}

// --- stored bodies ---

TEST(FilterNodes, StoredBodyIsTheNodeBodyAlone)
{
    for (const class_case& c : classes()) {
        SCOPED_TRACE(c.class_name);
        auto read = read_back_new_node(id(c.clsid), stored_plugs(c.plugs));
        ASSERT_TRUE(read);
        // The extent is worked out in update and is not restored from the stream, so a node that
        // has just been read is not ready to give weights.
        EXPECT_EQ(filter_of(read)->extent(), (sml::float2{{0, 0}})); // until its first update
        read->update(nullptr, false);
        EXPECT_GT(filter_of(read)->extent()[0], 0.0f);
    }
}

// The weight of column 0 for a sample at p.x = d, or of row 0 for p.y = d.
float span_entry(const iptr<i_filter_t>& filter, float d, int axis)
{
    alignas(64) float scratch[256];
    float *xw = nullptr, *yw = nullptr;
    const sml::float2 p = axis == 0 ? sml::float2{{d, 0.0f}} : sml::float2{{0.0f, d}};
    filter->span_weights({{0, 0}}, {{0, 0}}, p, scratch, &xw, &yw);
    return axis == 0 ? xw[0] : yw[0];
}

float column_weight(const iptr<i_filter_t>& filter, float d) { return span_entry(filter, d, 0); }

TEST(FilterNodes, ReadBackKeepsSourcesAndWeights)
{
    struct stored_case {
        guid_t clsid;
        sml::float2 size;
        std::vector<float> scalars;
    };
    // The sizes and scalars differ from both the connected defaults and the fallbacks of their
    // class. If reading lost a connection, the next update would put in one of those other values
    // and the comparison would show it.
    const stored_case cases[] = {
        {clsids::BoxFilter, {{2, 5}}, {}},
        {clsids::BSplineFilter, {{2.5f, 4}}, {}},
        {clsids::MitchellFilter, {{4, 2}}, {0.7f}},
        {clsids::MitchellFilter_Deprecated, {{3, 6}}, {0.5f, 0.25f}},
    };
    for (const stored_case& c : cases) {
        auto node = make_filter_node(c.clsid, c.size, c.scalars);
        auto read = read_stream(write_stream(node));
        ASSERT_TRUE(read);
        read->update(nullptr, false);
        EXPECT_EQ(float2_source(read, 0), c.size);
        for (std::size_t i = 0; i < c.scalars.size(); ++i)
            EXPECT_EQ(float_source(read, static_cast<std::int32_t>(i + 1)), c.scalars[i]);
        EXPECT_EQ(filter_of(read)->extent(), c.size);
        // Exact equality is right here: both filters run the same calculation on the same stored
        // floats, so a rounding difference would mean that an input had changed.
        for (float d : {0.0f, 0.4f, 0.9f, 1.3f})
            EXPECT_EQ(column_weight(filter_of(read), d), column_weight(filter_of(node), d));
    }
}

// --- weights ---

TEST(FilterWeights, SpanWeightsMatchPublishedValues)
{
    struct weight_case {
        const char* name;
        guid_t clsid;
        sml::float2 size;
        std::vector<float> scalars;
        float d; // sample to pixel, in pixels
        float expected;
    };
    const guid_t box = clsids::BoxFilter, bspline = clsids::BSplineFilter, mitchell = clsids::MitchellFilter,
                 deprecated = clsids::MitchellFilter_Deprecated;
    // The cubic kernels reach zero at 2, and half the filter size is mapped onto that, so the
    // kernel argument is x = 4 * |d| / size. For size 3 and d = 0.5, x = 0.6667 and the b-spline
    // gives 2/3 - x^2 + x^3/2 = 0.3704. For size 3 and d = 0.75, x = 1 and Mitchell gives B/6 =
    // 0.8/6 = 0.1333. The box gives 1/size per axis, hence 0.25 for size 4.
    const weight_case cases[] = {
        {"box 1 anywhere", box, {{1, 1}}, {}, 0.3f, 1.0f},
        {"box 4 is a quarter", box, {{4, 4}}, {}, 1.9f, 0.25f},
        {"b-spline centre", bspline, {{3, 3}}, {}, 0.0f, 0.6667f},
        {"b-spline half a pixel", bspline, {{3, 3}}, {}, 0.5f, 0.3704f},
        {"b-spline next pixel", bspline, {{3, 3}}, {}, 1.0f, 0.0494f},
        {"b-spline k(1)", bspline, {{4, 4}}, {}, 1.0f, 1.0f / 6.0f},
        {"b-spline k(2)", bspline, {{4, 4}}, {}, 2.0f, 0.0f},
        {"b-spline beyond", bspline, {{4, 4}}, {}, 2.5f, 0.0f},
        {"mitchell centre", mitchell, {{3, 3}}, {0.2f}, 0.0f, 0.733333f},
        {"mitchell 0.75", mitchell, {{3, 3}}, {0.2f}, 0.75f, 0.133333f},
        {"mitchell 1.0", mitchell, {{3, 3}}, {0.2f}, 1.0f, 0.024691f},
        {"mitchell negative lobe", mitchell, {{3, 3}}, {0.2f}, 1.25f, -0.002469f},
        {"mitchell support ends", mitchell, {{3, 3}}, {0.2f}, 1.5f, 0.0f},
        {"mitchell sharpness 0 is the b-spline", mitchell, {{3, 3}}, {0.0f}, 0.0f, 0.666667f},
        {"mitchell sharpness 0 at 1", mitchell, {{3, 3}}, {0.0f}, 0.75f, 0.166667f},
        {"catmull-rom centre", mitchell, {{3, 3}}, {1.0f}, 0.0f, 1.0f},
        {"catmull-rom at 1", mitchell, {{3, 3}}, {1.0f}, 0.75f, 0.0f},
        {"catmull-rom lobe", mitchell, {{3, 3}}, {1.0f}, 1.0f, -0.074074f},
        {"deprecated centre", deprecated, {{4, 4}}, {0.33333334f, 0.33333334f}, 0.0f, 0.888889f},
        {"deprecated 0.5", deprecated, {{4, 4}}, {0.33333334f, 0.33333334f}, 0.5f, 0.534722f},
        {"deprecated 1", deprecated, {{4, 4}}, {0.33333334f, 0.33333334f}, 1.0f, 0.055556f},
        {"deprecated lobe", deprecated, {{4, 4}}, {0.33333334f, 0.33333334f}, 1.5f, -0.034722f},
        {"deprecated support ends", deprecated, {{4, 4}}, {0.33333334f, 0.33333334f}, 2.0f, 0.0f},
        {"deprecated b-spline", deprecated, {{4, 4}}, {1.0f, 0.0f}, 0.0f, 0.666667f},
        {"deprecated catmull-rom", deprecated, {{4, 4}}, {0.0f, 0.5f}, 0.0f, 1.0f},
        {"deprecated size as stored", deprecated, {{0.2f, 20}}, {0.33333334f, 0.33333334f}, 0.1f, 0.0f},
    };
    for (const weight_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = make_filter(c.clsid, c.size, c.scalars);
        // The tolerance has to cover expected values written with four decimals, such as 0.0494.
        // The second check uses the mirrored distance, since the kernels are even.
        EXPECT_NEAR(column_weight(filter, c.d), c.expected, 2e-4f);
        EXPECT_NEAR(column_weight(filter, -c.d), c.expected, 2e-4f);
        // rows follow the height as columns follow the width
        const iptr<i_filter_t> turned = make_filter(c.clsid, {{c.size[1], c.size[0]}}, c.scalars);
        // Shows a mix-up of the axes only where width and height differ. For the stored size 0.2 x
        // 20, turned to 20 x 0.2, the row at d = 0.1 has x = 4 * 0.1 / 0.2 = 2 and weight 0; using
        // the width by mistake would give x = 0.02 and about 0.889.
        EXPECT_NEAR(span_entry(turned, c.d, 1), c.expected, 2e-4f);
    }
}

TEST(FilterWeights, MitchellCoefficientsFromSharpnessAndFromBAndC)
{
    struct coefficient_case {
        const char* name;
        mitchell_coefficients_t k;
        mitchell_coefficients_t expected;
    };
    // Four coefficients of the outer piece, 1 to 2, come first in falling powers, then three of
    // the inner piece, which has no linear term. Sharpness s becomes B = 1 - s and C = s/2, so 0.2
    // gives 0.8 and 0.1. Then the outer cubic term is (-B - 6C)/6 = -0.2333, the inner one (12 -
    // 9B - 6C)/6 = 0.7, and the constant (6 - 2B)/6 = 0.7333.
    const coefficient_case cases[] = {
        {"sharpness 0.2", mitchell_coefficients(0.8f, 0.1f),
         {-0.233333f, 1.3f, -2.4f, 1.466667f, 0.7f, -1.3f, 0.733333f}},
        {"B = C = 1/3", mitchell_coefficients(0.33333334f, 0.33333334f),
         {-0.388889f, 2.0f, -3.333333f, 1.777778f, 1.166667f, -2.0f, 0.888889f}},
    };
    for (const coefficient_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison walks the structure as an array, so it needs a3 to be the first of seven
        // floats stored back to back. Reordering or inserting members changes what the expected
        // numbers are compared with.
        const float* k = &c.k.a3;
        const float* e = &c.expected.a3;
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(k[i], e[i], 1e-5f) << "coefficient " << i;
    }
}

// weight is not the product of a column and a row weight for the cubic filters. It scales each
// axis, takes the length and evaluates the kernel once, so at the centre the b-spline gives 4/6
// and not 4/6 squared.
TEST(FilterWeights, TwoDimensionalWeight)
{
    struct weight2_case {
        const char* name;
        guid_t clsid;
        sml::float2 size;
        std::vector<float> scalars;
        sml::float2 d;
        float expected;
    };
    // For the b-spline at (0.75, 0.75) with size 3 both scaled offsets are 1, the length is 1.4142
    // and the kernel gives (2 - 1.4142)^3 / 6 = 0.0335; a product of two weights would be 1/36 =
    // 0.0278. The box is constant, 1/(2 * 4) = 0.125 for 2 x 4, and counts its border as inside.
    const weight2_case cases[] = {
        {"box border is inside", clsids::BoxFilter, {{1, 1}}, {}, {{0.5f, 0.5f}}, 1.0f},
        {"box just outside", clsids::BoxFilter, {{1, 1}}, {}, {{0.5001f, 0}}, 0.0f},
        {"box 2 x 4", clsids::BoxFilter, {{2, 4}}, {}, {{0.9f, -1.9f}}, 0.125f},
        {"b-spline centre", clsids::BSplineFilter, {{3, 3}}, {}, {{0, 0}}, 4.0f / 6.0f},
        {"b-spline k(1)", clsids::BSplineFilter, {{3, 3}}, {}, {{0.75f, 0}}, 1.0f / 6.0f},
        {"b-spline edge", clsids::BSplineFilter, {{3, 3}}, {}, {{1.5f, 0}}, 0.0f},
        {"b-spline radial, not separable", clsids::BSplineFilter, {{3, 3}}, {}, {{0.75f, 0.75f}}, 0.0335f},
        {"mitchell centre", clsids::MitchellFilter, {{3, 3}}, {0.2f}, {{0, 0}}, 0.733333f},
        {"mitchell on the axis", clsids::MitchellFilter, {{3, 3}}, {0.2f}, {{0, 0.75f}}, 0.133333f},
        {"mitchell edge", clsids::MitchellFilter, {{3, 3}}, {0.2f}, {{1.5f, 0}}, 0.0f},
        {"deprecated centre", clsids::MitchellFilter_Deprecated, {{4, 4}}, {0.33333334f, 0.33333334f}, {{0, 0}},
         0.888889f},
    };
    for (const weight2_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(make_filter(c.clsid, c.size, c.scalars)->weight(c.d), c.expected, 2e-4f);
    }
}

// Every filter in its default form and one wide or uneven form.
std::vector<std::pair<const char*, iptr<i_filter_t>>> sample_filters()
{
    // The fractional sizes test the rounding per axis: 7.3 x 2 needs 9 columns and 3 rows. 10 x 10
    // is the largest extent MitchellFilter gives, since it clamps bigger sizes to 10.
    return {
        {"box", make_filter(clsids::BoxFilter, {{1, 1}})},
        {"box uneven", make_filter(clsids::BoxFilter, {{2.5f, 1}})},
        {"b-spline", make_filter(clsids::BSplineFilter, {{3, 3}})},
        {"b-spline wide", make_filter(clsids::BSplineFilter, {{7.3f, 2}})},
        {"mitchell", make_filter(clsids::MitchellFilter, {{3, 3}}, {0.2f})},
        {"mitchell widest", make_filter(clsids::MitchellFilter, {{10, 10}}, {0.9f})},
        {"deprecated", make_filter(clsids::MitchellFilter_Deprecated, {{4, 4}}, {0.33333334f, 0.33333334f})},
        {"deprecated odd", make_filter(clsids::MitchellFilter_Deprecated, {{5.5f, 0.7f}}, {0.5f, 0.25f})},
    };
}

TEST(FilterWeights, SpanLayoutStaysInsideTheScratch)
{
    // A value that none of these weights comes near, so an entry that still holds it was not
    // written.
    constexpr float canary = -12345.0f;
    for (const auto& [name, filter] : sample_filters()) {
        SCOPED_TRACE(name);
        const std::size_t floats = filter->scratch_size() / sizeof(float);
        // Sixteen floats more than the filter asked for, which lets a write past the end land in
        // memory the test owns and can inspect.
        std::vector<float> scratch(floats + 16, canary);
        float *xw = nullptr, *yw = nullptr;

        // one column and one row: two entries, the row weight right behind the column weight
        filter->span_weights({{4, 7}}, {{4, 7}}, {{4.2f, 6.9f}}, scratch.data(), &xw, &yw);
        // The caller takes the positions from xw and yw. Rows follow the columns without padding,
        // even though the filter may write in whole vectors.
        EXPECT_EQ(xw, scratch.data());
        EXPECT_EQ(yw, scratch.data() + 1);

        // no columns: the rows start at the scratch start, and both pointers say so
        std::fill(scratch.begin(), scratch.end(), canary);
        // First and last are both inclusive, so columns 5 to 4 are none and rows 2 to 3 are two.
        // Those two row weights must land at the front of the scratch, which the checks on entries
        // 0 and 1 confirm.
        filter->span_weights({{5, 2}}, {{4, 3}}, {{4.5f, 2.5f}}, scratch.data(), &xw, &yw);
        EXPECT_EQ(xw, scratch.data());
        EXPECT_EQ(yw, scratch.data());
        EXPECT_NE(scratch[0], canary);
        EXPECT_NE(scratch[1], canary);

        // the longest spans the film asks for, (ceil(w) + 1) + (ceil(h) + 1) entries, write nothing past
        // scratch_size
        std::fill(scratch.begin(), scratch.end(), canary);
        const sml::float2 e = filter->extent();
        // For a 3 x 3 filter this gives 4 columns and 4 rows, 8 entries, with the sample at 11.5
        // and columns 10 to 13. Both numbers are rounded up before adding one, because a
        // fractional extent can still touch one more pixel.
        const std::int32_t columns = static_cast<std::int32_t>(std::ceil(e[0])) + 1;
        const std::int32_t rows = static_cast<std::int32_t>(std::ceil(e[1])) + 1;
        filter->span_weights({{10, 20}}, {{10 + columns - 1, 20 + rows - 1}}, {{10 + 0.5f * e[0], 20 + 0.5f * e[1]}},
                             scratch.data(), &xw, &yw);
        EXPECT_EQ(yw, xw + columns);
        for (std::size_t i = 0; i < std::size_t(columns + rows); ++i)
            EXPECT_TRUE(std::isfinite(scratch[i]));
        // Looks past scratch_size only. Floats between the last entry and that limit may be
        // overwritten, as they belong to the filter for the duration of the call.
        for (std::size_t i = floats; i < scratch.size(); ++i)
            EXPECT_EQ(scratch[i], canary) << "float " << i << " past the scratch";
    }
}

TEST(FilterWeights, EmptySpansWriteNothingForBoxAndBSpline)
{
    constexpr float canary = -12345.0f;
    // Both axes are empty here, unlike in the layout test where only the columns are. The Mitchell
    // classes are not part of this check, so don't take it as a promise about them.
    for (const guid_t& clsid : {clsids::BoxFilter, clsids::BSplineFilter}) {
        auto filter = make_filter(clsid, {{3, 3}});
        std::vector<float> scratch(16, canary);
        float *xw = nullptr, *yw = nullptr;
        filter->span_weights({{3, 3}}, {{2, 2}}, {{0, 0}}, scratch.data(), &xw, &yw);
        EXPECT_EQ(xw, scratch.data());
        EXPECT_EQ(yw, scratch.data());
        for (float f : scratch)
            EXPECT_EQ(f, canary);
    }
}

TEST(FilterWeights, ScratchSizeFollowsTheLaneCount)
{
    struct scratch_case {
        sml::float2 size;
        std::uint64_t eight_lanes;
        std::uint64_t four_lanes;
    };
    // The entries needed are (ceil(w) + 1) + (ceil(h) + 1), and the sizes leave room beyond that
    // in whole vectors. 10 x 10 has 22 entries in 24 floats, 96 bytes; 64 x 64 has 130 entries in
    // 136 floats with eight lanes or 132 with four.
    const scratch_case cases[] = {
        {{{1, 1}}, 32, 32}, {{{3, 3}}, 64, 48}, {{{10, 10}}, 96, 96}, {{{2.5f, 1}}, 32, 32}, {{{64, 64}}, 544, 528},
    };
    for (const scratch_case& c : cases) {
        const std::uint64_t expected = lanes == 8 ? c.eight_lanes : c.four_lanes;
        // MitchellFilter is left out because it clamps its size to 10, so the 64 x 64 figures
        // would not apply to it.
        EXPECT_EQ(make_filter(clsids::BoxFilter, c.size)->scratch_size(), expected);
        EXPECT_EQ(make_filter(clsids::BSplineFilter, c.size)->scratch_size(), expected);
        EXPECT_EQ(make_filter(clsids::MitchellFilter_Deprecated, c.size, {0.3f, 0.3f})->scratch_size(), expected);
    }
}

// --- order ---

bool equivalent(const iptr<i_filter_t>& a, const iptr<i_filter_t>& b)
{
    return !a->less(b.get()) && !b->less(a.get());
}

TEST(FilterOrder, EquivalentExactlyWhenTheWeightsAreTheSame)
{
    struct order_case {
        const char* name;
        iptr<i_filter_t> a;
        iptr<i_filter_t> b;
        int expected; // -1: a < b, 0: equivalent, 1: b < a
    };
    const auto box = [](float w, float h) { return make_filter(clsids::BoxFilter, {{w, h}}); };
    const auto mitchell = [](float w, float h, float s) { return make_filter(clsids::MitchellFilter, {{w, h}}, {s}); };
    const auto deprecated = [](float w, float h, float b, float c) {
        return make_filter(clsids::MitchellFilter_Deprecated, {{w, h}}, {b, c});
    };
    // Width decides first, then height: 2 x 3 comes before 3 x 1 although the second is lower. The
    // two Mitchell classes are compared as one family by size and coefficients, not by class, so
    // the deprecated form with B = 0.8 and C = 0.1 equals sharpness 0.2 at the same size.
    const order_case cases[] = {
        {"two boxes of one size", box(2, 3), box(2, 3), 0},
        {"box by height", box(2, 3), box(2, 4), -1},
        {"box by width first", box(2, 3), box(3, 1), -1},
        {"b-splines of one size", make_filter(clsids::BSplineFilter, {{3, 3}}), make_filter(clsids::BSplineFilter, {{3, 3}}), 0},
        {"mitchell by width", mitchell(3, 3, 0.2f), mitchell(4, 2, 0.2f), -1},
        {"mitchell by height", mitchell(3, 3, 0.2f), mitchell(3, 5, 0.2f), -1},
        {"mitchell of one size and sharpness", mitchell(3, 3, 0.2f), mitchell(3, 3, 0.2f), 0},
        {"deprecated against mitchell by size", deprecated(4, 4, 0.33333334f, 0.33333334f), mitchell(3, 3, 0.2f), 1},
        {"deprecated of one size and parameters", deprecated(4, 4, 0.5f, 0.2f), deprecated(4, 4, 0.5f, 0.2f), 0},
        // the same kernel reached through either class gives the same weights
        {"deprecated with mitchell's b and c", deprecated(3, 3, 0.8f, 0.1f), mitchell(3, 3, 0.2f), 0},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directions are checked, so an expected 0 needs two false answers, and a result that
        // says less both ways fails in every case.
        EXPECT_EQ(c.a->less(c.b.get()), c.expected < 0);
        EXPECT_EQ(c.b->less(c.a.get()), c.expected > 0);
    }
}

TEST(FilterOrder, DifferentWeightsAreNeverEquivalent)
{
    // equal sizes, other kernels: sharing one record would give one of them the other's weights
    const std::pair<iptr<i_filter_t>, iptr<i_filter_t>> pairs[] = {
        {make_filter(clsids::MitchellFilter, {{3, 3}}, {0.2f}), make_filter(clsids::MitchellFilter, {{3, 3}}, {0.9f})},
        {make_filter(clsids::MitchellFilter_Deprecated, {{4, 4}}, {0.3f, 0.3f}),
         make_filter(clsids::MitchellFilter_Deprecated, {{4, 4}}, {0.3f, 0.4f})},
        {make_filter(clsids::BoxFilter, {{3, 3}}), make_filter(clsids::BSplineFilter, {{3, 3}})},
        {make_filter(clsids::BoxFilter, {{3, 3}}), make_filter(clsids::MitchellFilter, {{3, 3}}, {0.2f})},
        {make_filter(clsids::BSplineFilter, {{3, 3}}), make_filter(clsids::MitchellFilter, {{3, 3}}, {0.0f})},
    };
    // In the last pair the kernels agree, as sharpness 0 means B = 1 and C = 0, yet the filters
    // must stay apart: a b-spline and a Mitchell filter are of different families. Equivalence is
    // found only within a family, so filters of equal shape from two families don't share.
    for (const auto& [a, b] : pairs) {
        EXPECT_FALSE(equivalent(a, b));
        EXPECT_NE(a->less(b.get()), b->less(a.get())); // exactly one way
        EXPECT_TRUE(equivalent(a, a));
    }
}

TEST(FilterOrder, OtherFamiliesFollowTheAddresses)
{
    auto box = make_filter(clsids::BoxFilter, {{3, 3}});
    auto mitchell = make_filter(clsids::MitchellFilter, {{3, 3}}, {0.2f});
    // std::less gives a total order even for pointers to unrelated objects, which the plain
    // operator doesn't promise. The outcome can change from run to run, so the test works out the
    // expected answer from the pointers instead of fixing one.
    const bool box_first = std::less<const void*>()(box.get(), mitchell.get());
    EXPECT_EQ(box->less(mitchell.get()), box_first);
    EXPECT_EQ(mitchell->less(box.get()), !box_first);
}

// --- bad input ---

TEST(FilterGuards, BadSizesAndParametersGiveDefinedFilters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct guard_case {
        const char* name;
        guid_t clsid;
        sml::float2 size;
        std::vector<float> scalars;
        sml::float2 extent;
        float centre_weight; // tells B and C apart: k(0) = 1 - B/3 for the Mitchell filters
    };
    // A size that is not a number becomes the class fallback, while infinities and out-of-range
    // values go to the nearest limit. The box weight shows the general limits: 64 at the minimum
    // means an extent of 1/64, and 1/64 at the maximum means 64. MitchellFilter has the narrower
    // range 0.5 to 10 and clamps sharpness to 0 to 1. The deprecated form uses the general limits
    // and holds B to -100 to 100, so a huge B gives 1 - 100/3.
    const guard_case cases[] = {
        {"box zero", clsids::BoxFilter, {{0, 0}}, {}, {{min_filter_extent, min_filter_extent}}, 64.0f},
        {"box negative", clsids::BoxFilter, {{-3, 2}}, {}, {{min_filter_extent, 2}}, 64.0f},
        {"box not a number", clsids::BoxFilter, {{nan, 2}}, {}, {{1, 2}}, 1.0f},
        {"box huge", clsids::BoxFilter, {{1e30f, inf}}, {}, {{max_filter_extent, max_filter_extent}}, 1.0f / 64},
        {"b-spline not a number", clsids::BSplineFilter, {{nan, nan}}, {}, {{2, 2}}, 4.0f / 6},
        {"b-spline huge", clsids::BSplineFilter, {{1e9f, 3}}, {}, {{max_filter_extent, 3}}, 4.0f / 6},
        {"mitchell clamps its size", clsids::MitchellFilter, {{0.2f, 20}}, {0.2f}, {{0.5f, 10}}, 0.733333f},
        {"mitchell negative sharpness is 0", clsids::MitchellFilter, {{3, 3}}, {-1}, {{3, 3}}, 0.666667f},
        {"mitchell sharpness above 1 is 1", clsids::MitchellFilter, {{3, 3}}, {3}, {{3, 3}}, 1.0f},
        {"mitchell sharpness not a number", clsids::MitchellFilter, {{3, 3}}, {nan}, {{3, 3}}, 0.733333f},
        {"mitchell size not a number", clsids::MitchellFilter, {{nan, -inf}}, {0.2f}, {{3, 0.5f}}, 0.733333f},
        {"deprecated keeps a stored size", clsids::MitchellFilter_Deprecated, {{0.2f, 20}}, {0.33333334f, 0.33333334f},
         {{0.2f, 20}}, 0.888889f},
        {"deprecated size not a number", clsids::MitchellFilter_Deprecated, {{nan, 0}}, {0.33333334f, 0.33333334f},
         {{4, min_filter_extent}}, 0.888889f},
        {"deprecated b not a number", clsids::MitchellFilter_Deprecated, {{4, 4}}, {nan, 0.33333334f}, {{4, 4}},
         0.888889f},
        {"deprecated b huge", clsids::MitchellFilter_Deprecated, {{4, 4}}, {1e30f, 0}, {{4, 4}}, 1.0f - 100.0f / 3},
        {"deprecated b far negative", clsids::MitchellFilter_Deprecated, {{4, 4}}, {-inf, 0}, {{4, 4}},
         1.0f + 100.0f / 3},
    };
    for (const guard_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = make_filter(c.clsid, c.size, c.scalars);
        EXPECT_EQ(filter->extent(), c.extent);
        // The tolerance grows with the weight because the expected values run from 1/64 to 64. At
        // 64 it is about 0.064, while near 1/64 the absolute part of 0.0001 makes up most of it.
        EXPECT_NEAR(column_weight(filter, 0.0f), c.centre_weight, 1e-3f * std::fabs(c.centre_weight) + 1e-4f);
        // With the maximum extent of 64 the bound is 2 * (64 + 16) floats, or 640 bytes, and the
        // largest size seen in the scratch test, 544, fits. Callers with a fixed scratch depend on
        // a wild input size not getting past this.
        EXPECT_LE(filter->scratch_size(), 2 * (std::uint64_t(max_filter_extent) + 16) * sizeof(float));
        // The distances cover both ends: 0.01 lies just outside half of the smallest extent,
        // 1/128, and 40 lies beyond half of the largest, 32. Neither a tiny divisor nor a far
        // sample may give an infinity or a NaN.
        for (float d : {0.01f, 0.3f, 1.7f, 5.0f, 40.0f})
            EXPECT_TRUE(std::isfinite(column_weight(filter, d))) << "at " << d;
        EXPECT_TRUE(std::isfinite(filter->weight({{0.1f, 0.1f}})));
    }
}

} // namespace
} // namespace quorvel
