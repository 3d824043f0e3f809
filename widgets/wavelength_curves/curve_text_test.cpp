// Spectrum text files: the export bytes, the reader's rules and the files on disk.
#include "widgets/wavelength_curves/curve_text.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace OstrandWidgets {
namespace {

// Pins the exact bytes, since the separators and digits are what other readers of the export see.
TEST(SpectrumExport, WritesTwoColumnsWithCrLfAndSixDigits)
{
    EXPECT_EQ(format_spectrum_text({400, 0.123456789f}, {0.25f, 1e-5f}), "lambdas values\r\n400 0.25\r\n0.123457 1e-05\r\n");
    // No points still give the header line, so an exported file is never empty.
    EXPECT_EQ(format_spectrum_text({}, {}), "lambdas values\r\n");
    // These values sit around the points where general notation changes form: 123456 still fits
    // six digits, 1234567 needs an exponent, and 0.0001 is the smallest power of ten written
    // without one.
    const std::pair<float, const char*> numbers[] = {
        {1234567.0f, "1.23457e+06"}, {123456.0f, "123456"}, {0.0001f, "0.0001"}, {-2.5f, "-2.5"}, {0.0f, "0"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(format_spectrum_number(value), text);
}

// One input text with the table expected from it. `columns` holds the result after the cut to the
// shortest column, so numbers present in `text` can be absent here.
struct read_case {
    const char* name;
    const char* text;
    bool micrometres;
    std::vector<std::string> header;
    std::vector<std::vector<float>> columns;
};

TEST(SpectrumImport, ReadsHeaderAndColumnsByTheRules)
{
    // In the overflow case the lines store 1, 3, 5 and 6 in column 0, but only the last one
    // reaches column 1, with -0. Both columns are therefore cut to one entry, which pairs 1 with
    // -0.
    const read_case cases[] = {
        {"three columns in micrometres", "wl n k\n0.4 1.5 0.01\n0.5 1.4 0.02\n", true, {"wl", "n", "k"},
         {{400, 500}, {1.5f, 1.4f}, {0.01f, 0.02f}}},
        {"CR LF lines, blank lines and trailing blanks", "\r\n\na b\r\n1 2  \r\n\r\n\n3 4\t\r\n", false, {"a", "b"},
         {{1, 3}, {2, 4}}},
        {"header only", "lambda value\n", false, {"lambda", "value"}, {}},
        {"no header: the first row is taken as one", "1 2\n3 4\n", false, {"1", "2"}, {{3}, {4}}},
        {"text ends a line", "h\n1 2 abc 3\n4 5x\n", false, {"h"}, {{1, 4}, {2, 5}}},
        {"numbers of every form", "h\n+1.5e2 .5 -2. 7E-1\n", false, {"h"}, {{150}, {0.5f}, {-2}, {0.7f}}},
        {"overflow and non-finite numbers end a line", "h\n1 1e39 2\n3 nan 4\n5 inf\n6 -1e-50\n", false, {"h"},
         {{1}, {-0.0f}}},
        {"columns are cut to the shortest", "h\n1 2 3\n4 5\n6\n", false, {"h"}, {{1}, {2}, {3}}},
        {"a line of blanks adds nothing", "h\n1 2\n   \n3 4\n", false, {"h"}, {{1, 3}, {2, 4}}},
        {"a sign or dot alone is text", "h\n1 - 2\n3 . 4\n", false, {"h"}, {{1, 3}}},
        {"no final line break", "h\r\n1 2\r", false, {"h"}, {{1}, {2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const spectrum_table table = read_spectrum_text(c.text, c.micrometres);
        EXPECT_FALSE(table.too_large);
        EXPECT_EQ(table.header, c.header);
        // A fatal check, because the loop below indexes both lists by the same number. The row
        // count is checked the same way.
        ASSERT_EQ(table.columns.size(), c.columns.size());
        for (size_t i = 0; i < c.columns.size(); ++i) {
            ASSERT_EQ(table.columns[i].size(), c.columns[i].size()) << "column " << i;
            for (size_t j = 0; j < c.columns[i].size(); ++j)
                EXPECT_FLOAT_EQ(table.columns[i][j], c.columns[i][j]) << "column " << i << " row " << j;
        }
    }
}

TEST(SpectrumImport, ChoosesValueColumnsAndRefusesUnusableTables)
{
    const spectrum_table three = read_spectrum_text("wl n k\n0.4 1.5 0.01\n", true);
    EXPECT_TRUE(usable_spectrum_table(three));
    EXPECT_EQ(value_column_names(three), (std::vector<std::string>{"n", "k"}));
    // Value columns must come through unscaled, while column 0 of the same table is multiplied by
    // 1000.
    EXPECT_EQ(three.columns[2][0], 0.01f);
    EXPECT_EQ(three.columns[0][0], 400.0f);

    // A header shorter than the columns names just the columns it has words for, and a longer one
    // has its extra words ignored.
    const spectrum_table short_header = read_spectrum_text("wl n\n1 2 3\n", false);
    EXPECT_EQ(value_column_names(short_header), (std::vector<std::string>{"n"}));
    const spectrum_table long_header = read_spectrum_text("a b c d\n1 2\n", false);
    EXPECT_EQ(value_column_names(long_header), (std::vector<std::string>{"b"}));

    // These fail for want of two columns: no text at all, a header alone, one number per line, and
    // a line that starts with text.
    for (const char* text : {"", "wl value\n", "wl value\n1\n2\n", "h\n1\n2\n", "h\nabc\n"})
        EXPECT_FALSE(usable_spectrum_table(read_spectrum_text(text, false))) << text;
}

TEST(SpectrumImport, RefusesHugeInput)
{
    // One byte over the limit. The blanks hold no numbers, so too_large can only come from the
    // size check.
    std::string big(max_spectrum_file_bytes + 1, ' ');
    EXPECT_TRUE(read_spectrum_text(big, false).too_large);
    EXPECT_FALSE(usable_spectrum_table(read_spectrum_text(big, false)));
}

TEST(SpectrumFiles, ExportThenImportGivesThePointsBack)
{
    // The process id keeps test runs that overlap in time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("spectrum_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "glass.txt").string();
    {
        // The target exists beforehand, so the test covers replacement. The inner block closes the
        // stream before the export starts.
        std::ofstream old(path);
        old << "old content that is replaced\n";
    }
    const std::vector<float> lambdas = {380, 555.5f, 780}, values = {0.1f, 0.123456789f, 1e-7f};
    ASSERT_TRUE(write_spectrum_file(path, lambdas, values));
    // Binary mode keeps the CR LF pairs as they are on disk.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), format_spectrum_text(lambdas, values));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";

    const spectrum_table table = read_spectrum_file(path, false);
    ASSERT_TRUE(usable_spectrum_table(table));
    ASSERT_EQ(table.columns[0].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Six significant digits are off by at most 5e-6 of the value, so a relative tolerance of
        // 1e-5 holds for every point.
        EXPECT_NEAR(table.columns[0][i], lambdas[i], std::fabs(lambdas[i]) * 1e-5);
        EXPECT_NEAR(table.columns[1][i], values[i], std::fabs(values[i]) * 1e-5);
    }
    EXPECT_FLOAT_EQ(read_spectrum_file(path, true).columns[0][0], 380000);

    // The parent folder is missing, so the temporary file cannot be created and the write fails at
    // its first step.
    EXPECT_FALSE(write_spectrum_file((folder / "missing" / "x.txt").string(), lambdas, values));
    EXPECT_TRUE(read_spectrum_file((folder / "missing.txt").string(), false).columns.empty());
    EXPECT_TRUE(read_spectrum_file(folder.string(), false).columns.empty()) << "a folder is no file";
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace OstrandWidgets
