// The periodic (dynamic-lag) results of a heat-conduction calculation: the record, the values it shows in a
// read-only parameter panel and that panel's fixed descriptor list.
#pragma once

#include "widgets/kx/tagged_any.h"

#include <string>
#include <vector>

namespace kx {
namespace heat_conduction_2d {

struct peak_t {
    double value = 0;
    double time = 0; // seconds from the start of the period
};

// One element of the heat transfer matrix with its simulated curves over one period.
class DynamicLagElementResults {
public:
    virtual ~DynamicLagElementResults() = default;

    double modulus = 0;
    double argument = 0; // radians
    peak_t internal_temperature_peak;
    peak_t internal_flow_peak;
    peak_t external_temperature_peak;
    peak_t external_flow_peak;
    std::vector<double> internal_temperatures; // °C
    std::vector<double> external_temperatures; // °C
    std::vector<double> internal_flows;        // W/m
    std::vector<double> external_flows;        // W/m
};

class DynamicLagResults {
public:
    virtual ~DynamicLagResults() = default;

    // Writes the shown values into the map, replacing entries of the same keys.
    void write_values(parameter_map& values) const;
    // Hours of an argument in radians: the period's share of 2π (2π in single precision, as the stored
    // results were made with it).
    double argument_hours(double argument) const;
    // The period in hours: period / 3600, or 24 when the period is no positive number.
    double period_hours() const;

    double transmittance_modulus = 0;    // W/m²K
    double transmittance_time_shift = 0; // s
    double decrement_factor = 0;
    double internal_admittance_modulus = 0; // W/m²K
    double internal_admittance_argument = 0;
    double external_admittance_modulus = 0; // W/m²K
    double external_admittance_argument = 0;
    double internal_heat_capacity = 0; // J/m²K
    double external_heat_capacity = 0; // J/m²K
    double period = 0;                 // s
    std::vector<DynamicLagElementResults> elements; // Z11, Z12, Z21, Z22
};

// The descriptor of the results panel, built on first use.
const std::vector<parameter_map>& dynamic_lag_results_descriptor();

// The text of a matrix element as a complex number, re and im to three and (as written) "%3f" decimals.
std::string complex_element_text(double modulus, double argument);

} // namespace heat_conduction_2d
} // namespace kx
