// The number rules of the numeric controls, free of the toolkit: checked printf formats, reading typed
// numbers, clamping to a descriptor's range, unit conversion to SI, the shown text and slider position,
// and the swatch colours of the colour controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "widgets/kx/units.h"
#include "widgets/params/param_descriptors.h"

namespace OstrandWidgets {

// The largest values, which stand for "no value" and show as "-".
constexpr float no_float_value = 3.4028235e38f;
constexpr double no_double_value = 1.7976931348623157e308;
constexpr int no_int_value = 2147483647;

enum class number_kind { floating, integer };

// The format when it holds exactly one conversion of the kind (f, e, g, F, E, G; or d, i) with optional
// flags, width and precision (each at most two digits) and no length modifier; "%%" may stand anywhere.
// Anything else gives "%.2f" or "%i".
std::wstring checked_number_format(const std::wstring& format, number_kind kind);
// The descriptor's "format" checked as above.
std::wstring descriptor_number_format(const parameter_map& descriptor, number_kind kind);

// The longest leading decimal number of the text (leading blanks skipped); `number` is kept when no number
// can be read, when it is out of range, or when it reads as infinite or not a number.
bool read_double_text(const std::wstring& text, double& number);
// A base-10 integer; kept the same way, and also when it lies outside the int range.
bool read_int_text(const std::wstring& text, int& number);

struct shown_number {
    std::wstring text;
    int position = 0; // slider position, 0..100 for float and double
};

// SI value -> the field's text (in the display unit) and the slider position of the clamped value. A value
// is clamped to "min" and "max" where present, but not when both are present with min > max.
shown_number format_float_value(const parameter_map& descriptor, float x, const kx::unit_system_t* units);
shown_number format_double_value(const parameter_map& descriptor, double x, const kx::unit_system_t* units);
shown_number format_int_value(const parameter_map& descriptor, int n, const kx::unit_system_t* units);

// Display unit -> SI, through the system's own record and then, for a system other than "SI", the table's SI
// record. A factor of 0 converts nothing.
double convert_to_si_double(const kx::unit_system_t& units, double x, const std::wstring& unit);
float convert_to_si_float(const kx::unit_system_t& units, float x, const std::wstring& unit);
// Converted in double, rounded and clamped to the int range.
int convert_to_si_int(const kx::unit_system_t& units, int n, const std::wstring& unit);

// A typed text read as the descriptor's "type" ("float", "double", "int"), converted to SI and shown again;
// `numeric` is false (and the text returned unchanged) for any other type.
shown_number normalise_numeric_text(const parameter_map& descriptor, const std::wstring& text,
                                    const kx::unit_system_t* units, bool* numeric = nullptr);

// min + (max - min) * position / 100; min when min equals max.
float slider_to_value(int position, float min, float max);

using rgb_bytes = std::array<std::uint8_t, 3>;
// A colour component 0..1 as a byte, rounded half up; outside values are clamped and NaN is 0.
std::uint8_t colour_component_byte(float component);
// The swatch of a black body at `kelvin` (clamped to 1667..25000; not a number draws as 1667).
rgb_bytes blackbody_colour(float kelvin);

} // namespace OstrandWidgets
