/*
 * Runs the photometric parser and the table conversion on texts built in memory. ies_text composes
 * a file from angle lists and candela rows, table_of writes it to a scratch folder, parses and
 * converts it, and at reads one cell. Most expectations compare cells with each other, because
 * normalisation removes the absolute scale. The interpolation class used by the conversion is
 * tested first, on its own.
 */
#include "app/image_io/ies_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/image_io/reader_testing.h"
#include "app/image_io/sparse_sample_data.h"

namespace {

namespace gil = boost::gil;
using namespace image_io::testing;

std::string join(const std::vector<double>& values)
{
    std::ostringstream out;
    for (double v : values)
        out << v << ' ';
    return out.str();
}

// An LM-63 file of the angles and one row of candela values per horizontal angle.
std::string ies_text(const std::vector<double>& vertical, const std::vector<double>& horizontal,
                     const std::vector<std::vector<double>>& candela, double multiplier = 1.0)
{
    // The counts are taken from the lists, so header and angles agree; the caller must pass one
    // candela row per horizontal angle, each as long as the vertical list.
    std::ostringstream out;
    out << "IESNA:LM-63-2002\n[TEST] a test\n[MANUFAC] maker\nTILT=NONE\n";
    out << "1 1000 " << multiplier << ' ' << vertical.size() << ' ' << horizontal.size() << " 1 2 0 0 0\n";
    out << "1 1 100\n" << join(vertical) << '\n' << join(horizontal) << '\n';
    for (const auto& row : candela)
        out << join(row) << '\n';
    return out.str();
}

// Starts from a null pointer, so null afterwards means that the file or its angles were refused.
std::shared_ptr<goniometric_table_t> table_of(const std::string& text)
{
    scratch_folder folder;
    const ies_file_t file(folder.write("lamp.ies", text));
    std::shared_ptr<goniometric_table_t> table;
    ies_to_goniometric_table(file, table);
    return table;
}

float at(const goniometric_table_t& table, int column, int row)
{
    return gil::at_c<0>(gil::const_view(table)(column, row));
}

TEST(SparseSampleData, InterpolatesAndExtendsItsEnds)
{
    quorvel::sparse_sample_data_1d<float, float> data;
    const float positions[] = {0.0f, 0.5f, 1.0f};
    const float values[] = {0.0f, 10.0f, 30.0f};
    data.set_samples(3, positions, values);
    // Outside the range the end segments go on in a straight line: the first rises 20 per unit, so
    // -0.5 gives -10, and the last rises 40 per unit, so 1.5 gives 30 + 20 = 50.
    const struct {
        float t, expected;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 5.0f}, {0.5f, 10.0f}, {0.75f, 20.0f}, {1.0f, 30.0f}, {-0.5f, -10.0f}, {1.5f, 50.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(data.evaluate(c.t), c.expected) << c.t;
}

TEST(IesReader, ParsesVersionKeywordsAndNumbers)
{
    // One text combines CR LF line ends, an indented TILT line, comma-separated numbers, a
    // continued keyword, a repeated one and one without text.
    scratch_folder folder;
    const std::string text = "IESNA:LM-63-1995\r\n[TEST] first\r\n[MORE] continued\r\n[TEST] second\r\n[EMPTY]\r\n"
                             "[LAST] end\r\n  TILT=NONE\r\n1 1000 2 3 1 1 2 0 0 0\r\n1 1 100\r\n0,45,90\r\n0\r\n1,2,3\r\n";
    const ies_file_t file(folder.write("lamp.ies", text));
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.version, "LM-63-1995");
    // The two blanks are the joining one and the one that followed "[MORE]". The later "second" is
    // dropped because the first entry for a keyword stays.
    EXPECT_EQ(file.keywords.at("TEST"), " first  continued");
    EXPECT_EQ(file.keywords.count("EMPTY"), 0u);
    EXPECT_EQ(file.keywords.at("LAST"), " end");
    EXPECT_EQ(file.candela_multiplier, 2.0);
    EXPECT_EQ(file.vertical_angles, (std::vector<double>{0, 45, 90}));
    EXPECT_EQ(file.candela.at(0), (std::vector<double>{1, 2, 3}));
}

TEST(IesReader, RefusedFilesGiveNoTable)
{
    const std::vector<double> v = {0, 90, 180}, h = {0};
    const std::vector<std::vector<double>> c = {{1, 1, 1}};
    std::string tilt = ies_text(v, h, c);
    tilt.replace(tilt.find("TILT=NONE"), 9, "TILT=INCLUDE");
    std::string spaced = ies_text(v, h, c);
    spaced.replace(spaced.find("TILT=NONE"), 9, "TILT = NONE");
    std::string short_rows = ies_text(v, h, c);
    // Cuts the final "1", its blank and the line feed along with the blank before them, which
    // leaves two of the three candela values.
    short_rows.resize(short_rows.size() - 4);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no TILT line", "IESNA:LM-63-2002\n[TEST] x\n"},
        {"tilt data", tilt},
        {"blanks around =", spaced},
        {"no header", "IESNA:LM-63-2002\nTILT=NONE\n"},
        {"zero angles", ies_text({}, {}, {})},
        {"missing candela values", short_rows},
        {"horizontal from 0 to 270", ies_text(v, {0, 90, 270}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}})},
        {"horizontal from -90 to 90", ies_text(v, {-90, 0, 90}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}})},
        {"all dark", ies_text(v, h, {{0, 0, 0}})},
        {"vertical out of order", ies_text({0, 90, 45}, h, {{1, 1, 1}})},
        {"counts beyond the file", "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 60000 60000 1 2 0 0 0\n1 1 100\n0 0\n"},
        {"comma after a blank", "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 100\n0 ,180\n0\n1 1\n"},
    };
    // The refusals come from different stages. 60000 angles are within the limit per list, but
    // their product exceeds what the file can hold. 0 to 270 parses, yet no mirroring brings it to
    // 360, and -90 to 90 does not start at 0. The list 0, 90, 45 is padded to 180 first and then
    // fails the order check.
    for (const auto& cs : cases)
        EXPECT_EQ(table_of(cs.text), nullptr) << cs.name;
}

TEST(IesReader, UniformLampGivesUnitIntensity)
{
    // A constant 7 has a weighted total of about 7 * 4 pi, so the factor is about 1 / 7 and each
    // cell comes out near 1.
    const auto table = table_of(ies_text({0, 45, 90, 135, 180}, {0}, {{7, 7, 7, 7, 7}}));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->width(), 512);
    EXPECT_EQ(table->height(), 256);
    for (int row : {0, 100, 128, 255})
        for (int column : {0, 200, 511})
            EXPECT_NEAR(at(*table, column, row), 1.0f, 0.001f) << row << ' ' << column;
}

TEST(IesReader, AddedAnglesPinTheIntensityToZero)
{
    // measured up to 90 degrees only: the upper hemisphere rows are dark
    const auto table = table_of(ies_text({0, 30, 60, 90}, {0}, {{4, 4, 2, 1}}));
    ASSERT_NE(table, nullptr);
    // Row 127 is the lowest of these, at 128.5 / 256 * 180 = 90.35 degrees. That is past the zero
    // added at 90.001, so exact equality holds.
    for (int row = 0; row < 128; ++row)
        EXPECT_EQ(at(*table, 10, row), 0.0f) << row;
    // row 128 lies at about 89.65 degrees, between the values at 60 and 90
    const float near_horizon = at(*table, 10, 128), near_nadir = at(*table, 10, 255);
    EXPECT_GT(near_horizon, 0.0f);
    // The value near the horizon is 1 + 0.3515625 / 30 = 1.0117 before scaling, and the one near 0
    // degrees is 4, a ratio of about 3.95.
    EXPECT_NEAR(near_nadir / near_horizon, 4.0 / (1.0 + (2.0 - 1.0) * (90 - 89.6484375) / 30), 0.01);
}

TEST(IesReader, SymmetricPlanesAreMirroredAround)
{
    // planes 0, 90, 180, 270 (and 360 = 0) of distinct values, uniform over the vertical angles
    const std::vector<double> v = {0, 180};
    const auto table = table_of(ies_text(v, {0, 90, 180, 270, 360}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {1, 1}}));
    ASSERT_NE(table, nullptr);
    const float base = at(*table, 0, 128);
    // Column 128 is centred at 128.5 / 512 of the circle, slightly past the plane at 90 degrees,
    // hence the tolerance.
    EXPECT_NEAR(at(*table, 128, 128) / base, 2.0f, 0.02f);
    EXPECT_NEAR(at(*table, 256, 128) / base, 3.0f, 0.02f);
    // Past 270 degrees the values fall from 4 back to 1, so the half-column offset costs more here
    // and the tolerance is wider.
    EXPECT_NEAR(at(*table, 384, 128) / base, 4.0f, 0.05f);

    // a quadrant 0..90 mirrors into the other three: the plane at 112.5 copies the one at 67.5
    const auto quadrant = table_of(ies_text(v, {0, 22.5, 45, 67.5, 90}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    // Column 96 is centred at 67.85 degrees and column 159 at 112.15, which add up to 180.
    ASSERT_NE(quadrant, nullptr);
    // columns l and 255 - l lie mirrored about 90 degrees, l and 511 - l about 0
    EXPECT_NEAR(at(*quadrant, 96, 100), at(*quadrant, 159, 100), 1e-3f);
    EXPECT_NEAR(at(*quadrant, 10, 100), at(*quadrant, 501, 100), 1e-3f);
}

TEST(IesReader, ScaleDividesOut)
{
    const std::vector<double> v = {0, 30, 60, 90, 120}, h = {0, 90};
    const auto a = table_of(ies_text(v, h, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}));
    // The multiplier of 17 scales cells and total alike, so normalisation must remove it.
    const auto b = table_of(ies_text(v, h, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, 17.0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int row : {130, 200, 250})
        for (int column : {3, 99, 300})
            EXPECT_NEAR(at(*a, column, row), at(*b, column, row), 1e-4f);
}

}  // namespace
