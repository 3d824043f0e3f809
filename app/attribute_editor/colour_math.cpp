// Colour picker arithmetic.
#include "app/attribute_editor/colour_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/attribute_editor/value_text.h"

namespace dorevezuvi {

namespace {

// Converts between RGB and hue, saturation and value, and makes colours of typed text, slider
// positions and presses on the wheel. A colour is kept as RGB alone, so an edit of hue, saturation
// or value first derives all three from the given colour, replaces what was edited and converts
// back. Grey and black carry no hue in RGB, so most such edits put this small amount in place of a
// zero saturation or value and the hue outlives the round trip. Numbers, slider positions and hex
// digits for display go through round_half_up. Nothing here holds state; the history is the
// caller's vector, changed in place.
constexpr float tiny = 0.000001f;

float or_tiny(float x) { return x == 0.0f ? tiny : x; }

float clamp01(float x) { return x < 0.0f ? 0.0f : (x < 1.0f ? x : 1.0f); }

} // namespace

// A grey has d = 0 and keeps hue and saturation 0, which also spares black a division by zero. For
// {1, 0.2, 0.2}, d is 0.8, giving saturation 0.8, value 1 and hue 0.
hsv_t rgb_to_hsv(const colour_t& c)
{
    const float r = c[0], g = c[1], b = c[2];
    const float high = std::max(std::max(r, g), b);
    const float low = std::min(std::min(r, g), b);
    const float d = high - low;
    hsv_t hsv;
    hsv.v = high;
    if (d > 0.0f) {
        hsv.s = d / high;
        float h;
        if (r >= high)
            h = (g - b) / d;
        else if (g >= high)
            h = (b - r) / d + 2.0f;
        else
            h = (r - g) / d + 4.0f;
        hsv.h = 60.0f * h;
        // The hue is negative when red is highest and blue exceeds green: {1, 0, 1} gives -60,
        // which becomes 300.
        if (hsv.h < 0.0f)
            hsv.h += 360.0f;
    }
    return hsv;
}

colour_t hsv_to_rgb(float h, float s, float v)
{
    if (std::isnan(h) || s <= 0.0f)
        return {{v, v, v}};
    // 360 is the same hue as 0. Left alone it would give i = 6 and f = 0, and the default case
    // would return {v, p, v}, magenta instead of red.
    if (h >= 360.0f)
        h = 0.0f;
    const float x = h / 60.0f;
    const int i = static_cast<int>(x);
    const float f = x - float(i);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: return {{v, t, p}};
    case 1: return {{q, v, p}};
    case 2: return {{p, v, t}};
    case 3: return {{p, q, v}};
    case 4: return {{t, p, v}};
    default: return {{v, p, q}};
    }
}

int round_half_up(float x, float high)
{
    // Written as a negation so that a NaN, which fails every comparison, also ends here and never
    // reaches the cast to int.
    if (!(x > 0.0f))
        return 0;
    if (x > high)
        x = high;
    const float n = std::floor(x);
    // The fraction is compared because adding 0.5 first can itself round up: the float just below
    // 0.5 would become 1.
    return static_cast<int>(n) + (x - n >= 0.5f ? 1 : 0);
}

int colour_slider_max(colour_row row) { return row == colour_row::hue ? 360 : 255; }

int colour_row_number(colour_row row, const colour_t& colour)
{
    const hsv_t hsv = rgb_to_hsv(colour);
    switch (row) {
    case colour_row::red: return round_half_up(colour[0] * 255.0f, 255.0f);
    case colour_row::green: return round_half_up(colour[1] * 255.0f, 255.0f);
    case colour_row::blue: return round_half_up(colour[2] * 255.0f, 255.0f);
    case colour_row::hue: return round_half_up(hsv.h, 360.0f);
    case colour_row::saturation: return round_half_up(hsv.s * 100.0f, 100.0f);
    case colour_row::value: return round_half_up(hsv.v * 100.0f, 100.0f);
    }
    return 0;
}

int colour_slider_position(colour_row row, const colour_t& colour)
{
    const hsv_t hsv = rgb_to_hsv(colour);
    const float high = float(colour_slider_max(row));
    float f = 0.0f;
    switch (row) {
    case colour_row::red: f = colour[0]; break;
    case colour_row::green: f = colour[1]; break;
    case colour_row::blue: f = colour[2]; break;
    case colour_row::hue: f = hsv.h / 360.0f; break;
    case colour_row::saturation: f = hsv.s; break;
    case colour_row::value: f = hsv.v; break;
    }
    // Fields and sliders scale differently: a saturation of 0.8 shows as 80 in its field but puts
    // the slider at 204 of 255.
    return round_half_up(f * high, high); // the slider holds its value to its range
}

std::string colour_hex_text(const colour_t& colour)
{
    char text[16];
    // round_half_up holds each number to 0 to 255, so each takes exactly two digits and the text
    // is six characters long.
    std::snprintf(text, sizeof text, "%02x%02x%02x", round_half_up(colour[0] * 255.0f, 255.0f),
                  round_half_up(colour[1] * 255.0f, 255.0f), round_half_up(colour[2] * 255.0f, 255.0f));
    return text;
}

colour_commit_t commit_colour_row(colour_row row, const std::string& text, const colour_t& colour)
{
    colour_commit_t result;
    const auto parsed = parse_float_text(text);
    if (!parsed)
        return result;
    const float x = *parsed;
    const hsv_t hsv = rgb_to_hsv(colour);
    colour_t candidate = colour;
    bool same = false;
    switch (row) {
    case colour_row::red:
    case colour_row::green:
    case colour_row::blue: {
        const int channel = int(row);
        const float value = clamp01(x / 255.0f);
        // Compared exactly with the stored channel, not with the number shown: 0.123 shows as 31,
        // yet typing 31 gives 31/255, about 0.1216, and counts as a change.
        same = value == colour[channel];
        candidate[channel] = value;
        break;
    }
    case colour_row::hue: {
        const float h = x < 0.0f ? 0.0f : std::min(x, 360.0f);
        same = h == hsv.h;
        // Typing 120 for black gives saturation and value of a millionth: both still show as 0,
        // but the hue reads back as 120.
        candidate = hsv_to_rgb(h, or_tiny(hsv.s), or_tiny(hsv.v));
        break;
    }
    case colour_row::saturation: {
        const float s = clamp01(x / 100.0f);
        same = s == hsv.s;
        // A typed 0 is used as it is and gives a true grey, whose hue then reads as 0; the
        // slider's left end keeps the hue instead.
        candidate = hsv_to_rgb(hsv.h, s, or_tiny(hsv.v));
        break;
    }
    case colour_row::value: {
        const float v = clamp01(x / 100.0f);
        same = v == hsv.v;
        candidate = hsv_to_rgb(hsv.h, hsv.s, v);
        break;
    }
    }
    result.kind = same ? colour_commit_t::unchanged : colour_commit_t::changed;
    // An unchanged commit returns the original, so the trip through HSV cannot shift its channels
    // by rounding.
    result.colour = same ? colour : candidate;
    return result;
}

colour_commit_t commit_colour_hex(const std::string& text, const colour_t& colour)
{
    colour_commit_t result;
    if (text.size() != 6)
        return result;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 16);
    // Parsing must reach the terminator: "12 34x" has the right length but stops at the space and
    // is refused.
    if (end == text.c_str() || *end != '\0')
        return result;
    const colour_t candidate{{float((n >> 16) & 255) / 255.0f, float((n >> 8) & 255) / 255.0f, float(n & 255) / 255.0f}};
    result.kind = candidate == colour ? colour_commit_t::unchanged : colour_commit_t::changed;
    result.colour = candidate;
    return result;
}

colour_t colour_from_slider(colour_row row, int position, int maximum, const colour_t& colour)
{
    const float v = float(position), high = float(std::max(maximum, 1));
    const hsv_t hsv = rgb_to_hsv(colour);
    colour_t result = colour;
    switch (row) {
    case colour_row::red:
    case colour_row::green:
    case colour_row::blue: result[int(row)] = v / high; break;
    case colour_row::hue: result = hsv_to_rgb(v * 360.0f / high, or_tiny(hsv.s), or_tiny(hsv.v)); break;
    // The left end gives tiny rather than 0, so dragging there and back does not lose the hue.
    case colour_row::saturation: result = hsv_to_rgb(hsv.h, std::max(v / high, tiny), or_tiny(hsv.v)); break;
    case colour_row::value: result = hsv_to_rgb(hsv.h, hsv.s, std::max(v / high, tiny)); break;
    }
    return result;
}

wheel_part wheel_part_at(float dx, float dy, float radius, int square)
{
    const float distance = std::sqrt(dx * dx + dy * dy);
    // With radius 75 the ring starts at 57. A square of side 78 reaches 55.2 at its corners, so
    // the two do not overlap at these sizes.
    if (radius * 0.76f <= distance && distance <= radius)
        return wheel_part::ring;
    const float half = float(square) / 2.0f;
    if (-half < dx && dx < half && -half < dy && dy < half)
        return wheel_part::square;
    return wheel_part::none;
}

std::optional<colour_t> colour_from_ring(float dx, float dy, const colour_t& colour)
{
    if (dx == 0.0f && dy == 0.0f)
        return std::nullopt;
    float h = std::atan2(dy, dx) * 180.0f / float(M_PI);
    if (h < 0.0f)
        h += 360.0f;
    const hsv_t hsv = rgb_to_hsv(colour);
    return hsv_to_rgb(h, or_tiny(hsv.s), or_tiny(hsv.v));
}

colour_t colour_from_square(float dx, float dy, int square_width, int square_height, const colour_t& colour)
{
    const auto hold = [](float x) { return x < tiny ? tiny : (x < 1.0f ? x : 1.0f); };
    // Dividing by one less than the width makes the outermost pixel centres the ends of the range:
    // at width 78, 38.5 / 77 + 0.5 is 1.
    const float s = hold(dx / float(square_width - 1) + 0.5f);
    const float v = hold(dy / float(square_height - 1) + 0.5f);
    return hsv_to_rgb(rgb_to_hsv(colour).h, s, v);
}

// Uses the same axes as colour_from_square, saturation to the right and value downward, so a press
// picks the colour drawn there. Both sizes must be at least 2, as each divisor is one less.
colour_t square_pixel(float hue, int column, int row, int width, int height)
{
    const colour_t c = hsv_to_rgb(hue, float(column) / float(width - 1), float(row) / float(height - 1));
    return {{std::floor(c[0] * 255.0f), std::floor(c[1] * 255.0f), std::floor(c[2] * 255.0f)}};
}

std::size_t strip_index(int x, int width, std::size_t count)
{
    if (count == 0)
        return 0;
    const int slot = std::max(1, width / int(count));
    const int index = std::max(0, x) / slot;
    // Pixels left over by the integer division belong to the last swatch: with 8 swatches over 203
    // pixels, x = 202 gives 8, held to 7.
    return std::min(std::size_t(index), count - 1);
}

void append_colour_history(std::vector<colour_t>& history, const colour_t& colour)
{
    // Only the newest entry is compared, so a colour used earlier can appear again.
    if (history.empty() || !(history.back() == colour))
        history.push_back(colour);
    if (history.size() >= 10)
        history.erase(history.begin());
}

} // namespace dorevezuvi
