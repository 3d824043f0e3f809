// VelvetScattering: the two lobes' numbers at the edges of their factors, each lobe's sampling against its
// own density on both sides, the node's sample weights against quadrature under both masks, and exponents
// that must not make the film infinite.
#include "core/scattering/velvet.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "core/scattering/scattering_testing.h"
#include "core/scattering/single_bsdf.h"
#include "core/values/float.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

template <class Lobe>
single_bsdf<Lobe> lone(const Lobe& lobe, float tilt = 0.0f)
{
    return single_bsdf<Lobe>(hit_with_tilt(tilt), lobe);
}

minnaert_t back(float r, float k)
{
    minnaert_t lobe;
    lobe.flags = minnaert_t::default_flags;
    lobe.colour = spectral_value_t(r);
    lobe.exponent = k;
    return lobe;
}

velvety_t horizon(float h, float e)
{
    velvety_t lobe;
    lobe.flags = velvety_t::default_flags;
    lobe.colour = spectral_value_t(h);
    lobe.exponent = e;
    return lobe;
}

TEST(VelvetLobes, ValuesAtTheEdgesOfTheirFactors)
{
    context_fixture_t f;
    const float inv_pi = 1.0f / static_cast<float>(M_PI);
    const vector4_t up = v3(0, 0, 1);
    const vector4_t a = direction_at(0.3f, 0.0f), b = direction_at(1.5f, 3.0f);  // more than 90 degrees apart
    const vector4_t grazing = direction_at(1.55f, 0.0f);
    struct case_t {
        const char* what;
        bool minnaert;
        float exponent;
        vector4_t wo, wi;
        double value;
    };
    const double cos_ab = 0.0;  // d <= 0 clamps to 0
    const case_t cases[] = {
        {"exponent 0: plain cosine, even far apart", true, 0.0f, a, b, std::cos(1.5) / M_PI},
        {"far apart with an exponent", true, 0.5f, a, b, cos_ab},
        {"same direction", true, 7.0f, a, a, std::cos(0.3) / M_PI},
        {"falloff 0: plain cosine", false, 0.0f, a, b, std::cos(1.5) / M_PI},
        {"along the normal", false, 10.0f, up, a, 0.0},
        {"towards grazing", false, 10.0f, grazing, up, std::pow(1.0 - std::cos(1.55), 5.0) / M_PI},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.what);
        float pdf = 0.0f;
        const spectral_value_t v = k.minnaert ? lone(back(1.0f, k.exponent)).eval_pdf(k.wo, k.wi, 127, pdf, f.context)
                                              : lone(horizon(1.0f, k.exponent)).eval_pdf(k.wo, k.wi, 127, pdf, f.context);
        EXPECT_NEAR(mean(v), k.value, 1e-5);
        EXPECT_NEAR(pdf, std::fabs(k.wi.z) * inv_pi, 1e-6f);
    }
    // the horizon lobe follows the first direction forwards and the second in the adjoint form
    float pdf = 0.0f;
    const auto h = lone(horizon(1.0f, 10.0f));
    // (times the shading-normal correction |wb.Ng| / |wa.Ng| of the adjoint form)
    EXPECT_NEAR(mean(h.eval_adjoint_pdf(up, grazing, 127, pdf, f.context)),
                std::pow(1.0 - std::cos(1.55), 5.0) / M_PI * std::cos(1.55), 1e-5);
    // opposite sides of the shading surface: nothing
    EXPECT_EQ(mean(lone(back(1.0f, 0.0f), 0.3f).eval_pdf(direction_at(0.2f, 0.0f), direction_at(1.45f, 3.14f), 127, pdf,
                                                         f.context)),
              0.0f);
    // u2 = 0 proposes a tangent direction with no density
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    EXPECT_EQ(mean(lone(back(1.0f, 0.0f)).sample(a, s, {{0.3f, 0.0f}}, 0.5f, 127, flags, label, f.context)), 0.0f);
}

TEST(VelvetLobes, SamplesFollowTheirDensityOnBothSides)
{
    context_fixture_t f;
    for (float tilt : {0.0f, 0.3f})
        for (const vector4_t& wo : {direction_at(0.4f, 0.1f), direction_at(2.4f, 1.0f)}) {
            SCOPED_TRACE(::testing::Message() << tilt << " wo.z " << wo.z);
            // exponent 0: a zero factor would read as a rejected sample; the factor's numbers are tested above
            check_sampling(lone(back(0.7f, 0.0f), tilt), wo, f.context);
            check_sampling(lone(horizon(0.7f, 4.0f), tilt), wo, f.context);
        }
}

iptr<api::i_node1_t> velvet_with(float back_scattering, float falloff)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(velvet_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    query<api::i_float_t>(*node->find_plug("back_scattering")->connections().begin())->set_value(back_scattering);
    query<api::i_float_t>(*node->find_plug("horizon_scattering_falloff")->connections().begin())->set_value(falloff);
    node->update(nullptr, false);
    return node;
}

TEST(VelvetScattering, SampleWeightsAverageToTheQuadratureOfTheEvaluation)
{
    context_fixture_t f;
    for (float falloff : {10.0f, 1.0f}) {
        auto node = velvet_with(0.5f, falloff);
        connect_uniform(node, "reflectance", 0.4f);
        connect_uniform(node, "horizon_scattering_color", 0.75f);
        node->update(nullptr, false);
        const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context);
        ASSERT_TRUE(bsdf);
        EXPECT_EQ(bsdf->matches(9), 2);
        EXPECT_EQ(bsdf->matches(127 & ~8u), 0);
        for (float theta : {0.3f, 1.3f}) {
            const vector4_t wo = direction_at(theta, 0.0f);
            const double quadrature = albedo(*bsdf, wo, f.context, 600);
            for (std::uint32_t mask : {31u, 127u}) {
                SCOPED_TRACE(::testing::Message() << falloff << " " << theta << " mask " << mask);
                const weight_estimate_t e = mean_sample_weight(*bsdf, wo, mask, f.context);
                EXPECT_NEAR(e.mean, quadrature, 4.0 * e.standard_error + 2e-3 * quadrature);
                std::printf("velvet falloff %g theta %g mask %u albedo %.4f\n", falloff, theta, mask, quadrature);
            }
        }
    }
}

TEST(VelvetScattering, NegativeOrUndefinedExponentsCountAsZero)
{
    context_fixture_t f;
    for (float bad : {-1.0f, -INFINITY, NAN}) {
        SCOPED_TRACE(bad);
        auto node = velvet_with(bad, bad);
        const auto* bsdf = dynamic_cast<const velvet_bsdf_t*>(
            query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context));
        ASSERT_TRUE(bsdf);
        EXPECT_EQ(std::get<0>(bsdf->lobes).exponent, 0.0f);
        EXPECT_EQ(std::get<1>(bsdf->lobes).exponent, 0.0f);
        // directions far apart and one along the normal: the factors that a negative power would blow up
        float pdf = 0.0f;
        const spectral_value_t v =
            bsdf->eval_pdf(v3(0, 0, 1), direction_at(1.5f, 0.0f), 127, pdf, f.context);
        for (int i = 0; i < lanes; ++i)
            EXPECT_TRUE(std::isfinite(v[i]));
    }
}

} // namespace
