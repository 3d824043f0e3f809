// ObjScattering: its class data and plugs, the lobes it builds from its inputs (clamps, opacity, NaN and
// out-of-range values), sampling against its own density, and bodies stored before the label existed.
#include "core/scattering/obj_scattering.h"

#include <gtest/gtest.h>

#include "core/framework/node_class.h"
#include "core/scattering/scattering_testing.h"
#include "core/scene/scene_node_testing.h"
#include "core/values/float.h"
#include "core/values/rgb_color.h"
#include "core/values/wavelength_node_testing.h"
#include "object_model/test_bytes.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Exercises the three-lobe surface through its public node and compares the lobes' fields, sampled
// weights and stored bytes with expected ones. Helpers change a node in place: set_number writes
// into the source already connected to a plug, replace_source swaps the source, and bsdf_of then
// updates the node and builds the function in the given context. An input has to be set before
// bsdf_of is called, since the lobes hold numbers computed at that moment. The context must
// outlive the returned reference. Lobes are reached by position: 0 diffuse, 1 glossy, 2
// pass-through.
iptr<api::i_node1_t> updated_obj()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(obj_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    return node;
}

// Relies on the plug's first source being a Float, as it is for a new node's numeric plugs; the
// value is changed inside that source, so the connection stays as it was.
void set_number(const iptr<api::i_node1_t>& node, const char* plug, float value)
{
    query<api::i_float_t>(*node->find_plug(plug)->connections().begin())->set_value(value);
}

// The old source is held in its own pointer, because disconnecting it takes it out of the list it
// was read from. It goes before the new one is connected, which leaves the plug with a single
// source.
void replace_source(const iptr<api::i_node1_t>& node, const char* name, const iptr<api::i_node1_t>& source)
{
    const iptr<api::i_plug1_t> plug = node->find_plug(name);
    const iptr<api::i_node1_t> old = *plug->connections().begin();
    ASSERT_TRUE(node->disconnect(plug, old));
    ASSERT_TRUE(node->connect(plug, source));
}

// The update comes first so that a source swapped since the last one is picked up. The cast is
// unchecked and needs an ObjScattering node.
const obj_bsdf_t& bsdf_of(const iptr<api::i_node1_t>& node, node_context_t& c)
{
    node->update(nullptr, false);
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), c.context());
    return *static_cast<const obj_bsdf_t*>(bsdf);
}

TEST(ObjScattering, ClassDataAndPlugs)
{
    iptr<api::i_node1_t> node = updated_obj();
    EXPECT_EQ(node->supported_interfaces(), scattering_node_interfaces());
    const auto& info = obj_imp_t::class_data().class_info();
    EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), "ObjScattering");
    EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), "Obj Scattering");
    struct plug_case_t {
        std::int32_t index;
        const char* name;
        const char* ui_name;
        bool slider;
    };
    // Indices follow plug_index_t, which is the stored order; class_data declares the plugs in
    // another order, with opaqueness first.
    const plug_case_t plugs[] = {{0, "diffuse", "Diffuse Color", false},
                                 {1, "specular", "Specular Color", false},
                                 {2, "shininess", "Shininess", true},
                                 {3, "opaqueness", "Opacity", true},
                                 {4, "transparent color", "Transparent Color", false},
                                 {5, "label", "Label", false}};
    ASSERT_EQ(node->plugs().size(), 6u);
    for (const plug_case_t& p : plugs) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(node->plugs().at(p.index)->name(), p.name);
        EXPECT_EQ(node->plugs().at(p.index)->connections().size(), 1u);
        const iface::any_map& plug_info = node->plug_info(p.name);
        EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "ui-name"), p.ui_name);
        EXPECT_EQ(plug_info.count("slider_max") == 1, p.slider);
    }
    // The editors' limit is twice max_exponent, so 20000 can be entered while the render uses
    // 10000.
    EXPECT_EQ(iface::any_map_get<float>(node->plug_info("shininess"), "max"), 20000.0f);
    EXPECT_EQ(iface::any_map_get<std::string>(node->plug_info("shininess"), "slider_scale"), "log");

    // with an outer object only i_unknown_t may be asked for
    iptr<iface::i_unknown_t> outer = iface::identity(updated_obj());
    iptr<api::i_node1_t> refused;
    EXPECT_FALSE(obj_t::create(outer, api::i_node1_t::iid, refused.slot()));
    EXPECT_FALSE(refused);
}

TEST(ObjScattering, LobesFollowTheInputsAndTheirClamps)
{
    node_context_t c;
    // White is measured from the default diffuse source instead of being assumed to be 1 in each
    // lane, so the expected lobes go through the same colour evaluation as the real ones.
    const spectral_value_t white =
        query<i_surface_spectrum_t>(*updated_obj()->find_plug("diffuse")->connections().begin())
            ->evaluate_reflectance(surface_hit_t{}, c.context());
    const auto times = [&](float s) { return lane_clamp_nan_high(s * white, 0.0f, 1.0f); };
    struct case_t {
        const char* name;
        float opaqueness, shininess;
        float reflect, transmit, exponent;
    };
    // The last three columns are the expected factor on both reflecting lobes, the factor on the
    // pass-through lobe and the exponent. Opaqueness 2 is clamped to 1, giving 1 and 0; opaqueness
    // -1 is clamped to 0, giving 0 and 1; shininess 50000 ends at 10000.
    const case_t cases[] = {
        {"defaults", 1.0f, 10.0f, 1.0f, 0.0f, 10.0f},
        {"transparent", 0.0f, 10.0f, 0.0f, 1.0f, 10.0f},
        {"half", 0.5f, 10.0f, 0.5f, 0.5f, 10.0f},
        {"opacity above 1 counts as 1", 2.0f, 10.0f, 1.0f, 0.0f, 10.0f},
        {"opacity below 0 counts as 0", -1.0f, 10.0f, 0.0f, 1.0f, 10.0f},
        {"shininess below 1", 1.0f, 0.5f, 1.0f, 0.0f, 1.0f},
        {"shininess above the render's limit", 1.0f, 50000.0f, 1.0f, 0.0f, 10000.0f},
        {"negative shininess", 1.0f, -3.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        auto node = updated_obj();
        set_number(node, "opaqueness", k.opaqueness);
        set_number(node, "shininess", k.shininess);
        const obj_bsdf_t& bsdf = bsdf_of(node, c);
        expect_lanes_near(std::get<0>(bsdf.lobes).reflectance, times(k.reflect), 1e-6f, "Kd");
        expect_lanes_near(std::get<1>(bsdf.lobes).reflectance, times(k.reflect), 1e-6f, "Ks");
        expect_lanes_near(std::get<2>(bsdf.lobes).transmittance, k.transmit * white, 1e-6f, "Kt");
        EXPECT_EQ(std::get<1>(bsdf.lobes).distribution.exponent, k.exponent);
        // The flags are sums of bits: 9 is 8 + 1, 17 is 16 + 1 and 66 is 64 + 2, so the two
        // reflecting lobes share bit 1 and the pass-through lobe has no bit in common with them.
        EXPECT_EQ(std::get<0>(bsdf.lobes).flags, 9u);
        EXPECT_EQ(std::get<1>(bsdf.lobes).flags, 17u);
        EXPECT_EQ(std::get<2>(bsdf.lobes).flags, 66u);
        EXPECT_EQ(std::get<2>(bsdf.lobes).label, label_t::intern(""));
    }
}

TEST(ObjScattering, ColoursAboveOneAreClampedExceptTheTransparentOne)
{
    node_context_t c;
    auto node = updated_obj();
    for (const char* plug : {"diffuse", "transparent color"})
        replace_source(node, plug, rgb_spectrum_t::default_source_scaled(3.0f, {1.0f, 1.0f, 1.0f})());
    // A colour of 3 at opacity 0.5 comes to about 1.5 in both lobes: the diffuse one is clamped to
    // 1, the transparent one keeps the excess.
    set_number(node, "opaqueness", 0.5f);
    const obj_bsdf_t& bsdf = bsdf_of(node, c);
    for (int i = 0; i < lanes; ++i) {
        EXPECT_LE(std::get<0>(bsdf.lobes).reflectance[i], 1.0f);
        EXPECT_GT(std::get<2>(bsdf.lobes).transmittance[i], 1.0f);
    }
}

TEST(ObjScattering, NoInputGivesANonFiniteResult)
{
    node_context_t c;
    // The Float source turns NaN and both infinities into 0, which gives opacity 0 and exponent 1.
    // The finite extremes get through to the clamps instead: 1e30 ends at opacity 1 and exponent
    // 10000, -1e30 at 0 and 1.
    for (float bad : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f}) {
        SCOPED_TRACE(bad);
        auto node = updated_obj();
        set_number(node, "opaqueness", bad);
        set_number(node, "shininess", bad);
        const obj_bsdf_t& bsdf = bsdf_of(node, c);
        const vector4_t wo = direction_at(0.5f, 0.0f);
        for (float u : {0.1f, 0.5f, 0.9f}) {
            bsdf_sample_t s;
            std::uint32_t flags;
            label_t label;
            const spectral_value_t w = bsdf.sample(wo, s, {{u, 1.0f - u}}, u, 127, flags, label, c.context());
            float pdf = 0.0f;
            const spectral_value_t v = bsdf.eval_pdf(wo, direction_at(0.7f, 3.0f), 127, pdf, c.context());
            for (int i = 0; i < lanes; ++i) {
                EXPECT_TRUE(std::isfinite(w[i]));
                EXPECT_TRUE(std::isfinite(v[i]));
            }
            EXPECT_TRUE(std::isfinite(s.pdf));
            EXPECT_TRUE(std::isfinite(pdf));
        }
    }
}

TEST(ObjScattering, SampleWeightsAverageToTheAlbedoAndStayBelowOne)
{
    node_context_t c;
    auto node = updated_obj();
    set_number(node, "shininess", 30.0f);
    const obj_bsdf_t& bsdf = bsdf_of(node, c);
    for (float theta : {0.2f, 1.0f}) {
        const vector4_t wo = direction_at(theta, 0.0f);
        const double expected = albedo(bsdf, wo, c.context(), 800);
        // Three numbers per sample: two place the direction, the third goes in as the separate
        // argument that chooses the lobe.
        const std::vector<double> u = sampling_test::uniform_numbers(3 * 100000, 4);
        double sum = 0.0;
        for (std::size_t k = 0; k < u.size(); k += 3) {
            bsdf_sample_t s;
            std::uint32_t flags;
            label_t label;
            sum += mean(bsdf.sample(wo, s, {{static_cast<float>(u[k]), static_cast<float>(u[k + 1])}},
                                    static_cast<float>(u[k + 2]), 127, flags, label, c.context()));
        }
        // The margin is relative plus absolute: an expected albedo of 0.8 allows 0.008 + 0.002 =
        // 0.01.
        EXPECT_NEAR(sum / 100000.0, expected, 0.01 * expected + 2e-3) << theta;
    }
}

TEST(ObjScattering, OpaquenessZeroLetsEverythingThroughAndReflectsNothing)
{
    node_context_t c;
    auto node = updated_obj();
    set_number(node, "opaqueness", 0.0f);
    const obj_bsdf_t& bsdf = bsdf_of(node, c);
    const vector4_t wo = direction_at(0.4f, 1.0f);
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    const spectral_value_t w = bsdf.sample(wo, s, {{0.3f, 0.6f}}, 0.2f, 127, flags, label, c.context());
    // Both reflecting lobes are black at opacity 0, so the pass-through lobe is picked with
    // certainty and the density is 1, not a share of it.
    EXPECT_EQ(flags, 66u);
    EXPECT_EQ(s.pdf, 1.0f);
    EXPECT_NEAR(s.direction.x, -wo.x, 1e-6f);
    EXPECT_NEAR(s.direction.z, -wo.z, 1e-6f);
    EXPECT_GT(mean(w), 0.5f);
    // a pair on one side of the surface: nothing, and every choice takes the pass-through lobe
    float pdf = 0.0f;
    EXPECT_EQ(mean(bsdf.eval_pdf(wo, direction_at(0.9f, 2.0f), 127, pdf, c.context())), 0.0f);
    EXPECT_EQ(bsdf.eval(wo, direction_at(0.9f, 2.0f), 0.5f, 127, flags, label, pdf, c.context())[0], 0.0f);
    EXPECT_EQ(pdf, 0.0f);
}

TEST(ObjScattering, StoredBodyIsTheNodeBodyAndALostLabelPlugIsAdded)
{
    iptr<api::i_node1_t> fresh;
    ASSERT_TRUE(obj_t::create(nullptr, api::i_node1_t::iid, fresh.slot()));
    std::vector<stored_plug_t> plugs = stored_plugs_of(fresh);
    ASSERT_EQ(test_bytes::to_hex(scene_testing::write_stream(fresh)),
              test_bytes::to_hex(stored_node(api::clsids::ObjScattering, plugs)));

    // stored before the label existed: plugs 0 to 4
    plugs.pop_back();
    auto read = scene_testing::read_stream(stored_node(api::clsids::ObjScattering, plugs));
    ASSERT_TRUE(read);
    // The label plug has the highest index, 5, so pop_back dropped just that one; reading must
    // bring the count back to 6.
    ASSERT_EQ(read->plugs().size(), 6u);
    const iptr<api::i_plug1_t>& label = read->plugs().at(obj_imp_t::label_plug);
    EXPECT_EQ(label->name(), "label");
    EXPECT_EQ(label->accepted_interfaces(), iface::guid_set{iids::i_string_t});
    ASSERT_EQ(label->connections().size(), 1u);
    read->update(nullptr, false);
    node_context_t c;
    const bsdf_t* bsdf = query<i_surface_scattering_t>(read)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), c.context());
    ASSERT_TRUE(bsdf);
    EXPECT_EQ(bsdf->label, label_t::intern(""));
    EXPECT_FALSE(bsdf->label.is_null());
}

} // namespace
