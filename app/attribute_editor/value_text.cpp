// Field texts of the attribute controls.
#include "app/attribute_editor/value_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace dorevezuvi {

namespace {

// Numbers are read and written in the C syntax whatever the user's locale says.
locale_t c_locale()
{
    // Made once, on the first call, and kept for the life of the program; the language makes this
    // first initialisation safe between threads.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

std::string printf_text(const char* format, double value)
{
    // uselocale changes the calling thread alone, so other threads keep their locale while this
    // one formats; the previous locale has to be put back before returning.
    const locale_t previous = uselocale(c_locale());
    // Ample for a float in any format used here: the lowest float in "%.4f" takes 45 characters, a
    // sign, 39 digits, the point and four decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    uselocale(previous);
    return buffer;
}

} // namespace

std::string float_display_format(float value)
{
    // Tested first, because converting the logarithm of an infinity or a NaN to int below would be
    // undefined.
    if (!std::isfinite(value))
        return "%.1f";
    if (value == 0.0f || value == 1.0f)
        return "%2.1f";
    const float magnitude = std::max(std::fabs(value), 1e-9f);
    // The cast drops the fraction toward zero: 25 has logarithm 1.39, cut to 1, giving two
    // decimals; 0.05 has -1.3, cut to -1, giving four.
    int digits = 3 - static_cast<int>(std::log10(magnitude));
    digits = std::min(std::max(digits, 1), 6);
    return "%." + std::to_string(digits) + (value > 100000.0f ? "e" : "f");
}

std::string format_float(float value) { return printf_text(float_display_format(value).c_str(), value); }

std::string format_int(std::int32_t value) { return std::to_string(value); }

std::optional<float> parse_float_text(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double number = strtod_l(begin, &end, c_locale());
    // The last test catches a zero byte inside the string: parsing stops there as if at the end,
    // though text.size() reaches further.
    if (end == begin || *end != '\0' || end != begin + text.size())
        return std::nullopt;
    // Both widths are checked below, since 1e39 is finite as a double but not as a float.
    const float value = static_cast<float>(number);
    if (!std::isfinite(number) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parse_integer_text(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long number = strtoll_l(begin, &end, 10, c_locale());
    if (end == begin || *end != '\0' || end != begin + text.size())
        return std::nullopt;
    return static_cast<std::int64_t>(number); // out of range reads as the nearest end
}

float read_float_field(const std::string& text)
{
    char* end = nullptr;
    const double number = strtod_l(text.c_str(), &end, c_locale());
    // An untouched end pointer means no number was found; otherwise whatever follows the number is
    // ignored.
    return end == text.c_str() ? 0.0f : static_cast<float>(number);
}

float read_int_field(const std::string& text)
{
    char* end = nullptr;
    const long long number = strtoll_l(text.c_str(), &end, 10, c_locale());
    return end == text.c_str() ? 0.0f : static_cast<float>(number);
}

std::int32_t truncate_to_int32(double value)
{
    // A NaN compares false with both bounds, so without this test it would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        return 0;
    // A double holds both int32 limits exactly, so the comparisons are exact and only values
    // strictly between them reach the cast.
    if (value <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::string write_float_field(float value) { return printf_text("%.4f", value); }

std::string write_int_field(float value) { return std::to_string(truncate_to_int32(value)); }

} // namespace dorevezuvi
