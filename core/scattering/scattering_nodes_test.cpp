// The scattering nodes through their shared anatomy (names, interfaces, plugs, the stored body and the
// label plug older bodies lack), then what each builds from its inputs, bad values included.
#include <gtest/gtest.h>

#include "core/framework/node_class.h"
#include "core/scattering/dielectric.h"
#include "core/scattering/diffuse_translucent.h"
#include "core/scattering/generic_material.h"
#include "core/scattering/glossy.h"
#include "core/scattering/mix_scattering.h"
#include "core/scattering/obj_scattering.h"
#include "core/scattering/scattering_testing.h"
#include "core/scene/scene_node_testing.h"
#include "core/values/wavelength_node_testing.h"
#include "object_model/test_bytes.h"

namespace {

using namespace scattering_testing;
using quorvel::scene_testing::reconnect;
using quorvel::scene_testing::source_of;
using iface::iptr;
using iface::query;

// One row of the table that drives the tests of the shared anatomy. A row is compared with what
// the registry and a live node report, so it has to follow the node's own plug order and spelling.
struct node_case_t {
    iface::guid_t clsid;
    const char* class_name;
    const char* ui_name;
    // Plug names in index order: entry i is compared with the plug at index i. "label" has to come
    // last, because the stored-body test drops the last plug and expects the label to be what is
    // missing.
    std::vector<const char*> plugs;
    // false where only some lobes carry the node's label
    bool every_lobe_labelled = true;
};

// The table is shared by four tests, so a new row enrols its class in the anatomy, stored-body,
// label and pass-through checks at once.
const std::vector<node_case_t>& node_cases()
{
    // A function-local static is built on the first call, so the table does not depend on the
    // order in which globals of other translation units are initialised.
    static const std::vector<node_case_t> cases{
        {clsids::DiffuseTranslucentScattering, "DiffuseTranslucentScattering", "Diffuse Translucent Scattering",
         {"reflectance", "transmittance", "label"}},
        {clsids::GlossyScattering, "GlossyScattering", "Glossy Scattering", {"reflectance", "eta", "roughness", "label"}},
        {clsids::DielectricScattering, "DielectricScattering", "Dielectric Scattering",
         {"reflectance", "transmittance", "roughness", "label"}},
        {api::clsids::ObjScattering, "ObjScattering", "Obj Scattering",
         {"diffuse", "specular", "shininess", "opaqueness", "transparent color", "label"}},
        {clsids::DiffuseScattering, "DiffuseScattering", "Diffuse Scattering", {"reflectance", "label"}},
        {clsids::MirrorScattering, "MirrorScattering", "Mirror Scattering", {"reflectance", "label"}},
        {clsids::MetalScattering, "MetalScattering", "Metal Scattering",
         {"reflectance", "refraction", "absorption", "roughness", "label"}},
        {clsids::ThinDielectricScattering, "ThinDielectricScattering", "Thin Dielectric Scattering",
         {"reflectance", "transmittance", "eta", "thickness", "label"}},
        {clsids::VelvetScattering, "VelvetScattering", "Velvet Scattering",
         {"reflectance", "back_scattering", "horizon_scattering_color", "horizon_scattering_falloff", "label"}},
        {clsids::PlasticScattering, "PlasticScattering", "Plastic Scattering", {"reflectance", "eta", "roughness", "label"}},
        {clsids::GlossyDiffuseScattering, "GlossyDiffuseScattering", "Glossy Diffuse Scattering",
         {"Rd", "Rs", "A", "eta", "d", "r", "an", "anr", "mb", "label"}},
        {clsids::GlossyDiffuseTranslucent, "GlossyDiffuseTranslucent", "Glossy Diffuse Translucent Scattering",
         {"Rd", "Rt", "two_sided", "Rs", "A", "eta", "d", "r", "an", "anr", "mb", "Rs_b", "A_b", "eta_b", "d_b", "r_b",
          "an_b", "anr_b", "mb_b", "label"},
         false},
        {clsids::MetallicPaintScattering, "MetallicPaintScattering", "Metallic Paint Scattering",
         {"shade color", "glitter color", "label"},
         false},
    };
    return cases;
}

// Creates a node through its registered class and leaves it un-updated: its plugs have no sources
// yet. A test that reaches into a plug's connections has to call update first. Failure is reported
// with EXPECT, so the caller may still receive a null pointer.
iptr<api::i_node1_t> made(const iface::guid_t& clsid)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
    return node;
}

TEST(ScatteringNodes, ClassDataPlugsAndAggregation)
{
    for (const node_case_t& c : node_cases()) {
        SCOPED_TRACE(c.class_name);
        const node_class_t& registered = node_classes().at(c.clsid);
        EXPECT_EQ(iface::any_map_get<std::string>(registered.class_info(), "class_name"), c.class_name);
        EXPECT_EQ(iface::any_map_get<std::string>(registered.class_info(), "ui-name"), c.ui_name);
        auto node = made(c.clsid);
        EXPECT_EQ(node->supported_interfaces(), scattering_node_interfaces());
        // Fatal on purpose: the loop below indexes the node's plugs by the table's count, so a
        // shorter node would be read past its end.
        ASSERT_EQ(node->plugs().size(), c.plugs.size());
        for (std::size_t i = 0; i < c.plugs.size(); ++i)
            EXPECT_EQ(node->plugs().at(static_cast<std::int32_t>(i))->name(), c.plugs[i]);
        EXPECT_EQ(iface::any_map_get<std::string>(node->plug_info("label"), "desc"),
                  "Label to be used in Light Path Expressions.");

        // A non-null outer object asks for aggregation, which these classes refuse: create returns
        // false and the out pointer stays empty. The outer is itself a working node, so the
        // refusal is not caused by a bad argument.
        const iptr<iface::i_unknown_t> outer = iface::identity(made(c.clsid));
        iptr<api::i_node1_t> refused;
        EXPECT_FALSE(registered.create(outer, nullptr, api::i_node1_t::iid, refused.slot()));
        EXPECT_FALSE(refused);
        // The same rule for an interface the node does not have: a scattering is not a material,
        // so the query fails and leaves the pointer null.
        iptr<api::i_material_t> unanswered;
        EXPECT_FALSE(node->query_interface(api::iids::i_material_t, unanswered.slot()));
        EXPECT_FALSE(unanswered);
    }
}

TEST(ScatteringNodes, StoredBodyIsTheNodeBodyAndALostLabelPlugIsAdded)
{
    for (const node_case_t& c : node_cases()) {
        SCOPED_TRACE(c.class_name);
        auto fresh = made(c.clsid);
        // Read off the node before any update. stored_node writes plugs without sources and a
        // dirty node, and a node that had been updated would no longer match that body.
        std::vector<stored_plug_t> plugs = stored_plugs_of(fresh);
        ASSERT_EQ(test_bytes::to_hex(scene_testing::write_stream(fresh)), test_bytes::to_hex(stored_node(c.clsid, plugs)));
        // a stored body read and written again gives the same bytes
        auto again = scene_testing::read_stream(stored_node(c.clsid, plugs));
        ASSERT_TRUE(again);
        EXPECT_EQ(test_bytes::to_hex(scene_testing::write_stream(again)), test_bytes::to_hex(stored_node(c.clsid, plugs)));
        // Drops the label, the plug with the highest index. For MirrorScattering the stored count
        // falls from 2 to 1 and the body holds "reflectance" alone, yet the node read from it must
        // again show 2 plugs.
        plugs.pop_back();
        auto read = scene_testing::read_stream(stored_node(c.clsid, plugs));
        ASSERT_TRUE(read);
        // the repaired body is written with its label plug and reads back to the same bytes
        const std::string repaired = scene_testing::write_stream(read);
        // The repaired node cannot be compared with stored_node, which writes plugs without
        // sources, while the restored label already has one. Writing, reading and writing again
        // checks that the repaired form is stable instead.
        auto reread = scene_testing::read_stream(repaired);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->plugs().size(), c.plugs.size());
        EXPECT_EQ(test_bytes::to_hex(scene_testing::write_stream(reread)), test_bytes::to_hex(repaired));
        ASSERT_EQ(read->plugs().size(), c.plugs.size());
        const iptr<api::i_plug1_t>& label = read->plugs().at(static_cast<std::int32_t>(c.plugs.size() - 1));
        EXPECT_EQ(label->name(), "label");
        // Checked before update runs, so the source must come from the repair itself and not from
        // the update that follows.
        ASSERT_EQ(label->connections().size(), 1u);
        read->update(nullptr, false);
        context_fixture_t f;
        const bsdf_t* bsdf = query<i_surface_scattering_t>(read)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context);
        ASSERT_TRUE(bsdf);
        if (c.every_lobe_labelled) {
            EXPECT_EQ(bsdf->label, label_t::intern(""));
        }
    }
}

// Puts a recognisable text on the label and checks that samples drawn from the finished function
// report it. Classes where some lobes go without the label are skipped, since a draw could land on
// one of those.
TEST(ScatteringNodes, EveryLobeCarriesTheLabelText)
{
    for (const node_case_t& c : node_cases()) {
        SCOPED_TRACE(c.class_name);
        if (!c.every_lobe_labelled)
            continue;
        auto node = made(c.clsid);
        node->update(nullptr, false);
        // The text is written into the source already connected to the label plug, which is there
        // only after the first update. The second update lets the node take up the new text before
        // a function is built.
        query<api::i_string_t>(*node->find_plug("label")->connections().begin())->set_value("k");
        node->update(nullptr, false);
        node_context_t fixture;
        render_context_t& context = fixture.at.context;
        const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), context);
        ASSERT_TRUE(bsdf);
        bsdf_sample_t s;
        std::uint32_t flags = 0;
        label_t label;
        int sampled = 0;
        // The same number serves as both surface coordinates and as the lobe choice, so values
        // near 0, in the middle and near 1 can reach different lobes of a function that has
        // several. A draw of zero weight is a rejected sample and its label is not looked at.
        for (float u : {0.01f, 0.5f, 0.99f}) {
            if (mean(bsdf->sample(v3(0, 0, 1), s, {{u, u}}, u, lobe_flags::all, flags, label, context)) != 0.0f) {
                ++sampled;
                EXPECT_EQ(label, label_t::intern("k"));
            }
        }
        // Without this the test would pass without having compared a label if the three draws were
        // all rejected.
        EXPECT_GT(sampled, 0);
    }
}

// Changes the Float already connected to the plug instead of replacing it, so the node must have
// been updated once beforehand. The closing update makes the node recompute what it derives from
// the number; callers can build a function straight away.
void set_number(const iptr<api::i_node1_t>& node, const char* plug, float value)
{
    query<api::i_float_t>(*node->find_plug(plug)->connections().begin())->set_value(value);
    node->update(nullptr, false);
}

// Builds the function for an untilted hit and returns null when its concrete type is not Bsdf.
// Callers use that null as an answer too: the dielectric test tells the smooth form from the rough
// one by it.
template <class Bsdf>
const Bsdf* built(const iptr<api::i_node1_t>& node, node_context_t& c)
{
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), c.at.context);
    return dynamic_cast<const Bsdf*>(bsdf);
}

TEST(GlossyScattering, RoughnessChoosesTheLobeAndBadNumbersStayDefined)
{
    node_context_t c;
    auto node = made(clsids::GlossyScattering);
    node->update(nullptr, false);
    const auto* glossy = built<single_bsdf<dielectric_glossy_lobe_t>>(node, c);
    ASSERT_TRUE(glossy);
    EXPECT_NEAR(glossy->lobe.distribution.exponent, 100.0f, 1e-3f);
    // The lobe keeps the inverse ratio, 1 / 1.4 or about 0.714, not 1.4 itself.
    EXPECT_NEAR(glossy->lobe.fresnel.eta[0], 1.0f / 1.4f, 1e-6f);
    // matches counts the lobes whose flags lie wholly inside the mask. This lobe has flags 17 (16
    // + 1): mask 33 (32 + 1) shares the 1 but lacks the 16, so it counts none.
    EXPECT_EQ(glossy->matches(17), 1);
    EXPECT_EQ(glossy->matches(33), 0);

    // The rows bracket the switch: 5e-7 still gives the mirror and 1e-6 already the glossy lobe. A
    // roughness of -1 falls on the mirror side, and so do NaN and infinity, which arrive as 0.
    struct case_t {
        float roughness;
        bool mirror;
    };
    // a Float node reads NaN and the infinities as 0
    for (const case_t& k : {case_t{0.0f, true}, {5e-7f, true}, {-1.0f, true}, {NAN, true}, {INFINITY, true},
                            {1e-6f, false}, {1.0f, false}, {1e30f, false}}) {
        set_number(node, "roughness", k.roughness);
        // Goes through the base type because the concrete class changes with the roughness; the
        // flags alone tell the two apart.
        const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), c.at.context);
        EXPECT_EQ(bsdf->flags, k.mirror ? 33u : 17u) << k.roughness;
    }
    // eta of 0, negative or NaN reflects nothing rather than an undefined amount; every result stays finite
    for (float eta : {0.0f, -2.0f, NAN, INFINITY, 1e30f, 1e-30f}) {
        for (float roughness : {0.0f, 0.3f, 1e30f}) {
            // NaN and infinity reach the node as 0 through the Float, so those two rows repeat the
            // zero case. The values 1e30 and 1e-30 arrive as they are and press on overflow and
            // underflow.
            set_number(node, "eta", eta);
            set_number(node, "roughness", roughness);
            const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), c.at.context);
            bsdf_sample_t s;
            std::uint32_t flags;
            label_t label;
            float pdf = 0.0f;
            const vector4_t wo = direction_at(0.4f, 0.0f);
            const spectral_value_t w = bsdf->sample(wo, s, {{0.3f, 0.6f}}, 0.5f, 127, flags, label, c.at.context);
            // Evaluated at the same polar angle and almost the opposite azimuth (3.1 against pi),
            // close to the mirror direction of wo, where a narrow lobe is at its highest and an
            // overflow would show first. Sampling and evaluation are both checked because each
            // returns its own result.
            const spectral_value_t v = bsdf->eval_pdf(wo, direction_at(0.4f, 3.1f), 127, pdf, c.at.context);
            for (int i = 0; i < lanes; ++i) {
                EXPECT_TRUE(std::isfinite(w[i])) << eta << " " << roughness;
                EXPECT_TRUE(std::isfinite(v[i])) << eta << " " << roughness;
            }
            EXPECT_TRUE(std::isfinite(pdf));
        }
    }
}

// A colour source that is the same number in every lane, NaN and negative numbers included.
class flat_spectrum_imp_t final : public node_t<flat_spectrum_imp_t, i_surface_spectrum_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            iface::guid_t::parse(std::string("{6F1D2C3B-4A59-4E68-8B7A-9C0D1E2F3A4B}")),
            iface::make_class_info("FlatSpectrum", answered_interfaces())});
        return data;
    }
    spectral_value_t evaluate_illuminant(const surface_hit_t&, const render_context_t&) const override
    {
        return spectral_value_t(value);
    }
    spectral_value_t evaluate_reflectance(const surface_hit_t&, const render_context_t&) const override
    {
        return spectral_value_t(value);
    }
    // A plain member, not a plug: writing it tells no node of a change. connect_flat therefore
    // sets it before connecting, and the test updates the node afterwards.
    float value = 0.0f;
};

class flat_spectrum_t final : public node_object_t<flat_spectrum_imp_t> {
public:
    using flat_spectrum_imp_t = ::flat_spectrum_imp_t;
    using core_object_t::core_object_t;
};

// Replaces the source of a colour plug by a flat one. The node must have been updated, since the
// old source is taken from the plug's connections. A failed ASSERT leaves only this helper, not
// the calling test, and it is also why the return type is void.
void connect_flat(const iptr<api::i_node1_t>& node, const char* name, float value)
{
    iptr<api::i_node1_t> source;
    ASSERT_TRUE(create_node<flat_spectrum_t>(nullptr, api::i_node1_t::iid, source.slot()));
    dynamic_cast<flat_spectrum_imp_t&>(*source).value = value;
    const iptr<api::i_plug1_t> plug = node->find_plug(name);
    // The old source goes first, so that the flat one is the plug's single source.
    ASSERT_TRUE(node->disconnect(plug, *plug->connections().begin()));
    ASSERT_TRUE(node->connect(plug, source));
}

TEST(DiffuseTranslucentScattering, TransmittanceIsCutToWhatTheReflectanceLeaves)
{
    // Inputs r0 and t0, expected results r and t. The reflectance is limited to 0..1 first, then
    // the transmittance to 0..1 - r. So 0.5 and 0.8 give 0.5 and min(0.8, 0.5) = 0.5, while 1.2
    // and 0.4 give 1 and nothing, because no energy is left.
    struct case_t {
        float r0, t0, r, t;
    };
    // a NaN reflectance counts as 1; a negative or NaN transmittance gives none
    const case_t cases[] = {{0.5f, 0.8f, 0.5f, 0.5f}, {0.2f, 0.3f, 0.2f, 0.3f}, {1.2f, 0.4f, 1.0f, 0.0f},
                            {-0.1f, 0.4f, 0.0f, 0.4f}, {0.3f, -0.5f, 0.3f, 0.0f}, {NAN, 0.4f, 1.0f, 0.0f},
                            {0.3f, NAN, 0.3f, 0.0f}};
    node_context_t c;
    for (const case_t& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.r0 << " " << k.t0);
        auto node = made(clsids::DiffuseTranslucentScattering);
        node->update(nullptr, false);
        connect_flat(node, "reflectance", k.r0);
        connect_flat(node, "transmittance", k.t0);
        node->update(nullptr, false);
        const auto* bsdf = built<diffuse_translucent_bsdf_t>(node, c);
        ASSERT_TRUE(bsdf);
        for (int i = 0; i < lanes; ++i) {
            EXPECT_NEAR(std::get<0>(bsdf->lobes).reflectance[i], k.r, 1e-7f);
            // The transmitting lobe wraps a reflecting one, so the transmittance is found in the
            // wrapped lobe's reflectance field.
            EXPECT_NEAR(std::get<1>(bsdf->lobes).brdf.reflectance[i], k.t, 1e-7f);
        }
        EXPECT_EQ(std::get<0>(bsdf->lobes).flags, 9u);
        EXPECT_EQ(std::get<1>(bsdf->lobes).flags, 10u);
        EXPECT_EQ(bsdf->matches(9), 1);
        EXPECT_EQ(bsdf->matches(10), 1);
        // Mask 31 has the bits of both 9 (8 + 1) and 10 (8 + 2), so both lobes count. Masks 9 and
        // 10 each contain just one of them, although the two share the 8.
        EXPECT_EQ(bsdf->matches(31), 2);
    }
}

TEST(DielectricScattering, RoughnessChoosesTheFormAndVacuumOnBothSidesBendsNothing)
{
    node_context_t c;
    auto node = made(clsids::DielectricScattering);
    node->update(nullptr, false);
    const auto* smooth = built<smooth_dielectric_bsdf_t>(node, c);
    ASSERT_TRUE(smooth);
    // no medium on either side: both indices are 1
    EXPECT_NEAR(std::get<0>(smooth->lobes).fresnel.eta[0], 1.0f, 1e-6f);
    EXPECT_EQ(std::get<0>(smooth->lobes).flags, 33u);
    EXPECT_EQ(std::get<1>(smooth->lobes).flags, 34u);

    // Here 1e-6 itself still gives the smooth form, unlike the glossy node, and 1.1e-6 the rough
    // one. The rough exponent is 1 / roughness: 0.01 gives 100, and 1e30 gives 1e-30, which passes
    // as 0. For smooth rows the exponent is not read.
    struct case_t {
        float roughness;
        bool rough;
        float exponent;
    };
    for (const case_t& k : {case_t{1e-6f, false, 0.0f}, {1.1e-6f, true, 1.0f / 1.1e-6f}, {0.01f, true, 100.0f},
                            {-1.0f, false, 0.0f}, {NAN, false, 0.0f}, {1e30f, true, 0.0f}}) {
        SCOPED_TRACE(k.roughness);
        set_number(node, "roughness", k.roughness);
        const auto* rough = built<rough_dielectric_bsdf_t>(node, c);
        EXPECT_EQ(rough != nullptr, k.rough);
        if (rough) {
            // The tolerance is relative above 1 and absolute below: about 91 for the exponent of
            // 909091 that 1.1e-6 gives, and 1e-4 for the one near 0.
            EXPECT_NEAR(std::get<1>(rough->lobes).distribution.exponent, k.exponent, 1e-4f * std::fmax(1.0f, k.exponent));
        }
    }
}

// Whether a scattering node's functions let light straight through, as a shadow ray asks it: the
// pass-through lobes' value, summed, at a few hits and directions on both sides.
bool passes_straight(const i_surface_scattering_t& scattering)
{
    node_context_t fixture;
    render_context_t& context = fixture.at.context;
    for (float tilt : {0.0f, 0.4f, -1.2f})
        for (const vector4_t& wi : {v3(0, 0, 1), v3(0, 0, -1), normalize(v3(0.5f, -0.3f, 0.8f)),
                                     normalize(v3(-0.9f, 0.2f, -0.1f))}) {
            const bsdf_t* bsdf = scattering.create_bsdf(ray_t{}, hit_with_tilt(tilt), context);
            if (!bsdf)
                continue;
            // The list starts empty for each direction, with tail at its head for eval_lobes to
            // append through. Passing -wi and wi as the two directions asks about light that goes
            // on in a straight line.
            lobe_record_t* lobes = nullptr;
            lobe_record_t** tail = &lobes;
            float total = 0.0f;
            bsdf->eval_lobes(-wi, wi, lobe_flags::transmission | lobe_flags::straight, 1.0f, total, tail, context);
            for (const lobe_record_t* r = lobes; r; r = r->next)
                if (total > 0.0f && r->weight > 0.0f && mean(r->value) != 0.0f)
                    return true;
        }
    return false;
}

// A node that claims to pass nothing straight is one whose shadow rays stop at it: it must make no
// pass-through lobe that carries light. Those that do pass light must not claim otherwise.
TEST(ScatteringNodes, WhatANodeKnowsOfPassingStraightAgreesWithItsLobes)
{
    std::vector<std::pair<iface::guid_t, std::string>> classes;
    for (const node_case_t& c : node_cases())
        classes.emplace_back(c.clsid, c.class_name);
    // Added here rather than to the shared table, so the null scattering takes no part in the
    // anatomy, stored-body and label tests.
    classes.emplace_back(api::clsids::NullScattering, "NullScattering");
    // defaults: the thin pane and the null scattering pass light straight, the Obj is fully opaque
    const std::vector<std::string> passing{"ThinDielectricScattering", "NullScattering"};
    for (const auto& [clsid, name] : classes) {
        SCOPED_TRACE(name);
        auto node = made(clsid);
        node->update(nullptr, false);
        const auto scattering = query<i_surface_scattering_t>(node);
        const bool expected = std::find(passing.begin(), passing.end(), name) != passing.end();
        // The claim and the lobes are each compared with the expected answer, so a mismatch shows
        // which side is wrong.
        EXPECT_EQ(scattering->may_pass_straight(), expected);
        EXPECT_EQ(passes_straight(*scattering), expected);
    }
}

// The Obj's opaqueness: only a constant of at least 1 is known opaque. A Float reads as 0 where it is not
// finite, and a texture may be anything.
TEST(ObjScattering, OnlyAConstantFullOpaquenessIsKnownToPassNothing)
{
    // The cut at 1 is exact: 0.99999 already passes light. Infinity also counts as passing,
    // because the Float turns it into 0, which is fully clear.
    const struct {
        const char* label;
        float opaqueness;
        bool passes;
    } cases[] = {
        {"opaque", 1.0f, false},           {"above 1", 3.0f, false},
        {"half", 0.5f, true},              {"clear", 0.0f, true},
        {"just below 1", 0.99999f, true},  {"NaN", std::nanf(""), true},
        {"infinite", INFINITY, true},      {"negative", -1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto node = made(api::clsids::ObjScattering);
        node->update(nullptr, false);
        set_number(node, "opaqueness", c.opaqueness);
        const auto scattering = query<i_surface_scattering_t>(node);
        EXPECT_EQ(scattering->may_pass_straight(), c.passes);
        EXPECT_EQ(passes_straight(*scattering), c.passes);
    }

    auto textured = made(api::clsids::ObjScattering);
    textured->update(nullptr, false);
    reconnect(textured, obj_imp_t::opaqueness_plug, made(api::clsids::Checker2DTexture));
    textured->update(nullptr, false);
    // Only the claim is checked, since what the lobes do depends on the texture's value at the
    // hit. The node has to answer true when it cannot tell in advance.
    EXPECT_TRUE(query<i_surface_scattering_t>(textured)->may_pass_straight());
}

// A mix has the lobes of both its sources, a generic material those of its scattering, and an invisible
// material or one without scattering lets everything through.
TEST(ScatteringNodes, MixesAndMaterialsPassStraightWhereAPartDoes)
{
    const auto opaque_obj = [] {
        auto node = made(api::clsids::ObjScattering);
        node->update(nullptr, false);
        return node;
    };
    const auto clear_obj = [] {
        auto node = made(api::clsids::ObjScattering);
        node->update(nullptr, false);
        set_number(node, "opaqueness", 0.0f);
        return node;
    };
    // Returns a maker instead of a node, so a table row creates its nodes when its case runs. The
    // class id is captured by value because the returned maker outlives the call.
    const auto of_class = [](const iface::guid_t& clsid) {
        return [clsid] {
            auto node = made(clsid);
            node->update(nullptr, false);
            return node;
        };
    };
    using make_t = std::function<iptr<api::i_node1_t>()>;
    // The passing part sits in the first source in one row and in the second in another, so a mix
    // that asked just one of them would fail. Glass transmits but has no pass-through lobe, so it
    // does not make a mix pass straight.
    const struct {
        const char* label;
        make_t first, second;
        bool passes;
    } mixes[] = {
        {"matte and mirror", of_class(clsids::DiffuseScattering), of_class(clsids::MirrorScattering), false},
        {"matte and glass", of_class(clsids::DiffuseScattering), of_class(clsids::DielectricScattering), false},
        {"matte and null", of_class(clsids::DiffuseScattering), of_class(api::clsids::NullScattering), true},
        {"clear Obj and matte", clear_obj, of_class(clsids::DiffuseScattering), true},
        {"opaque Obj and metal", opaque_obj, of_class(clsids::MetalScattering), false},
    };
    for (const auto& c : mixes) {
        SCOPED_TRACE(c.label);
        auto mix = made(clsids::MixScattering);
        mix->update(nullptr, false);
        reconnect(mix, lerp_scattering_imp_t::source0_plug, c.first());
        reconnect(mix, lerp_scattering_imp_t::source1_plug, c.second());
        // The first update came before the sources were exchanged; this one lets the mix take up
        // the new pair before it is asked.
        mix->update(nullptr, false);
        const auto scattering = query<i_surface_scattering_t>(mix);
        EXPECT_EQ(scattering->may_pass_straight(), c.passes);
        EXPECT_EQ(passes_straight(*scattering), c.passes);
    }

    const struct {
        const char* label;
        make_t scattering; // null: the material's default
        bool visible;
        bool passes;
    } materials[] = {
        {"default Obj", nullptr, true, false},
        {"matte", of_class(clsids::DiffuseScattering), true, false},
        {"clear Obj", clear_obj, true, true},
        {"null scattering", of_class(api::clsids::NullScattering), true, true},
        {"invisible matte", of_class(clsids::DiffuseScattering), false, true},
    };
    for (const auto& c : materials) {
        SCOPED_TRACE(c.label);
        auto material = made(api::clsids::GenericMaterial);
        material->update(nullptr, false);
        // A maker initialised from nullptr is an empty std::function and tests false, so that row
        // keeps the scattering the material has by default.
        if (c.scattering)
            reconnect(material, generic_material_imp_t::scattering_plug, c.scattering());
        if (!c.visible)
            query<api::i_bool_t>(source_of(material, generic_material_imp_t::visible_plug))->set_value(false);
        material->update(nullptr, false);
        // A material is asked through its own interface, so only its claim is compared here. The
        // invisible matte shows that visibility overrides the scattering: the same matte blocks
        // light when visible.
        EXPECT_EQ(query<i_material_t>(material)->may_pass_straight(), c.passes);
    }
}

} // namespace
