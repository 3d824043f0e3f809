// The unit table, display conversions and time labels.
#include "widgets/kx/units.h"

#include "widgets/kx/text_codec.h"
#include "widgets/kx/text_ring.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace kx {
namespace {

// Turns stored values into display values with labels, turns typed values back, and writes time
// labels. One constant table is built on the first lookup; a conversion checks that the record's
// name is in it and then uses the record's own rows. For a record other than SI the value passes
// first through the SI row and then through the record's row, so US factors start from the SI
// display value, not the stored one. A time label is either a month name sent through the text
// ring or a number printed with a checked format.
const std::wstring si = L"SI";

// A row means offset + factor * value; for a US row the value has already passed through the SI
// row of the same unit.
struct unit_row {
    const wchar_t* unit;
    const wchar_t* label;
    double factor;
    double offset;
};

const unit_row si_rows[] = {
    {L"dm", L"dm", 10, 0},       {L"cm", L"cm", 100, 0},          {L"cm²", L"cm²", 10000, 0},
    {L"mm", L"mm", 1000, 0},     {L"mm²", L"mm²", 1000000, 0},    {L"%", L"%", 100, 0},
    {L"g/m²", L"g/m²", 1000, 0}, {L"g/m³", L"g/m³", 1000, 0},     {L"kW", L"kW", 0.001, 0},
};

// Rows shared by "US" and "US2".
const unit_row us_rows[] = {
    {L"m", L"ft", 3.28084, 0},
    {L"dm", L"in.", 3.937008, 0},
    {L"cm", L"in.", 0.3937008, 0},
    {L"cm²", L"in.²", 0.15500031, 0},
    {L"mm", L"in.", 0.03937008, 0},
    {L"°C", L"F", 1.8, 32},
    {L"W/m²K", L"Btu/(h*ft²*F)", 0.176228083653, 0},
    {L"m²K/W", L"(h*ft²*F)/Btu", 5.674464476, 0},
    {L"W/m²", L"Btu/(h*ft²)", 0.3172085646, 0},
    {L"kg/m³", L"lb/ft³", 0.06242797, 0},
    {L"kg/ms", L"lb/ft*s", 0.6719708, 0},
    {L"J/kgK", L"Btu/lb*F", 0.0002390057, 0},
};

// A later row would replace an earlier one for the same unit. Zero offsets are left out, as
// unit_record_offset reads a missing entry as 0.
void add_rows(unit_system_t& system, const unit_row* begin, const unit_row* end)
{
    for (const unit_row* row = begin; row != end; ++row) {
        system.factors[row->unit] = {row->label, row->factor};
        if (row->offset != 0)
            system.offsets[row->unit] = row->offset;
    }
}

std::map<std::wstring, unit_system_t> build_table()
{
    std::map<std::wstring, unit_system_t> table;
    unit_system_t& si_system = table[si];
    si_system.name = si;
    add_rows(si_system, std::begin(si_rows), std::end(si_rows));
    for (const wchar_t* name : {L"US", L"US2"}) {
        unit_system_t& system = table[name];
        system.name = name;
        add_rows(system, std::begin(us_rows), std::end(us_rows));
    }
    // The two US systems differ only in this row: 12 * 0.577789317 is about 6.93347, the step from
    // feet to inches.
    table[L"US"].factors[L"W/mK"] = {L"Btu*ft/\n(h*ft²*F)", 0.577789317};
    table[L"US2"].factors[L"W/mK"] = {L"Btu*in/\n(h*ft²*F)", 6.9334713};
    return table;
}

// Null means the name is not in the table. Other results stay usable, since the table is constant
// once built.
const unit_system_t* find_system(const std::wstring& name)
{
    const auto& table = get_unit_table();
    auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

// One floating-point directive and nothing else that printf would read; "%%" is text.
bool valid_time_format(const std::string& format)
{
    int directives = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // Now on the character after '%'. A '%' that ends the text leaves i at the end, and the
        // letter test below refuses it.
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string("-+ #0").find(format[i]) != std::string::npos)
            ++i;
        // Width and precision take at most three digits each, so neither passes 999. A fourth
        // digit reaches the letter test and is refused, as are '*' and length modifiers, which
        // would make printf read another argument or type.
        size_t digits = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && digits < 3)
            ++i, ++digits;
        if (i < format.size() && format[i] == '.') {
            ++i;
            digits = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && digits < 3)
                ++i, ++digits;
        }
        if (i >= format.size() || std::string("fFeEgGaA").find(format[i]) == std::string::npos)
            return false;
        ++directives;
    }
    // "%.2f %.2f" counts two and plain text counts none; both are refused because exactly one
    // double is passed to printf.
    return directives == 1;
}

std::wstring format_number(const std::wstring& format, double value, const char* suffix)
{
    std::string narrow = wide_to_utf8(format);
    if (!valid_time_format(narrow))
        narrow = "%.2f";
    // Added after the check, so a suffix must not contain '%'.
    narrow += suffix;
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof buffer, narrow.c_str(), value);
    if (length < 0)
        return L"-";
    if (size_t(length) < sizeof buffer)
        return utf8_to_wide(buffer);
    // snprintf returned the full length without the terminator. "%999.2f" with " s" can need 1001
    // characters, so the text is printed again into 1002 and the terminator is cut off.
    std::string large(size_t(length) + 1, '\0');
    std::snprintf(large.data(), large.size(), narrow.c_str(), value);
    large.resize(size_t(length));
    return utf8_to_wide(large);
}

} // namespace

const std::map<std::wstring, unit_system_t>& get_unit_table()
{
    static const std::map<std::wstring, unit_system_t> table = build_table();
    return table;
}

double unit_record_factor(const unit_system_t& record, const std::wstring& unit)
{
    auto found = record.factors.find(unit);
    return found == record.factors.end() ? 1.0 : found->second.second;
}

double unit_record_offset(const unit_system_t& record, const std::wstring& unit)
{
    auto found = record.offsets.find(unit);
    return found == record.offsets.end() ? 0.0 : found->second;
}

double get_unit_factor(const std::wstring& unit, const std::wstring& system)
{
    const unit_system_t* record = find_system(system);
    return record ? unit_record_factor(*record, unit) : 1.0;
}

double get_unit_offset(const std::wstring& unit, const std::wstring& system)
{
    const unit_system_t* record = find_system(system);
    return record ? unit_record_offset(*record, unit) : 0.0;
}

std::wstring get_unit_label(const unit_system_t& record, const std::wstring& unit)
{
    auto found = record.factors.find(unit);
    return found == record.factors.end() ? unit : found->second.first;
}

// For US, 20 °C has no SI row and stays 20, then becomes 32 + 1.8 * 20 = 68. A stored 0.5 in mm
// becomes 500 and then 500 * 0.03937008 = 19.68504. For % only the SI row exists, so 0.25 shows as
// 25.
double convert_unit_value(const unit_system_t& record, double value, const std::wstring& unit)
{
    if (!find_system(record.name))
        return value;
    if (record.name != si)
        value = get_unit_offset(unit, si) + get_unit_factor(unit, si) * value;
    return unit_record_offset(record, unit) + unit_record_factor(record, unit) * value;
}

// The table numbers are narrowed to float before the arithmetic, so the last digits can differ
// from the double version.
float convert_unit_value_float(const unit_system_t& record, float value, const std::wstring& unit)
{
    if (!find_system(record.name))
        return value;
    if (record.name != si)
        value = float(get_unit_offset(unit, si)) + float(get_unit_factor(unit, si)) * value;
    return float(unit_record_offset(record, unit)) + float(unit_record_factor(record, unit)) * value;
}

// The label is written before the unit is used again, so unit and label must not be the same
// string.
double convert_unit_value_with_label(const unit_system_t& record, double value, const std::wstring& unit,
                                     std::wstring& label)
{
    label = get_unit_label(record, unit);
    return convert_unit_value(record, value, unit);
}

// Undoes the two steps in reverse order, the offset before the factor in each: 68 F gives (68 -
// 32) / 1.8 = 20. The factors in the table are all nonzero, so its records can be divided by.
double convert_unit_input(const unit_system_t& record, double value, const std::wstring& unit)
{
    if (!find_system(record.name))
        return value;
    value = (value - unit_record_offset(record, unit)) / unit_record_factor(record, unit);
    if (record.name != si)
        value = (value - get_unit_offset(unit, si)) / get_unit_factor(unit, si);
    return value;
}

float convert_unit_input_float(const unit_system_t& record, float value, const std::wstring& unit)
{
    if (!find_system(record.name))
        return value;
    value = (value - float(unit_record_offset(record, unit))) / float(unit_record_factor(record, unit));
    if (record.name != si)
        value = (value - float(get_unit_offset(unit, si))) / float(get_unit_factor(unit, si));
    return value;
}

const std::vector<const char*>& month_names()
{
    static const std::vector<const char*> names = {"January", "February", "March",     "April",   "May",      "June",
                                                   "July",    "August",   "September", "October", "November", "December"};
    return names;
}

const std::vector<double>& month_starts()
{
    static const std::vector<double> starts = [] {
        // December's length is not needed: eleven lengths after the leading 0 give twelve starts,
        // the last at 334 * 86400 = 28857600.
        const double days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};
        std::vector<double> result{0};
        for (double length : days)
            result.push_back(result.back() + length * 86400);
        return result;
    }();
    return starts;
}

// Expects a finite time. fmod keeps the sign, so -1 is moved up to 31535999 and lands in December.
// The first start above the remainder ends the month before it, so 2678400 is already February.
int month_of_time(double time)
{
    double r = std::fmod(time, seconds_per_year);
    if (r < 0)
        r += seconds_per_year;
    const auto& starts = month_starts();
    for (size_t month = 1; month < starts.size(); ++month)
        if (starts[month] > r)
            return int(month) - 1;
    // No start lies above the remainder: December. This also takes a tiny negative remainder that
    // rounds up to the full year.
    return 11;
}

void format_time_value(double time, std::wstring& text, double span, const std::wstring& format)
{
    if (!std::isfinite(time)) {
        text = L"-";
        return;
    }
    // Without a span the time picks its own unit: 3600 is above 240 but not above 14400, so it
    // prints as "60.00 m".
    if (span == 0)
        span = time;
    // The limits are 120 days, 4 days, 4 hours and 4 minutes. A span equal to a limit takes the
    // smaller unit, so 120 over a span of 240 stays in seconds.
    if (span > 10368000)
        text = translate_text(month_names()[size_t(month_of_time(time))]);
    else if (span > 345600)
        text = format_number(format, time / 86400, " d");
    else if (span > 14400)
        text = format_number(format, time / 3600, " h");
    else if (span > 240)
        text = format_number(format, time / 60, " m");
    else
        text = format_number(format, time, " s");
}

} // namespace kx
