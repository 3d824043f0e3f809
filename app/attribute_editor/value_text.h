// How the attribute controls write values into their fields and read typed text back. Reading refuses
// whatever is not one whole finite number, so that no typed text can put a NaN or an infinity into a node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dorevezuvi {

// The printf format a float is shown in: "%2.1f" for 0 and 1, else three significant places before
// and after the point, between one and six decimals, and one-decimal exponent form above 100000.
// A stored NaN or infinity is shown as stored, with "%.1f".
std::string float_display_format(float value);
// The value written with its display format.
std::string format_float(float value);
std::string format_int(std::int32_t value);

// The whole text as a number in the C syntax (leading blanks allowed, nothing after it); refused when it
// is not one, or when it is not finite as a float.
std::optional<float> parse_float_text(const std::string& text);
// The whole text as a base-10 integer, held to the int64 range; refused when it is not one.
std::optional<std::int64_t> parse_integer_text(const std::string& text);

// What a spin control starts from: the number the text begins with, or 0.
float read_float_field(const std::string& text);
float read_int_field(const std::string& text);
// What a spin control writes: four decimals, or the value truncated toward zero as an integer (held
// to the int32 range, a NaN as 0).
std::string write_float_field(float value);
std::string write_int_field(float value);

// An int32 made from a float by truncation toward zero, held to the int32 range; NaN gives 0.
std::int32_t truncate_to_int32(double value);

} // namespace dorevezuvi
