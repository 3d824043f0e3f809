// PlasticScattering: the coat its roughness chooses, the clamps and the inputs used as they come, the
// Fresnel coat's numbers, sample weights against quadrature under the two masks (its lobes' own sampling
// is tested with them), and bad numbers that must not reach the film.
#include "core/scattering/plastic.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "core/scattering/scattering_testing.h"
#include "core/values/rgb_color.h"
#include "core/values/wavelength_node_testing.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Builds real plastic nodes and reads back what they produce, by inspecting a scattering
// function's lobes or by sampling and evaluating it. updated_plastic makes a node on its default
// sources, set_number changes one of those sources and updates the node, and bsdf_of asks the node
// for a function at a hit. The order matters: a number has to be set before the function is
// created, because create_bsdf reads the sources at that moment. The context fixture has to live
// as long as the functions made with it are used.
iptr<api::i_node1_t> updated_plastic()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(plastic_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    return node;
}

// The value goes into the source already connected to the plug, so the plug needs a connection;
// the first update has supplied the default one. The second update lets the node react to the new
// number.
void set_number(const iptr<api::i_node1_t>& node, const char* plug, float value)
{
    query<api::i_float_t>(*node->find_plug(plug)->connections().begin())->set_value(value);
    node->update(nullptr, false);
}

// The caller gets a borrowed reference and never deletes it. tilt turns the hit's frame, and the
// tests here leave it at 0.
const bsdf_t& bsdf_of(const iptr<api::i_node1_t>& node, context_fixture_t& f, float tilt = 0.0f)
{
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(tilt), f.context);
    EXPECT_TRUE(bsdf);
    return *bsdf;
}

TEST(PlasticScattering, PlugsAndTheirEditorRanges)
{
    auto node = updated_plastic();
    EXPECT_EQ(iface::any_map_get<std::string>(plastic_imp_t::class_data().metadata(), "desc"),
              "A BSDF simulating a plastic material. It's the combination of a diffuse BSDF with a glossy BSDF on top of "
              "it.");
    const iface::any_map& eta = node->plug_info("eta");
    EXPECT_EQ(iface::any_map_get<std::string>(eta, "ui-name"), "Index");
    EXPECT_EQ(iface::any_map_get<std::string>(eta, "desc"), "Index of refraction of the plastic.");
    EXPECT_EQ(iface::any_map_get<float>(eta, "max"), 10.0f);
    EXPECT_EQ(iface::any_map_get<float>(eta, "slider_max"), 3.0f);
    const iface::any_map& roughness = node->plug_info("roughness");
    EXPECT_EQ(iface::any_map_get<std::string>(roughness, "slider_scale"), "log");
    EXPECT_EQ(iface::any_map_get<float>(roughness, "max"), 1.0f);
    // A colour plug carries only its name and description, so the slider keys have to be absent,
    // not merely empty.
    EXPECT_EQ(node->plug_info("reflectance").count("widget_type"), 0u);
}

TEST(PlasticScattering, RoughnessChoosesTheCoatAndItsExponent)
{
    context_fixture_t f;
    auto node = updated_plastic();
    // exponent is compared for the glossy cases only; the mirror cases carry a 0 that nothing
    // reads.
    struct case_t {
        float roughness;
        bool mirror;
        float exponent;
    };
    // no clamp: above 1 the exponent falls below 1; NaN has no exponent and is the mirror (a Float node
    // reads the infinities as 0)
    const case_t cases[] = {{0.0f, true, 0.0f},   {-1.0f, true, 0.0f},      {9e-7f, true, 0.0f},
                            {NAN, true, 0.0f},    {1e-6f, false, 1e6f},     {0.01f, false, 100.0f},
                            {1.0f, false, 1.0f},  {4.0f, false, 0.25f},     {1e30f, false, 0.0f}, {INFINITY, true, 0.0f}};
    // One node serves all the cases, so each pass also checks that the coat can change back and
    // forth between mirror and glossy. The switch lies between 9e-7 and 1e-6.
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.roughness);
        set_number(node, "roughness", k.roughness);
        const bsdf_t& bsdf = bsdf_of(node, f);
        if (k.mirror) {
            const auto* mirror = dynamic_cast<const plastic_mirror_bsdf_t*>(&bsdf);
            ASSERT_TRUE(mirror);
            // 33 is 1 | 32. A lobe counts as matching only when all its bits are in the mask: 31
            // lacks bit 32, so of the two lobes just the diffuse one (1 | 8) is left.
            EXPECT_EQ(std::get<1>(mirror->lobes).flags, 33u);
            EXPECT_EQ(bsdf.matches(1 | 8 | 32), 2);
            EXPECT_EQ(bsdf.matches(31), 1);
        } else {
            const auto* glossy = dynamic_cast<const plastic_glossy_bsdf_t*>(&bsdf);
            ASSERT_TRUE(glossy);
            EXPECT_EQ(std::get<1>(glossy->lobes).flags, 17u);
            // The exponent is 1 / roughness, so 0.01 gives 100 and 4 gives 0.25. The tolerance is
            // relative above 1 and absolute below it, which lets 1e30 match the listed 0.
            EXPECT_NEAR(std::get<1>(glossy->lobes).distribution.exponent, k.exponent, 1e-4f * std::fmax(1.0f, k.exponent));
            EXPECT_EQ(bsdf.matches(1 | 8 | 16), 2);
            EXPECT_EQ(bsdf.matches(1 | 16), 1);
            EXPECT_EQ(bsdf.matches(1 | 8), 1);
        }
    }
}

TEST(PlasticScattering, ReflectanceIsClampedAndTheCoatStaysWhite)
{
    context_fixture_t f;
    // The default source has to be disconnected before the scaled white one takes its place, and
    // the update then makes the node read the new connection.
    const auto connect = [](const iptr<api::i_node1_t>& node, float scale) {
        const iptr<api::i_plug1_t> plug = node->find_plug("reflectance");
        ASSERT_TRUE(node->disconnect(plug, *plug->connections().begin()));
        ASSERT_TRUE(node->connect(plug, rgb_spectrum_t::default_source_scaled(scale, {1.0f, 1.0f, 1.0f})()));
        node->update(nullptr, false);
    };
    spectrum_testing::context_at_t at(spectrum_testing::spread(420.0f, 680.0f));
    // This context comes with wavelengths for the colour source but borrows the fixture's pool, so
    // f has to outlive the functions created below.
    at.context.memory_pool = &f.pool;
    at.context.lane_weight = spectral_value_t(1.0f);
    // One scale above the range, one below and one inside it: 3 has to come out as 1, -2 as 0, and
    // 0.5 only has to stay within the bounds.
    for (float scale : {3.0f, -2.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        auto node = updated_plastic();
        connect(node, scale);
        const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), at.context);
        // The cast to a reference throws if the default roughness ever stops choosing the glossy
        // coat, so the test fails instead of reading the wrong type.
        const auto& lobes = dynamic_cast<const plastic_glossy_bsdf_t&>(*bsdf).lobes;
        for (int i = 0; i < lanes; ++i) {
            EXPECT_GE(std::get<0>(lobes).reflectance[i], 0.0f);
            EXPECT_LE(std::get<0>(lobes).reflectance[i], 1.0f);
            if (scale > 1.0f) {
                EXPECT_EQ(std::get<0>(lobes).reflectance[i], 1.0f);
            }
            if (scale < 0.0f) {
                EXPECT_EQ(std::get<0>(lobes).reflectance[i], 0.0f);
            }
            EXPECT_EQ(std::get<1>(lobes).reflectance[i], 1.0f);
            // The lobe stores the inverse of the index: the default 1.4 becomes 0.714286.
            EXPECT_NEAR(std::get<1>(lobes).fresnel.eta[i], 1.0f / 1.4f, 1e-6f);
        }
    }
}

// The mirror coat alone (mask without the diffuse bit): weight F at the first direction's cosine.
TEST(PlasticScattering, MirrorCoatReflectsTheFresnelFraction)
{
    context_fixture_t f;
    auto node = updated_plastic();
    set_number(node, "roughness", 0.0f);
    struct case_t {
        float eta, theta, reflectance;
    };
    // normal incidence ((eta - 1)/(eta + 1))^2; eta 1 vanishes; eta below 1 reflects all beyond its critical angle
    const case_t cases[] = {{1.4f, 0.0f, 0.0277778f}, {1.5f, 0.0f, 0.04f}, {1.0f, 0.7f, 0.0f}, {0.5f, 1.0f, 1.0f}};
    for (const case_t& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.eta << " " << k.theta);
        set_number(node, "eta", k.eta);
        const bsdf_t& bsdf = bsdf_of(node, f);
        // The coat has to reflect the same fraction from either side of the surface, so the sign
        // flip must not swap the index ratio.
        for (float sign : {1.0f, -1.0f}) {
            vector4_t wo = direction_at(k.theta, 0.4f);
            wo.z *= sign;
            bsdf_sample_t s;
            std::uint32_t flags = 0;
            label_t label;
            // Mask 1 | 32 leaves the coat as the only candidate, so its weight is F itself with no
            // division by a choice probability. For eta 1.4 that is (0.4 / 2.4)^2 = 0.02778.
            const spectral_value_t w = bsdf.sample(wo, s, {{0.3f, 0.6f}}, 0.5f, 1 | 32, flags, label, f.context);
            expect_lanes_near(w, spectral_value_t(k.reflectance), 2e-4f, "F");
            // With nothing reflected there is no sample whose flags or direction could be checked.
            if (k.reflectance > 0.0f) {
                EXPECT_EQ(flags, 33u);
                EXPECT_NEAR(s.direction.z, wo.z, 1e-6f);
                EXPECT_NEAR(s.direction.x, -wo.x, 1e-6f);
            }
        }
    }
}

TEST(PlasticScattering, SampleWeightsAverageToTheQuadratureOfTheEvaluation)
{
    context_fixture_t f;
    // Roughness 0 selects the mirror coat, and 0.1 the glossy one with exponent 10.
    for (float roughness : {0.0f, 0.1f}) {
        auto node = updated_plastic();
        connect_uniform(node, "reflectance", 1.0f);
        set_number(node, "roughness", roughness);
        const bsdf_t& bsdf = bsdf_of(node, f);
        for (float theta : {0.3f, 1.2f}) {
            const vector4_t wo = direction_at(theta, 0.0f);
            // the mirror coat evaluates to nothing: its share is F at the first cosine, in closed form
            double singular = 0.0;
            if (roughness == 0.0f) {
                fresnel_dielectric_t fresnel{spectral_value_t(1.0f / 1.4f)};
                singular = mean(fresnel.reflectance(std::cos(theta)));
            }
            const double quadrature = albedo(bsdf, wo, f.context, 800);
            // 31 leaves out bit 32 and with it the mirror coat; 127 takes in both kinds of coat.
            // For the glossy coat the two masks must therefore give the same mean.
            for (std::uint32_t mask : {31u, 127u}) {
                SCOPED_TRACE(::testing::Message() << roughness << " " << theta << " mask " << mask);
                const weight_estimate_t e = mean_sample_weight(bsdf, wo, mask, f.context);
                const double expected = quadrature + (mask == 127u ? singular : 0.0);
                // Four standard errors cover the noise of the sampling, and the 0.2 percent term
                // covers the error of the quadrature.
                EXPECT_NEAR(e.mean, expected, 4.0 * e.standard_error + 2e-3 * expected);
                // the gain of a white base under a clear coat (the lobes add), for the record
                std::printf("plastic roughness %g theta %g mask %u albedo %.4f\n", roughness, theta, mask, expected);
            }
        }
    }
}

TEST(PlasticScattering, BadNumbersNeverReachTheFilm)
{
    context_fixture_t f;
    const float bad[] = {NAN, INFINITY, -INFINITY, 0.0f, -1.5f, 1e30f, 1e-30f};
    for (float eta : bad)
        for (float roughness : bad) {
            // Every bad eta meets every bad roughness, 49 pairs in all, and each pair gets a new
            // node so that nothing carries over from the pair before.
            SCOPED_TRACE(::testing::Message() << eta << " " << roughness);
            auto node = updated_plastic();
            set_number(node, "eta", eta);
            set_number(node, "roughness", roughness);
            const bsdf_t& bsdf = bsdf_of(node, f);
            for (float theta : {0.2f, 1.4f}) {
                const vector4_t wo = direction_at(theta, 0.5f);
                bsdf_sample_t s;
                std::uint32_t flags;
                label_t label;
                float pdf = 0.0f;
                const spectral_value_t w = bsdf.sample(wo, s, {{0.3f, 0.6f}}, 0.7f, 127, flags, label, f.context);
                // Azimuth 3.6 is nearly opposite to 0.5 at the same polar angle, so the pair lies
                // close to the mirror configuration, where a narrow coat has its largest values.
                const spectral_value_t v = bsdf.eval_pdf(wo, direction_at(theta, 3.6f), 127, pdf, f.context);
                for (int i = 0; i < lanes; ++i) {
                    EXPECT_TRUE(std::isfinite(w[i]));
                    EXPECT_TRUE(std::isfinite(v[i]));
                }
                EXPECT_TRUE(std::isfinite(pdf));
                EXPECT_TRUE(std::isfinite(s.pdf));
            }
        }
}

} // namespace
