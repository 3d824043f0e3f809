// The three phase functions through one table: their classes and plugs, the numbers of their values and
// samples, their sampling against their own densities over the sphere, and their handling of lobe masks,
// labels and bad parameters. The reserved classes stay out of the registry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/framework/node_class.h"
#include "core/framework/testing/node_body.h"
#include "core/media/hg_phase_function.h"
#include "core/media/isotropic_phase_function.h"
#include "core/media/rayleigh_phase_function.h"
#include "core/scattering/scattering_testing.h"
#include "core/values/float.h"
#include "core/values/text.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;
using scattering_testing::context_fixture_t;
using scattering_testing::v3;

// Checks the phase function nodes from their class data down to single samples. A test builds a
// node, updates it so that the plug values take effect, and has it make a bsdf_t in a render
// context; values, draws and lobe records are then read from that object. The cosine in these
// tests is dot(wo, wi), so light that goes straight on has wi = -wo and cosine -1, and light
// thrown back has +1. The case tables hold lambdas rather than nodes, so a new node is built for
// each case.
struct phase_class_t {
    const char* class_name;
    const char* ui_name;
    iface::guid_t clsid;
    std::vector<testing::stored_plug_t> plugs;
    std::size_t refs;
};

const std::vector<phase_class_t>& phase_classes()
{
    // The label has to be the last plug of a row, because MasksLobeListsAndLabels finds it at
    // plugs.size() - 1: index 1 for HG, which has g before it, and index 0 for the other two.
    static const std::vector<phase_class_t> classes{
        {"HGPhaseFunction", "H-G Phase Function", clsids::HGPhaseFunction,
         {{"g", {iids::i_float_t}}, {"label", {iids::i_string_t}}}, 2},
        {"IsotropicPhaseFunction", "Isotropic Phase Function", clsids::IsotropicPhaseFunction,
         {{"label", {iids::i_string_t}}}, 1},
        {"RayleighPhaseFunction", "Rayleigh Phase Function", clsids::RayleighPhaseFunction,
         {{"label", {iids::i_string_t}}}, 2},
    };
    return classes;
}

// The scattering function of a node after its first update.
bsdf_t* bsdf_of(const iptr<api::i_node1_t>& node, render_context_t& context)
{
    // The update comes first so that the values held by the plugs' sources reach the node before a
    // bsdf is made from them. Callers pass c.make() as a temporary that is released when their
    // statement ends and then go on using the bsdf, so a bsdf must not depend on its node staying
    // alive.
    node->update(nullptr, false);
    return query<i_phase_function_t>(node)->create_bsdf(v3(1, 2, 3), context);
}

// Two updates are needed. The first gives the unconnected g plug its default source, without which
// connections().begin() would have nothing to point at; g is then set on that source, and the
// second update carries it into the node. The value is passed on as given, so out-of-range numbers
// and NAN can be tried too.
iptr<api::i_node1_t> hg_with(float g)
{
    auto node = testing::make_node(clsids::HGPhaseFunction);
    node->update(nullptr, false);
    query<api::i_float_t>(*node->plugs().at(hg_phase_function_imp_t::g_plug)->connections().begin())->set_value(g);
    node->update(nullptr, false);
    return node;
}

TEST(PhaseFunctions, ClassesPlugsAndInterfaces)
{
    const iface::guid_set supported{api::iids::i_node1_t, iids::i_phase_function_t, api::iids::i_phase_function_t,
                                    iface::i_serializable_t::iid};
    for (const phase_class_t& c : phase_classes()) {
        SCOPED_TRACE(c.class_name);
        const iface::any_map& info = node_classes().at(c.clsid).class_info();
        EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), c.class_name);
        EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), c.ui_name);
        EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"), supported);
        auto node = testing::make_node(c.clsid);
        EXPECT_TRUE(testing::declares_plugs(node, c.plugs));
        EXPECT_EQ(any_map_get<const std::vector<std::string>&>(*node->metadata(), "refs").size(), c.refs);
        EXPECT_EQ(any_map_get<const std::string&>(node->plug_info("label"), "ui-name"), "Label");
        // the marker is listed, never answered
        iptr<iface::i_unknown_t> marker;
        EXPECT_FALSE(node->query_interface(api::iids::i_phase_function_t, marker.slot()));
        EXPECT_FALSE(marker);
        EXPECT_TRUE(testing::aggregates_only_through_unknown(testing::registered_create(c.clsid), node,
                                                             iids::i_phase_function_t, iids::i_medium_t));
        testing::read_back_new_node(c.clsid, c.plugs);
    }
    // The factory function that works without the registry has to follow the same aggregation rule
    // as the registered one, and it is tried here with a node of another class.
    EXPECT_TRUE(testing::aggregates_only_through_unknown(&make_isotropic_phase_function_node,
                                                         testing::make_node(clsids::HGPhaseFunction),
                                                         iids::i_phase_function_t, iids::i_medium_t));
    const iface::any_map& g_info = testing::make_node(clsids::HGPhaseFunction)->plug_info("g");
    EXPECT_EQ(any_map_get<const std::string&>(g_info, "widget_type"), "edit+slider");
    EXPECT_EQ(any_map_get<float>(g_info, "min"), -1.0f);
    EXPECT_EQ(any_map_get<float>(g_info, "slider_max"), 1.0f);
}

TEST(PhaseFunctions, ReservedClassesAreNeverRegistered)
{
    auto registry = testing::node_registry();
    for (const reserved_class_t* c : {&mie_phase_function_class(), &schlick_phase_function_class()}) {
        const std::string name = any_map_get<const std::string&>(c->class_info, "class_name");
        SCOPED_TRACE(name);
        iptr<iface::i_unknown_t> made;
        // Creation has to throw. If it returns, ADD_FAILURE records that and the loop still goes
        // on to the checks below, since neither this nor an EXPECT ends the test.
        try {
            registry->create(c->clsid, nullptr, nullptr, iface::i_unknown_t::iid, made.slot());
            ADD_FAILURE() << "a reserved class was created";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "object not registered in this factory");
        }
        EXPECT_EQ(registry->classes().count(c->clsid), 0u);
        EXPECT_EQ(node_classes().count(c->clsid), 0u);
        // Looking up the clsid alone would miss a reserved class registered under another id, so
        // the class names in the registry are compared as well.
        for (const iface::guid_t& id : registry->classes())
            EXPECT_NE(any_map_get<const std::string&>(registry->class_info(id), "class_name"), name);
        EXPECT_TRUE(any_map_get<const iface::any_map&>(c->metadata, "plug_info").empty());
    }
    EXPECT_EQ(registry->classes().count(clsids::RayleighPhaseFunction), 1u);
    EXPECT_EQ(registry->classes().count(clsids::IsotropicPhaseFunction), 1u);
}

// HG is (1 - g^2) / (1 + g^2 + 2 g c)^1.5 times the isotropic value 0.07957747, with c = dot(wo,
// wi). For g = 0.8 the numerator is 0.36; forward, c = -1 gives 0.04^1.5 = 0.008, and backward, c
// = 1 gives 3.24^1.5 = 3.24 * 1.8. A negative g swaps the two. The vector side is at right angles
// to wo, as 0.6 * 0.8 - 0.8 * 0.6 = 0, so Rayleigh falls there to half of its forward value.
TEST(PhaseFunctions, ValuesAtKnownAngles)
{
    context_fixture_t f;
    const vector4_t wo = v3(0, 0.6f, 0.8f);
    const vector4_t side = v3(0, 0.8f, -0.6f);
    struct case_t {
        const char* name;
        std::function<iptr<api::i_node1_t>()> make;
        vector4_t wi;
        float expected;
    } cases[] = {
        {"HG 0.8 forward", [] { return hg_with(0.8f); }, -wo, 0.36f * 0.07957747f / 0.008f},
        {"HG 0.8 backward", [] { return hg_with(0.8f); }, wo, 0.36f * 0.07957747f / (3.24f * 1.8f)},
        {"HG -0.8 forward", [] { return hg_with(-0.8f); }, -wo, 0.36f * 0.07957747f / (3.24f * 1.8f)},
        {"HG 0", [] { return hg_with(0.0f); }, side, 0.07957747f},
        {"HG 0.00005 still HG", [] { return hg_with(0.00005f); }, -wo, hg_value(0.00005f, -1.0f)},
        {"isotropic", [] { return testing::make_node(clsids::IsotropicPhaseFunction); }, side, 0.07957747f},
        {"Rayleigh forward", [] { return testing::make_node(clsids::RayleighPhaseFunction); }, -wo, 0.1193662f},
        {"Rayleigh backward", [] { return testing::make_node(clsids::RayleighPhaseFunction); }, wo, 0.1193662f},
        {"Rayleigh right angle", [] { return testing::make_node(clsids::RayleighPhaseFunction); }, side, 0.0596831f},
    };
    for (const case_t& c : cases) {
        const bsdf_t* bsdf = bsdf_of(c.make(), f.context);
        ASSERT_NE(bsdf, nullptr) << c.name;
        std::uint32_t flags = 0;
        label_t label;
        float pdf = 0.0f;
        const spectral_value_t value = bsdf->eval(wo, c.wi, 0.5f, lobe_flags::non_singular, flags, label, pdf,
                                                  f.context);
        // The tolerance is relative because the expected values lie far apart: about 3.58 for HG
        // 0.8 forward and about 0.0049 backward.
        EXPECT_NEAR(pdf, c.expected, 2e-4f * c.expected) << c.name;
        EXPECT_EQ(flags, 12u) << c.name;
        EXPECT_EQ(bsdf->flags, 12u) << c.name;
        EXPECT_EQ(label, label_t::intern("")) << c.name;
        // A phase function is its own density, so each lane has to equal the pdf exactly and not
        // just nearly.
        for (int i = 0; i < lanes; ++i)
            EXPECT_EQ(value[i], pdf) << c.name;
        // Swapping wi and wo changes nothing, since the value depends only on the cosine between
        // them.
        EXPECT_FLOAT_EQ(bsdf->eval_adjoint_pdf(c.wi, wo, lobe_flags::all, pdf, f.context)[0], value[0]) << c.name;
        // A sum of squares is zero only if both vectors are zero, so this one check shows that
        // neither a normal nor a tangent is set.
        EXPECT_EQ(dot3(bsdf->Ng, bsdf->Ng) + dot3(bsdf->S, bsdf->S), 0.0f);
    }
}

// A drawn direction and its density, from wo and the two numbers.
struct drawn_direction_t {
    vector4_t wi;
    float pdf;
};

// Draws with the full mask and checks what holds for each successful draw: the weight is value
// over density, and as these are equal here it is exactly 1 in each lane. A bsdf whose sampling
// only approximates its value could not use this helper.
drawn_direction_t draw(const bsdf_t& bsdf, const vector4_t& wo, float u0, float u1, render_context_t& context)
{
    bsdf_sample_t s;
    std::uint32_t flags = 0;
    label_t label;
    const spectral_value_t weight =
        bsdf.sample(wo, s, sml::float2{{u0, u1}}, 0.3f, lobe_flags::all, flags, label, context);
    EXPECT_EQ(flags, 12u);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(weight[i], 1.0f);
    return {s.direction, s.pdf};
}

TEST(PhaseFunctions, SamplesAtTheEndsOfTheirNumbers)
{
    context_fixture_t f;
    const vector4_t wo = v3(0.48f, 0.6f, 0.64f);
    struct case_t {
        const char* name;
        std::function<iptr<api::i_node1_t>()> make;
        float u0, u1;
        float cos_to_wo; // dot(wo, wi) expected; NAN: a fixed direction
        vector4_t fixed;
        float pdf;
    } cases[] = {
        {"HG u0 = 1 forward", [] { return hg_with(0.5f); }, 1.0f, 0.2f, -1.0f, {}, hg_value(0.5f, -1.0f)},
        {"HG u0 = 0 backward", [] { return hg_with(0.5f); }, 0.0f, 0.2f, 1.0f, {}, hg_value(0.5f, 1.0f)},
        {"small g: u0 = 0 forward", [] { return hg_with(0.00005f); }, 0.0f, 0.7f, -1.0f, {}, hg_value(0.00005f, -1.0f)},
        {"small g: u0 = 1 backward", [] { return hg_with(0.00005f); }, 1.0f, 0.7f, 1.0f, {}, hg_value(0.00005f, 1.0f)},
        {"Rayleigh u0 = 0.5 at right angles", [] { return testing::make_node(clsids::RayleighPhaseFunction); }, 0.5f,
         0.3f, 0.0f, {}, 0.0596831f},
        {"Rayleigh u0 = 1 forward", [] { return testing::make_node(clsids::RayleighPhaseFunction); }, 1.0f, 0.3f, -1.0f,
         {}, 0.1193662f},
        {"Rayleigh u0 = 0 backward", [] { return testing::make_node(clsids::RayleighPhaseFunction); }, 0.0f, 0.3f, 1.0f,
         {}, 0.1193662f},
        {"isotropic u1 = 0 up", [] { return testing::make_node(clsids::IsotropicPhaseFunction); }, 0.3f, 0.0f, NAN,
         v3(0, 0, 1), 0.07957747f},
        {"isotropic u1 = 1 down", [] { return testing::make_node(clsids::IsotropicPhaseFunction); }, 0.3f, 1.0f, NAN,
         v3(0, 0, -1), 0.07957747f},
        {"isotropic u1 = 0.5 in the plane", [] { return testing::make_node(clsids::IsotropicPhaseFunction); }, 0.125f,
         0.5f, NAN, v3(std::sqrt(0.5f), std::sqrt(0.5f), 0), 0.07957747f},
    };
    for (const case_t& c : cases) {
        const bsdf_t* bsdf = bsdf_of(c.make(), f.context);
        const drawn_direction_t d = draw(*bsdf, wo, c.u0, c.u1, f.context);
        // The marker needs isnan, because NAN compares unequal even to itself.
        if (std::isnan(c.cos_to_wo)) {
            EXPECT_NEAR(d.wi.x, c.fixed.x, 1e-5f) << c.name;
            EXPECT_NEAR(d.wi.y, c.fixed.y, 1e-5f) << c.name;
            EXPECT_NEAR(d.wi.z, c.fixed.z, 1e-5f) << c.name;
        } else {
            EXPECT_NEAR(dot3(wo, d.wi), c.cos_to_wo, 2e-3f) << c.name;
        }
        EXPECT_NEAR(std::sqrt(length_squared3(d.wi)), 1.0f, 1e-4f) << c.name;
        EXPECT_NEAR(d.pdf, c.pdf, 5e-3f * c.pdf) << c.name;
    }
}

TEST(PhaseFunctions, FramesAboutAxes)
{
    // a tie between the two cross products takes the second axis; a zero one takes the other
    vector4_t t1, t2;
    // Both cross products have length 1 here. Only the one with the y axis has an x component,
    // namely 1, while the one with the x axis is (0, -1, 0), so checking x tells which was taken.
    frame_around(v3(0, 0, 1), t1, t2);
    EXPECT_NEAR(t1.x, cross(v3(0, 1, 0), v3(0, 0, 1)).x, 1e-6f);
    frame_around(v3(1, 0, 0), t1, t2);
    EXPECT_NEAR(t1.z, cross(v3(0, 1, 0), v3(1, 0, 0)).z, 1e-6f);
    // Along y the product with the y axis vanishes, so the x axis has to step in. Without that
    // choice the frame would be built from a zero vector.
    frame_around(v3(0, 1, 0), t1, t2);
    EXPECT_NEAR(t1.z, cross(v3(1, 0, 0), v3(0, 1, 0)).z, 1e-6f);
    EXPECT_NEAR(dot3(t1, t2), 0.0f, 1e-6f);
}

TEST(PhaseFunctions, SamplesFollowTheirDensitiesAndIntegrateToOne)
{
    context_fixture_t f;
    struct case_t {
        const char* name;
        std::function<iptr<api::i_node1_t>()> make;
    } cases[] = {
        {"HG 0.8", [] { return hg_with(0.8f); }},
        {"HG -0.4", [] { return hg_with(-0.4f); }},
        {"HG 0", [] { return hg_with(0.0f); }},
        {"HG 0.00005", [] { return hg_with(0.00005f); }},
        {"isotropic", [] { return testing::make_node(clsids::IsotropicPhaseFunction); }},
        {"Rayleigh", [] { return testing::make_node(clsids::RayleighPhaseFunction); }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const bsdf_t* bsdf = bsdf_of(c.make(), f.context);
        // The first and last directions are the axis cases of frame_around, a tie and a vanishing
        // cross product; the middle one is a unit vector along no axis.
        for (const vector4_t& wo : {v3(0, 0, 1), v3(0.48f, 0.6f, -0.64f), v3(1, 0, 0)}) {
            scattering_testing::check_sampling(*bsdf, wo, f.context, lobe_flags::all, 100000);
            EXPECT_NEAR(scattering_testing::albedo(*bsdf, wo, f.context, 800), 1.0, 2e-3);
        }
    }
}

// A mask selects the lobe only if it holds both bits of 12: 4 and 8 alone fail, and 66 has
// neither. On a mismatch eval still reports the flags and label of the function, while sample
// clears both, so the two must not be made alike. The directions are at right angles, where these
// functions are positive, so a zero can come only from the mask.
TEST(PhaseFunctions, MasksLobeListsAndLabels)
{
    context_fixture_t f;
    const vector4_t wo = v3(0, 0, 1), wi = v3(0, 1, 0);
    for (const phase_class_t& c : phase_classes()) {
        SCOPED_TRACE(c.class_name);
        auto phase = testing::make_node(c.clsid);
        phase->update(nullptr, false);
        // The update above has connected a default source to the label plug, so there is one to
        // set. The new text reaches the node through the update inside bsdf_of.
        query<api::i_string_t>(*phase->plugs().at(static_cast<std::int32_t>(c.plugs.size()) - 1)->connections().begin())
            ->set_value("fog");
        const bsdf_t* bsdf = bsdf_of(phase, f.context);
        for (const std::uint32_t mask : {0u, 4u, 8u, 66u}) {
            std::uint32_t flags = 0;
            label_t label;
            float pdf = 1.0f;
            EXPECT_EQ(bsdf->eval(wo, wi, 0.5f, mask, flags, label, pdf, f.context)[0], 0.0f);
            EXPECT_EQ(pdf, 0.0f);
            EXPECT_EQ(flags, 12u);
            EXPECT_EQ(label, label_t::intern("fog"));
            EXPECT_EQ(bsdf->matches(mask), 0);
            bsdf_sample_t s;
            EXPECT_EQ(bsdf->sample(wo, s, sml::float2{{0.3f, 0.4f}}, 0.5f, mask, flags, label, f.context)[0], 0.0f);
            EXPECT_EQ(flags, 0u);
            EXPECT_TRUE(label.is_null());
            lobe_record_t sentinel{};
            // The head starts at a sentinel to show that eval_lobes writes a null end through tail
            // even when it adds no record. A caller may therefore leave the end of its list unset
            // until then, and the running total stays as it was.
            lobe_record_t* head = &sentinel;
            lobe_record_t** tail = &head;
            float total = 0.5f;
            bsdf->eval_lobes(wo, wi, mask, 1.0f, total, tail, f.context);
            EXPECT_EQ(head, nullptr);
            EXPECT_EQ(total, 0.5f);
        }
        EXPECT_EQ(bsdf->matches(lobe_flags::non_singular), 1);
        for (const float scale : {0.0f, 2.0f}) {
            f.context.lane_weight = spectral_value_t(0.5f);
            lobe_record_t* head = nullptr;
            lobe_record_t** tail = &head;
            float total = 0.0f;
            bsdf->eval_lobes(wo, wi, lobe_flags::non_singular, scale, total, tail, f.context);
            // A scale of 0 adds no record at all, rather than one of zero weight.
            if (scale == 0.0f) {
                EXPECT_EQ(head, nullptr);
                continue;
            }
            ASSERT_NE(head, nullptr);
            float pdf = 0.0f;
            bsdf->eval_pdf(wo, wi, lobe_flags::all, pdf, f.context);
            // The scale goes into the value and the weight but not into the pdf, which stays the
            // plain density.
            EXPECT_FLOAT_EQ(head->value[0], 2.0f * pdf);
            EXPECT_EQ(head->pdf, pdf);
            EXPECT_FLOAT_EQ(head->weight, 1.0f); // scale 2 times the mean lane weight 0.5
            EXPECT_EQ(head->flags, 12u);
            EXPECT_EQ(head->label, label_t::intern("fog"));
            EXPECT_EQ(head->next, nullptr);
            // The tail has moved to the next field of the new record, so another call with the
            // same tail would append there.
            EXPECT_EQ(tail, &head->next);
            EXPECT_FLOAT_EQ(total, 1.0f);
        }
        // The context is shared by the whole loop, so the lane weight goes back to 1 before the
        // next class.
        f.context.lane_weight = spectral_value_t(1.0f);
        // a function already made keeps the label it was made with
        query<api::i_string_t>(*phase->plugs().at(static_cast<std::int32_t>(c.plugs.size()) - 1)->connections().begin())
            ->set_value("haze");
        // The node is updated before the old function is looked at, so the check would notice a
        // label read through the node instead of kept in the function.
        phase->update(nullptr, false);
        EXPECT_EQ(bsdf->label, label_t::intern("fog"));
        EXPECT_EQ(bsdf_of(phase, f.context)->label, label_t::intern("haze"));
    }
}

// At g = 1 the HG numerator is 0, and straight forward the denominator 1 + 1 - 2 is 0 as well,
// which would give NAN. The node therefore keeps g within hg_g_limit on either side, infinities
// included, and turns NAN into 0; 0.3 passes unchanged.
TEST(PhaseFunctions, HGParametersOutsideItsRangeStaySampleable)
{
    context_fixture_t f;
    const vector4_t wo = v3(0.48f, 0.6f, 0.64f);
    struct case_t {
        float plug;
        float kept;
    } cases[] = {{1.0f, hg_g_limit}, {-1.0f, -hg_g_limit}, {5.0f, hg_g_limit}, {-INFINITY, -hg_g_limit},
                 {NAN, 0.0f},       {0.3f, 0.3f}};
    for (const case_t& c : cases) {
        auto node = hg_with(c.plug);
        EXPECT_EQ(static_cast<hg_phase_function_imp_t*>(query<i_phase_function_t>(node).get())->g(), c.kept) << c.plug;
        const bsdf_t* bsdf = bsdf_of(node, f.context);
        for (const float u0 : {0.0f, 0.5f, 1.0f}) {
            const drawn_direction_t d = draw(*bsdf, wo, u0, 0.25f, f.context);
            EXPECT_TRUE(d.pdf > 0.0f && std::isfinite(d.pdf)) << c.plug << " u0 " << u0;
            float pdf = 0.0f;
            // The density is worked out again from the drawn direction, whose cosine carries
            // rounding. Near the limit of g the forward peak is very steep, so this has to stay
            // finite and positive as well.
            bsdf->eval_pdf(wo, d.wi, lobe_flags::all, pdf, f.context);
            EXPECT_TRUE(pdf > 0.0f && std::isfinite(pdf)) << c.plug << " u0 " << u0;
        }
    }
}

TEST(PhaseFunctions, AStoredHGNodeKeepsItsGAndLabel)
{
    auto node = hg_with(0.3f);
    query<api::i_string_t>(*node->plugs().at(hg_phase_function_imp_t::label_plug)->connections().begin())
        ->set_value("smoke");
    // The label was set after the last update, so the stream has to take it from the plug's source
    // and not from what the node had cached. The node read back needs its own update before g()
    // and label() show the stored values.
    auto read = testing::read_stream(testing::write_stream(node));
    ASSERT_TRUE(read);
    read->update(nullptr, false);
    auto* imp = static_cast<hg_phase_function_imp_t*>(query<i_phase_function_t>(read).get());
    EXPECT_EQ(imp->g(), 0.3f);
    EXPECT_EQ(imp->label(), label_t::intern("smoke"));
}

} // namespace
} // namespace quorvel
