// ThinDielectricScattering: the slice's transmission numbers, lobe choice by Fresnel weight, the straight
// tolerance, the closed-form albedo under both masks, and inputs that must not reach the film as NaN.
#include "core/scattering/thin_dielectric.h"

#include <gtest/gtest.h>

#include "core/scattering/scattering_testing.h"
#include "core/values/float.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Checks the pane's pass-through lobe alone and then the whole BSDF that the node builds, against
// an unpolarised Fresnel formula worked out in double precision. The slice helper makes a bare
// lobe, while thin_with and bsdf_of go through the real node, its plugs and create_bsdf. The
// expected numbers all come from splitting light into a reflected share F and a passed share 1 -
// F, scaled by the attenuation.
double fresnel_reference(double e, double c)
{
    // The squared cosine inside the slice, with e the inverse index. Zero or less means total
    // reflection: index 0.5 gives e = 2, and at c = 0.3 k = 1 - 4 * 0.91 = -2.64, so F is 1.
    const double k = 1.0 - e * e * (1.0 - c * c);
    if (k <= 0.0)
        return 1.0;
    const double t = std::sqrt(k);
    // The two polarisations. At c = 1 and index 1.4 they are -1/6 and 1/6, whose mean square is
    // 0.027778.
    const double r1 = (e * c - t) / (e * c + t), r2 = (c - e * t) / (c + e * t);
    return 0.5 * (r1 * r1 + r2 * r2);
}

// Repeats by hand what create_bsdf does to the plug values: the floor under the transmittance, its
// logarithm and the inverted index. Keep the two in step, or the numbers below test a lobe that
// the node never makes.
thin_transmission_lobe_t slice(float tr, float eta, float thickness)
{
    thin_transmission_lobe_t lobe;
    lobe.flags = thin_transmission_lobe_t::default_flags;
    lobe.log_transmittance = spectral_value_t(std::log(std::fmax(tr, least_slice_transmittance)));
    lobe.fresnel.eta = spectral_value_t(1.0f / eta);
    lobe.thickness = thickness;
    return lobe;
}

TEST(ThinTransmission, AttenuationAndFresnelNumbers)
{
    struct case_t {
        float tr, eta, thickness, c, attenuation;
    };
    // The last column is max(tr, 0.00001)^(thickness / c): 0.5 at thickness 0.1 and c = 0.5 gives
    // 0.5^0.2 = 0.870551. A negative thickness amplifies, and so does a transmittance above 1. In
    // the last case total reflection makes the expected product 0, whatever the attenuation.
    const case_t cases[] = {
        {1.0f, 1.4f, 0.1f, 1.0f, 1.0f},      {1.0f, 1.4f, 0.1f, 0.5f, 1.0f},
        {0.0f, 1.4f, 0.1f, 1.0f, 0.316228f}, {0.0f, 1.4f, 1.0f, 1.0f, 0.00001f},
        {0.5f, 1.4f, 0.1f, 1.0f, 0.933033f}, {0.5f, 1.4f, 0.1f, 0.5f, 0.870551f},
        {0.5f, 1.4f, 0.0f, 0.3f, 1.0f},      {0.5f, 1.4f, -0.1f, 1.0f, 1.071773f},
        {2.0f, 1.4f, 0.1f, 1.0f, 1.071773f}, {1.0f, 1.0f, 0.1f, 0.7f, 1.0f},
        {1.0f, 0.5f, 0.1f, 0.3f, 1.0f},
    };
    context_fixture_t f;
    for (const case_t& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.tr << " " << k.eta << " " << k.thickness << " " << k.c);
        const double expected = k.attenuation * (1.0 - fresnel_reference(1.0 / k.eta, k.c));
        expect_lanes_near(slice(k.tr, k.eta, k.thickness).value_at(k.c, f.context),
                          spectral_value_t(static_cast<float>(expected)), 2e-5f, "A (1 - F)");
    }
    // the front face's Fresnel figures of the defaults
    EXPECT_NEAR(fresnel_reference(1.0 / 1.4, 1.0), 0.027778, 1e-6);
    EXPECT_NEAR(fresnel_reference(1.0 / 1.4, 0.5), 0.071977, 1e-6);
    // a cosine of 0 passes nothing rather than inf * 0
    expect_lanes_near(slice(1.0f, 1.4f, 0.1f).value_at(0.0f, f.context), spectral_value_t(0.0f), 0.0f, "c = 0");
}

// The first update has to come before the connections are read, because begin() is dereferenced at
// once and each plug needs a source by then. The second follows the edits, so that the BSDF is
// built from the new values. Both colours are set to 1 to leave Fresnel as the only split.
iptr<api::i_node1_t> thin_with(float eta, float thickness)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(thin_dielectric_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    connect_uniform(node, "reflectance", 1.0f);
    connect_uniform(node, "transmittance", 1.0f);
    query<api::i_float_t>(*node->find_plug("eta")->connections().begin())->set_value(eta);
    query<api::i_float_t>(*node->find_plug("thickness")->connections().begin())->set_value(thickness);
    node->update(nullptr, false);
    return node;
}

// The unchecked downcast holds because create_bsdf makes exactly this type. Callers pass a
// temporary node and go on using the reference after it is gone, so the BSDF must carry evaluated
// numbers and not reach back to the node.
const thin_dielectric_bsdf_t& bsdf_of(const iptr<api::i_node1_t>& node, context_fixture_t& f, float tilt = 0.0f)
{
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(tilt), f.context);
    EXPECT_TRUE(bsdf);
    return *static_cast<const thin_dielectric_bsdf_t*>(bsdf);
}

TEST(ThinDielectricScattering, FresnelChoosesTheLobeAndEitherKeepsAllTheLight)
{
    context_fixture_t f;
    const auto& bsdf = bsdf_of(thin_with(1.4f, 0.1f), f);
    EXPECT_EQ(std::get<0>(bsdf.lobes).flags, 33u);
    EXPECT_EQ(std::get<1>(bsdf.lobes).flags, 66u);
    // 60 degrees, so the cosine is 0.5 and F is 0.071977.
    const vector4_t wo = direction_at(1.0471976f, 0.3f);
    const float reflect = static_cast<float>(fresnel_reference(1.0 / 1.4, 0.5));
    struct case_t {
        float u;
        std::uint32_t mask;
        std::uint32_t flags;
        float weight, pdf;
    };
    // With both lobes allowed, u below F picks the mirror and the rest passes; the choice
    // probability cancels the Fresnel share, which leaves weight 1. With one lobe masked out the
    // other is certain, so the pdf is 1 and the weight carries the share itself, 0.072 or 0.928. A
    // lobe needs all its flags in the mask: 66 is 64 + 2, so dropping either bit removes it.
    const case_t cases[] = {
        {0.5f * reflect, 127, 33, 1.0f, reflect},
        {reflect + 0.01f, 127, 66, 1.0f, 1.0f - reflect},
        {0.9f, 127 & ~2u, 33, reflect, 1.0f},
        {0.9f, 127 & ~64u, 33, reflect, 1.0f},
        {0.1f, 127 & ~32u, 66, 1.0f - reflect, 1.0f},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.u << " mask " << k.mask);
        bsdf_sample_t s;
        std::uint32_t flags = 0;
        label_t label;
        const spectral_value_t w = bsdf.sample(wo, s, {{0.2f, 0.3f}}, k.u, k.mask, flags, label, f.context);
        EXPECT_EQ(flags, k.flags);
        expect_lanes_near(w, spectral_value_t(k.weight), 2e-5f, "weight");
        EXPECT_NEAR(s.pdf, k.pdf, 2e-5f);
        // Both lobes turn x round; only the pass-through also changes the side of the surface.
        EXPECT_NEAR(s.direction.z, k.flags == 33 ? wo.z : -wo.z, 1e-6f);
        EXPECT_NEAR(s.direction.x, -wo.x, 1e-6f);
    }
    EXPECT_EQ(bsdf.matches(127), 2);
    EXPECT_EQ(bsdf.matches(127 & ~64u), 1);
    EXPECT_EQ(bsdf.matches(31), 0);
}

TEST(ThinDielectricScattering, OnlyAStraightPairEvaluates)
{
    context_fixture_t f;
    const auto& bsdf = bsdf_of(thin_with(1.4f, 0.1f), f);
    const vector4_t wo = direction_at(0.6f, 0.2f);
    const float degree = static_cast<float>(M_PI / 180.0);
    struct case_t {
        const char* what;
        vector4_t wi;
        bool passes;
    };
    // The tolerance 2^-16 is about 1.5e-5 in the cosine. A tenth of a degree costs 1.5e-6 and
    // passes, one degree costs 1.5e-4 and does not. The mirror image gives 0 as well: that lobe
    // can be sampled but does not evaluate.
    const case_t cases[] = {{"opposite", -wo, true},
                            {"a tenth of a degree off", -direction_at(0.6f + 0.1f * degree, 0.2f), true},
                            {"one degree off", -direction_at(0.6f + degree, 0.2f), false},
                            {"mirror image", v3(-wo.x, -wo.y, wo.z), false}};
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.what);
        float pdf = 0.0f;
        const spectral_value_t v = bsdf.eval_pdf(wo, k.wi, 127, pdf, f.context);
        EXPECT_EQ(pdf, k.passes ? 1.0f : 0.0f);
        EXPECT_NEAR(mean(v), k.passes ? 1.0 - fresnel_reference(1.0 / 1.4, std::cos(0.6)) : 0.0, 2e-5);
    }
}

TEST(ThinDielectricScattering, SampleWeightsAverageToTheClosedFormAndUnitColoursKeepEverything)
{
    context_fixture_t f;
    for (float thickness : {0.1f, 2.0f}) {
        const auto& bsdf = bsdf_of(thin_with(1.4f, thickness), f);
        // The angle 2.5 lies behind the surface, where the lobe uses the absolute cosine.
        for (float theta : {0.3f, 1.2f, 2.5f}) {
            SCOPED_TRACE(::testing::Message() << thickness << " " << theta);
            const vector4_t wo = direction_at(theta, 0.4f);
            // white defaults: Tr = 1, so whatever is not reflected passes
            const weight_estimate_t all = mean_sample_weight(bsdf, wo, 127, f.context);
            // The weights hardly vary here, so the standard error can be almost 0; the added 1e-5
            // leaves room for rounding.
            EXPECT_NEAR(all.mean, 1.0, 4.0 * all.standard_error + 1e-5);
            // Mask 31 holds neither 32 nor 64, so no lobe matches and each weight is 0.
            EXPECT_EQ(mean_sample_weight(bsdf, wo, 31, f.context, 1000).mean, 0.0);
        }
    }
}

TEST(ThinDielectricScattering, BadInputsStayFinite)
{
    context_fixture_t f;
    // An infinite thickness reaches the lobe as FLT_MAX; dividing it by cos 0.3 overflows, and
    // infinity times ln 1 is NaN, which value_at must turn into an exponent of 0.
    const float bad[] = {NAN, INFINITY, -INFINITY, 0.0f, -1.0f, 1e30f};
    for (float eta : bad)
        for (float thickness : bad)
            for (float tilt : {0.0f, 0.5f}) {
                SCOPED_TRACE(::testing::Message() << eta << " " << thickness << " " << tilt);
                const auto& bsdf = bsdf_of(thin_with(eta, thickness), f, tilt);
                // with the tilted frame the first direction lies in the shading plane (c = 0) but not in Ng's
                const vector4_t shading_plane = hit_with_tilt(tilt).S;
                for (const vector4_t& wo : {direction_at(0.3f, 0.5f), shading_plane}) {
                    // One number near each end of the range, so that either lobe can be drawn.
                    for (float u : {0.01f, 0.99f}) {
                        bsdf_sample_t s;
                        std::uint32_t flags;
                        label_t label;
                        const spectral_value_t w = bsdf.sample(wo, s, {{0.3f, 0.6f}}, u, 127, flags, label, f.context);
                        float pdf = 0.0f;
                        const spectral_value_t v = bsdf.eval_pdf(wo, -wo, 127, pdf, f.context);
                        for (int i = 0; i < lanes; ++i) {
                            EXPECT_TRUE(std::isfinite(w[i]));
                            EXPECT_TRUE(std::isfinite(v[i]));
                        }
                        EXPECT_TRUE(std::isfinite(s.pdf));
                    }
                }
            }
}

} // namespace
