// Mean sample weights of the diffuse, mirror, null, Obj and metallic paint nodes against what their
// evaluation integrates to over the sphere, under the direct-light mask 31 and the full mask 127: the
// singular lobes, which evaluation never meets, add their closed forms under 127. At unit colours the
// diffuse, mirror and null nodes keep all the light (white furnace); the Obj node's gain is reported.
// Metal, plastic, velvet and thin dielectric nodes are checked the same way in their own tests.
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/node_class.h"
#include "core/scattering/diffuse.h"
#include "core/scattering/metallic_paint.h"
#include "core/scattering/mirror.h"
#include "core/scattering/obj_scattering.h"
#include "core/scattering/scattering_testing.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Fresnel reflectance of unpolarised light at a smooth dielectric boundary, for the index ratio e (outside
// over inside) and the outside cosine c.
double dielectric_reflectance(double e, double c)
{
    const double t = 1.0 - (1.0 - c * c) * e * e;
    if (t <= 0.0)
        return 1.0;
    const double ct = std::sqrt(t);
    const double rs = (e * c - ct) / (e * c + ct);
    const double rp = (c - e * ct) / (c + e * ct);
    return 0.5 * (rs * rs + rp * rp);
}

struct weight_case_t {
    const char* name;
    iface::guid_t clsid;
    // colour plugs given a uniform colour, number plugs given a value
    std::vector<std::pair<const char*, float>> colours;
    std::vector<std::pair<const char*, float>> numbers;
    // the albedo of the singular lobes for wo (under mask 127 only)
    std::function<double(const vector4_t&)> singular;
    // the albedo under mask 127 at these colours, or NaN where it is only reported
    double furnace;
};

const std::vector<weight_case_t>& weight_cases()
{
    const auto none = [](const vector4_t&) { return 0.0; };
    const auto all = [](const vector4_t&) { return 1.0; };
    static const std::vector<weight_case_t> cases{
        {"diffuse white", clsids::DiffuseScattering, {{"reflectance", 1.0f}}, {}, none, 1.0},
        {"diffuse grey", clsids::DiffuseScattering, {{"reflectance", 0.3f}}, {}, none, 0.3},
        {"mirror white", clsids::MirrorScattering, {{"reflectance", 1.0f}}, {}, all, 1.0},
        {"null", api::clsids::NullScattering, {}, {}, all, 1.0},
        {"obj opaque", api::clsids::ObjScattering,
         {{"diffuse", 1.0f}, {"specular", 1.0f}, {"transparent color", 1.0f}},
         {{"opaqueness", 1.0f}, {"shininess", 20.0f}}, none, NAN},
        {"obj half transparent", api::clsids::ObjScattering,
         {{"diffuse", 0.6f}, {"specular", 0.3f}, {"transparent color", 1.0f}},
         {{"opaqueness", 0.5f}, {"shininess", 5.0f}}, [](const vector4_t&) { return 0.5; }, NAN},
        // the clear coat reflects the Fresnel fraction of a 1.4 coat with reflectance 1
        {"metallic paint plain", clsids::MetallicPaintScattering, {{"shade color", 1.0f}, {"glitter color", 0.0f}},
         {}, [](const vector4_t& wo) { return dielectric_reflectance(1.0 / 1.4, wo.z); }, NAN},
        {"metallic paint glitter", clsids::MetallicPaintScattering, {{"shade color", 0.5f}, {"glitter color", 0.8f}},
         {}, [](const vector4_t& wo) { return dielectric_reflectance(1.0 / 1.4, wo.z); }, NAN},
    };
    return cases;
}

iptr<api::i_node1_t> node_for(const weight_case_t& c)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(node_classes().at(c.clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    for (const auto& colour : c.colours)
        connect_uniform(node, colour.first, colour.second);
    for (const auto& number : c.numbers)
        query<api::i_float_t>(*node->find_plug(number.first)->connections().begin())->set_value(number.second);
    node->update(nullptr, false);
    return node;
}

// The integral over the sphere of the summed evaluation under `mask`.
double quadrature(const bsdf_t& bsdf, const vector4_t& wo, std::uint32_t mask, render_context_t& context)
{
    return integrate_sphere(
        [&](const vector4_t& wi) {
            float pdf = 0.0f;
            return static_cast<double>(mean(bsdf.eval_pdf(wo, wi, mask, pdf, context)));
        },
        400, 400);
}

TEST(ScatteringWeights, MeanSampleWeightsMatchTheQuadratureUnderBothMasks)
{
    for (const weight_case_t& c : weight_cases()) {
        const iptr<api::i_node1_t> node = node_for(c);
        node_context_t f;
        const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context());
        ASSERT_TRUE(bsdf) << c.name;
        for (float theta : {0.2f, 0.9f, 1.4f}) {
            const vector4_t wo = direction_at(theta, 0.3f);
            for (std::uint32_t mask : {lobe_flags::non_singular, lobe_flags::all}) {
                SCOPED_TRACE(::testing::Message() << c.name << " theta " << theta << " mask " << mask);
                const double expected = quadrature(*bsdf, wo, mask, f.context()) +
                                        (mask == lobe_flags::all ? c.singular(wo) : 0.0);
                const weight_estimate_t e = mean_sample_weight(*bsdf, wo, mask, f.context(), 50000);
                EXPECT_NEAR(e.mean, expected, 4.0 * e.standard_error + 2e-3);
                if (mask != lobe_flags::all)
                    continue;
                if (std::isnan(c.furnace))
                    std::printf("%s theta %.1f: albedo %.4f\n", c.name, theta, expected);
                else
                    EXPECT_NEAR(expected, c.furnace, 2e-3);
            }
        }
    }
}

} // namespace
