// Result-grid texts without the toolkit: formats, titles with units, cells by type, sorting, sizing.
#include "widgets/params/controls/grid_cells.h"

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "widgets/kx/vec.h"
#include "widgets/params/param_lookups.h"

namespace OstrandWidgets {
namespace {

// at() throws for a name that is not in the table, so a mistyped system name fails the test.
const kx::unit_system_t& system_named(const wchar_t* name) { return kx::get_unit_table().at(name); }

// The first four formats must come back unchanged; the others must each give the fallback. They
// cover wrong conversion types, two conversions, none at all, a lone percent sign, a "*" width, a
// length modifier and a precision of four digits.
TEST(GridCells, FormatsAreCheckedBeforeUse)
{
    const struct {
        const char* format;
        const char* used;
    } cases[] = {
        {"%.1f", "%.1f"},     {"%8.3e", "%8.3e"},     {"%-+#010.4g", "%-+#010.4g"}, {"T = %.1f %%", "T = %.1f %%"},
        {"%s", "%.2f"},       {"%n", "%.2f"},         {"%f %f", "%.2f"},            {"no conversion", "%.2f"},
        {"%i", "%.2f"},       {"%.1000f", "%.2f"},    {"%", "%.2f"},                {"%*f", "%.2f"},
        {"%lf", "%.2f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checked_float_format(c.format), c.used) << c.format;
}

TEST(GridCells, TitlesBreakAtTheFirstBlankAndShowTheUnit)
{
    const parameter_map temperature = {{"name", std::string("Surface temperature")},
                                       {"unit", std::string("\xC2\xB0"
                                                            "C")}};
    // The title is "Surface", "temperature" and the unit, one below the other, which makes three
    // lines. The US system replaces the unit's label with "F".
    const std::wstring si = grid_column_title(temperature, &system_named(L"SI"));
    EXPECT_EQ(si, L"Surface\ntemperature\n[\u00B0C]");
    EXPECT_EQ(text_line_count(si), 3);
    EXPECT_EQ(grid_column_title(temperature, &system_named(L"US")), L"Surface\ntemperature\n[F]");
    // Without a unit system the unit's own name is shown.
    EXPECT_EQ(grid_column_title(temperature, nullptr), L"Surface\ntemperature\n[\u00B0C]");
    // The name may also be a wide string, and the second blank stays a blank.
    EXPECT_EQ(grid_column_title({{"name", std::wstring(L"Area of glass")}}, nullptr), L"Area\nof glass");
    // A column without a name or unit has an empty title, which still counts as one line.
    EXPECT_EQ(text_line_count(grid_column_title({}, nullptr)), 1);
}

// The bind is fixed to "v", so the rows in these tests store their value under that key. Without a
// format argument the key is left out altogether, which is the case that shows a blank number
// cell.
parameter_map column(const char* type, const char* format = nullptr)
{
    parameter_map c = {{"type", std::string(type)}, {"bind", std::string("v")}};
    if (format)
        c["format"] = std::string(format);
    return c;
}

// Runs one row through each column type, including missing values, values of the wrong type and
// the numbers that mean "no value".
TEST(GridCells, CellTextsByColumnType)
{
    parameter_map with_default = column("float", "%.1f");
    // 2.25 is exact in binary and lies halfway between 2.2 and 2.3; printing with one decimal
    // rounds the tie to the even digit, hence "2.2" in the cases below.
    with_default["default"] = 2.25f;
    parameter_map choice = column("choice");
    // "wood" is left out of the choices on purpose, so that a key without a label is tested and
    // shows "-".
    choice["choices"] = choice_list{{L"Glass", "glass"}, {L"Stone", "stone"}};
    parameter_map celsius = column("double", "%.1f");
    celsius["unit"] = std::string("\xC2\xB0"
                                  "C");
    const struct {
        parameter_map column;
        parameter_map row;
        const wchar_t* text;
    } cases[] = {
        {column("float", "%.1f"), {{"v", 12.34f}}, L"12.3"},
        {column("float", "%.1f"), {{"v", NAN}}, L"-"},
        {column("float", "%.1f"), {{"v", INFINITY}}, L"-"},
        {column("float", "%.1f"), {{"v", FLT_MAX}}, L"-"},
        {column("float", "%.1f"), {{"v", -FLT_MAX}}, L"-"},
        {with_default, {}, L"2.2"},
        {with_default, {{"v", std::string("text")}}, L"2.2"},
        {column("float"), {{"v", 1.5f}}, L""},
        {column("float", "%s"), {{"v", 1.5f}}, L"1.50"},
        {column("double", "%.3e"), {{"v", 1e300}}, L"1.000e+300"},
        {column("double", "%.1f"), {{"v", DBL_MAX}}, L"-"},
        {celsius, {{"v", 100.0}}, L"212.0"},
        {column("int"), {{"v", 42}}, L"42"},
        {column("int"), {}, L"0"},
        {column("string"), {{"v", std::string("Gr\xC3\xBC\xC3\x9F" "e")}}, L"Gr\u00FC\u00DFe"},
        {column("string"), {{"v", std::wstring(L"wide")}}, L"wide"},
        {choice, {{"v", std::string("stone")}}, L"Stone"},
        {choice, {{"v", std::string("wood")}}, L"-"},
        {column("color"), {{"v", kx::math::vec4<float>(1, 0, 0, 1)}}, L""},
        {column("unknown"), {{"v", 1.0f}}, L""},
    };
    // All cases get the US system, but only the `celsius` column has a unit. Its 100.0 becomes 100
    // * 9 / 5 + 32 = 212.0, while the other numbers stay unconverted.
    const kx::unit_system_t& us = system_named(L"US");
    for (const auto& c : cases)
        EXPECT_EQ(grid_cell_text(c.row, c.column, &us), c.text) << param_narrow_string("type", c.column);
}

// 0.25 * 255 = 63.75 must give 63, which shows that the fraction is dropped. The fourth component,
// 0.3 in the first case, has no effect on the result.
TEST(GridCells, ColourSwatchesAreClampedAndTruncated)
{
    const struct {
        kx::math::vec4<float> colour;
        unsigned char r, g, b;
    } cases[] = {
        {{0.5f, 0.25f, 1.0f, 0.3f}, 127, 63, 255},
        {{-1.0f, 2.0f, NAN, 1.0f}, 0, 255, 0},
    };
    for (const auto& c : cases) {
        // Filling with 9 first makes a component that was never written show up as a failure.
        unsigned char rgb[3] = {9, 9, 9};
        grid_cell_colour({{"v", c.colour}}, column("color"), rgb);
        EXPECT_EQ(rgb[0], c.r);
        EXPECT_EQ(rgb[1], c.g);
        EXPECT_EQ(rgb[2], c.b);
    }
    unsigned char rgb[3] = {9, 9, 9};
    grid_cell_colour({}, column("color"), rgb);
    // The parts are unsigned, so a sum of 0 proves that all three are 0: with neither a value nor
    // a default the swatch is black.
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}

// The keys mix plain and exponent numbers with texts that only look like numbers: " 3" has a
// leading blank and "nan" has no place among ordered values.
TEST(GridCells, NumbersSortByValueBeforeTexts)
{
    const std::vector<std::wstring> keys = {L"10", L"9", L"x", L"-", L"1e3", L"2.5", L" 3", L"nan"};
    const std::vector<std::size_t> ascending = grid_sort_order(keys, true);
    std::vector<std::wstring> sorted;
    for (std::size_t i : ascending)
        sorted.push_back(keys[i]);
    // 1e3 counts as 1000 and comes after 10. The texts follow by character code: blank, "-", "n",
    // "x".
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"2.5", L"9", L"10", L"1e3", L" 3", L"-", L"nan", L"x"}));
    const std::vector<std::size_t> descending = grid_sort_order(keys, false);
    // Descending is the exact reverse of ascending here only because no two of these keys compare
    // equal; ties would keep their original order in both directions.
    EXPECT_EQ(std::vector<std::size_t>(descending.rbegin(), descending.rend()), ascending);
    // Equal keys keep their order both ways.
    EXPECT_EQ(grid_sort_order({L"1", L"1.0", L"a", L"a"}, true), (std::vector<std::size_t>{0, 1, 2, 3}));
    // "1" and "1.0" are equal as numbers. Descending moves the texts to the front, yet both pairs
    // keep their order: 2, 3, then 0, 1.
    EXPECT_EQ(grid_sort_order({L"1", L"1.0", L"a", L"a"}, false), (std::vector<std::size_t>{2, 3, 0, 1}));
    EXPECT_TRUE(grid_sort_order({}, true).empty());
}

// In the first case 600 + 30 = 630 exceeds the limit, so the height becomes 500 and the width 300
// + 80 + 28 = 408.
TEST(GridCells, MinimumSizeStopsAt500)
{
    const struct {
        int columns, rows, label_width, label_height;
        bool set;
        int width, height;
    } cases[] = {
        {300, 600, 80, 30, true, 408, 500}, // 30 rows of 20 px under a 30 px header
        {300, 100, 80, 30, true, 380, 130},
        {300, 470, 80, 30, true, 380, 500}, // exactly 500 needs no scroll bar
        {0, 100, 80, 30, false, 0, 0},
        {300, 0, 80, 30, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Both start at 0, so the two cases that return false also check that the outputs were not
        // written.
        int width = 0, height = 0;
        EXPECT_EQ(grid_min_size(c.columns, c.rows, c.label_width, c.label_height, width, height), c.set);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

} // namespace
} // namespace OstrandWidgets
