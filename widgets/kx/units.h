// Physical unit systems ("SI", "US", "US2") and time labels. Values are stored in base units and converted
// only for display and input; a unit a system does not list has factor 1, offset 0 and its own name as label.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kx {

struct unit_system_t {
    std::wstring name;
    std::map<std::wstring, std::pair<std::wstring, double>> factors; // unit -> (label, factor)
    std::map<std::wstring, double> offsets;
};

// The table of the three systems, built on first use (user-interface thread).
const std::map<std::wstring, unit_system_t>& get_unit_table();

// Lookups by system name; a system outside the table converts nothing (factor 1, offset 0).
double get_unit_factor(const std::wstring& unit, const std::wstring& system);
double get_unit_offset(const std::wstring& unit, const std::wstring& system);

double unit_record_factor(const unit_system_t& record, const std::wstring& unit);
double unit_record_offset(const unit_system_t& record, const std::wstring& unit);
std::wstring get_unit_label(const unit_system_t& record, const std::wstring& unit);

// Stored value -> displayed value in the record's system.
double convert_unit_value(const unit_system_t& record, double value, const std::wstring& unit);
float convert_unit_value_float(const unit_system_t& record, float value, const std::wstring& unit);
double convert_unit_value_with_label(const unit_system_t& record, double value, const std::wstring& unit,
                                     std::wstring& label);
// Displayed (typed) value -> stored value: the way back of convert_unit_value.
double convert_unit_input(const unit_system_t& record, double value, const std::wstring& unit);
float convert_unit_input_float(const unit_system_t& record, float value, const std::wstring& unit);

// Month table: English names (translated where shown) and starts in seconds of a 365-day year.
constexpr double seconds_per_year = 31536000.0;
const std::vector<const char*>& month_names();
const std::vector<double>& month_starts();
// Index 0..11 of the month a time falls in, the time taken modulo the year.
int month_of_time(double time);

// Label of a time in seconds: a month name over spans above 120 days, else days, hours, minutes or seconds
// written with `format` (one floating-point directive; any other format falls back to "%.2f"). A time that
// is not a number is labelled "-".
void format_time_value(double time, std::wstring& text, double span, const std::wstring& format);

} // namespace kx
