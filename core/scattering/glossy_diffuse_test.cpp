// GlossyDiffuseScattering and GlossyDiffuseTranslucent: editor metadata, the inputs as the lobes receive
// them (defaults, index conversion, clamps), the two-sided switch, the labels, sampling through the nodes
// and bad numbers that must not reach the film.
#include "core/scattering/glossy_diffuse.h"

#include <gtest/gtest.h>

#include "core/scattering/glossy_diffuse_translucent.h"
#include "core/scattering/scattering_testing.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Creates a node and updates it once, so that its default sources are connected. The setters below
// depend on that, as they change the source already sitting on a plug.
template <class Node>
iptr<api::i_node1_t> updated()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(Node::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    return node;
}

// Changes the value of the connected Float node instead of connecting another one. The plug must
// exist and have a source, because both results are dereferenced unchecked. The update at the end
// lets the node take in the change.
void set_number(const iptr<api::i_node1_t>& node, const char* plug, float value)
{
    query<api::i_float_t>(*node->find_plug(plug)->connections().begin())->set_value(value);
    node->update(nullptr, false);
}

// The update matters more here than for a number: the node keeps a copy of the switch, not its
// source, so without it the old setting would remain.
void set_switch(const iptr<api::i_node1_t>& node, const char* plug, bool value)
{
    query<api::i_bool_t>(*node->find_plug(plug)->connections().begin())->set_value(value);
    node->update(nullptr, false);
}

// Builds the scattering function at an untilted hit and casts it to the type the test expects, so
// that the lobes can be inspected directly. Bsdf must be the type the node really builds, as the
// reference is taken from the cast pointer.
template <class Bsdf>
const Bsdf& built(const iptr<api::i_node1_t>& node, node_context_t& f)
{
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context());
    const Bsdf* typed = dynamic_cast<const Bsdf*>(bsdf);
    EXPECT_TRUE(typed);
    return *typed;
}

// The tolerance is absolute and applies to each lane: an expected 0.15 accepts 0.145 to 0.155.
void expect_uniform(const spectral_value_t& v, float expected, const char* what)
{
    // grey colour nodes convert to nearly flat spectra
    expect_lanes_near(v, spectral_value_t(expected), 5e-3f, what);
}

TEST(GlossyDiffuseNodes, DescriptionsAndEditorRanges)
{
    struct slider_t {
        const char* plug;
        const char* ui_name;
        const char* desc;
        const char* scale;
        float min, max;
    };
    // One table serves both nodes. A row whose plug the node does not have is skipped in the loop,
    // which is how the back-face rows can be listed here.
    const slider_t sliders[] = {
        {"eta", "Coating Index", "Index of refraction of the coating layer.", "linear", 0.0f, 5.0f},
        {"d", "Coating Depth", "Depth of the coating layer.", "log", 0.0f, 10.0f},
        {"r", "Roughness", "Roughness of the coating layer.", "log", 0.0f, 1.0f},
        {"an", "Anisotropy", "Anisotropy of the specular highlight of the coating layer.", "linear", -1.0f, 1.0f},
        {"anr", "Anisotropy Rotation", "Anisotropy rotation for the specular highlight.", "linear", 0.0f, 360.0f},
        {"eta_b", "Back Coating Index", "Index of refraction of the coating layer of the back face.", "linear", 0.0f, 5.0f},
        {"d_b", "Back Coating Depth", "Depth of the coating layer of the back face.", "log", 0.0f, 10.0f},
        {"r_b", "Back Roughness", "Roughness of the coating layer of the back face.", "log", 0.0f, 1.0f},
        {"an_b", "Back Anisotropy", "Anisotropy of the specular highlight of the coating of the back face.", "linear",
         -1.0f, 1.0f},
        {"anr_b", "Back Anisotropy Rotation", "Anisotropy rotation for the specular highlight of the back face.",
         "linear", 0.0f, 360.0f},
    };
    struct plain_t {
        const char* plug;
        const char* ui_name;
        const char* desc;
    };
    const plain_t plain[] = {
        {"Rd", "Diffuse Color", "Color of the base diffuse layer."},
        {"Rs", "Coating Color", "Color of the glossy coating layer."},
        {"A", "Coating Absorption", "Absorption of the coating layer."},
        {"mb", "Multi-bounce", "Enable multibounce mode for the coating layer."},
        {"Rt", "Transmission Color", "Color of transmitted light."},
        {"two_sided", "Two Sided", "If disabled, use the same parameters for the front and back face."},
        {"Rs_b", "Back Coating Color", "Color of the glossy coating layer of the back face."},
        {"A_b", "Back Coating Absorption", "Absorption of the coating layer of the back face."},
        {"mb_b", "Back Multi-bounce", "Enable multibounce mode for the coating layer of the back face."},
    };
    const iptr<api::i_node1_t> nodes[] = {updated<glossy_diffuse_t>(), updated<glossy_diffuse_translucent_t>()};
    EXPECT_EQ(iface::any_map_get<std::string>(glossy_diffuse_imp_t::class_data().metadata(), "desc"),
              "A BSDF simulating a dielectric glossy coating over a diffuse material.");
    EXPECT_EQ(iface::any_map_get<std::string>(glossy_diffuse_translucent_imp_t::class_data().metadata(), "desc"),
              "A BSDF simulating a dielectric glossy coating over a diffuse translucent material.");
    for (const iptr<api::i_node1_t>& node : nodes) {
        EXPECT_EQ(iface::any_map_get<std::vector<std::string>>(*node->metadata(), "refs").size(), 3u);
        for (const slider_t& s : sliders) {
            if (!node->find_plug(s.plug))
                continue;
            SCOPED_TRACE(s.plug);
            const iface::any_map& info = node->plug_info(s.plug);
            EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), s.ui_name);
            EXPECT_EQ(iface::any_map_get<std::string>(info, "desc"), s.desc);
            EXPECT_EQ(iface::any_map_get<std::string>(info, "widget_type"), "edit+slider");
            EXPECT_EQ(iface::any_map_get<std::string>(info, "slider_scale"), s.scale);
            // The slider is expected to cover the full allowed range, so one pair of numbers is
            // compared with both the limits and the slider ends.
            EXPECT_EQ(iface::any_map_get<float>(info, "min"), s.min);
            EXPECT_EQ(iface::any_map_get<float>(info, "max"), s.max);
            EXPECT_EQ(iface::any_map_get<float>(info, "slider_min"), s.min);
            EXPECT_EQ(iface::any_map_get<float>(info, "slider_max"), s.max);
        }
        for (const plain_t& p : plain) {
            if (!node->find_plug(p.plug))
                continue;
            SCOPED_TRACE(p.plug);
            const iface::any_map& info = node->plug_info(p.plug);
            EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), p.ui_name);
            EXPECT_EQ(iface::any_map_get<std::string>(info, "desc"), p.desc);
            // Exactly the name and the description: a plug in this table must not carry widget or
            // range entries.
            EXPECT_EQ(info.size(), 2u);
        }
    }
}

TEST(GlossyDiffuseScattering, DefaultsIndexAndClamps)
{
    node_context_t f;
    // This node stays at its defaults until the switch and label checks at the end of the test;
    // the cases in between make their own.
    auto node = updated<glossy_diffuse_t>();
    {
        const schlick_reflection_t& lobe = built<glossy_diffuse_bsdf_t>(node, f).lobe;
        EXPECT_EQ(lobe.flags, 17u);
        EXPECT_EQ(lobe.label, label_t::intern(""));
        // eta 0 takes the coat colour itself as the reflectance
        expect_uniform(lobe.coat.R0, 0.15f, "R0");
        expect_uniform(lobe.coat.A, 0.0f, "A");
        EXPECT_FLOAT_EQ(lobe.coat.r, 0.01f);
        EXPECT_EQ(lobe.coat.an, 0.0f);
        EXPECT_EQ(lobe.coat.d, 0.0f);
        EXPECT_FALSE(lobe.coat.mb);
        EXPECT_GT(lobe.Rd[0], 0.0f);
    }
    // Each row changes one plug but lists all four results, so a value that leaks into a
    // neighbouring parameter is caught too.
    struct case_t {
        const char* plug;
        float value;
        float R0, r, an, d;
    };
    // a Float node reads NaN and the infinities as 0
    const case_t cases[] = {
        {"eta", 1.5f, 0.15f * 0.04f, 0.01f, 0.0f, 0.0f}, {"eta", 1.0f, 0.0f, 0.01f, 0.0f, 0.0f},
        {"eta", -2.0f, 0.15f, 0.01f, 0.0f, 0.0f},        {"r", 0.0f, 0.15f, 1e-7f, 0.0f, 0.0f},
        {"r", 3.0f, 0.15f, 1.0f, 0.0f, 0.0f},            {"an", 1.0f, 0.15f, 0.01f, 0.9999f, 0.0f},
        {"an", -2.0f, 0.15f, 0.01f, -0.9999f, 0.0f},     {"d", -1.0f, 0.15f, 0.01f, 0.0f, -1.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.plug << " " << c.value);
        auto n = updated<glossy_diffuse_t>();
        set_number(n, c.plug, c.value);
        const schlick_reflection_t& lobe = built<glossy_diffuse_bsdf_t>(n, f).lobe;
        // The tolerance scales with the expected value, because the fixed 0.005 of expect_uniform
        // would nearly swallow a reflectance of 0.006. The added 1e-6 leaves some room when 0 is
        // expected.
        expect_lanes_near(lobe.coat.R0, spectral_value_t(c.R0), 5e-3f * c.R0 + 1e-6f, "R0");
        EXPECT_FLOAT_EQ(lobe.coat.r, c.r);
        EXPECT_FLOAT_EQ(lobe.coat.an, c.an);
        EXPECT_FLOAT_EQ(lobe.coat.d, c.d);
    }
    // colours are cut to [0, 1], a NaN lane ending at 1; above 1 with eta <= 0 the reflectance is 1
    struct colour_case_t {
        float value, clamped;
    };
    // These values come from connect_uniform and not from the nodes' default colour sources, which
    // lets the NaN row exercise the clamp.
    for (const colour_case_t& c : {colour_case_t{1.5f, 1.0f}, {-0.2f, 0.0f}, {NAN, 1.0f}, {0.3f, 0.3f}}) {
        SCOPED_TRACE(c.value);
        auto n = updated<glossy_diffuse_t>();
        for (const char* plug : {"Rd", "Rs", "A"})
            connect_uniform(n, plug, c.value);
        // One update after the three connections is enough for the node to pick up all of them.
        n->update(nullptr, false);
        const schlick_reflection_t& lobe = built<glossy_diffuse_bsdf_t>(n, f).lobe;
        expect_uniform(lobe.Rd, c.clamped, "Rd");
        expect_uniform(lobe.coat.R0, c.clamped, "R0");
        expect_uniform(lobe.coat.A, c.clamped, "A");
    }
    // the switch and the label take effect at the next update
    set_switch(node, "mb", true);
    query<api::i_string_t>(*node->find_plug("label")->connections().begin())->set_value("paint");
    node->update(nullptr, false);
    // The function is built again because a lobe holds the values it was given at creation and
    // does not follow later changes of the node.
    const schlick_reflection_t& lobe = built<glossy_diffuse_bsdf_t>(node, f).lobe;
    EXPECT_TRUE(lobe.coat.mb);
    EXPECT_EQ(lobe.label, label_t::intern("paint"));
}

TEST(GlossyDiffuseTranslucent, TwoSidedSwitchLabelsAndLobes)
{
    node_context_t f;
    auto node = updated<glossy_diffuse_translucent_t>();
    query<api::i_string_t>(*node->find_plug("label")->connections().begin())->set_value("sheet");
    node->update(nullptr, false);
    // The back values are set while the node is still one-sided. The first half of the test can
    // then show that they are ignored, and the second that the switch alone brings them in.
    set_number(node, "r_b", 0.5f);
    set_number(node, "d_b", 2.0f);
    connect_uniform(node, "Rs_b", 0.6f);
    node->update(nullptr, false);
    {
        const auto& bsdf = built<glossy_diffuse_translucent_bsdf_t>(node, f);
        // The lobes are told apart by position: reflection comes first and transmission second.
        const auto& reflection = std::get<0>(bsdf.lobes);
        const auto& transmission = std::get<1>(bsdf.lobes);
        EXPECT_EQ(reflection.flags, 17u);
        EXPECT_EQ(transmission.flags, 10u);
        // only the transmitted light carries the node's label
        EXPECT_EQ(reflection.label, label_t());
        EXPECT_EQ(transmission.label, label_t::intern("sheet"));
        // one-sided: the back plugs are not read, the back shows the front coat
        EXPECT_FLOAT_EQ(reflection.front.r, 0.1f);
        EXPECT_FLOAT_EQ(reflection.back.r, 0.1f);
        expect_uniform(reflection.back.R0, 0.15f, "back R0");
        EXPECT_EQ(transmission.d_b, 0.0f);
        expect_uniform(transmission.R0_b, 0.15f, "transmission back R0");
        expect_uniform(transmission.Rt, 1.0f, "Rt");
        // A tolerance of zero, since both lobes must be given the very same base colour.
        expect_lanes_near(transmission.Rd, reflection.Rd, 0.0f, "Rd shared");
        EXPECT_EQ(bsdf.matches(31), 2);
    }
    // Nothing but the switch changes here, so each difference from the block above comes from it.
    set_switch(node, "two_sided", true);
    const auto& bsdf = built<glossy_diffuse_translucent_bsdf_t>(node, f);
    const auto& reflection = std::get<0>(bsdf.lobes);
    const auto& transmission = std::get<1>(bsdf.lobes);
    // The front coat must stay as it was; switching to two sides may alter the back only.
    EXPECT_FLOAT_EQ(reflection.front.r, 0.1f);
    EXPECT_FLOAT_EQ(reflection.back.r, 0.5f);
    EXPECT_FLOAT_EQ(reflection.back.d, 2.0f);
    expect_uniform(reflection.back.R0, 0.6f, "back R0");
    EXPECT_EQ(transmission.d_b, 2.0f);
    expect_uniform(transmission.R0_b, 0.6f, "transmission back R0");
    expect_uniform(transmission.R0, 0.15f, "transmission front R0");

    // light-path outputs that name the label see the transmitted light only
    bsdf_sample_t s;
    std::uint32_t flags = 0;
    label_t label;
    const vector4_t wo = direction_at(0.5f, 0.0f);
    // The two numbers lie near opposite ends of the unit range, so the choice between the lobes is
    // tried from both sides.
    for (float u1 : {0.05f, 0.95f}) {
        // A sample with zero weight carries no light, so its label and flags are not judged.
        if (mean(bsdf.sample(wo, s, {{0.3f, 0.6f}}, u1, 127, flags, label, f.context())) == 0.0f)
            continue;
        // Comparing two truth values checks both directions: transmitted light must carry the
        // label, and reflected light must not.
        EXPECT_EQ(label == label_t::intern("sheet"), flags == 10u) << flags;
    }
}

TEST(GlossyDiffuseNodes, SamplingThroughTheNodes)
{
    node_context_t f;
    auto glossy = updated<glossy_diffuse_t>();
    // A tenfold rougher coat than the default, together with a strong anisotropy, gives a
    // stretched highlight broad enough to check by sampling.
    set_number(glossy, "r", 0.1f);
    set_number(glossy, "an", 0.6f);
    check_sampling(built<glossy_diffuse_bsdf_t>(glossy, f), direction_at(0.7f, 0.2f), f.context());
    auto sheet = updated<glossy_diffuse_translucent_t>();
    set_switch(sheet, "two_sided", true);
    set_number(sheet, "r_b", 0.4f);
    // 17 and 10 are the flags of the reflection and the transmission lobe seen in the test above,
    // so each lobe is also checked on its own.
    for (std::uint32_t mask : {17u, 10u}) {
        // The angles lie on either side of pi / 2, about 1.571, so the sheet is seen from the
        // front and from the back, where r_b applies.
        for (float theta : {0.6f, 2.4f}) {
            SCOPED_TRACE(::testing::Message() << mask << " " << theta);
            check_sampling(built<glossy_diffuse_translucent_bsdf_t>(sheet, f), direction_at(theta, 0.2f), f.context(),
                           mask);
        }
    }
}

TEST(GlossyDiffuseNodes, BadNumbersGiveFiniteResults)
{
    // These are all finite, because a Float node would turn NaN or infinity into 0. The non-finite
    // inputs arrive through the colours instead.
    const float numbers[] = {0.0f, -1.0f, 1e30f, -1e30f, 1e-30f, 0.5f};
    const float colours[] = {NAN, INFINITY, -INFINITY, 2.0f, -1.0f};
    const char* number_plugs[] = {"eta", "d", "r", "an"};
    node_context_t f;
    // The loops build 2 * 4 * 6 * 5 = 240 nodes and try 3 * 4 = 12 combinations of direction and
    // random number on each, 2880 in all.
    for (bool translucent : {false, true}) {
        for (const char* plug : number_plugs) {
            for (float x : numbers) {
                for (float colour : colours) {
                    SCOPED_TRACE(::testing::Message() << translucent << " " << plug << " " << x << " " << colour);
                    // A new node for each combination keeps a bad value from an earlier round from
                    // hiding or causing a failure in this one.
                    auto node = translucent ? updated<glossy_diffuse_translucent_t>() : updated<glossy_diffuse_t>();
                    set_number(node, plug, x);
                    connect_uniform(node, "Rd", colour);
                    connect_uniform(node, "A", colour);
                    node->update(nullptr, false);
                    const bsdf_t* bsdf =
                        query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.2f), f.context());
                    ASSERT_TRUE(bsdf);
                    for (float theta : {0.3f, 1.4f, 2.5f}) {
                        const vector4_t wo = direction_at(theta, 0.1f);
                        // One number drives both the direction pair and the lobe choice, which
                        // covers the range without another nested loop.
                        for (float u : {0.1f, 0.5f, 0.7f, 0.99f}) {
                            bsdf_sample_t s;
                            std::uint32_t flags;
                            label_t label;
                            float pdf = 0.0f;
                            const spectral_value_t w = bsdf->sample(wo, s, {{u, 1.0f - u}}, u, 127, flags, label, f.context());
                            // The evaluated direction has angles 1.1, 1.5, 1.7 and 1.99, two on
                            // each side of pi / 2, so reflection and transmission are both asked
                            // for.
                            const spectral_value_t v = bsdf->eval_pdf(wo, direction_at(1.0f + u, 2.0f), 127, pdf, f.context());
                            for (int i = 0; i < lanes; ++i) {
                                // ASSERT stops at the first bad lane, where EXPECT could repeat
                                // one fault thousands of times; the trace above names the
                                // combination.
                                ASSERT_TRUE(std::isfinite(w[i]));
                                ASSERT_TRUE(std::isfinite(v[i]));
                                // The evaluated value must also not be negative, whereas the
                                // sampled weight is only required to be finite.
                                ASSERT_GE(v[i], 0.0f);
                            }
                            // Both densities are checked: the one from eval_pdf here and the one
                            // that sample stored in s on the next line.
                            ASSERT_TRUE(std::isfinite(pdf));
                            ASSERT_TRUE(std::isfinite(s.pdf));
                        }
                    }
                }
            }
        }
    }
}

} // namespace
