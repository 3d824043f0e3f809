// The three dielectric medium classes side by side: class information, plugs and older bodies, their
// absorption and index of refraction, and their defined results for bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/api/values.h"
#include "core/framework/node_class.h"
#include "core/framework/testing/node_body.h"
#include "core/media/dielectric_medium.h"
#include "core/media/dielectric_medium1.h"
#include "core/media/dielectric_medium2.h"
#include "core/values/float.h"
#include "core/values/int.h"
#include "core/values/wavelength_node_testing.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;

// Runs the three class ids through shared tables: each row gives a class id, an input and an
// expected result, and one loop makes the node, updates it and queries i_medium_t. The order
// matters, because the media read sources and numbers cached during update, so a changed plug or
// value shows only after another update. connect_float swaps in a new source for a plug, while the
// index test changes the value of the source already connected.
const char* const spectrum_id = "{E8037024-E65E-47eb-B6D7-06BCFB7D053E}";
const char* const float_id = "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}";
const char* const int_id = "{C80D5890-A36C-454f-9C85-98F2E955BFC1}";

// A row's position in its vector is the plug's index: the third row is compared with
// plugs().at(2).
struct plug_row_t {
    const char* name;
    const char* accepted;
};

struct dielectric_class_t {
    // Not unique: the first and third rows are both "DielectricMedium", so only clsid tells them
    // apart.
    const char* name;
    iface::guid_t clsid;
    const char* ui_name; // null: none
    std::vector<plug_row_t> plugs;
    // Whether a query for api::i_medium_t succeeds. This is kept apart from the
    // supported_interfaces check, which expects that id for all three classes.
    bool answers_api_medium;
    std::int32_t precedence; // after the first update
};

const std::vector<dielectric_class_t>& dielectric_classes()
{
    static const std::vector<dielectric_class_t> classes{
        {"DielectricMedium", clsids::DielectricMedium, "Dielectric Medium",
         {{"absorption", spectrum_id}, {"eta", spectrum_id}, {"precedence", int_id}}, true, 10},
        {"DielectricMedium-Deprecated", clsids::DielectricMedium_Deprecated, nullptr,
         {{"transmission", spectrum_id}, {"eta", spectrum_id}, {"precedence", int_id}}, true, 1},
        {"DielectricMedium", clsids::DielectricMedium1_Deprecated, nullptr,
         {{"transmission", spectrum_id}, {"eta", float_id}, {"cauchy_B", float_id}}, false, 1},
    };
    return classes;
}

// Connects a Float node of `value` to plug `index` and updates the node.
void connect_float(const iptr<api::i_node1_t>& node, std::int32_t index, float value)
{
    iptr<api::i_node1_t> source;
    // A failed ASSERT returns from this helper only, and the calling test carries on. It also
    // requires the function to return void.
    ASSERT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, source.slot()));
    const auto plug = node->plugs().at(index);
    // A plug with a default source is already connected, so that connection goes before the new
    // one is made.
    if (!plug->connections().empty()) {
        ASSERT_TRUE(node->disconnect(plug, *plug->connections().begin()));
    }
    ASSERT_TRUE(node->connect(plug, source));
    // Makes the medium fetch its source again; until then it still holds the pointer cached from
    // the previous connection.
    node->update(nullptr, false);
}

TEST(DielectricMedia, ClassesPlugsAndOlderBodies)
{
    for (const dielectric_class_t& c : dielectric_classes()) {
        SCOPED_TRACE(c.name);
        const iface::any_map& info = node_classes().at(c.clsid).class_info();
        EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), c.name);
        // count gives 1 or 0, so this also proves that the two deprecated classes have no ui-name
        // entry.
        EXPECT_EQ(info.count("ui-name"), c.ui_name ? 1u : 0u);
        const auto& supported = any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        for (const iface::guid_t& id :
             {api::i_node1_t::iid, i_medium_t::iid, iface::i_serializable_t::iid, api::i_medium_t::iid})
            EXPECT_EQ(supported.count(id), 1u);
        auto node = testing::make_node(c.clsid);
        EXPECT_TRUE(testing::declares_plugs(node, testing::stored_plugs(c.plugs)));
        iptr<iface::i_unknown_t> marker;
        EXPECT_EQ(node->query_interface(api::i_medium_t::iid, marker.slot()), c.answers_api_medium);
        EXPECT_TRUE(testing::aggregates_only_through_unknown(testing::registered_create(c.clsid), node,
                                                             i_medium_t::iid, iids::i_phase_function_t));
        testing::read_back_new_node(c.clsid, testing::stored_plugs(c.plugs));
        // Before any update the default Int source has not been read, so the current class still
        // reports its member's initial 1 and moves to 10 only after the update below.
        EXPECT_EQ(query<i_medium_t>(node)->get_precedence(), 1);
        node->update(nullptr, false);
        EXPECT_EQ(query<i_medium_t>(node)->get_precedence(), c.precedence);

        // a body from before the third plug gets it back with its default
        auto old = testing::read_stream(testing::new_node_stream(c.clsid, testing::stored_plugs(c.plugs, 2)));
        ASSERT_TRUE(old);
        old->update(nullptr, false);
        // Asserted, not just expected, since the next line indexes the third plug.
        ASSERT_EQ(old->plugs().size(), 3u);
        EXPECT_EQ(old->plugs().at(2)->name(), c.plugs[2].name);
        // For the current class, 10 shows that the restored plug's default was connected and read;
        // without it the precedence would stay at 1.
        EXPECT_EQ(query<i_medium_t>(old)->get_precedence(), c.precedence);
    }
    const iface::any_map& absorption = testing::make_node(clsids::DielectricMedium)->plug_info("absorption");
    // The minimum is information on the plug and does not clamp evaluation: the default absorption
    // is 0, and a 0 over an infinite segment is expected to give 1.
    EXPECT_EQ(any_map_get<float>(absorption, "min"), 1e-7f);
    EXPECT_EQ(any_map_get<float>(absorption, "slider_max"), 10000.0f);
}

TEST(DielectricMedia, AbsorptionOverSegments)
{
    spectrum_testing::context_at_t at(spectrum_testing::spread(400.0f, 700.0f));
    // A marker compared with !=. It cannot be NaN, which is itself a tested input and unequal even
    // to itself.
    const float keep_default = -12345.0f;
    struct case_t {
        const char* name;
        iface::guid_t clsid;
        float plug_0; // keep_default: the default source
        // The length travelled, not the end parameter: the segment built below runs from 1 to
        // t_far + 1.
        float t_far;
        // exp(-coefficient * length). For the deprecated class the coefficient is 1 -
        // transmission: 0.75 over 4 gives 0.25 * 4 = 1, hence exp(-1), while 1.5 is held to 1 and
        // leaves a coefficient of 0. A zero coefficient returns 1 before the length is used, which
        // keeps 0 * infinity, a NaN, out of the infinite cases.
        float expected;
    } cases[] = {
        {"new node: no absorption", clsids::DielectricMedium, keep_default, 1e6f, 1.0f},
        {"absorption 0.5 over 2", clsids::DielectricMedium, 0.5f, 2.0f, std::exp(-1.0f)},
        {"negative absorption is none", clsids::DielectricMedium, -2.0f, 3.0f, 1.0f},
        {"NaN absorption is none", clsids::DielectricMedium, NAN, 3.0f, 1.0f},
        {"no absorption to infinity", clsids::DielectricMedium, 0.0f, INFINITY, 1.0f},
        {"absorption to infinity", clsids::DielectricMedium, 0.1f, INFINITY, 0.0f},
        {"an infinite Float reads as 0", clsids::DielectricMedium, INFINITY, 1.0f, 1.0f},
        {"deprecated: transmission 1 never attenuates", clsids::DielectricMedium_Deprecated, 1.0f, 50.0f, 1.0f},
        {"deprecated: 0.75 over 4", clsids::DielectricMedium_Deprecated, 0.75f, 4.0f, std::exp(-1.0f)},
        {"deprecated: above 1 does not amplify", clsids::DielectricMedium_Deprecated, 1.5f, INFINITY, 1.0f},
        {"deprecated: negative counts as 0", clsids::DielectricMedium_Deprecated, -1.0f, 1.0f, std::exp(-1.0f)},
        {"oldest: never attenuates", clsids::DielectricMedium1_Deprecated, 0.2f, 5.0f, 1.0f},
    };
    for (const case_t& c : cases) {
        auto node = testing::make_node(c.clsid);
        // Loads the default sources, which rows with keep_default rely on because they skip
        // connect_float.
        node->update(nullptr, false);
        if (c.plug_0 != keep_default)
            connect_float(node, 0, c.plug_0);
        const i_medium_t& medium = *query<i_medium_t>(node);
        // Starting at 1 catches a medium that uses t_far as the length: absorption 0.5 over 2
        // would then give exp(-1.5) instead of exp(-1).
        const ray_t segment = make_ray({0, 0, 0, 0}, {0, 1, 0, 0}, 1.0f, c.t_far + 1.0f);
        const spectral_value_t T = medium.transmittance(segment, at.context);
        // The outputs start at -1, a value none of them may end with, so one left unwritten shows
        // up in the checks.
        float t = -1, pdf_scatter = -1, pdf_reverse = -1, pdf_pass = -1;
        // Any non-null address will do; it is never dereferenced and only proves that
        // sample_distance sets phase to null.
        bsdf_t* phase = reinterpret_cast<bsdf_t*>(&t);
        const spectral_value_t w =
            medium.sample_distance(segment, 0.3f, t, phase, pdf_scatter, pdf_reverse, pdf_pass, at.context);
        EXPECT_EQ(phase, nullptr) << c.name;
        // Exact even for the infinite rows, since INFINITY + 1 is INFINITY and equal infinities
        // compare equal.
        EXPECT_EQ(t, segment.t_far) << c.name;
        EXPECT_EQ(pdf_scatter + pdf_reverse, 0.0f) << c.name;
        EXPECT_EQ(pdf_pass, 1.0f) << c.name;
        float end = -1, end_reverse = -1, pass = -1;
        const spectral_value_t through = medium.evaluate_segment(segment, end, end_reverse, pass, at.context);
        EXPECT_EQ(end + end_reverse, 0.0f) << c.name;
        EXPECT_EQ(pass, 1.0f) << c.name;
        for (int i = 0; i < lanes; ++i) {
            EXPECT_NEAR(T[i], c.expected, 1e-6f) << c.name;
            // Exact equality is right here: in the absorbing classes both calls return
            // transmittance() for the same segment and context, and the oldest class returns a
            // constant 1 from all three.
            EXPECT_EQ(w[i], T[i]) << c.name;
            EXPECT_EQ(through[i], T[i]) << c.name;
        }
    }
}

TEST(DielectricMedia, IndexOfRefraction)
{
    spectrum_testing::context_at_t at(500.0f);
    struct case_t {
        const char* name;
        iface::guid_t clsid;
        std::int32_t plug;
        float value; // plug -1: the defaults
        // For cauchy_B, 0.0042 square micrometres is 4200 square nanometres; divided by 500 * 500
        // that adds 0.0168 to 1.5. A NaN or negative index is replaced by 1 in held_index.
        float expected;
    } cases[] = {
        {"current default", clsids::DielectricMedium, -1, 0.0f, 1.5f},
        {"current 1.33", clsids::DielectricMedium, 1, 1.33f, 1.33f},
        {"current NaN reads as 1", clsids::DielectricMedium, 1, NAN, 1.0f},
        {"current negative reads as 1", clsids::DielectricMedium, 1, -2.0f, 1.0f},
        {"deprecated default", clsids::DielectricMedium_Deprecated, -1, 0.0f, 1.5f},
        {"oldest default", clsids::DielectricMedium1_Deprecated, -1, 0.0f, 1.5f},
        {"oldest with cauchy_B 0.0042 at 500 nm", clsids::DielectricMedium1_Deprecated, 2, 0.0042f, 1.5168f},
        {"oldest with a NaN B", clsids::DielectricMedium1_Deprecated, 2, NAN, 1.0f},
    };
    for (const case_t& c : cases) {
        auto node = testing::make_node(c.clsid);
        node->update(nullptr, false);
        if (c.plug >= 0) {
            // Takes the default source already on the plug, which must answer api::i_float_t; the
            // plugs used in the rows default to Float nodes.
            auto source = *node->plugs().at(c.plug)->connections().begin();
            query<api::i_float_t>(source)->set_value(c.value);
            // The oldest class copies its Float values in on_update, so without this it would
            // still compute with the defaults.
            node->update(nullptr, false);
        }
        const spectral_value_t n = query<i_medium_t>(node)->index_of_refraction(at.context);
        for (int i = 0; i < lanes; ++i)
            EXPECT_NEAR(n[i], c.expected, 1e-5f) << c.name;
    }
    // the oldest class holds precedence 1 whatever its plugs say
    auto oldest = testing::make_node(clsids::DielectricMedium1_Deprecated);
    oldest->update(nullptr, false);
    EXPECT_EQ(query<i_medium_t>(oldest)->get_precedence(), 1);
}

} // namespace
} // namespace quorvel
