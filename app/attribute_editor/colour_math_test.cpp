// The colour picker's arithmetic.
#include "app/attribute_editor/colour_math.h"

#include <cmath>

#include <gtest/gtest.h>

namespace dorevezuvi {
namespace {

// Checks the picker's arithmetic on fixed inputs, mostly starting from this colour, which has hue
// 0, saturation 0.8 and value 1. Refusals, clamping and rounding to whole numbers are compared
// exactly, while hues recovered from RGB are mostly given a tolerance. The tests change no shared
// state, so their order does not matter.
const colour_t start_colour{{1.0f, 0.2f, 0.2f}};

TEST(ColourRows, ANewPanelShowsItsStartColour)
{
    // In row order: 0.2 * 255 is 51 for green and blue, and saturation and value are shown as
    // percentages.
    const int expected[] = {255, 51, 51, 0, 80, 100};
    for (int row = 0; row < colour_row_count; ++row)
        EXPECT_EQ(colour_row_number(colour_row(row), start_colour), expected[row]) << row;
    EXPECT_EQ(colour_hex_text(start_colour), "ff3333");
}

TEST(Hsv, RoundTripsAndKnownColours)
{
    // Magenta covers the negative hue that is moved up by 360; grey and black cover the colours
    // without a hue, where 0 is expected.
    const struct {
        colour_t rgb;
        hsv_t hsv;
    } cases[] = {
        {{{1, 0, 0}}, {0, 1, 1}},       {{{0, 1, 0}}, {120, 1, 1}},  {{{0, 0, 1}}, {240, 1, 1}},
        {{{1, 0, 1}}, {300, 1, 1}},     {{{0.5f, 0.5f, 0.5f}}, {0, 0, 0.5f}}, {{{0, 0, 0}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const hsv_t hsv = rgb_to_hsv(c.rgb);
        EXPECT_FLOAT_EQ(hsv.h, c.hsv.h);
        EXPECT_FLOAT_EQ(hsv.s, c.hsv.s);
        EXPECT_FLOAT_EQ(hsv.v, c.hsv.v);
        const colour_t back = hsv_to_rgb(hsv.h, hsv.s, hsv.v);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], c.rgb[i], 1e-6f);
    }
    // A hue that is no number gives the grey of the value, even at full saturation.
    EXPECT_EQ(hsv_to_rgb(std::nanf(""), 1, 0.5f), (colour_t{{0.5f, 0.5f, 0.5f}}));
    EXPECT_EQ(hsv_to_rgb(360.0f, 1, 1), (colour_t{{1, 0, 0}}));
}

TEST(CommitColourRow, ClampsRefusesAndKeepsAHueForBlack)
{
    const colour_commit_t red = commit_colour_row(colour_row::red, "300", start_colour);
    EXPECT_EQ(red.kind, colour_commit_t::unchanged); // 300 clamps to 255, which red already is
    EXPECT_EQ(commit_colour_row(colour_row::green, "letters", start_colour).kind, colour_commit_t::refused);
    EXPECT_EQ(commit_colour_row(colour_row::green, "nan", start_colour).kind, colour_commit_t::refused);
    EXPECT_EQ(commit_colour_row(colour_row::green, "inf", start_colour).kind, colour_commit_t::refused);

    const colour_commit_t hue = commit_colour_row(colour_row::hue, "120", colour_t{{0, 0, 0}});
    ASSERT_EQ(hue.kind, colour_commit_t::changed);
    // The hue survives on black because saturation and value were raised from 0 to a millionth,
    // which the next two checks still see as 0.
    EXPECT_EQ(colour_row_number(colour_row::hue, hue.colour), 120);
    EXPECT_EQ(colour_row_number(colour_row::saturation, hue.colour), 0);
    EXPECT_EQ(colour_row_number(colour_row::value, hue.colour), 0);

    const colour_commit_t zero = commit_colour_row(colour_row::saturation, "0", start_colour);
    // Exactly 0: a typed saturation is not raised to the tiny amount.
    EXPECT_EQ(rgb_to_hsv(zero.colour).s, 0.0f);

    // a shown number taken back sets the value to what is shown
    const colour_commit_t shown = commit_colour_row(colour_row::red, "31", colour_t{{0.123f, 0, 0}});
    EXPECT_EQ(shown.kind, colour_commit_t::changed);
    EXPECT_FLOAT_EQ(shown.colour[0], 31.0f / 255.0f);
}

TEST(CommitColourHex, TakesExactlySixHexDigits)
{
    const colour_commit_t upper = commit_colour_hex("ABCDEF", start_colour);
    ASSERT_EQ(upper.kind, colour_commit_t::changed);
    EXPECT_FLOAT_EQ(upper.colour[0], 171.0f / 255.0f);
    EXPECT_EQ(commit_colour_hex("ff3333", start_colour).kind, colour_commit_t::unchanged);
    // In turn: too short, too long, no hex digits, six characters broken by a space, and empty.
    for (const char* refused : {"abcde", "abcdefa", "ghijkl", "12 34x", ""})
        EXPECT_EQ(commit_colour_hex(refused, start_colour).kind, colour_commit_t::refused) << refused;
}

TEST(ColourSliders, LeftEndOfSaturationIsTinyNotZero)
{
    const colour_t s = colour_from_slider(colour_row::saturation, 0, 255, start_colour);
    // The tolerance is needed because floats just below 1 lie about 6e-8 apart, so a saturation of
    // a millionth cannot come back exactly.
    EXPECT_NEAR(rgb_to_hsv(s).s, 0.000001f, 1e-7f);
    EXPECT_EQ(colour_from_slider(colour_row::red, 51, 255, start_colour)[0], 51.0f / 255.0f);
    EXPECT_EQ(colour_slider_position(colour_row::hue, colour_t{{0, 1, 0}}), 120);
    // a stored colour outside [0, 1] or no number keeps the sliders in range
    EXPECT_EQ(colour_slider_position(colour_row::red, colour_t{{7.0f, 0, 0}}), 255);
    EXPECT_EQ(colour_slider_position(colour_row::red, colour_t{{std::nanf(""), 0, 0}}), 0);
    EXPECT_EQ(colour_row_number(colour_row::green, colour_t{{0, -3.0f, 0}}), 0);
}

TEST(Wheel, RingAndSquare)
{
    EXPECT_EQ(wheel_part_at(70, 0, 75, 78), wheel_part::ring);
    EXPECT_EQ(wheel_part_at(0, 0, 75, 78), wheel_part::square);
    // The distance is about 54.1, short of the ring's inner edge at 57, and 45 lies beyond the
    // square's half side of 39.
    EXPECT_EQ(wheel_part_at(30, 45, 75, 78), wheel_part::none); // in the hole, outside the square
    EXPECT_EQ(wheel_part_at(80, 0, 75, 78), wheel_part::none);
    const colour_t right = *colour_from_ring(70, 0, start_colour);
    EXPECT_NEAR(rgb_to_hsv(right).h, 0.0f, 1e-4f);
    const colour_t below = *colour_from_ring(0, 70, start_colour);
    // Screen y grows downward, so a point below the centre is a quarter turn clockwise from the
    // right.
    EXPECT_NEAR(rgb_to_hsv(below).h, 90.0f, 1e-3f);
    EXPECT_FALSE(colour_from_ring(0, 0, start_colour));
    const colour_t corner = colour_from_square(38.5f, 38.5f, 78, 78, start_colour);
    EXPECT_EQ(corner, hsv_to_rgb(0, 1, 1));
    // Column 0 has no saturation and row 77 has full value, hence white; row 0 has no value, hence
    // black at any saturation.
    EXPECT_EQ(square_pixel(0, 0, 77, 78, 78), (colour_t{{255, 255, 255}}));
    EXPECT_EQ(square_pixel(0, 77, 0, 78, 78), (colour_t{{0, 0, 0}}));
}

TEST(Strips, PickTheSlotUnderThePress)
{
    EXPECT_EQ(strip_index(199, 200, 8), 7u);
    EXPECT_EQ(strip_index(24, 200, 8), 0u);
    // 3 / 8 is 0 in integers, so the slot width is raised to 1 and x = 5 falls in slot 5, although
    // it lies outside the strip.
    EXPECT_EQ(strip_index(5, 3, 8), 5u); // slots at least one pixel wide
    EXPECT_EQ(strip_index(500, 3, 8), 7u);
}

TEST(ColourHistory, KeepsTheLastNine)
{
    std::vector<colour_t> history;
    for (int i = 0; i < 11; ++i)
        append_colour_history(history, colour_t{{float(i) / 10.0f, 0, 0}});
    ASSERT_EQ(history.size(), 9u);
    // The tenth and eleventh additions each drop the oldest entry, 0 and then 0.1, so 0.2 is in
    // front.
    EXPECT_EQ(history.front()[0], 0.2f);
    EXPECT_EQ(history.back()[0], 1.0f);
    append_colour_history(history, colour_t{{1.0f, 0, 0}}); // the newest again adds nothing
    EXPECT_EQ(history.size(), 9u);
}

} // namespace
} // namespace dorevezuvi
