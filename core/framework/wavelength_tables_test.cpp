// Regularly sampled spectrum tables, the shared basis and CIE tables, and the luminance integral.
#include "core/framework/wavelength_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace quorvel;

namespace {

// Holds a table to the full empty state: null samples and zero in every field read here, compared
// exactly. The construction, assign, move and allocate tests share it, so each way of emptying a
// table must end in the same state.
void expect_empty(const regular_spectrum_table_t& table)
{
    EXPECT_EQ(table.values(), nullptr);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.lambda_min(), 0.0f);
    EXPECT_EQ(table.lambda_max(), 0.0f);
    EXPECT_EQ(table.step(), 0.0f);
    EXPECT_EQ(table.inv_step(), 0.0f);
    // 0 nm equals both ends of an empty table's range, so a range check alone would let it through
    // to the null samples. The other three lie in the fixture's range and would read non-zero if
    // old samples were still in use.
    for (float lambda : {0.0f, 400.0f, 500.0f, 600.0f})
        EXPECT_EQ(table.value_at(lambda), 0.0f) << lambda;
}

// A null pointer passes, since 0 % 64 is 0, so a null check has to come separately where it
// matters.
bool aligned_64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

// 400, 500, 600 nm -> 2, 4, 6 after a scale of 2
const float fixture_data[] = {1.0f, 2.0f, 3.0f};

} // namespace

TEST(RegularSpectrumTable, FewerThanTwoSamplesOrNoDataLeaveItEmpty)
{
    struct case_t {
        std::int32_t count;
        const float* data;
    };
    for (const case_t& c : {case_t{-1, fixture_data}, case_t{0, fixture_data}, case_t{1, fixture_data},
                            case_t{3, nullptr}}) {
        // The checks run inside a helper, so a failure there would not show which case was being
        // tried without this trace.
        SCOPED_TRACE(c.count);
        regular_spectrum_table_t table(c.count, 400.0f, 600.0f, c.data, 2.0f);
        expect_empty(table);
        // rebuilding a filled table this way releases what it held
        regular_spectrum_table_t filled(3, 400.0f, 600.0f, fixture_data);
        filled.assign(c.count, 400.0f, 600.0f, c.data);
        expect_empty(filled);
    }
}

TEST(RegularSpectrumTable, ConstructionScalesAndSetsTheStep)
{
    const regular_spectrum_table_t table(3, 400.0f, 600.0f, fixture_data, 2.0f);
    // Fatal on failure, because the next check reads three floats through values().
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(std::vector<float>(table.values(), table.values() + 3), (std::vector<float>{2.0f, 4.0f, 6.0f}));
    EXPECT_EQ(table.lambda_min(), 400.0f);
    EXPECT_EQ(table.lambda_max(), 600.0f);
    // Three samples span two intervals: (600 - 400) / 2 = 100. That is exact in float32, while
    // 0.01 is not, so the inverse is compared within a few units in the last place.
    EXPECT_EQ(table.step(), 100.0f);
    EXPECT_FLOAT_EQ(table.inv_step(), 0.01f);
    EXPECT_TRUE(aligned_64(table.values()));

    // scale exactly 1 copies the bits, negative zero and NaN included
    const float odd[] = {-0.0f, NAN, 1.5f};
    const regular_spectrum_table_t copy(3, 0.0f, 2.0f, odd);
    // -0.0f == 0.0f holds and NaN equals nothing, so neither sample can be checked with a plain
    // equality.
    EXPECT_TRUE(std::signbit(copy.values()[0]));
    EXPECT_TRUE(std::isnan(copy.values()[1]));
}

TEST(RegularSpectrumTable, ValueAtInterpolatesInsideAndIsZeroOutside)
{
    const regular_spectrum_table_t table(3, 400.0f, 600.0f, fixture_data, 2.0f);
    struct case_t {
        float lambda;
        float expected;
    };
    // At 450, t = (450 - 400) x 0.01 = 0.5, halfway from 2 to 4. At 599.5, t = 1.995 falls in the
    // second cell: 4 + 0.995 x 2 = 5.99. The upper end, 600, still belongs to the range and reads
    // the last sample.
    const case_t cases[] = {
        {400.0f, 2.0f}, {450.0f, 3.0f},    {500.0f, 4.0f},   {550.0f, 5.0f},   {600.0f, 6.0f},
        {599.5f, 5.99f}, {399.99f, 0.0f},  {600.01f, 0.0f},  {-500.0f, 0.0f},  {NAN, 0.0f},
        {INFINITY, 0.0f}, {-INFINITY, 0.0f},
    };
    // A NaN result would fail too, as it is not within any tolerance of the expected 0.
    for (const case_t& c : cases)
        EXPECT_NEAR(table.value_at(c.lambda), c.expected, 1e-5f) << c.lambda;
}

TEST(RegularSpectrumTable, DegenerateRangesStayFinite)
{
    const float data[] = {1.0f, 3.0f};
    // a zero-width range: the one wavelength it covers reads the first value, not 0 x infinity
    const regular_spectrum_table_t point(2, 500.0f, 500.0f, data);
    EXPECT_EQ(point.value_at(500.0f), 1.0f);
    EXPECT_EQ(point.value_at(500.5f), 0.0f);
    // a reversed range covers nothing
    const regular_spectrum_table_t reversed(2, 600.0f, 400.0f, data);
    // 500 lies between the two ends, but no wavelength is both >= 600 and <= 400.
    for (float lambda : {400.0f, 500.0f, 600.0f})
        EXPECT_EQ(reversed.value_at(lambda), 0.0f) << lambda;
}

TEST(RegularSpectrumTable, AssignReplacesAndMoveTransfers)
{
    regular_spectrum_table_t table(3, 400.0f, 600.0f, fixture_data);
    const float other[] = {7.0f, 9.0f};
    table.assign(2, 500.0f, 700.0f, other, 1.0f);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.value_at(600.0f), 8.0f);
    // 450 was inside the range before assign, so a 0 here shows that the old range went with the
    // old samples.
    EXPECT_EQ(table.value_at(450.0f), 0.0f);

    regular_spectrum_table_t moved(std::move(table));
    EXPECT_EQ(moved.value_at(600.0f), 8.0f);
    // Reading the source after the move is deliberate: this type promises an empty table there,
    // not just some valid state.
    expect_empty(table);
    // The target is itself a moved-from table, which must accept new contents.
    table = std::move(moved);
    EXPECT_EQ(table.value_at(700.0f), 9.0f);
    expect_empty(moved);
}

TEST(RegularSpectrumTable, AllocateKeepsTheCountAsGiven)
{
    regular_spectrum_table_t table;
    // allocate hands out zeroed storage for the caller to fill in place. The write to values[1]
    // below shows in value_at at once, with no closing call: halfway from 0 to 5 is 2.5.
    float* values = table.allocate(3, 400.0f, 600.0f);
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(aligned_64(values));
    EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    values[1] = 5.0f;
    EXPECT_EQ(table.value_at(450.0f), 2.5f);
    EXPECT_EQ(table.step(), 100.0f);

    // one stored sample stays one sample, without a division by zero, and reads 0
    values = table.allocate(1, 400.0f, 600.0f);
    ASSERT_NE(values, nullptr);
    values[0] = 1.0f;
    // Unlike assign, which leaves the table empty for a count of 1, allocate keeps the single
    // sample.
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.step(), 0.0f);
    EXPECT_EQ(table.inv_step(), 0.0f);
    EXPECT_EQ(table.value_at(400.0f), 0.0f);

    EXPECT_EQ(table.allocate(0, 400.0f, 600.0f), nullptr);
    expect_empty(table);
}

TEST(SharedSpectralTables, RangesAndSteps)
{
    for (int index = 0; index < shared_spectral_table_count; ++index) {
        SCOPED_TRACE(index);
        const regular_spectrum_table_t& table = shared_spectral_table(index);
        EXPECT_TRUE(aligned_64(table.values()));
        // the wavelength sets look up each group's tables on one grid
        const regular_spectrum_table_t& group = shared_spectral_table(index < cie_first ? 0 : cie_first);
        // Exact equality is needed: the interleaved evaluation locates a wavelength once, with a
        // single inverse step, for all the rows of a group.
        EXPECT_EQ(table.inv_step(), group.inv_step());
        if (index < cie_first) {
            // 32 samples make 31 intervals, so the step is 340 / 31 nm; the 471 CIE samples make
            // 470 intervals of 1 nm.
            EXPECT_EQ(table.count(), 32);
            EXPECT_EQ(table.lambda_min(), 380.0f);
            EXPECT_EQ(table.lambda_max(), 720.0f);
            EXPECT_FLOAT_EQ(table.step(), 10.967742f);
        } else {
            EXPECT_EQ(table.count(), 471);
            EXPECT_EQ(table.lambda_min(), 360.0f);
            EXPECT_EQ(table.lambda_max(), 830.0f);
            EXPECT_EQ(table.step(), 1.0f);
        }
        // nothing outside the range
        const float below = table.lambda_min() - 0.1f, above = table.lambda_max() + 0.1f;
        EXPECT_EQ(table.value_at(below), 0.0f);
        EXPECT_EQ(table.value_at(above), 0.0f);
    }
}

TEST(SharedSpectralTables, BasisValuesCarryTheirScale)
{
    struct case_t {
        const char* name;
        const regular_spectrum_table_t& table;
        float lambda;
        float expected;
    };
    // Halfway between the first two samples, about 385.48 nm, where interpolation gives their
    // plain average.
    const float mid = 380.0f + 0.5f * 340.0f / 31.0f;
    const case_t cases[] = {
        {"reflectance red", reflectance_basis(basis_red), 380.0f, 0.15599778f},
        {"reflectance red", reflectance_basis(basis_red), 720.0f, 0.9871391f * 0.9411287f},
        {"reflectance red", reflectance_basis(basis_red), mid, 0.5f * (0.16575605f + 0.118464425f) * 0.9411287f},
        {"reflectance magenta", reflectance_basis(basis_magenta), 380.0f, 0.9942214f * 0.9411287f},
        {"reflectance magenta", reflectance_basis(basis_magenta), 720.0f, 0.84866494f * 0.9411287f},
        {"illuminant blue", illuminant_basis(basis_blue), 380.0f, 1.057049f * 1.2866290E-5f},
        {"illuminant white", illuminant_basis(basis_white), 380.0f, 1.1565232f * 1.2866290E-5f},
        {"illuminant white", illuminant_basis(basis_white), 720.0f, 0.88304704f * 1.2866290E-5f},
        {"illuminant yellow", illuminant_basis(basis_yellow), 720.0f, 0.5822861f * 1.2866290E-5f},
        {"illuminant yellow", illuminant_basis(basis_yellow), 379.9f, 0.0f},
        {"illuminant yellow", illuminant_basis(basis_yellow), 720.1f, 0.0f},
    };
    // The tolerance is relative because illuminant values are near 1e-5, where a fixed one could
    // hide a wrong scale. An expected 0 leaves no tolerance at all.
    for (const case_t& c : cases)
        EXPECT_NEAR(c.table.value_at(c.lambda), c.expected, std::fabs(c.expected) * 1e-6f) << c.name << " " << c.lambda;
}

TEST(SharedSpectralTables, ReflectanceWhitePeaksAtExactlyOne)
{
    const regular_spectrum_table_t& white = reflectance_basis(basis_white);
    int peak = 0;
    for (int k = 0; k < white.count(); ++k) {
        EXPECT_LE(white.values()[k], 1.0f) << k;
        if (white.values()[k] > white.values()[peak])
            peak = k;
    }
    // Sample 21 lies at 380 + 21 x 340 / 31, about 610.3 nm.
    EXPECT_EQ(peak, 21);
    // 1.0625539 x 0.9411287 rounds to the float just below 1
    EXPECT_FLOAT_EQ(white.values()[peak], 1.0f);
}

TEST(SharedSpectralTables, CieValuesAndColumnSums)
{
    struct case_t {
        cie_row_t row;
        float lambda;
        float expected;
    };
    const case_t cases[] = {
        {cie_row_x, 360.0f, 0.0001299f}, {cie_row_y, 360.0f, 0.000003917f}, {cie_row_z, 360.0f, 0.0006061f},
        {cie_row_y, 555.0f, 1.0f},       {cie_row_x, 600.0f, 1.0622f},      {cie_row_y, 359.9f, 0.0f},
        {cie_row_z, 830.1f, 0.0f},
    };
    for (const case_t& c : cases)
        EXPECT_NEAR(cie_table(c.row).value_at(c.lambda), c.expected, c.expected * 1e-6f) << c.row << " " << c.lambda;

    // the published column sums of the 471 values
    const double sums[] = {106.8655, 106.8569, 106.8923};
    for (int row = 0; row < cie_row_count; ++row) {
        // Summed in double, so that adding 471 floats brings in no visible rounding of its own.
        double sum = 0.0;
        for (int i = 0; i <= 470; ++i)
            sum += cie_table(static_cast<cie_row_t>(row)).value_at(360.0f + static_cast<float>(i));
        EXPECT_NEAR(sum, sums[row], 1e-4) << row;
    }
}

TEST(RegularSpdLuminance, IlluminantWhiteHasLuminanceOne)
{
    EXPECT_NEAR(regular_spd_luminance(illuminant_basis(basis_white), 471), 1.0000004f, 1e-6f);
    // a coarse sum of the same spectrum stays close
    EXPECT_NEAR(regular_spd_luminance(illuminant_basis(basis_white), 32), 1.0f, 0.05f);
}

TEST(RegularSpdLuminance, OnesAgainstTheCieSums)
{
    // Two equal samples interpolate to 1 over the whole CIE range, so the integral reduces to that
    // of y alone.
    const float ones[] = {1.0f, 1.0f};
    const regular_spectrum_table_t flat(2, 360.0f, 830.0f, ones);

    // at 1 nm: 683 x the column sum of y
    EXPECT_NEAR(regular_spd_luminance(flat, 471), 683.0 * 106.8569, 683.0 * 106.8569 * 1e-5);

    // 32 points: 683 x (470 / 31) x the sum of y at the 32 step wavelengths
    double sum = 0.0;
    // Each wavelength is computed afresh in double and rounded once. The last, i = 31, is then
    // exactly 830; a running sum could drift past it, where the table reads 0.
    for (int i = 0; i < 32; ++i)
        sum += cie_y().value_at(static_cast<float>(360.0 + i * 470.0 / 31.0));
    // Every point, both ends included, carries a full step of 470 / 31, about 15.16 nm.
    const double expected = 683.0 * 470.0 / 31.0 * sum;
    EXPECT_NEAR(regular_spd_luminance(flat, 32), expected, expected * 1e-5);
}

TEST(RegularSpdLuminance, FewerThanTwoPointsGiveZero)
{
    // n points span n - 1 intervals, so a single point has no step width to weight it with.
    for (std::int32_t n : {-3, 0, 1})
        EXPECT_EQ(regular_spd_luminance(illuminant_basis(basis_white), n), 0.0f) << n;
}
