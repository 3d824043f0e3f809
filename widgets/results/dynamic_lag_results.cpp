// The dynamic-lag results' shown values and their descriptor list.
#include "widgets/results/dynamic_lag_results.h"

#include "widgets/kx/text_ring.h"
#include "widgets/kx/vec.h"

#include <cmath>
#include <cstdio>

namespace kx {
namespace heat_conduction_2d {
namespace {

// Turns a periodic heat-flow record into display values and supplies the rows that show them. The
// two halves meet only through string keys: write_values stores each number under the key that a
// descriptor row names in "bind", so a key changed on one side must change on the other. Times
// leave here in hours and heat capacities in kJ, while the record holds seconds, radians and J.
constexpr double single_two_pi = 6.2831854820251465;
constexpr double epsilon = 2.220446049250313e-16;
// Indexed in step with element_labels and with the record's elements, so the order Z11, Z12, Z21,
// Z22 is fixed across all three.
const char* const element_names[] = {"z_11", "z_12", "z_21", "z_22"};
const wchar_t* const element_labels[] = {L"Z11", L"Z12", L"Z21", L"Z22"};

// Literals are wrapped in std::string or std::wstring because a reader must ask for the exact
// stored type. An empty unit leaves the "unit" key out altogether instead of storing an empty
// text.
parameter_map value_row(const std::wstring& name, const char* bind, const std::wstring& unit)
{
    parameter_map row = {{"name", name},
                         {"bind", std::string(bind)},
                         {"type", std::string("double")},
                         {"format", std::wstring(L"%.4f")},
                         {"read_only", true},
                         {"default", 0.0}};
    if (!unit.empty())
        row["unit"] = unit;
    return row;
}

std::vector<parameter_map> advanced_rows(const std::wstring& admittance_unit)
{
    std::vector<parameter_map> rows;
    for (int e = 0; e < 4; ++e) {
        const std::wstring label = element_labels[e];
        const std::string bind = element_names[e];
        // Separators stand between elements, so the first has none: sep_0 precedes Z12 and sep_2
        // precedes Z22, which makes 4 * 3 + 3 = 15 rows.
        if (e > 0)
            rows.push_back({{"bind", "sep_" + std::to_string(e - 1)},
                            {"type", std::string("separator")},
                            {"span", math::vec2<int>(1, 3)}});
        parameter_map text = {{"name", label},
                              {"bind", bind},
                              {"type", std::string("string")},
                              {"read_only", true},
                              {"default", std::wstring()}};
        if (e == 0)
            text["size"] = math::vec2<int>(150, -1);
        rows.push_back(text);
        rows.push_back(value_row(L"|" + label + L"|", (bind + "_mod").c_str(), admittance_unit));
        rows.push_back(value_row(L"arg(" + label + L")", (bind + "_arg").c_str(), L"h"));
    }
    return rows;
}

} // namespace

double DynamicLagResults::period_hours() const
{
    return std::isfinite(period) && period > 0 ? period / 3600 : 24;
}

// The sign is kept, so a negative argument gives negative hours: -π/2 in a 24-hour period is just
// short of -6.
double DynamicLagResults::argument_hours(double argument) const { return argument / single_two_pi * period_hours(); }

std::string complex_element_text(double modulus, double argument)
{
    const double re = modulus * std::cos(argument), im = modulus * std::sin(argument);
    char text[128];
    // The sign is written by the format and the negative part is negated, so modulus 2 at -π/2
    // reads "- i2.000000" and not "+ i-2.000000".
    if (im >= 0)
        std::snprintf(text, sizeof text, "%.3f + i%3f", re, im);
    else
        std::snprintf(text, sizeof text, "%.3f - i%3f", re, -im);
    return text;
}

void DynamicLagResults::write_values(parameter_map& values) const
{
    // A record without elements shows no lag rather than reading an element it does not have.
    const double first_modulus = elements.empty() ? 0 : elements[0].modulus;
    values["lag"] = elements.empty() ? 0.0 : argument_hours(elements[0].argument);
    // A modulus of 4 gives 0.25. Moduli within epsilon of zero, and the 0 that stands for an empty
    // record, show 0 instead of a division by almost nothing.
    values["attenuation"] = std::fabs(first_modulus) <= epsilon ? 0.0 : 1 / first_modulus;
    values["dynamic_u_modulus"] = transmittance_modulus;
    values["dynamic_u_time_shift"] = transmittance_time_shift / 3600;
    values["u_attenuation"] = decrement_factor;
    values["y_11_mod"] = internal_admittance_modulus;
    values["y_11_arg"] = argument_hours(internal_admittance_argument);
    values["y_22_mod"] = external_admittance_modulus;
    values["y_22_arg"] = argument_hours(external_admittance_argument);
    values["k_1"] = internal_heat_capacity / 1000;
    values["k_2"] = external_heat_capacity / 1000;
    parameter_map advanced;
    // With fewer than four elements the map stays empty, but it is still stored below, so entries
    // of an earlier record do not linger under "advanced".
    if (elements.size() >= 4)
        for (std::size_t e = 0; e < 4; ++e) {
            const std::string name = element_names[e];
            advanced[name + "_mod"] = elements[e].modulus;
            advanced[name + "_arg"] = argument_hours(elements[e].argument);
            advanced[name] = complex_element_text(elements[e].modulus, elements[e].argument);
        }
    values["advanced"] = advanced;
}

const std::vector<parameter_map>& dynamic_lag_results_descriptor()
{
    static std::vector<parameter_map> rows;
    // A filled list marks the work as done. The texts are therefore those translated on the first
    // call, and later callers get a reference to the same list.
    if (!rows.empty())
        return rows;
    const std::wstring admittance = translate_text("W/m²K"), capacity = translate_text("kJ/m²K");
    rows = {
        value_row(translate_text("Periodic thermal transmittance, |Y12|"), "dynamic_u_modulus", admittance),
        value_row(translate_text("Periodic thermal transmittance time shift, arg(Y12)"), "dynamic_u_time_shift", L"h"),
        value_row(translate_text("Decrement factor, f (attenuation)"), "u_attenuation", L""),
        value_row(translate_text("Internal thermal admittance, |Y11|"), "y_11_mod", admittance),
        value_row(translate_text("Internal thermal admittance time shift, arg(Y11)"), "y_11_arg", L"h"),
        value_row(translate_text("External thermal admittance, |Y22|"), "y_22_mod", admittance),
        value_row(translate_text("External thermal admittance time shift, arg(Y22)"), "y_22_arg", L"h"),
        value_row(translate_text("Internal areal heat capacity, κ1"), "k_1", capacity),
        value_row(translate_text("External areal heat capacity, κ2"), "k_2", capacity),
        {{"name", translate_text("Advanced results")},
         {"bind", std::string("advanced")},
         {"__descriptor_name__", std::string("__advanced__")},
         {"type", std::string("parameter_map")},
         {"control_type", std::string("just_button")},
         {"parameter_map_style", std::string("popup")},
         {"parameter_map", advanced_rows(admittance)}},
    };
    return rows;
}

} // namespace heat_conduction_2d
} // namespace kx
