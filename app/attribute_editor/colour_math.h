// The colour picker's arithmetic apart from its windows: hue, saturation and value, the numbers its
// fields show, what a typed text, a slider or a press on the wheel makes of the colour, the swatch strips
// and the history that the colour popups share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "object_model/sml.h"

namespace dorevezuvi {

using colour_t = sml::float3;

struct hsv_t {
    float h = 0.0f; // degrees, 0 to 360
    float s = 0.0f;
    float v = 0.0f;
};
hsv_t rgb_to_hsv(const colour_t& colour);
colour_t hsv_to_rgb(float h, float s, float v);

// x rounded half up after it was held to [0, high]; a NaN gives 0.
int round_half_up(float x, float high);

// The six rows of the picker, top to bottom.
enum class colour_row { red, green, blue, hue, saturation, value };
constexpr int colour_row_count = 6;
// The row's slider maximum: 360 for the hue, 255 for the others.
int colour_slider_max(colour_row row);
// The number the row's field shows and the position its slider takes.
int colour_row_number(colour_row row, const colour_t& colour);
int colour_slider_position(colour_row row, const colour_t& colour);
// "%02x%02x%02x" of the three channels as numbers from 0 to 255.
std::string colour_hex_text(const colour_t& colour);

// What committing a field makes of the colour: refused (the field shows the colour again), unchanged,
// or a new colour that is stored and reported.
struct colour_commit_t {
    enum kind_t { refused, unchanged, changed } kind = refused;
    colour_t colour{};
};
colour_commit_t commit_colour_row(colour_row row, const std::string& text, const colour_t& colour);
colour_commit_t commit_colour_hex(const std::string& text, const colour_t& colour);
// A row's slider at `position` of `maximum`: the colour it gives (stored without comparing).
colour_t colour_from_slider(colour_row row, int position, int maximum, const colour_t& colour);

// The wheel: a press at (dx, dy) from the panel's centre lies on the ring of outer radius `radius`, on
// the square of side `square`, or on neither.
enum class wheel_part { none, ring, square };
wheel_part wheel_part_at(float dx, float dy, float radius, int square);
// The hue of a point of the ring (0 to the right, growing clockwise on the screen); nothing at the centre.
std::optional<colour_t> colour_from_ring(float dx, float dy, const colour_t& colour);
colour_t colour_from_square(float dx, float dy, int square_width, int square_height, const colour_t& colour);
// Pixel (column, row) of the saturation-value square of a hue, each channel times 255 truncated.
colour_t square_pixel(float hue, int column, int row, int width, int height);

// The slot of a strip of `count` swatches over `width` pixels that a press at x falls in.
std::size_t strip_index(int x, int width, std::size_t count);

// The history every colour popup shares: newest last, at most nine between two openings.
void append_colour_history(std::vector<colour_t>& history, const colour_t& colour);

} // namespace dorevezuvi
