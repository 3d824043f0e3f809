/*
 * Turns the parameter maps of a result grid's rows and columns into titles, cell texts, swatch
 * colours, a row order and a minimum size. A number is taken from the row or the column's default,
 * converted to the shown unit when a unit system is given, and printed through a format that is
 * checked first. Sorting works on key texts, not on typed values, so it reads the numbers back out
 * of them. The functions keep no changing state between calls, so they can be called in any order.
 */
#include "widgets/params/controls/grid_cells.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cwctype>
#include <cwchar>

#include "widgets/kx/vec.h"
#include "widgets/params/param_lookups.h"

namespace OstrandWidgets {
namespace {

std::wstring widen(const std::string& text) { return utf8_to_wide(text); }

std::wstring format_number(const std::string& format, double value)
{
    // An empty format gives an empty text, not the fallback format, so a number column without
    // "format" shows blank cells.
    if (format.empty())
        return std::wstring();
    char buffer[512];
    const int written = std::snprintf(buffer, sizeof(buffer), checked_float_format(format).c_str(), value);
    if (written < 0)
        return std::wstring();
    // snprintf returns the length it wanted to write, which can exceed the buffer. "%.999f" with
    // 1e300 wants 1301 characters; the first 511 are kept.
    return widen(std::string(buffer, std::min<std::size_t>(std::size_t(written), sizeof(buffer) - 1)));
}

// A whole text that reads as a number, the way the toolkit's ToDouble reads it (C locale, no blanks after).
bool text_number(const std::wstring& text, double& out)
{
    // wcstod skips leading blanks by itself, so they have to be refused here; " 3" therefore
    // counts as text.
    if (text.empty() || std::iswspace(text[0]))
        return false;
    errno = 0;
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || end == text.c_str())
        return false;
    out = value;
    // "nan" parses as a number, but NaN compares false with everything and would break the
    // ordering of the sort, so it is treated as text.
    return !std::isnan(value);
}

} // namespace

// Walks the format once and checks what follows each percent sign. The caller passes exactly one
// double, so a format that expects none, two or another type must not reach snprintf.
std::string checked_float_format(const std::string& format)
{
    static const std::string fallback = "%.2f";
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // This steps onto the character after the percent sign. If the format ends there, the
        // checks below find no conversion letter and return the fallback.
        if (++i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string("-+ #0").find(format[i]) != std::string::npos)
            ++i;
        std::size_t digits = 0;
        // Width and precision take at most three digits. In "%.1000f" the fourth digit stands
        // where the conversion letter is expected, so the fallback is used.
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && digits < 3)
            ++i, ++digits;
        if (i < format.size() && format[i] == '.') {
            ++i;
            digits = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && digits < 3)
                ++i, ++digits;
        }
        if (i >= format.size() || std::string("feEgG").find(format[i]) == std::string::npos)
            return fallback;
        ++conversions;
    }
    return conversions == 1 ? format : fallback;
}

std::wstring grid_column_title(const parameter_map& column, const kx::unit_system_t* units)
{
    std::wstring title;
    get_param_string("name", column, title);
    // Only the first blank becomes a line break: "Area of glass" gives "Area" above "of glass".
    const std::size_t blank = title.find(L' ');
    if (blank != std::wstring::npos)
        title[blank] = L'\n';
    std::wstring unit;
    get_param_string("unit", column, unit);
    if (!unit.empty()) {
        const std::wstring shown = units ? kx::get_unit_label(*units, unit) : unit;
        title += L"\n[" + shown + L"]";
    }
    return title;
}

int text_line_count(const std::wstring& text) { return 1 + int(std::count(text.begin(), text.end(), L'\n')); }

// The column's default is read first and the row's value into the same variable after it. A lookup
// that fails leaves the variable alone, so a missing or wrongly typed row value shows the default.
std::wstring grid_cell_text(const parameter_map& row, const parameter_map& column, const kx::unit_system_t* units)
{
    const std::string type = param_narrow_string("type", column);
    const std::string bind = param_narrow_string("bind", column);
    std::wstring unit;
    get_param_string("unit", column, unit);
    std::string format;
    get_param_narrow_string("format", column, format);

    if (type == "string") {
        std::wstring text;
        get_param_string("default", column, text);
        get_param_string(bind.c_str(), row, text);
        return text;
    }
    if (type == "int") {
        int number = 0;
        get_param_int("default", column, number);
        get_param_int(bind.c_str(), row, number);
        return std::to_wstring(number);
    }
    if (type == "choice") {
        std::string key;
        get_param_narrow_string("default", column, key);
        get_param_narrow_string(bind.c_str(), row, key);
        choice_list choices;
        read_choices(column, choices);
        for (const auto& [label, choice_key] : choices)
            if (choice_key == key)
                return label;
        return L"-";
    }
    if (type == "float") {
        float number = 0;
        get_param_float("default", column, number);
        get_param_float(bind.c_str(), row, number);
        // The largest float, with either sign, stands for "no value". This is tested before the
        // unit conversion, which would change the number so that it no longer matched.
        if (!std::isfinite(number) || std::fabs(number) == FLT_MAX)
            return L"-";
        if (units && !unit.empty())
            number = kx::convert_unit_value_float(*units, number, unit);
        // The conversion can push a large number over the range to infinity, hence the second
        // test.
        return std::isfinite(number) ? format_number(format, double(number)) : L"-";
    }
    if (type == "double") {
        double number = 0;
        get_param_double("default", column, number);
        get_param_double(bind.c_str(), row, number);
        if (!std::isfinite(number) || std::fabs(number) == DBL_MAX)
            return L"-";
        if (units && !unit.empty())
            number = kx::convert_unit_value(*units, number, unit);
        return std::isfinite(number) ? format_number(format, number) : L"-";
    }
    return std::wstring();
}

void grid_cell_colour(const parameter_map& row, const parameter_map& column, unsigned char rgb[3])
{
    kx::math::vec4<float> colour{0, 0, 0, 0};
    const std::string bind = param_narrow_string("bind", column);
    get_param_vec4f("default", column, colour);
    get_param_vec4f(bind.c_str(), row, colour);
    const float parts[3] = {colour.x, colour.y, colour.z};
    for (int i = 0; i < 3; ++i) {
        // NaN is caught first, because std::clamp would pass it on and converting it to an integer
        // type is undefined.
        const float part = std::isnan(parts[i]) ? 0.0f : std::clamp(parts[i], 0.0f, 1.0f);
        // The fraction is cut off, not rounded: 0.5 gives 127.5 and is stored as 127.
        rgb[i] = static_cast<unsigned char>(part * 255.0f);
    }
}

std::vector<std::size_t> grid_sort_order(const std::vector<std::wstring>& keys, bool ascending)
{
    struct key_t {
        bool numeric;
        double number;
    };
    // The keys are parsed once up front, so the comparisons do not parse them again.
    std::vector<key_t> parsed(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        parsed[i].numeric = text_number(keys[i], parsed[i].number);
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [&](std::size_t a, std::size_t b) {
        if (parsed[a].numeric != parsed[b].numeric)
            return parsed[a].numeric;
        if (parsed[a].numeric)
            return parsed[a].number < parsed[b].number;
        return keys[a] < keys[b];
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Descending order swaps the arguments instead of negating the result. Negation would call
        // equal keys "before" each other, which std::stable_sort does not allow. The swap also
        // puts texts ahead of numbers.
        return ascending ? before(a, b) : before(b, a);
    });
    return order;
}

bool grid_min_size(int columns_width, int rows_height, int row_label_width, int column_label_height, int& width,
                   int& height)
{
    if (columns_width <= 0 || rows_height <= 0)
        return false;
    width = columns_width + row_label_width;
    height = rows_height + column_label_height;
    // The limit applies to rows and header together: 480 + 30 = 510 is cut to 500 and the width
    // grows by 28. On the early false return, width and height are left untouched.
    if (height > 500) {
        width += 28;
        height = 500;
    }
    return true;
}

} // namespace OstrandWidgets
