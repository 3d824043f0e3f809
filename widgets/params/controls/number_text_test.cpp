// The number rules of the numeric controls: formats, typed text, clamping, units and the swatch colours.
#include "widgets/params/controls/number_text.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace OstrandWidgets {
namespace {

// Runs tables of cases through the number functions and compares the resulting texts, numbers and
// bytes; no window is needed. Failed reads are checked with a preset number that must survive the
// call. The unit cases take real systems from the unit table through system_named, where at()
// throws on an unknown name, so a misspelt system cannot pass unnoticed. Units are checked both as
// round trips and in single directions, because two errors that cancel out would survive a round
// trip.
const kx::unit_system_t& system_named(const wchar_t* name) { return kx::get_unit_table().at(name); }

TEST(NumberFormat, AcceptsOnlyOneConversionOfTheExpectedKind)
{
    // In "%-+ #012.4e" the 0 counts as a flag and 12 as the width. Among the refused rows, "%*d"
    // would take its width from a second argument that is never passed, "%lf" carries a length
    // modifier, and "%.999f" has a precision of more than two digits.
    struct format_case {
        const wchar_t* format;
        number_kind kind;
        const wchar_t* used;
    } cases[] = {
        {L"%.3f", number_kind::floating, L"%.3f"},
        {L"%-+ #012.4e", number_kind::floating, L"%-+ #012.4e"},
        {L"%g m", number_kind::floating, L"%g m"},
        {L"%.1f%%", number_kind::floating, L"%.1f%%"},
        {L"%03i", number_kind::integer, L"%03i"},
        {L"%d", number_kind::integer, L"%d"},
        {L"%s", number_kind::floating, L"%.2f"},
        {L"%n", number_kind::integer, L"%i"},
        {L"%f %f", number_kind::floating, L"%.2f"},
        {L"no conversion", number_kind::floating, L"%.2f"},
        {L"%d", number_kind::floating, L"%.2f"},
        {L"%f", number_kind::integer, L"%i"},
        {L"%lf", number_kind::floating, L"%.2f"},
        {L"%*d", number_kind::integer, L"%i"},
        {L"%.999f", number_kind::floating, L"%.2f"},
        {L"%", number_kind::floating, L"%.2f"},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(checked_number_format(c.format, c.kind), c.used) << std::wstring(c.format).size() << " chars";
}

TEST(NumberText, ReadsTheLeadingNumberAndKeepsThePreviousOtherwise)
{
    // Trailing text is ignored, but a hexadecimal spelling is refused whole: "0x10" keeps the old
    // number instead of reading as 0.
    struct read_case {
        const wchar_t* text;
        bool read;
        double number;
    } cases[] = {
        {L"12abc", true, 12}, {L"  3.5", true, 3.5}, {L".5", true, 0.5}, {L"-2e3", true, -2000},
        {L"nan", false, 7},   {L"inf", false, 7},    {L"-inf", false, 7}, {L"1e999", false, 7},
        {L"-", false, 7},     {L"", false, 7},       {L"0x10", false, 7}, {L"abc", false, 7},
    };
    for (const read_case& c : cases) {
        // No readable row gives 7, so finding it afterwards proves that a failed read left the
        // number alone.
        double number = 7;
        EXPECT_EQ(read_double_text(c.text, number), c.read) << c.text[0];
        EXPECT_EQ(number, c.number);
    }
    struct int_case {
        const wchar_t* text;
        int number;
    } int_cases[] = {{L"7.9", 7}, {L"-12", -12}, {L" 42x", 42}, {L"abc", 5}, {L"99999999999", 5}, {L"-", 5}};
    for (const int_case& c : int_cases) {
        // 5 serves here as 7 does above. The row "99999999999" fits a 64-bit long, so on such
        // platforms it passes only because of the explicit int bounds.
        int number = 5;
        read_int_text(c.text, number);
        EXPECT_EQ(number, c.number);
    }
}

TEST(NumberText, ClampsFormatsAndPlacesTheSlider)
{
    const parameter_map zero_to_ten = {{"type", std::string("float")}, {"min", 0.0f}, {"max", 10.0f}};
    // The positions follow from the clamped value: in 0..10, 12 becomes 10 and gives 100, while
    // 2.5 gives 25. With only min 1 present, max stays 0; -4 is raised to 1, which lies at the
    // start of the range and gives 0.
    struct float_case {
        parameter_map descriptor;
        float x;
        const wchar_t* text;
        int position;
    } cases[] = {
        {zero_to_ten, 12, L"10.00", 100},
        {zero_to_ten, -3, L"0.00", 0},
        {zero_to_ten, 2.5f, L"2.50", 25},
        {zero_to_ten, 3.4028235e38f, L"-", 0},
        {zero_to_ten, -3.4028235e38f, L"-", 0},
        {zero_to_ten, NAN, L"-", 0},
        {{{"min", 5.0f}, {"max", 1.0f}}, 12, L"12.00", 0}, // min > max: no clamp
        {{{"min", 2.0f}, {"max", 2.0f}}, 7, L"2.00", 0},   // an empty range never divides by zero
        {{{"min", 1.0f}}, -4, L"1.00", 0},                 // a lone bound still clamps
        {{{"format", std::wstring(L"%.1f")}}, 12.34f, L"12.3", 0},
        {{{"format", std::string("%s%s%s")}}, 1.5f, L"1.50", 0},
    };
    for (const float_case& c : cases) {
        // A null unit system means no conversion, so the text is the clamped value itself.
        const shown_number shown = format_float_value(c.descriptor, c.x, nullptr);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.position, c.position) << std::string(shown.text.begin(), shown.text.end());
    }
    // With neither bound present both count as 0, and an empty range puts the slider at 0 however
    // large the value is.
    EXPECT_EQ(format_double_value({}, 123456.0, nullptr).position, 0);
    EXPECT_EQ(format_double_value({}, 1.7976931348623157e308, nullptr).text, L"-");
    EXPECT_EQ(format_int_value({{"format", std::wstring(L"%03i")}}, 7, nullptr).text, L"007");
    EXPECT_EQ(format_int_value({}, 2147483647, nullptr).text, L"-");
    EXPECT_EQ(format_int_value({{"min", 0}, {"max", 10}}, 40, nullptr).text, L"10");
}

TEST(NumberText, NormalisingTypedTextUsesTheTypeDefaultAndUnits)
{
    const parameter_map float_range = {{"type", std::string("float")}, {"min", 0.0f}, {"max", 10.0f}, {"default", 4.0f}};
    EXPECT_EQ(normalise_numeric_text(float_range, L"12", nullptr).text, L"10.00");
    EXPECT_EQ(normalise_numeric_text(float_range, L"nan", nullptr).text, L"4.00");
    // Text out of range counts as unread and gives the default 4, not the nearer bound 10. The 12
    // above is read and only then clamped.
    EXPECT_EQ(normalise_numeric_text(float_range, L"1e999", nullptr).text, L"4.00");
    EXPECT_EQ(normalise_numeric_text(float_range, L"-", nullptr).text, L"-"); // "no value" left alone stays
    const parameter_map int_format = {{"type", std::string("int")}, {"format", std::wstring(L"%03i")}};
    EXPECT_EQ(normalise_numeric_text(int_format, L"7.9", nullptr).text, L"007");
    bool numeric = true;
    // For a type that is not numeric the text comes back with its blanks, and `numeric` must turn
    // from true to false.
    EXPECT_EQ(normalise_numeric_text({{"type", std::string("string")}}, L" 1e999 ", nullptr, &numeric).text, L" 1e999 ");
    EXPECT_FALSE(numeric);

    const parameter_map celsius = {{"type", std::string("float")}, {"unit", std::wstring(L"°C")}};
    const parameter_map metres_in_cm = {{"type", std::string("double")}, {"unit", std::wstring(L"cm")}};
    struct unit_case {
        const wchar_t* system;
        const parameter_map* descriptor;
        const wchar_t* typed;
        const wchar_t* shown;
    } cases[] = {
        {L"SI", &celsius, L"20", L"20.00"},
        {L"US", &celsius, L"212", L"212.00"},
        {L"SI", &metres_in_cm, L"150", L"150.00"},
        {L"US", &metres_in_cm, L"1", L"1.00"},
    };
    // Each text is typed in the display unit, taken to SI and shown again: 212 in US becomes about
    // 100 and returns as 212.00.
    for (const unit_case& c : cases)
        EXPECT_EQ(normalise_numeric_text(*c.descriptor, c.typed, &system_named(c.system)).text, c.shown);
    // 100 °C stored shows 212 F in US
    EXPECT_EQ(format_float_value(celsius, 100.0f, &system_named(L"US")).text, L"212.00");
    // Checks the way to SI alone, with a tolerance for the float arithmetic.
    EXPECT_NEAR(convert_to_si_float(system_named(L"US"), 212.0f, L"°C"), 100.0f, 1e-4f);
    EXPECT_NEAR(convert_to_si_double(system_named(L"SI"), 150.0, L"cm"), 1.5, 1e-12);
}

TEST(NumberText, IntUnitsConvertInDoubleAndRound)
{
    // factors below one would truncate to zero in integer arithmetic
    EXPECT_EQ(convert_to_si_int(system_named(L"SI"), 5, L"kW"), 5000);
    // 150 cm is 1.5, which rounds to 2; truncation would give 1.
    EXPECT_EQ(convert_to_si_int(system_named(L"SI"), 150, L"cm"), 2);
    // A thousand times this number lies far outside the int range, so the result must stop at the
    // limit instead of wrapping. The next line checks the lower end.
    EXPECT_EQ(convert_to_si_int(system_named(L"SI"), 2147483647, L"kW"), 2147483647);
    EXPECT_EQ(convert_to_si_int(system_named(L"SI"), -2147483647, L"kW"), std::numeric_limits<int>::min());
    // A copy, so the shared table keeps its own factors. The name is still "SI", so the system
    // counts as known and it is the factor of 0 that leaves the number alone.
    kx::unit_system_t broken = system_named(L"SI");
    broken.factors[L"zero"] = {L"zero", 0.0};
    EXPECT_EQ(convert_to_si_int(broken, 9, L"zero"), 9);
    EXPECT_EQ(convert_to_si_double(broken, 9.5, L"zero"), 9.5);
    // Here the name is missing from the table, so the number comes back as it was although kW is a
    // convertible unit elsewhere.
    EXPECT_EQ(convert_to_si_int(kx::unit_system_t{L"nowhere", {}, {}}, 9, L"kW"), 9);
    const parameter_map int_kw = {{"type", std::string("int")}, {"unit", std::wstring(L"kW")}};
    EXPECT_EQ(format_int_value(int_kw, 5000, &system_named(L"SI")).text, L"5");
    EXPECT_EQ(normalise_numeric_text(int_kw, L"5", &system_named(L"SI")).text, L"5");
}

TEST(NumberText, SliderMapsOntoTheRange)
{
    // 1 + (3 - 1) * 0.5 is 2.
    EXPECT_FLOAT_EQ(slider_to_value(50, 1, 3), 2.0f);
    EXPECT_FLOAT_EQ(slider_to_value(100, 0, 10), 10.0f);
    EXPECT_FLOAT_EQ(slider_to_value(30, 4, 4), 4.0f);
}

TEST(SwatchColours, ComponentsRoundHalfUpAndClamp)
{
    // 0.5 * 255 is 127.5 and rounds up to 128; 0.25 * 255 is 63.75 and gives 64. NAN goes to 0 but
    // INFINITY to 255.
    struct byte_case {
        float component;
        int byte;
    } cases[] = {{0.5f, 128}, {0.25f, 64}, {1.0f, 255}, {0.0f, 0}, {1.5f, 255}, {-0.5f, 0}, {NAN, 0}, {INFINITY, 255}};
    for (const byte_case& c : cases)
        EXPECT_EQ(colour_component_byte(c.component), c.byte) << c.component;
}

TEST(SwatchColours, BlackbodyFollowsThePlanckianLocus)
{
    // Exact bytes, so a slip in a coefficient or in the rounding is likely to show here.
    EXPECT_EQ(blackbody_colour(6500), (rgb_bytes{255, 251, 255}));
    EXPECT_EQ(blackbody_colour(1000), blackbody_colour(1667));
    EXPECT_EQ(blackbody_colour(40000), blackbody_colour(25000));
    EXPECT_EQ(blackbody_colour(NAN), blackbody_colour(1667));
    // Unlike 40000, which is clamped to the upper end, infinity is replaced by 1667 before the
    // clamp.
    EXPECT_EQ(blackbody_colour(INFINITY), blackbody_colour(1667));
    // low temperatures are red, high ones blue
    EXPECT_GT(blackbody_colour(2000)[0], blackbody_colour(2000)[2]);
    EXPECT_LT(blackbody_colour(20000)[0], blackbody_colour(20000)[2]);
}

} // namespace
} // namespace OstrandWidgets
