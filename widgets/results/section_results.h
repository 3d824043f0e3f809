// The section-line results record that a heat-conduction and moisture calculation hands the widgets: the
// fields the charts read, its three kinds told apart by interface identifier, and the check of its lengths
// that runs before anything indexes it.
#pragma once

#include "widgets/kx/material.h"
#include "widgets/kx/tagged_any.h"
#include "widgets/kx/vec.h"

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {
namespace heat_conduction_2d {

// The identifiers of the three kinds (part of the results' contract), and two more of the same family that
// the widgets never ask for.
extern const boost::uuids::uuid glaser13788_results_iid;
extern const boost::uuids::uuid glaser_simulation_results_iid;
extern const boost::uuids::uuid sample_results_iid;
extern const boost::uuids::uuid section_results_reserved_iid_1;
extern const boost::uuids::uuid section_results_reserved_iid_2;

using per_interface_t = std::vector<std::vector<double>>; // [month or step][interface]

class SectionElementResultsInput {
public:
    virtual ~SectionElementResultsInput() = default;
    // True when the object is of the kind the identifier names; `out` is then the object viewed as that kind.
    // No reference is taken: the caller's shared pointer keeps the object alive.
    virtual bool query_interface(const boost::uuids::uuid& iid, void** out);

    math::vec2<double> line_start;
    math::vec2<double> line_end;
    std::vector<double> layer_widths;
    std::vector<double> boundary_positions;
    std::vector<Material> materials;
    std::vector<parameter_map> material_params;
    std::string status;
    std::wstring status_message;
};

// Monthly results after the Glaser method of EN ISO 13788: twelve months, January first.
class SectionElementResultsInputGlaser13788 : public SectionElementResultsInput {
public:
    bool query_interface(const boost::uuids::uuid& iid, void** out) override;

    per_interface_t interface_temperatures;
    per_interface_t saturation_pressures;
    per_interface_t partial_pressures;
    per_interface_t month_amounts;
    per_interface_t accumulated_amounts;
    std::vector<double> month_totals;
    std::vector<double> layer_width_values;
    std::vector<double> total_amounts;
    std::vector<double> max_amounts;
    double condensation_balance = 0;
    double condensation_max = 0;
    std::int32_t max_month = -1;
    std::int32_t width_type = 0;
    std::int32_t label_type = 0;
    std::wstring unit;
};

// The same quantities for a sequence of time steps from start_time to end_time.
class SectionElementResultsInputGlaserSimulation : public SectionElementResultsInput {
public:
    bool query_interface(const boost::uuids::uuid& iid, void** out) override;
    std::size_t step_count() const { return interface_temperatures.size(); }

    per_interface_t interface_temperatures;
    per_interface_t saturation_pressures;
    per_interface_t partial_pressures;
    std::vector<double> layer_width_values;
    std::vector<double> step_condensation;
    std::vector<double> step_produced;
    std::vector<double> step_evaporated;
    double condensation_balance = 0;
    double start_time = 0;
    double end_time = 0;
    std::int32_t width_type = 0;
    std::int32_t label_type = 0;
    std::wstring unit;
};

// Temperatures ("temperature") or heat flow densities ("flow") sampled along the line inside every layer.
class SectionElementResultsInputSample : public SectionElementResultsInput {
public:
    bool query_interface(const boost::uuids::uuid& iid, void** out) override;

    std::vector<std::vector<double>> samples; // [layer][sample]
};

// The record viewed as a kind, or null when it does not answer the identifier.
template <class Kind>
Kind* query_results(SectionElementResultsInput* record, const boost::uuids::uuid& iid)
{
    void* out = nullptr;
    if (!record || !record->query_interface(iid, &out))
        return nullptr;
    return static_cast<Kind*>(out);
}
SectionElementResultsInputGlaser13788* as_monthly(SectionElementResultsInput* record);
SectionElementResultsInputGlaserSimulation* as_simulation(SectionElementResultsInput* record);
SectionElementResultsInputSample* as_sample(SectionElementResultsInput* record);

// The record a parameter value holds: a shared pointer to the base or to one of the three kinds, viewed as
// the base; empty for any other value. `accepted` says whether the value is of one of those four types.
boost::shared_ptr<SectionElementResultsInput> section_record_of(const boost::any& value, bool* accepted = nullptr);

// What is wrong with the record's lengths for drawing month or step `period` (empty when nothing is): every
// vector indexed by month, step, layer or interface must hold what the chart reads.
std::string monthly_record_problem(const SectionElementResultsInputGlaser13788& record, int month);
std::string simulation_record_problem(const SectionElementResultsInputGlaserSimulation& record, int step);
std::string sample_record_problem(const SectionElementResultsInputSample& record);

} // namespace heat_conduction_2d
} // namespace kx
