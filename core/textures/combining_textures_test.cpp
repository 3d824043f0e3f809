// Mix, multiply and sum: defaults, the amount used as it comes, lane-by-lane products and sums of the
// sources' spectra next to the sources' own values, the derivative rules (the logarithmic product among
// them), and sources that lack what the plug reads.
#include <limits>

#include "core/textures/texture_testing.h"

namespace quorvel {
namespace {

using namespace texture_testing;

using combining_textures = texture_fixture;

// An fBm texture over [min, max]: a source whose value and derivatives vary.
iptr<api::i_node1_t> varying(float min, float max)
{
    auto node = made(api::clsids::FBmTexture);
    set_source(node, "octaves", int_node(3));
    set_source(node, "min", float_node(min));
    set_source(node, "max", float_node(max));
    return node;
}

TEST_F(combining_textures, NewMixIsHalfOfWhite)
{
    auto mix = made(api::clsids::MixTexture);
    const auto white = as<i_surface_spectrum_t>(rgb_node(1, 1, 1));
    EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(mix)->evaluate_illuminant(hit, context()),
                              white->evaluate_illuminant(hit, context()) * 0.5f));
    EXPECT_EQ(as<i_surface_numeric_t>(mix)->evaluate(hit, context()), 0.5f);
    const gradient_t g = as<i_surface_numeric_t>(mix)->gradient(hit, context());
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(g[1], 0.0f);
}

TEST_F(combining_textures, MixAmountIsTheWeightOfSource1AndIsNotClamped)
{
    auto mix = made(api::clsids::MixTexture);
    auto s0 = rgb_node(1.0f, 0.5f, 0.25f), s1 = rgb_node(0.0f, 0.5f, 1.0f);
    set_source(mix, "source 0", s0);
    set_source(mix, "source 1", s1);
    const spectral_value_t a = as<i_surface_spectrum_t>(s0)->evaluate_reflectance(hit, context());
    const spectral_value_t b = as<i_surface_spectrum_t>(s1)->evaluate_reflectance(hit, context());
    const float x0 = as<i_surface_numeric_t>(s0)->evaluate(hit, context());
    const float x1 = as<i_surface_numeric_t>(s1)->evaluate(hit, context());
    for (float amount : {0.0f, 1.0f, 0.3f, 2.0f, -0.5f}) {
        SCOPED_TRACE(amount);
        set_source(mix, "amount", float_node(amount));
        const spectral_value_t s = as<i_surface_spectrum_t>(mix)->evaluate_reflectance(hit, context());
        for (int i = 0; i < lanes; ++i)
            EXPECT_EQ(s[i], a[i] + amount * (b[i] - a[i])) << "lane " << i << " of " << lanes;
        EXPECT_EQ(as<i_surface_numeric_t>(mix)->evaluate(hit, context()), x0 + amount * (x1 - x0));
    }
    set_source(mix, "amount", float_node(0.0f));
    EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(mix)->evaluate_illuminant(hit, context()),
                              as<i_surface_spectrum_t>(s0)->evaluate_illuminant(hit, context()), 0.0f));
}

// d(x0 + a (x1 - x0)) = g0 + a (g1 - g0) + (x1 - x0) ga, with a textured amount.
TEST_F(combining_textures, MixDerivativesIncludeTheAmounts)
{
    auto mix = made(api::clsids::MixTexture);
    auto s0 = varying(0.0f, 1.0f), s1 = varying(2.0f, 3.0f), amount = varying(0.2f, 0.6f);
    set_source(mix, "source 0", s0);
    set_source(mix, "source 1", s1);
    set_source(mix, "amount", amount);
    const auto n0 = as<i_surface_numeric_t>(s0), n1 = as<i_surface_numeric_t>(s1), na = as<i_surface_numeric_t>(amount);
    const float x0 = n0->evaluate(hit, context()), x1 = n1->evaluate(hit, context()), a = na->evaluate(hit, context());
    const gradient_t g0 = n0->gradient(hit, context()), g1 = n1->gradient(hit, context()),
                     ga = na->gradient(hit, context());
    const gradient_t g = as<i_surface_numeric_t>(mix)->gradient(hit, context());
    for (int axis = 0; axis < 2; ++axis)
        EXPECT_NEAR(g[axis], g0[axis] + a * (g1[axis] - g0[axis]) + (x1 - x0) * ga[axis], 1e-5f);
    EXPECT_NE(ga[0], 0.0f);
}

TEST_F(combining_textures, WithoutSourcesMultiplyIsOneAndSumIsZero)
{
    struct empty_case_t {
        iface::guid_t clsid;
        float value;
    };
    for (const empty_case_t& c : {empty_case_t{clsids::MultiplyTexture, 1.0f}, empty_case_t{api::clsids::SumTexture, 0.0f}}) {
        auto node = made(c.clsid);
        EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(node)->evaluate_illuminant(hit, context()),
                                  spectral_value_t(c.value), 0.0f));
        EXPECT_EQ(as<i_surface_numeric_t>(node)->evaluate(hit, context()), c.value);
        const gradient_t g = as<i_surface_numeric_t>(node)->gradient(hit, context());
        EXPECT_EQ(g[0], 0.0f);
        EXPECT_EQ(g[1], 0.0f);
        EXPECT_EQ(node->find_plug("sources")->connections().size(), 0u);
    }
}

// Spectra combine lane by lane after each source became a spectrum; values combine the sources' own
// values (for RGB sources their luminances), not the value of the combined spectrum.
TEST_F(combining_textures, MultiplyAndSumCombineLaneByLane)
{
    auto a = rgb_node(1.0f, 0.5f, 0.25f), b = rgb_node(0.25f, 1.0f, 0.5f), c = varying(0.5f, 1.5f);
    const iptr<api::i_node1_t> sources[] = {a, b, c};
    auto product = made(clsids::MultiplyTexture), sum = made(api::clsids::SumTexture);
    for (const auto& source : sources) {
        EXPECT_TRUE(product->connect(product->find_plug("sources"), source));
        EXPECT_TRUE(sum->connect(sum->find_plug("sources"), source));
    }
    EXPECT_FALSE(sum->connect(sum->find_plug("sources"), a)); // one node once
    EXPECT_FALSE(sum->connect(sum->find_plug("sources"), float_node(2.0f)));
    product->update(nullptr, false);
    sum->update(nullptr, false);

    spectral_value_t p(1.0f), s(0.0f);
    float pv = 1.0f, sv = 0.0f;
    for (const auto& source : sources) {
        p *= as<i_surface_spectrum_t>(source)->evaluate_illuminant(hit, context());
        s += as<i_surface_spectrum_t>(source)->evaluate_illuminant(hit, context());
        pv *= as<i_surface_numeric_t>(source)->evaluate(hit, context());
        sv += as<i_surface_numeric_t>(source)->evaluate(hit, context());
    }
    EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(product)->evaluate_illuminant(hit, context()), p, 1e-6f));
    EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(sum)->evaluate_illuminant(hit, context()), s, 1e-6f));
    EXPECT_NEAR(as<i_surface_numeric_t>(product)->evaluate(hit, context()), pv, 1e-6f);
    EXPECT_NEAR(as<i_surface_numeric_t>(sum)->evaluate(hit, context()), sv, 1e-6f);
}

// The logarithmic product rule equals the ordinary one where no factor is 0, and gives (0, 0) where one
// is exactly 0; the sum's derivative is the sum of the derivatives.
TEST_F(combining_textures, DerivativesOfProductsAndSums)
{
    auto f = varying(0.5f, 1.5f), g = varying(-2.0f, -1.0f);
    const auto nf = as<i_surface_numeric_t>(f), ng = as<i_surface_numeric_t>(g);
    const float xf = nf->evaluate(hit, context()), xg = ng->evaluate(hit, context());
    const gradient_t df = nf->gradient(hit, context()), dg = ng->gradient(hit, context());

    auto product = made(clsids::MultiplyTexture), sum = made(api::clsids::SumTexture);
    for (const auto& node : {product, sum})
        for (const auto& source : {f, g})
            node->connect(node->find_plug("sources"), source);
    product->update(nullptr, false);
    sum->update(nullptr, false);
    const gradient_t dp = as<i_surface_numeric_t>(product)->gradient(hit, context());
    const gradient_t ds = as<i_surface_numeric_t>(sum)->gradient(hit, context());
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_NEAR(dp[axis], df[axis] * xg + xf * dg[axis], 1e-4f * (1.0f + std::fabs(dp[axis])));
        EXPECT_NEAR(ds[axis], df[axis] + dg[axis], 1e-5f);
    }

    // one source alone: its own derivatives
    auto single = made(clsids::MultiplyTexture);
    single->connect(single->find_plug("sources"), f);
    single->update(nullptr, false);
    EXPECT_NEAR(as<i_surface_numeric_t>(single)->gradient(hit, context())[0], df[0], 1e-5f);

    // a factor of exactly 0 (black) makes the value and the derivatives 0
    product->connect(product->find_plug("sources"), rgb_node(0, 0, 0));
    product->update(nullptr, false);
    EXPECT_EQ(as<i_surface_numeric_t>(product)->evaluate(hit, context()), 0.0f);
    const gradient_t zero = as<i_surface_numeric_t>(product)->gradient(hit, context());
    EXPECT_EQ(zero[0], 0.0f);
    EXPECT_EQ(zero[1], 0.0f);
}

// Stored bodies may bring sources without the interfaces the plugs read: a "sources" entry is skipped,
// a mix input reads as its default.
TEST_F(combining_textures, SourcesLackingAnInterface)
{
    auto sum = made(api::clsids::SumTexture);
    auto plug = sum->find_plug("sources");
    plug->connections().insert(updated(float_node(5.0f)));
    plug->connections().insert(rgb_node(1, 1, 1));
    plug->set_changed();
    sum->invalidate();
    sum->update(nullptr, false);
    EXPECT_EQ(as<i_surface_numeric_t>(sum)->evaluate(hit, context()), 1.0f);
    EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(sum)->evaluate_reflectance(hit, context()),
                              as<i_surface_spectrum_t>(rgb_node(1, 1, 1))->evaluate_reflectance(hit, context())));

    auto mix = made(api::clsids::MixTexture);
    force_source(mix, "source 1", float_node(3.0f));
    force_source(mix, "amount", float_node(1.0f));
    // the Float offers no spectrum: source 1 reads as its black default, for the value too
    EXPECT_EQ(as<i_surface_numeric_t>(mix)->evaluate(hit, context()), 0.0f);
    EXPECT_EQ(as<i_surface_spectrum_t>(mix)->evaluate_illuminant(hit, context())[0], 0.0f);
    force_source(mix, "amount", int_node(1)); // no scalar at hits: the default amount 0.5
    EXPECT_EQ(as<i_surface_numeric_t>(mix)->evaluate(hit, context()), 0.5f);
}

} // namespace
} // namespace quorvel
