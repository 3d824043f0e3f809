// The number rules of the numeric controls (see number_text.h).
#include "widgets/params/controls/number_text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "widgets/params/param_lookups.h"

namespace OstrandWidgets {
namespace {

// Turns SI values into the text and slider position of a numeric field, and typed text back into
// SI values, without keeping any state between calls. A value on its way out is tested for the
// no-value marks, clamped, placed on the slider, converted to the display unit and printed through
// a checked format, in that order. Typed text is read, converted to SI and sent through the same
// outgoing path, so the user sees the clamped and rounded result. The readers leave their output
// untouched on failure, so callers load it with a default first. The swatch colours at the end
// stand apart from this.
constexpr std::size_t max_format_length = 64;

// Reads up to two digits; false when there are more.
bool skip_small_number(const std::wstring& format, std::size_t& at)
{
    // Digits are consumed even past the second, so "999" gives false with `at` behind it. No digit
    // at all is accepted, since width and precision are optional.
    std::size_t digits = 0;
    while (at < format.size() && std::iswdigit(format[at])) {
        ++at;
        ++digits;
    }
    return digits <= 2;
}

std::wstring fallback_format(number_kind kind) { return kind == number_kind::floating ? L"%.2f" : L"%i"; }

// The format must already be checked and its conversion must fit Number: double for the floating
// kind, int for the integer kind. A mismatch is undefined behaviour in swprintf.
template <class Number>
std::wstring print_number(const std::wstring& format, Number value)
{
    // Large enough for the longest checked format: the largest double under "%f" has 309 digits
    // before the point, and a sign, the point, 99 decimals and the literal text of a 64-character
    // format still fit.
    wchar_t buffer[640];
    const int written = std::swprintf(buffer, sizeof buffer / sizeof buffer[0], format.c_str(), value);
    return written < 0 ? std::wstring() : std::wstring(buffer, std::size_t(written));
}

// Without a unit system the unit comes back empty even when the descriptor names one. The callers
// dereference `units` only after finding the unit non-empty, so this is what keeps them from
// following a null pointer.
std::wstring descriptor_unit(const parameter_map& descriptor, const kx::unit_system_t* units)
{
    std::wstring unit;
    if (units)
        get_param_string("unit", descriptor, unit);
    return unit;
}

int position_in_range(double x, double min, double max)
{
    // Equal bounds include the descriptor with neither bound, where both stay 0; dividing by that
    // range must be avoided.
    if (min == max || !std::isfinite(min) || !std::isfinite(max))
        return 0;
    const double position = (x - min) / (max - min) * 100.0;
    // Written as a negation so that not a number also gives 0. The cast below drops the fraction:
    // 1 in the range 0..3 is position 33.
    if (!(position > 0))
        return 0;
    return position >= 100 ? 100 : int(position);
}

template <class Number>
Number clamp_to_range(Number x, bool has_min, Number min, bool has_max, Number max)
{
    // With crossed bounds the two tests would work against each other: for min 5 and max 1, a 3
    // would be raised to 5 and then cut to 1.
    if (has_min && has_max && min > max)
        return x;
    if (has_min && x < min)
        x = min;
    if (has_max && x > max)
        x = max;
    return x;
}

// Rounded and clamped to the int range; not a number keeps the fallback.
int rounded_int(double x, int fallback)
{
    if (std::isnan(x))
        return fallback;
    // Halves go away from zero: 1.5 becomes 2 and -1.5 becomes -2. The limits are tested while x
    // is still a double, because casting one outside the int range is undefined.
    x = std::round(x);
    if (x <= INT_MIN)
        return INT_MIN;
    return x >= INT_MAX ? INT_MAX : int(x);
}

// Only the table's systems convert, as the display direction does.
bool known_system(const kx::unit_system_t& units)
{
    return kx::get_unit_table().count(units.name) != 0;
}

} // namespace

// Walks the format and counts its conversions. The count matters because print_number passes
// exactly one argument: a second conversion or a "*" width would read an argument that is not
// there, and "%s" would read a number as a pointer.
std::wstring checked_number_format(const std::wstring& format, number_kind kind)
{
    if (format.size() > max_format_length)
        return fallback_format(kind);
    const std::wstring accepted = kind == number_kind::floating ? L"feEgG" : L"di";
    int conversions = 0;
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != L'%')
            continue;
        // Steps onto the character after the percent sign. A second percent sign is literal text
        // and is not counted, so "%.1f%%" holds one conversion.
        ++at;
        if (at < format.size() && format[at] == L'%')
            continue;
        // wcschr also finds the zero that ends its list, hence the separate test against 0. A
        // leading 0 is taken here as a flag, so "%012.4e" leaves 12 as the width.
        while (at < format.size() && std::wcschr(L"-+ #0", format[at]) && format[at] != 0)
            ++at;
        if (!skip_small_number(format, at))
            return fallback_format(kind);
        if (at < format.size() && format[at] == L'.') {
            ++at;
            if (!skip_small_number(format, at))
                return fallback_format(kind);
        }
        // A format that ends inside a conversion fails here, and so does a length modifier: the l
        // of "%lf" is not among the accepted letters.
        if (at >= format.size() || accepted.find(format[at]) == std::wstring::npos)
            return fallback_format(kind);
        ++conversions;
    }
    return conversions == 1 ? format : fallback_format(kind);
}

std::wstring descriptor_number_format(const parameter_map& descriptor, number_kind kind)
{
    std::wstring format;
    if (!get_param_string("format", descriptor, format))
        return fallback_format(kind);
    return checked_number_format(format, kind);
}

bool read_double_text(const std::wstring& text, double& number)
{
    const wchar_t* start = text.c_str();
    // wcstod skips blanks by itself, but the spelling checks below need the first real character.
    while (*start && std::iswspace(*start))
        ++start;
    // decimal numbers only: no hexadecimal, infinity or not-a-number spellings
    const wchar_t* digits = start + (*start == L'+' || *start == L'-' ? 1 : 0);
    // Looking at digits[1] stays inside the string: after a point it is at worst the terminating
    // zero.
    if (!(std::iswdigit(*digits) || (*digits == L'.' && std::iswdigit(digits[1]))))
        return false;
    if (digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X'))
        return false; // "0x.." would read as hexadecimal; take it as 0
    // The library sets errno on a range error but does not clear it on success, so an ERANGE left
    // by an earlier call would reject a good number.
    errno = 0;
    wchar_t* end = nullptr;
    const double read = std::wcstod(start, &end);
    if (end == start || errno == ERANGE || !std::isfinite(read))
        return false;
    number = read;
    return true;
}

bool read_int_text(const std::wstring& text, int& number)
{
    errno = 0;
    wchar_t* end = nullptr;
    const long read = std::wcstol(text.c_str(), &end, 10);
    // Where long is wider than int, the two bounds catch 99999999999; where both have 32 bits,
    // ERANGE does. Reading stops at the first character that is no digit, so "7.9" gives 7.
    if (end == text.c_str() || errno == ERANGE || read < INT_MIN || read > INT_MAX)
        return false;
    // "-" alone or blanks read nothing
    number = int(read);
    return true;
}

// The bounds and x are all in SI, so clamping and slider placing must come before the unit
// conversion. In the US system a stored 100 with unit °C is placed as 100 and printed as 212.00.
shown_number format_float_value(const parameter_map& descriptor, float x, const kx::unit_system_t* units)
{
    // Tested before the clamp; otherwise a descriptor with max 10 would show the no-value mark as
    // 10.00.
    if (x == no_float_value || x == -no_float_value || std::isnan(x))
        return {L"-", 0};
    float min = 0, max = 0;
    const bool has_min = get_param_float("min", descriptor, min);
    const bool has_max = get_param_float("max", descriptor, max);
    x = clamp_to_range(x, has_min, min, has_max, max);
    shown_number shown;
    shown.position = position_in_range(x, min, max);
    const std::wstring unit = descriptor_unit(descriptor, units);
    if (!unit.empty())
        x = kx::convert_unit_value_float(*units, x, unit);
    shown.text = print_number(descriptor_number_format(descriptor, number_kind::floating), double(x));
    return shown;
}

shown_number format_double_value(const parameter_map& descriptor, double x, const kx::unit_system_t* units)
{
    if (x == no_double_value || x == -no_double_value || std::isnan(x))
        return {L"-", 0};
    double min = 0, max = 0;
    const bool has_min = get_param_double("min", descriptor, min);
    const bool has_max = get_param_double("max", descriptor, max);
    x = clamp_to_range(x, has_min, min, has_max, max);
    shown_number shown;
    shown.position = position_in_range(x, min, max);
    const std::wstring unit = descriptor_unit(descriptor, units);
    if (!unit.empty())
        x = kx::convert_unit_value(*units, x, unit);
    shown.text = print_number(descriptor_number_format(descriptor, number_kind::floating), x);
    return shown;
}

shown_number format_int_value(const parameter_map& descriptor, int n, const kx::unit_system_t* units)
{
    if (n == no_int_value || n == -no_int_value)
        return {L"-", 0};
    int min = 0, max = 0;
    const bool has_min = get_param_int("min", descriptor, min);
    const bool has_max = get_param_int("max", descriptor, max);
    n = clamp_to_range(n, has_min, min, has_max, max);
    shown_number shown;
    shown.position = position_in_range(n, min, max);
    const std::wstring unit = descriptor_unit(descriptor, units);
    // Converted in double and rounded, since a factor may be a fraction: with unit kW in SI, 5000
    // is shown as 5.
    if (!unit.empty())
        n = rounded_int(kx::convert_unit_value(*units, double(n), unit), n);
    shown.text = print_number(descriptor_number_format(descriptor, number_kind::integer), n);
    return shown;
}

// Inverts shown = value * factor + offset. The system's own record is undone first; for any other
// system than SI, the SI record then takes the result the rest of the way, so 212 typed in US for
// °C comes out as about 100.
double convert_to_si_double(const kx::unit_system_t& units, double x, const std::wstring& unit)
{
    if (!known_system(units))
        return x;
    const double factor = kx::unit_record_factor(units, unit);
    if (factor != 0)
        x = (x - kx::unit_record_offset(units, unit)) / factor;
    // For SI the first step has already used this record. A second pass would turn 150 cm into
    // 0.015 instead of 1.5.
    if (units.name != L"SI") {
        const double si_factor = kx::get_unit_factor(unit, L"SI");
        if (si_factor != 0)
            x = (x - kx::get_unit_offset(unit, L"SI")) / si_factor;
    }
    return x;
}

float convert_to_si_float(const kx::unit_system_t& units, float x, const std::wstring& unit)
{
    if (!known_system(units))
        return x;
    // Factors and offsets are narrowed before use, so the arithmetic stays in float and the test
    // against 0 sees the narrowed factor.
    const float factor = float(kx::unit_record_factor(units, unit));
    if (factor != 0)
        x = (x - float(kx::unit_record_offset(units, unit))) / factor;
    if (units.name != L"SI") {
        const float si_factor = float(kx::get_unit_factor(unit, L"SI"));
        if (si_factor != 0)
            x = (x - float(kx::get_unit_offset(unit, L"SI"))) / si_factor;
    }
    return x;
}

int convert_to_si_int(const kx::unit_system_t& units, int n, const std::wstring& unit)
{
    // With SI, 150 cm is 1.5 and becomes 2. A result beyond the int range ends at its limit, and
    // one that is not a number gives n back.
    return rounded_int(convert_to_si_double(units, double(n), unit), n);
}

shown_number normalise_numeric_text(const parameter_map& descriptor, const std::wstring& text,
                                    const kx::unit_system_t* units, bool* numeric)
{
    const std::string type = param_narrow_string("type", descriptor);
    const std::wstring unit = descriptor_unit(descriptor, units);
    if (numeric)
        *numeric = true;
    // the "no value" marker left as it is stays no value
    const bool no_value = text == L"-";
    if (type == "float") {
        float fallback = 0;
        get_param_float("default", descriptor, fallback);
        double x = no_value ? double(no_float_value) : fallback;
        // When nothing can be read, x keeps the default or the no-value mark. Both are SI values
        // already, and the && keeps them from being converted.
        if (read_double_text(text, x) && !unit.empty())
            x = convert_to_si_double(*units, x, unit);
        // a number beyond the float range stands for no value rather than infinity
        const float narrowed = std::fabs(x) > no_float_value ? (x > 0 ? no_float_value : -no_float_value) : float(x);
        return format_float_value(descriptor, narrowed, units);
    }
    if (type == "double") {
        double x = 0;
        get_param_double("default", descriptor, x);
        if (no_value)
            x = no_double_value;
        if (read_double_text(text, x) && !unit.empty())
            x = convert_to_si_double(*units, x, unit);
        return format_double_value(descriptor, x, units);
    }
    if (type == "int") {
        int n = 0;
        get_param_int("default", descriptor, n);
        if (no_value)
            return format_int_value(descriptor, no_int_value, units);
        if (read_int_text(text, n) && !unit.empty())
            n = convert_to_si_int(*units, n, unit);
        return format_int_value(descriptor, n, units);
    }
    if (numeric)
        *numeric = false;
    return {text, 0};
}

float slider_to_value(int position, float min, float max)
{
    if (min == max)
        return min;
    return min + (max - min) * (float(position) / 100.0f);
}

std::uint8_t colour_component_byte(float component)
{
    // The negation sends not a number to 0 as well; infinity passes on to the next test and gives
    // 255.
    if (!(component > 0))
        return 0;
    if (component >= 1)
        return 255;
    // 0.5 gives 127.5 and rounds up to 128. Components here are below 1, so the result cannot pass
    // 255 and wrap in the byte.
    const float c = component * 255.0f;
    const float whole = std::floor(c);
    return std::uint8_t(int(whole) + (c - whole >= 0.5f ? 1 : 0));
}

rgb_bytes blackbody_colour(float kelvin)
{
    // Infinity is replaced together with not a number, so it draws as 1667 and not as 25000.
    double t = std::isfinite(kelvin) ? double(kelvin) : 1667.0;
    t = t < 1667.0 ? 1667.0 : (t > 25000.0 ? 25000.0 : t);
    const double t2 = t * t, t3 = t2 * t;
    double x;
    // x and y are chromaticity coordinates on an approximated Planckian locus: x is a polynomial
    // in 1/t, then y a cubic in x. The x fit changes at 4000, the y fit at 2222 and 4000, so 3000
    // takes the first x formula and the second set of y coefficients.
    if (t <= 4000)
        x = -0.2661239e9 / t3 - 0.234358e6 / t2 + 0.8776956e3 / t + 0.17991;
    else
        x = -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.24039;
    double a, b, c, d;
    if (t <= 2222) {
        a = -1.1063814; b = -1.3481102; c = 2.18555832; d = -0.20219683;
    } else if (t <= 4000) {
        a = -0.9549476; b = -1.37418593; c = 2.09137015; d = -0.16748867;
    } else {
        a = 3.081758; b = -5.8733867; c = 3.75112997; d = -0.37001483;
    }
    const float fx = float(x);
    const float fy = float(a * x * x * x + b * x * x + c * x + d);
    // Chromaticity becomes XYZ with Y fixed at 1, which is why the Y term in each row below is a
    // bare constant.
    const float X = fx / fy, Z = (1.0f - fx - fy) / fy;
    const float linear[3] = {3.24156f * X - 1.53767f - 0.4987f * Z, -0.9692f * X + 1.87589f + 0.04155f * Z,
                             0.05562f * X - 0.20396f + 1.05686f * Z};
    rgb_bytes bytes{};
    // The linear components become bytes without a gamma curve; those below 0 or above 1 are
    // clamped on the way.
    for (int i = 0; i < 3; ++i)
        bytes[i] = colour_component_byte(linear[i]);
    return bytes;
}

} // namespace OstrandWidgets
