// Wavelength sampling and density, wavelength sets, RGB-to-spectrum conversion, luminance and the render
// context, at the build's lane count (8 in the AVX tests, 4 in the SSE tests) and on the 16-band quadrature.
#include "core/framework/wavelengths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/framework/testing/chi2.h"

using namespace quorvel;

namespace {

// Comparing bit patterns tells 0 from -0 and lets a NaN equal an identical NaN, which a float
// comparison cannot do.
std::uint32_t bits_of(float x)
{
    // The copy goes through memcpy because reading a float through an integer pointer would break
    // the aliasing rules.
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The integral of the wavelength density over [a, b] by composite Simpson's rule.
double pdf_integral(double a, double b, int steps = 2000)
{
    // Simpson's rule needs an even step count, so that the inner weights run 4, 2, ..., 4. Over
    // 380 to 720 with 2000 steps, h is 0.17 nm. The density is 0 outside that range, so a and b
    // have to lie within it or the kink at the end spoils the accuracy.
    const double h = (b - a) / steps;
    double sum = wavelength_pdf(static_cast<float>(a)) + wavelength_pdf(static_cast<float>(b));
    for (int k = 1; k < steps; ++k)
        sum += (k % 2 ? 4.0 : 2.0) * wavelength_pdf(static_cast<float>(a + k * h));
    return sum * h / 3.0;
}

// Takes the first N entries without a bounds check, so values must hold at least that many.
// Further entries are ignored.
spectral_value_t lanes_from(const std::vector<float>& values)
{
    spectral_value_t v;
    for (int i = 0; i < lanes; ++i)
        v[i] = values[static_cast<std::size_t>(i)];
    return v;
}

// A pixel sample whose path set is filled from per-lane uniform numbers, and a context pointing at it.
struct filled_context_t {
    // The context stores the address of this object's own sample, so the fixture has to stay alive
    // and in place while the context is in use.
    explicit filled_context_t(const spectral_value_t& u, float s = 0.0f) : context(0, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
        fill_wavelength_set(sample.wavelengths, u, s);
        // A freshly built context points at the shared zero sample, where every conversion gives
        // 0. It has to be redirected here before the conversions see the filled wavelengths.
        context.pixel_sample = &sample;
    }
    pixel_sample_t sample{};
    render_context_t context;
};

} // namespace

TEST(WavelengthDensity, ConstantsHaveTheirFloatBits)
{
    // The exact bits matter because other expectations compare results bit for bit. The patterns
    // decode to about 233.05 and 25.89.
    EXPECT_EQ(bits_of(wavelength_cdf_range), 0x43690D8Bu);
    EXPECT_EQ(bits_of(wavelength_cdf_offset), 0x41CF1B35u);
    // and they are the formulas they stand for
    const double a = 0.0072;
    // Range is the integral of 1 / cosh^2(a (lambda - 538)) from 380 to 720 nm: (0.864 + 0.814) /
    // 0.0072 is about 233.05. The tolerance leaves room for rounding to float.
    EXPECT_NEAR(wavelength_cdf_range, (std::tanh(a * (720 - 538)) - std::tanh(a * (380 - 538))) / a, 1e-4);
    EXPECT_NEAR(wavelength_cdf_offset, (1 + std::tanh(a * (380 - 538))) / a, 1e-5);
}

TEST(WavelengthDensity, KnownSamplesAndInverseDensities)
{
    struct case_t {
        float u;
        float lambda;
        float inv_pdf;
    };
    // The third number is the largest float below 1, the top of the half-open range that sampling
    // is meant for. Inverse densities follow range * cosh^2(a (lambda - 538)): at 380 nm that is
    // 233.05 * 2.958, about 689.4.
    const case_t cases[] = {
        {0.0f, 380.0f, 689.41f},
        {0.5f, 541.53f, 233.20f},
        {1.0f - 0x1p-24f, 720.0f, 921.68f},
    };
    for (const case_t& c : cases) {
        const float lambda = sample_wavelength(c.u);
        EXPECT_NEAR(lambda, c.lambda, 0.005f) << c.u;
        // the listed densities are rounded to about 0.01 nm
        EXPECT_NEAR(wavelength_inv_pdf(lambda), c.inv_pdf, 0.02f) << c.u;
    }
    // The density peaks at 538 nm, where cosh is 1 and the inverse density is the range constant
    // itself, its smallest value.
    EXPECT_NEAR(wavelength_inv_pdf(538.0f), wavelength_cdf_range, 1e-3f);
}

TEST(WavelengthDensity, SamplingIsIncreasingAndStaysBelowTheEnd)
{
    float previous = sample_wavelength(0.0f);
    EXPECT_GE(previous, wavelength_min);
    // Strict growth can be asked for at this step size. A step of 1e-5 moves the wavelength by at
    // least 233 * 1e-5 = 0.0023 nm, while neighbouring floats near 720 are about 0.00006 nm apart.
    for (int k = 1; k < 100000; ++k) {
        const float lambda = sample_wavelength(static_cast<float>(k) * 1e-5f);
        ASSERT_GT(lambda, previous) << k;
        previous = lambda;
    }
    // the last 2^16 floats below 1, where rounding is closest to the end of the range
    float u = 1.0f;
    for (int k = 0; k < 65536; ++k) {
        // Stepping down before sampling keeps u = 1 itself out of the loop. Floats just below 1
        // are 2^-24 apart, so the loop reaches down to 1 - 2^-8, about 0.996.
        u = std::nextafter(u, 0.0f);
        ASSERT_LT(sample_wavelength(u), wavelength_max) << u;
    }
}

TEST(WavelengthDensity, DensityIntegratesToOneAndInvertsTheSampling)
{
    // The sampler inverts the cumulative distribution, so the density has to integrate to 1 over
    // the range, and up to sample_wavelength(u) it has to integrate to u. For u = 0.5 that is the
    // mass from 380 to 541.53 nm.
    EXPECT_NEAR(pdf_integral(380.0, 720.0), 1.0, 1e-6);
    // the mass below sample_wavelength(u) is u
    for (float u : {0.01f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.99f})
        EXPECT_NEAR(pdf_integral(380.0, sample_wavelength(u)), u, 2e-6) << u;
    // Both ends of the range are included: the density at exactly 380 and 720 nm is not 0, so the
    // product with its inverse is still 1 there.
    for (float lambda : {380.0f, 450.0f, 538.0f, 650.0f, 720.0f})
        EXPECT_NEAR(wavelength_pdf(lambda) * wavelength_inv_pdf(lambda), 1.0f, 1e-6f) << lambda;
}

TEST(WavelengthDensity, ChiSquareOfSamplesAgainstTheDensity)
{
    const std::vector<double> u = sampling_test::uniform_numbers(400000, 2024);
    const sampling_test::chi2_result_t result = sampling_test::chi2_test_1d(
        [](double x) { return sample_wavelength(static_cast<float>(x)); },
        [](double lambda) { return wavelength_pdf(static_cast<float>(lambda)); }, 380.0, 720.0, 170, u);
    // Even a correct sampler falls below 0.01 for about one in a hundred independent sets of
    // numbers, so other input numbers can fail here by chance. The printed statistic and degrees
    // of freedom help to tell that from a real mismatch.
    EXPECT_GT(result.p_value, 0.01) << "statistic " << result.statistic << " dof " << result.degrees_of_freedom;
}

TEST(WavelengthDensity, BadInputsGiveFiniteResults)
{
    // One float step below 720 is about 719.99994.
    const float below_max = std::nextafter(wavelength_max, 0.0f);
    struct case_t {
        float u;
        float lambda;
    };
    // NaN and u < 0 take the start of the range, u >= 1 the last float below its end
    const case_t samples[] = {{NAN, 380.0f},       {-1.0f, 380.0f},     {-INFINITY, 380.0f},
                              {1.0f, below_max},   {2.0f, below_max},   {INFINITY, below_max}};
    for (const case_t& c : samples)
        EXPECT_NEAR(sample_wavelength(c.u), c.lambda, 1e-4f) << c.u;

    // no density outside the range: no weight either
    for (float lambda : {NAN, -INFINITY, 0.0f, 379.99f, 720.01f, 1e30f, INFINITY}) {
        // The comparison is exact, so a NaN or a tiny leftover weight fails as well. A caller that
        // multiplies by the inverse density then drops such a wavelength without a test of its
        // own.
        EXPECT_EQ(wavelength_inv_pdf(lambda), 0.0f) << lambda;
        EXPECT_EQ(wavelength_pdf(lambda), 0.0f) << lambda;
    }
}

TEST(WavelengthDensity, LanesAgreeWithTheScalarForm)
{
    spectral_value_t u;
    for (int i = 0; i < lanes; ++i)
        u[i] = (static_cast<float>(i) + 0.3f) / lanes;
    // One bad number among good ones shows that lanes are handled independently. The NaN lane
    // yields 380 nm, not NaN, so the equality below can hold for it too.
    u[0] = NAN;
    const spectral_value_t lambda = sample_wavelength(u);
    const spectral_value_t inv_pdf = wavelength_inv_pdf(lambda);
    for (int i = 0; i < lanes; ++i) {
        // Equality is exact: the vector and scalar forms have to round alike, since the wavelength
        // set expectations compare vector results with scalar ones.
        EXPECT_EQ(lambda[i], sample_wavelength(u[i])) << i;
        EXPECT_EQ(inv_pdf[i], wavelength_inv_pdf(lambda[i])) << i;
    }
}

TEST(SortIndicesByValue, OrdersStablyByValue)
{
    struct case_t {
        std::vector<float> values;
        std::vector<std::int32_t> expected;
    };
    // The repeated values pin down stability: in {2, 1, 2, 1} the ones sit at 1 and 3 and the twos
    // at 0 and 2, giving {1, 3, 0, 2}. An unstable sort could swap either pair.
    const case_t cases[] = {
        {{}, {}},
        {{5}, {0}},
        {{3, 1, 2}, {1, 2, 0}},
        {{4, 3, 2, 1}, {3, 2, 1, 0}},
        {{2, 1, 2, 1}, {1, 3, 0, 2}},
        {{7, 7, 7}, {0, 1, 2}},
        {{1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
    };
    for (const case_t& c : cases) {
        std::vector<std::int32_t> order(c.values.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<std::int32_t>(i);
        // The range holds indices and only they are moved; the values are looked up through them
        // and stay in place. For the empty case begin and end are equal, so nothing may be read.
        sort_indices_by_value(order.data(), order.data() + order.size(), c.values.data());
        EXPECT_EQ(order, c.expected);
    }
}

TEST(PathWavelengthSet, DescendingNumbersComeOutAscendingWithTheSelectedLaneFollowing)
{
    // With 8 lanes the numbers run from 0.9375 down to 0.0625, so sorting has to reverse them
    // completely.
    spectral_value_t u;
    for (int i = 0; i < lanes; ++i)
        u[i] = 1.0f - (static_cast<float>(i) + 0.5f) / lanes;
    // lane N - 1 holds the shortest wavelength; it moves to position 0
    filled_context_t filled(u, 0.99f);
    const path_wavelength_set_t& set = filled.context.wavelengths();
    EXPECT_EQ(set.selected_lane, 0);
    for (int i = 0; i < lanes; ++i) {
        // Position i must hold what lane N - 1 - i was given, and the inverse density must be that
        // of the sorted wavelength. Densities left in input order would pair each wavelength with
        // a wrong weight.
        EXPECT_EQ(set.lambda[i], sample_wavelength(u[lanes - 1 - i])) << i;
        EXPECT_EQ(set.inv_pdf[i], wavelength_inv_pdf(set.lambda[i])) << i;
        if (i > 0) {
            EXPECT_GT(set.lambda[i], set.lambda[i - 1]) << i;
        }
    }
}

TEST(PathWavelengthSet, SelectedLaneFromItsNumber)
{
    struct case_t {
        float s;
        int expected;
    };
    // The number is scaled by N, truncated and clamped to 0 .. N - 1. With 8 lanes, 1/8 gives
    // exactly 1, 0.5 gives 4, and 1 would give 8 but is held at 7. NaN takes lane 0, so the result
    // can index a lane for every input here.
    const case_t cases[] = {
        {0.0f, 0},          {0.5f / lanes, 0},       {1.0f / lanes, 1},  {0.5f, lanes / 2},
        {0.99f, lanes - 1}, {1.0f, lanes - 1},       {7.0f, lanes - 1},  {-0.5f, 0},
        {NAN, 0},           {INFINITY, lanes - 1},   {-INFINITY, 0},
    };
    // ascending numbers keep their lanes in place, so the selected lane is trunc(N s) itself
    spectral_value_t u;
    for (int i = 0; i < lanes; ++i)
        u[i] = (static_cast<float>(i) + 0.5f) / lanes;
    for (const case_t& c : cases) {
        path_wavelength_set_t set;
        fill_wavelength_set(set, u, c.s);
        EXPECT_EQ(set.selected_lane, c.expected) << c.s;
    }

    // equal wavelengths keep their order, so a selected lane among them stays where it was
    path_wavelength_set_t set;
    // One number in all lanes makes every wavelength equal. Only a stable order keeps the last
    // lane last.
    fill_wavelength_set(set, spectral_value_t(0.4f), 0.99f);
    EXPECT_EQ(set.selected_lane, lanes - 1);
}

TEST(PathWavelengthSet, RowsAreTheSharedTablesAtTheWavelengths)
{
    spectral_value_t u;
    for (int i = 0; i < lanes; ++i)
        u[i] = (static_cast<float>(i) + 0.25f) / lanes;
    path_wavelength_set_t set;
    fill_wavelength_set(set, u, 0.0f);
    for (int i = 0; i < lanes; ++i) {
        // The rows cover two sets of seven basis colours, reflectance and illuminant, 14 in all;
        // with the three CIE rows that makes 17 lookups per lane.
        for (int row = 0; row < 2 * basis_color_count; ++row)
            EXPECT_EQ(set.basis[row][i], shared_spectral_table(row).value_at(set.lambda[i])) << row << " " << i;
        for (int row = 0; row < cie_row_count; ++row)
            EXPECT_EQ(set.cmf_weight[row][i], 683.0f / lanes * cie_table(static_cast<cie_row_t>(row)).value_at(set.lambda[i]))
                << row << " " << i;
    }
}

// Every row of a set is the shared tables' value_at at its wavelength, bit for bit, and the lanes are in
// the order a stable sort by wavelength gives: over random numbers, numbers with repeats (ties keep their
// lane order), and the ends of the range.
TEST(PathWavelengthSet, AgreesWithTheTablesAndAStableSortOnRandomSets)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Three distinct values over at least four lanes force a tie in every set drawn from this
    // list. The 1 lies just past the valid range and lands on the last wavelength below 720 nm.
    const float repeats[] = {0.0f, 0.25f, 0.25f, 1.0f};
    for (int trial = 0; trial < 3000; ++trial) {
        spectral_value_t u;
        for (int i = 0; i < lanes; ++i)
            u[i] = trial % 3 == 0 ? repeats[random() % 4] : unit(random);
        const float s = unit(random);
        path_wavelength_set_t set;
        fill_wavelength_set(set, u, s);

        std::vector<int> order(lanes);
        for (int i = 0; i < lanes; ++i)
            order[std::size_t(i)] = i;
        // The reference order compares wavelengths, not the numbers they come from: two different
        // numbers can round to the same wavelength, and that counts as a tie.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return sample_wavelength(u[a]) < sample_wavelength(u[b]); });
        // Truncation gives N - 1 for s just below 1. The minimum covers s = 1, which the float
        // distribution can return through rounding.
        const int selected = std::min(static_cast<int>(lanes * s), lanes - 1);
        for (int i = 0; i < lanes; ++i) {
            const float lambda = sample_wavelength(u[order[std::size_t(i)]]);
            ASSERT_EQ(bits_of(set.lambda[i]), bits_of(lambda)) << "trial " << trial << ", lane " << i;
            ASSERT_EQ(bits_of(set.inv_pdf[i]), bits_of(wavelength_inv_pdf(lambda))) << trial;
            // order[i] is the input lane that ended up at position i, so the position whose input
            // lane was selected is the one the set has to report.
            if (order[std::size_t(i)] == selected) {
                ASSERT_EQ(set.selected_lane, i) << trial;
            }
            // The lookup uses the recomputed wavelength, so a row left in input order, or taken
            // from another lane, shows up as a mismatch.
            for (int row = 0; row < 2 * basis_color_count; ++row)
                ASSERT_EQ(bits_of(set.basis[row][i]), bits_of(shared_spectral_table(row).value_at(lambda)))
                    << "trial " << trial << ", row " << row << ", lane " << i;
            for (int row = 0; row < cie_row_count; ++row)
                ASSERT_EQ(bits_of(set.cmf_weight[row][i]),
                          bits_of(683.0f / lanes * cie_table(static_cast<cie_row_t>(row)).value_at(lambda)))
                    << "trial " << trial << ", CIE row " << row << ", lane " << i;
        }
    }
}

// The basis rows at wavelengths anywhere, also off the tables' grid: value_at bit for bit, 0 outside.
TEST(PathWavelengthSet, BasisRowsAtAnyWavelength)
{
    // The values beside 380 and 720 are the neighbouring floats, so the range test is checked to
    // the last bit on both sides. Unlike sampled wavelengths, these are neither sorted nor finite
    // throughout.
    const float wavelengths[] = {379.99997f, 380.0f, 380.00003f, 500.0f, 719.99994f, 720.0f, 720.00006f,
                                 -1.0f,      0.0f,   1e30f,      -1e30f, INFINITY,   -INFINITY, NAN,
                                 390.96774f, 650.0f};
    // A group that does not fill all lanes is skipped. The 16 entries divide evenly by 4 and by 8;
    // a list whose length is not a multiple of N would lose its tail silently.
    for (std::size_t first = 0; first + lanes <= std::size(wavelengths); first += lanes) {
        spectral_value_t lambda;
        for (int i = 0; i < lanes; ++i)
            lambda[i] = wavelengths[first + std::size_t(i)];
        path_wavelength_set_t set;
        // Evaluates the tables at the given wavelengths directly, without sampling or sorting, so
        // lane i still belongs to lambda[i].
        basis_tables_eval(set, lambda);
        for (int i = 0; i < lanes; ++i)
            for (int row = 0; row < 2 * basis_color_count; ++row)
                EXPECT_EQ(bits_of(set.basis[row][i]), bits_of(shared_spectral_table(row).value_at(lambda[i])))
                    << "wavelength " << lambda[i] << ", row " << row;
    }
}

TEST(WavelengthQuadrature, FixedWavelengthsAndDensities)
{
    // These are the samples at the midpoints (i + 0.5) / 16. The first is
    // sample_wavelength(0.03125) = 399.25 nm.
    const float expected[quadrature_lanes] = {399.25f, 428.80f, 451.83f, 471.28f, 488.56f, 504.48f,
                                              519.57f, 534.24f, 548.83f, 563.66f, 579.10f, 595.60f,
                                              613.80f, 634.75f, 660.40f, 695.32f};
    wavelength_quadrature_t set;
    // A value left from earlier use has to be overwritten: the evaluation resets the selected lane
    // to 0.
    set.selected_lane = 5;
    spectral_table_eval(set);
    EXPECT_EQ(set.selected_lane, 0);
    for (int i = 0; i < quadrature_lanes; ++i) {
        EXPECT_NEAR(set.lambda[i], expected[i], 0.006f) << i;
        if (i > 0) {
            EXPECT_GT(set.lambda[i], set.lambda[i - 1]) << i;
        }
        // 42.6875 is 683 / 16, which a float holds exactly. It is the same weight as in a path
        // set, with 16 lanes in place of N.
        EXPECT_EQ(set.cmf_weight[cie_row_y][i], 42.6875f * cie_y().value_at(set.lambda[i])) << i;
        EXPECT_EQ(set.basis[illuminant_basis_first + basis_white][i],
                  illuminant_basis(basis_white).value_at(set.lambda[i]))
            << i;
    }
    EXPECT_NEAR(set.inv_pdf[0], 554.07f, 0.01f);
    EXPECT_NEAR(set.inv_pdf[7], 233.22f, 0.01f);
    EXPECT_NEAR(set.inv_pdf[15], 683.93f, 0.01f);
}

namespace {

// Weights of the white, cyan, magenta, yellow, red, green and blue rows in a conversion.
struct rgb_case_t {
    // Each case lists its input and then the seven weights, in member order. The smallest
    // component becomes white, the middle one minus the smallest goes to the mix of the two
    // larger, and the largest minus the middle goes to its own colour. For (0.2, 0.5, 0.9) that is
    // white 0.2, cyan 0.3, blue 0.4. With (-0.5, 0, 0) white is -0.5 and cyan 0.5.
    float r, g, b;
    float white, cyan, magenta, yellow, red, green, blue;
};

// Every ordering of the components, the ties the method resolves, and inputs outside [0, 1].
const rgb_case_t rgb_cases[] = {
    {0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0},
    {0.7f, 0.7f, 0.7f, 0.7f, 0, 0, 0, 0, 0, 0},
    {1.0f, 0.0f, 0.0f, 0, 0, 0, 0, 1, 0, 0},
    {0.0f, 1.0f, 0.0f, 0, 0, 0, 0, 0, 1, 0},
    {0.0f, 0.0f, 1.0f, 0, 0, 0, 0, 0, 0, 1},
    {0.0f, 1.0f, 1.0f, 0, 1, 0, 0, 0, 0, 0},
    {1.0f, 0.0f, 1.0f, 0, 0, 1, 0, 0, 0, 0},
    {1.0f, 1.0f, 0.0f, 0, 0, 0, 1, 0, 0, 0},
    {0.2f, 0.5f, 0.9f, 0.2f, 0.3f, 0, 0, 0, 0, 0.4f},
    {0.2f, 0.9f, 0.5f, 0.2f, 0.3f, 0, 0, 0, 0.4f, 0},
    {0.5f, 0.2f, 0.9f, 0.2f, 0, 0.3f, 0, 0, 0, 0.4f},
    {0.9f, 0.2f, 0.5f, 0.2f, 0, 0.3f, 0, 0.4f, 0, 0},
    {0.5f, 0.9f, 0.2f, 0.2f, 0, 0, 0.3f, 0, 0.4f, 0},
    {0.9f, 0.5f, 0.2f, 0.2f, 0, 0, 0.3f, 0.4f, 0, 0},
    {-0.5f, 0.0f, 0.0f, -0.5f, 0.5f, 0, 0, 0, 0, 0},
    {2.0f, 0.0f, 0.0f, 0, 0, 0, 0, 2, 0, 0},
    // a NaN or infinite component counts as 0
    {NAN, 1.0f, 1.0f, 0, 1, 0, 0, 0, 0, 0},
    {1.0f, INFINITY, 0.0f, 0, 0, 0, 0, 1, 0, 0},
    {1.0f, 1.0f, -INFINITY, 0, 0, 0, 1, 0, 0, 0},
};

// Rebuilds the result as a full weighted sum of all seven rows and compares it lane by lane. The
// basis pointer must address the first of seven consecutive rows in basis_white .. basis_blue
// order, taken from the same set the result was computed with.
template <int N>
void expect_conversion(const basic_spectral_value_t<N>& result, const basic_spectral_value_t<N>* basis,
                       const rgb_case_t& c, const std::string& what)
{
    for (int i = 0; i < N; ++i) {
        const float expected = c.white * basis[basis_white][i] + c.cyan * basis[basis_cyan][i] +
                               c.magenta * basis[basis_magenta][i] + c.yellow * basis[basis_yellow][i] +
                               c.red * basis[basis_red][i] + c.green * basis[basis_green][i] +
                               c.blue * basis[basis_blue][i];
        // The tolerance is relative to the white row, because reflectance and illuminant rows can
        // differ widely in scale. The small constant keeps it above 0 where white is 0.
        const float scale = std::fabs(basis[basis_white][i]) + 1e-30f;
        // A failed assertion leaves only this helper; the calling loop goes on with the next case.
        ASSERT_TRUE(std::isfinite(result[i])) << what << " lane " << i;
        EXPECT_NEAR(result[i], expected, scale * 1e-6f)
            << what << " (" << c.r << ", " << c.g << ", " << c.b << ") lane " << i;
    }
}

} // namespace

TEST(RgbToSpectrum, EveryMemberOnEveryOrdering)
{
    spectral_value_t u;
    for (int i = 0; i < lanes; ++i)
        u[i] = (static_cast<float>(i) + 0.5f) / lanes;
    filled_context_t filled(u);
    // This refers to the sample inside the fixture, so the basis pointers below stay valid only as
    // long as the fixture lives.
    const path_wavelength_set_t& path = filled.context.wavelengths();
    wavelength_quadrature_t quadrature;
    spectral_table_eval(quadrature);

    for (const rgb_case_t& c : rgb_cases) {
        // The same cases run against four conversions. Each must be compared with its own basis:
        // basis1 and table_a use reflectance rows, basis2 and table_b illuminant rows.
        expect_conversion(rgb_to_spectrum_basis1(filled.context, c.r, c.g, c.b), path.reflectance_basis(), c, "basis1");
        expect_conversion(rgb_to_spectrum_basis2(filled.context, c.r, c.g, c.b), path.illuminant_basis(), c, "basis2");
        expect_conversion(rgb_to_spectrum_table_a(quadrature, c.r, c.g, c.b), quadrature.reflectance_basis(), c,
                          "table_a");
        expect_conversion(rgb_to_spectrum_table_b(quadrature, c.r, c.g, c.b), quadrature.illuminant_basis(), c,
                          "table_b");
    }
}

TEST(RgbToSpectrum, ReflectanceWhiteNeverExceedsOne)
{
    float peak = 0.0f;
    for (int k = 0; k <= 100000; ++k) {
        // One number fills all lanes, so every lane has the same wavelength and looking at lane 0
        // is enough.
        spectral_value_t u(static_cast<float>(k) * 1e-5f);
        path_wavelength_set_t set;
        fill_wavelength_set(set, u, 0.0f);
        const spectral_value_t white = rgb_to_spectrum(set.reflectance_basis(), 1.0f, 1.0f, 1.0f);
        ASSERT_LE(white[0], 1.0f) << set.lambda[0];
        peak = std::max(peak, white[0]);
    }
    // The upper bound alone would also accept a white that is far too dark. The peak has to come
    // close to 1 as well.
    EXPECT_NEAR(peak, 1.0f, 1e-4f);
}

TEST(SpectralLuminance, IlluminantWhiteAveragesToOne)
{
    // stratified per lane so that the average converges quickly
    const int sets = 20000;
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> jitter(0.0f, 1.0f);
    double sum = 0.0, x = 0.0, z = 0.0;
    for (int k = 0; k < sets; ++k) {
        spectral_value_t u;
        // Set k draws all its lanes from the k-th of 20000 equal slices, each 0.00005 wide, so the
        // sets together cover the range evenly. The minimum keeps the last slice below 1 when the
        // float sum rounds up.
        for (int i = 0; i < lanes; ++i)
            u[i] = std::min((static_cast<float>(k) + jitter(generator)) / sets, std::nextafter(1.0f, 0.0f));
        filled_context_t filled(u, jitter(generator));
        const spectral_value_t white = rgb_to_spectrum_basis2(filled.context, 1.0f, 1.0f, 1.0f);
        // One set estimates the integral from nearly a single wavelength and may be far from 1.
        // Only the average over all slices is expected to converge.
        sum += spectral_luminance(white, filled.context);
        const std::array<float, 3> xyz = spectral_xyz(white, filled.context);
        x += xyz[0];
        z += xyz[2];
    }
    EXPECT_NEAR(sum / sets, 1.0, 2e-3);

    // X and Z against 683 x the 1 nm sums of the white row times x and z
    double expected_x = 0.0, expected_z = 0.0;
    // A plain sum at 1 nm steps stands in for the integral. It counts both end points in full,
    // which the relative tolerance of 0.003 has to absorb.
    for (int lambda = 380; lambda <= 720; ++lambda) {
        const float w = illuminant_basis(basis_white).value_at(static_cast<float>(lambda));
        expected_x += 683.0 * w * cie_x().value_at(static_cast<float>(lambda));
        expected_z += 683.0 * w * cie_z().value_at(static_cast<float>(lambda));
    }
    EXPECT_NEAR(x / sets, expected_x, 3e-3 * expected_x);
    EXPECT_NEAR(z / sets, expected_z, 3e-3 * expected_z);
}

TEST(SpectralLuminance, QuadratureOfKnownSpectra)
{
    wavelength_quadrature_t set;
    spectral_table_eval(set);
    // the illuminant white integrates to 1; a flat spectrum to 683 x the integral of y over 380-720 nm
    EXPECT_NEAR(spectral_luminance(rgb_to_spectrum_table_b(set, 1.0f, 1.0f, 1.0f), set), 1.0f, 0.01f);
    double y_integral = 0.0;
    // The trapezoidal rule gives the two end points half weight and the inner ones full weight, at
    // a step of 1 nm.
    for (int lambda = 380; lambda <= 720; ++lambda)
        y_integral += (lambda == 380 || lambda == 720 ? 0.5 : 1.0) * cie_y().value_at(static_cast<float>(lambda));
    // Sixteen fixed wavelengths only approximate the integral, hence the tolerance of one percent.
    EXPECT_NEAR(spectral_luminance(spectral_value16_t(1.0f), set), 683.0 * y_integral, 683.0 * y_integral * 0.01);
    EXPECT_EQ(spectral_luminance(spectral_value16_t(0.0f), set), 0.0f);
}

TEST(SpectralLuminance, LaneWeightScalesAndBadLanesCountAsZero)
{
    spectral_value_t u;
    for (int i = 0; i < lanes; ++i)
        u[i] = (static_cast<float>(i) + 0.5f) / lanes;
    filled_context_t filled(u);
    const spectral_value_t value(0.5f);
    // The context starts with a lane weight of 1 in every lane, so this is the unweighted
    // reference for the scaled results below.
    const float plain = spectral_luminance(value, filled.context);
    EXPECT_GT(plain, 0.0f);

    filled.context.lane_weight = spectral_value_t(2.0f);
    EXPECT_FLOAT_EQ(spectral_luminance(value, filled.context), 2.0f * plain);
    filled.context.lane_weight = spectral_value_t(0.0f);
    EXPECT_EQ(spectral_luminance(value, filled.context), 0.0f);
    // The weight goes back to 1 before the next checks; with 0 left in place they would compare 0
    // with 0 and prove nothing.
    filled.context.lane_weight = spectral_value_t(1.0f);

    // a NaN or infinite lane contributes what a 0 lane does
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        // The two copies differ in lane 0 alone. Equal luminances mean that the bad lane is
        // dropped while the other lanes still count in full.
        spectral_value_t with_bad = value, with_zero = value;
        with_bad[0] = bad;
        with_zero[0] = 0.0f;
        const float luminance = spectral_luminance(with_bad, filled.context);
        EXPECT_TRUE(std::isfinite(luminance)) << bad;
        EXPECT_EQ(luminance, spectral_luminance(with_zero, filled.context)) << bad;
    }
}

TEST(RenderContext, ConstructionStoresArgumentsAndReadsTheZeroSample)
{
    // the pointed-to objects are opaque here: distinct addresses are enough to see where each one lands
    char objects[5];
    auto* scene = reinterpret_cast<i_scene_t*>(&objects[0]);
    auto* handle = reinterpret_cast<render_handle_t*>(&objects[1]);
    auto* pool = reinterpret_cast<memory_pool_t*>(&objects[2]);
    auto* camera = reinterpret_cast<i_camera_instance_t*>(&objects[3]);
    auto* sampler = reinterpret_cast<sampler_t*>(&objects[4]);
    const render_context_t context(3, scene, handle, pool, camera, sampler);

    EXPECT_EQ(context.thread_index, 3u);
    EXPECT_EQ(context.scene, scene);
    EXPECT_EQ(context.render_handle, handle);
    EXPECT_EQ(context.memory_pool, pool);
    EXPECT_EQ(context.camera_instance, camera);
    EXPECT_EQ(context.sampler, sampler);
    EXPECT_EQ(context.medium_stack.memory_pool, pool);
    // The medium stack starts with one zeroed entry at depth 0 rather than empty, so there is an
    // entry to read before anything has been pushed.
    ASSERT_EQ(context.medium_stack.entries.size(), 1u);
    EXPECT_EQ(std::vector<unsigned char>(std::begin(context.medium_stack.entries[0].bytes),
                                         std::end(context.medium_stack.entries[0].bytes)),
              std::vector<unsigned char>(40, 0));
    EXPECT_EQ(context.medium_stack.depth, 0);
    EXPECT_EQ(context.ray_count, 0u);
    // Vector loads need the address aligned to the full width: 32 bytes for 8 lanes, 16 for 4. The
    // check covers the member's place inside the context, not just the type.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&context.lane_weight) % alignof(spectral_value_t), 0u);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(context.lane_weight[i], 1.0f);

    // until a sampler hands out a pixel sample, every conversion gives 0
    EXPECT_EQ(context.pixel_sample, &zero_pixel_sample());
    for (const rgb_case_t& c : rgb_cases) {
        const spectral_value_t reflectance = rgb_to_spectrum_basis1(context, c.r, c.g, c.b);
        const spectral_value_t illuminant = rgb_to_spectrum_basis2(context, c.r, c.g, c.b);
        for (int i = 0; i < lanes; ++i) {
            EXPECT_EQ(reflectance[i], 0.0f);
            EXPECT_EQ(illuminant[i], 0.0f);
        }
    }
    // The lane weights are 1 at this point, so the 0 comes from the zero sample's colour weights.
    EXPECT_EQ(spectral_luminance(spectral_value_t(1.0f), context), 0.0f);
}

TEST(SpectralValue, LaneArithmeticAndMean)
{
    std::vector<float> a_values, b_values;
    for (int i = 0; i < lanes; ++i) {
        // Lanes hold 1, 2, ..., N and twice that. Such small whole numbers, and halves of them,
        // are exact in float, which is why the results can be compared without a tolerance.
        a_values.push_back(static_cast<float>(i + 1));
        b_values.push_back(static_cast<float>(2 * (i + 1)));
    }
    const spectral_value_t a = lanes_from(a_values), b = lanes_from(b_values);
    const spectral_value_t sum = a + b, difference = b - a, product = a * b, quotient = b / a;
    const spectral_value_t scaled = 3.0f * a - a * 0.5f, negated = -a;
    for (int i = 0; i < lanes; ++i) {
        EXPECT_EQ(sum[i], 3.0f * a[i]);
        EXPECT_EQ(difference[i], a[i]);
        EXPECT_EQ(product[i], 2.0f * a[i] * a[i]);
        EXPECT_EQ(quotient[i], 2.0f);
        EXPECT_EQ(scaled[i], 2.5f * a[i]);
        EXPECT_EQ(negated[i], -a[i]);
    }
    // The mean of 1 .. N is (N + 1) / 2: 36 / 8 = 4.5 for 8 lanes and 10 / 4 = 2.5 for 4.
    EXPECT_EQ(mean(a), (lanes + 1) / 2.0f);
    // Size and alignment both equal the register width, so arrays of values have no padding and
    // each element can be loaded aligned.
    EXPECT_EQ(alignof(spectral_value_t), lanes * sizeof(float));
    EXPECT_EQ(sizeof(spectral_value_t), lanes * sizeof(float));
}

TEST(PathWavelengthSet, ColourSumsTogetherHaveTheBitsOfEachSumAlone)
{
    // values of mixed signs and magnitudes, and lanes that are not numbers, which count as 0
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
    const float specials[] = {NAN, INFINITY, -INFINITY, -0.0f, std::numeric_limits<float>::denorm_min()};
    for (int trial = 0; trial < 200; ++trial) {
        spectral_value_t u, value;
        for (int i = 0; i < lanes; ++i) {
            u[i] = unit(generator);
            // Magnitudes from 2^-20 to 2^20, about three in ten of them negative, make the
            // rounding depend on the order of the additions. A joint sum that adds lanes in
            // another order would differ in its last bits.
            value[i] = (unit(generator) - 0.3f) * std::exp2(exponent(generator));
            // Every fourth trial puts one special value into one lane, and repeating the store for
            // each i makes it outlast the ordinary value. In trial 24 with 8 lanes, 24 / 4 = 6
            // gives lane 6 and specials[1], infinity. As 5 shares no factor with 4 or 8, the 50
            // such trials pair every special with every lane.
            if (trial % 4 == 0)
                value[trial / 4 % lanes] = specials[trial / 4 % 5];
        }
        path_wavelength_set_t set;
        fill_wavelength_set(set, u, unit(generator));
        // The three sums come back in x, y, z order, matching the rows listed below.
        const std::array<float, 3> sums = cie_weighted_sums(value, set);
        const cie_row_t rows[3] = {cie_row_x, cie_row_y, cie_row_z};
        for (int r = 0; r < 3; ++r) {
            const float alone = cie_weighted_sum(value, set, rows[r]);
            std::uint32_t a, b;
            std::memcpy(&a, &sums[r], 4);
            std::memcpy(&b, &alone, 4);
            // Comparing bits also catches a zero with the wrong sign, so the joint sum can replace
            // three single ones without changing any result.
            EXPECT_EQ(a, b) << "trial " << trial << " row " << r << ": " << sums[r] << " against " << alone;
        }
    }
}
