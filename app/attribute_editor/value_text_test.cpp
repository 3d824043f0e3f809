// Display formats and the reading of typed texts.
#include "app/attribute_editor/value_text.h"

#include <gtest/gtest.h>

namespace dorevezuvi {
namespace {

TEST(FloatDisplayFormat, FollowsTheMagnitude)
{
    // The rows reach both ends of the decimals' range: 2500 gives 3 - 3 = 0, raised to one
    // decimal, while 1e-12 asks for far more than six and is cut to six. The pair around 100001
    // shows that the exponent form depends on the signed value, not on the magnitude.
    const struct {
        float value;
        const char* format;
        const char* shown;
    } cases[] = {
        {0.0f, "%2.1f", "0.0"},       {1.0f, "%2.1f", "1.0"},         {0.5f, "%.3f", "0.500"},
        {0.05f, "%.4f", "0.0500"},    {-0.05f, "%.4f", "-0.0500"},    {25.0f, "%.2f", "25.00"},
        {250.0f, "%.1f", "250.0"},    {2500.0f, "%.1f", "2500.0"},    {100001.0f, "%.1e", "1.0e+05"},
        {-100001.0f, "%.1f", "-100001.0"}, {1e-12f, "%.6f", "0.000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(float_display_format(c.value), c.format) << c.value;
        EXPECT_EQ(format_float(c.value), c.shown) << c.value;
    }
}

TEST(FloatDisplayFormat, ShowsAStoredNonFiniteValueAsStored)
{
    EXPECT_EQ(format_float(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(format_float(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(format_float(-std::numeric_limits<float>::infinity()), "-inf");
}

TEST(ParseFloatText, TakesOneWholeFiniteNumber)
{
    // Hexadecimal passes because strtod accepts it. A leading blank is skipped by the parser, but
    // a trailing one is left over and refuses the text, as does the comma, which is no decimal
    // point in the C locale. 1e999 already overflows the double, 1e39 only the float, and 3.4e38
    // still fits.
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"5", 5.0f},       {" 0.25", 0.25f}, {"-3e2", -300.0f}, {"0x10", 16.0f},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1.5x", std::nullopt}, {"1.5 ", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"-infinity", std::nullopt}, {"1e999", std::nullopt},
        {"1e39", std::nullopt}, {"3.4e38", 3.4e38f}, {"1,5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_float_text(c.text), c.value) << c.text;
}

TEST(ParseIntegerText, TakesOneWholeBaseTenInteger)
{
    // The base is fixed at ten, so "010" is ten rather than octal eight, and "0x10" stops after
    // its first zero and is refused. Twenty nines overflow and come back as the largest int64
    // instead of being refused.
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"7", 7}, {" -3", -3}, {"+12", 12}, {"010", 10}, {"", std::nullopt}, {"1.5", std::nullopt},
        {"0x10", std::nullopt}, {"12a", std::nullopt}, {"99999999999999999999", INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_integer_text(c.text), c.value) << c.text;
}

TEST(SpinFields, ReadTheLeadingNumberAndWriteTheirFormats)
{
    // Unlike the parse functions, the spin readers accept trailing letters, but a text that starts
    // with a letter gives 0.
    EXPECT_EQ(read_float_field("2.5abc"), 2.5f);
    EXPECT_EQ(read_float_field("letters"), 0.0f);
    EXPECT_EQ(read_int_field("7"), 7.0f);
    EXPECT_EQ(read_int_field("x7"), 0.0f);
    // 0.125 is exact in binary, so the expected text involves no rounding.
    EXPECT_EQ(write_float_field(0.125f), "0.1250");
    EXPECT_EQ(write_int_field(2.9f), "2");
    EXPECT_EQ(write_int_field(-2.9f), "-2");
    // far outside the int32 range, or no number: no undefined conversion
    EXPECT_EQ(write_int_field(1e30f), "2147483647");
    EXPECT_EQ(write_int_field(-1e30f), "-2147483648");
    EXPECT_EQ(write_int_field(std::numeric_limits<float>::quiet_NaN()), "0");
}

} // namespace
} // namespace dorevezuvi
