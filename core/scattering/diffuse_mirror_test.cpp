// DiffuseScattering and MirrorScattering as their makers outside the registry use them: fresh nodes, their
// defaults, the weights their functions carry and the shading-normal corrections of the mirror.
#include "core/scattering/diffuse.h"

#include <gtest/gtest.h>

#include "core/scattering/mirror.h"
#include "core/scattering/scattering_testing.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

TEST(DiffuseScattering, FreshNodeAndItsLambertianFunction)
{
    iptr<api::i_node1_t> node;
    ASSERT_TRUE(matte_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    ASSERT_EQ(node->plugs().size(), 2u);
    for (const auto& plug : node->plugs())
        EXPECT_TRUE(plug.second->connections().empty()) << plug.second->name();
    node->update(nullptr, false);
    node_context_t f;
    const auto* bsdf = dynamic_cast<const single_bsdf<lambertian_t>*>(
        query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context()));
    ASSERT_TRUE(bsdf);
    EXPECT_EQ(bsdf->flags, 9u);
    // value over pdf is the reflectance, whatever the pair in the reflection hemisphere
    const spectral_value_t R = bsdf->lobe.reflectance;
    for (float theta : {0.1f, 0.8f, 1.5f}) {
        float pdf = 0.0f;
        const spectral_value_t v = bsdf->eval_pdf(direction_at(0.4f, 0.0f), direction_at(theta, 2.0f), 31, pdf, f.context());
        ASSERT_GT(pdf, 0.0f);
        expect_lanes_near(v / pdf, R, 1e-6f, "value / pdf");
    }
    // a non-finite reflectance lane is dropped, values above 1 stay
    for (float r : {NAN, INFINITY, 1.5f}) {
        connect_uniform(node, "reflectance", r);
        node->update(nullptr, false);
        const auto* b = dynamic_cast<const single_bsdf<lambertian_t>*>(
            query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context()));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->lobe.reflectance[0], r == 1.5f ? 1.5f : 0.0f) << r;
    }
}

TEST(MirrorScattering, WeightsAndTheShadingNormalCorrection)
{
    iptr<api::i_node1_t> node;
    ASSERT_TRUE(mirror_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    node_context_t f;
    // tilted shading normal: the mirror image's geometric cosine differs from wo's
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.2f), f.context());
    ASSERT_TRUE(bsdf);
    const auto& lobe = dynamic_cast<const single_bsdf<simple_specular_reflection_t>&>(*bsdf).lobe;
    const spectral_value_t R = lobe.reflectance;
    // the default colour 0.999 is stored gamma-encoded: a little below 1 in every lane
    for (int i = 0; i < lanes; ++i) {
        EXPECT_LT(R[i], 1.0f);
        EXPECT_GT(R[i], 0.99f);
    }
    const vector4_t wo = direction_at(0.7f, 0.3f);
    bsdf_sample_t s;
    std::uint32_t flags = 0;
    label_t label;
    const spectral_value_t plain = bsdf->sample(wo, s, {{0.3f, 0.6f}}, 0.5f, 127, flags, label, f.context());
    EXPECT_EQ(s.pdf, 1.0f);
    EXPECT_EQ(flags, 33u);
    expect_lanes_near(plain, R, 0.0f, "weight");
    const float q = dot3(s.direction, bsdf->Ng) / dot3(wo, bsdf->Ng);
    ASSERT_GT(std::fabs(q - 1.0f), 0.05f);
    expect_lanes_near(bsdf->sample_adjoint(wo, s, {{0.3f, 0.6f}}, 0.5f, 127, flags, label, f.context()), R * q, 1e-6f,
                      "adjoint");
    spectral_value_t reverse;
    float reverse_pdf = 0.0f;
    expect_lanes_near(bsdf->sample_bidir(wo, s, {{0.3f, 0.6f}}, 0.5f, 127, flags, label, reverse, reverse_pdf, f.context()),
                      R, 0.0f, "bidirectional");
    expect_lanes_near(reverse, R / q, 1e-6f, "reverse");
    EXPECT_EQ(reverse_pdf, 1.0f);
    // the exact mirror pair is never hit by evaluation; the lobe choice still reports its flags
    float pdf = -1.0f;
    EXPECT_EQ(mean(bsdf->eval(wo, s.direction, 0.5f, 127, flags, label, pdf, f.context())), 0.0f);
    EXPECT_EQ(pdf, 0.0f);
    EXPECT_EQ(flags, 33u);
    // a mask without the singular or the reflection bit samples nothing
    for (std::uint32_t mask : {31u, 32u, 96u}) {
        EXPECT_EQ(mean(bsdf->sample(wo, s, {{0.3f, 0.6f}}, 0.5f, mask, flags, label, f.context())), 0.0f) << mask;
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(s.pdf, 0.0f);
        EXPECT_EQ(bsdf->matches(mask), 0);
    }
}

} // namespace
