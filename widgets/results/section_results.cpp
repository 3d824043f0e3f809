// The section-line results record: its identifiers, its kinds' queries and the check of its lengths.
#include "widgets/results/section_results.h"

#include <boost/uuid/string_generator.hpp>

namespace kx {
namespace heat_conduction_2d {

// Tells a record's kind by comparing identifiers and reports the first length that would make a
// chart read past a vector. A parameter value enters through section_record_of, which returns it
// as a shared pointer to the base. The as_ functions then ask the object itself, through its
// virtual query_interface, whether it answers the kind's identifier, and return a borrowed pointer
// or null. Before a chart indexes the result, the matching _record_problem function compares the
// vector lengths with the layer, month or step counts; an empty string means that they fit.
const boost::uuids::uuid glaser13788_results_iid =
    boost::uuids::string_generator()("{E62A3BA3-6761-482e-8035-DC950CF2EC3E}");
// Static initialisers in other source files should not read these constants, because the parsing
// may not have run yet at that point.
const boost::uuids::uuid glaser_simulation_results_iid =
    boost::uuids::string_generator()("{0BD0BC89-CD44-44d0-9068-F69E0FEDE16C}");
const boost::uuids::uuid sample_results_iid = boost::uuids::string_generator()("{5F230038-B5A9-498e-BC0B-18FA2C60D29B}");
const boost::uuids::uuid section_results_reserved_iid_1 =
    boost::uuids::string_generator()("{F253D1E2-27E5-4565-A4AA-DC4B07093C9A}");
const boost::uuids::uuid section_results_reserved_iid_2 =
    boost::uuids::string_generator()("{4148AD19-000D-4673-A175-2AF8A1F041BF}");

namespace {

// Kind is deduced from the caller's `this`, so the void pointer is made from a pointer of exactly
// that class. query_results casts it back to the same class; storing a base pointer here instead
// would break that round trip.
template <class Kind>
bool answer_as(Kind* self, const boost::uuids::uuid& own, const boost::uuids::uuid& asked, void** out)
{
    if (asked != own)
        return false;
    // A null `out` turns the query into a plain test of the kind. On a mismatch `out` is left
    // untouched, which is why query_results sets its pointer to null beforehand.
    if (out)
        *out = self;
    return true;
}

// Empty when the counts agree, so callers can chain checks on problem.empty(). With
// "month_totals", 11 and 12 it gives "month_totals holds 11 entries where 12 are needed".
std::string count_problem(const char* what, std::size_t have, std::size_t want)
{
    if (have == want)
        return {};
    return std::string(what) + " holds " + std::to_string(have) + " entries where " + std::to_string(want) +
           " are needed";
}

// The per-layer fields every kind shares: one material and one real width per layer, and a total width.
std::string layer_problem(const SectionElementResultsInput& record)
{
    if (record.materials.empty())
        return "the record has no layers";
    std::string problem = count_problem("layer_widths", record.layer_widths.size(), record.materials.size());
    // One entry is enough to pass, so code that relies on this check may read an existing first or
    // last position but may not assume one position per layer.
    if (problem.empty() && record.boundary_positions.empty())
        problem = "boundary_positions is empty";
    return problem;
}

// The per-interface vectors of one month or step, each as long as the layers' interfaces.
std::string interface_problem(const char* what, const per_interface_t& values, std::size_t period,
                              std::size_t periods, std::size_t interfaces)
{
    // The outer length is compared first because the next check indexes values[period]; that is in
    // bounds once the count equals `periods`, given that the caller has already checked period <
    // periods. Rows of other periods are not measured, so drawing another month or step needs a
    // check of its own.
    std::string problem = count_problem(what, values.size(), periods);
    if (problem.empty())
        problem = count_problem(what, values[period].size(), interfaces);
    return problem;
}

} // namespace

// The base answers no identifier, so a record that is just the base class gives null from
// as_monthly, as_simulation and as_sample alike.
bool SectionElementResultsInput::query_interface(const boost::uuids::uuid&, void**) { return false; }

bool SectionElementResultsInputGlaser13788::query_interface(const boost::uuids::uuid& iid, void** out)
{
    return answer_as(this, glaser13788_results_iid, iid, out);
}

bool SectionElementResultsInputGlaserSimulation::query_interface(const boost::uuids::uuid& iid, void** out)
{
    return answer_as(this, glaser_simulation_results_iid, iid, out);
}

bool SectionElementResultsInputSample::query_interface(const boost::uuids::uuid& iid, void** out)
{
    return answer_as(this, sample_results_iid, iid, out);
}

// The class and the identifier passed here must be the pair that the class's own query_interface
// uses, since the cast in query_results has no other check. The result owns nothing and is valid
// only while the record lives.
SectionElementResultsInputGlaser13788* as_monthly(SectionElementResultsInput* record)
{
    return query_results<SectionElementResultsInputGlaser13788>(record, glaser13788_results_iid);
}

SectionElementResultsInputGlaserSimulation* as_simulation(SectionElementResultsInput* record)
{
    return query_results<SectionElementResultsInputGlaserSimulation>(record, glaser_simulation_results_iid);
}

SectionElementResultsInputSample* as_sample(SectionElementResultsInput* record)
{
    return query_results<SectionElementResultsInputSample>(record, sample_results_iid);
}

boost::shared_ptr<SectionElementResultsInput> section_record_of(const boost::any& value, bool* accepted)
{
    boost::shared_ptr<SectionElementResultsInput> record;
    bool found = true;
    // any_cast matches the stored type exactly and does not convert a pointer to a derived class
    // into one to the base, hence one attempt per type. Given an address, it returns null on a
    // mismatch instead of throwing. The assignment shares ownership with the pointer inside the
    // value.
    if (const auto* base = boost::any_cast<boost::shared_ptr<SectionElementResultsInput>>(&value))
        record = *base;
    else if (const auto* monthly = boost::any_cast<boost::shared_ptr<SectionElementResultsInputGlaser13788>>(&value))
        record = *monthly;
    else if (const auto* simulation = boost::any_cast<boost::shared_ptr<SectionElementResultsInputGlaserSimulation>>(&value))
        record = *simulation;
    else if (const auto* sample = boost::any_cast<boost::shared_ptr<SectionElementResultsInputSample>>(&value))
        record = *sample;
    else
        found = false;
    // A null shared pointer of one of the four types is still accepted, so an empty result with
    // `accepted` true means "no record yet", while false means a value of a foreign type.
    if (accepted)
        *accepted = found;
    return record;
}

std::string monthly_record_problem(const SectionElementResultsInputGlaser13788& record, int month)
{
    // Months count from 0, so 11 is December and 12 is refused. This returns before the month is
    // used as a row index.
    if (month < 0 || month > 11)
        return "there is no month " + std::to_string(month);
    std::string problem = layer_problem(record);
    // Layers have one more interface than their number because both outer faces count: 3 materials
    // make 4 interfaces.
    const std::size_t interfaces = record.materials.size() + 1;
    const std::size_t m = std::size_t(month);
    const std::pair<const char*, const per_interface_t*> monthly[] = {
        {"interface_temperatures", &record.interface_temperatures},
        {"saturation_pressures", &record.saturation_pressures},
        {"partial_pressures", &record.partial_pressures},
        {"month_amounts", &record.month_amounts},
        {"accumulated_amounts", &record.accumulated_amounts},
    };
    // The first problem found is the one reported; the later comparisons are skipped, including
    // their reads of a month's row.
    for (const auto& [what, values] : monthly)
        if (problem.empty())
            problem = interface_problem(what, *values, m, 12, interfaces);
    // Each entry pairs the length found with the length needed. For 3 layers layer_width_values
    // must hold 4 numbers, one more than layer_widths, since it is counted by interface.
    const std::pair<const char*, std::pair<std::size_t, std::size_t>> counts[] = {
        {"month_totals", {record.month_totals.size(), 12}},
        {"layer_width_values", {record.layer_width_values.size(), interfaces}},
        {"total_amounts", {record.total_amounts.size(), interfaces}},
        {"max_amounts", {record.max_amounts.size(), interfaces}},
    };
    for (const auto& [what, count] : counts)
        if (problem.empty())
            problem = count_problem(what, count.first, count.second);
    // -1, the field's initial value, passes along with 0 to 11, so a reader must test for it
    // before using max_month as an index.
    if (problem.empty() && (record.max_month < -1 || record.max_month > 11))
        problem = "max_month " + std::to_string(record.max_month) + " is no month";
    return problem;
}

std::string simulation_record_problem(const SectionElementResultsInputGlaserSimulation& record, int step)
{
    // The number of interface_temperatures rows sets the step count against which the other
    // per-step vectors are measured. A record without such rows refuses even step 0.
    const std::size_t steps = record.step_count();
    if (step < 0 || std::size_t(step) >= steps)
        return "there is no step " + std::to_string(step);
    std::string problem = layer_problem(record);
    const std::size_t interfaces = record.materials.size() + 1;
    const std::pair<const char*, const per_interface_t*> per_step[] = {
        {"interface_temperatures", &record.interface_temperatures},
        {"saturation_pressures", &record.saturation_pressures},
        {"partial_pressures", &record.partial_pressures},
    };
    for (const auto& [what, values] : per_step)
        if (problem.empty())
            problem = interface_problem(what, *values, std::size_t(step), steps, interfaces);
    if (problem.empty())
        problem = count_problem("layer_width_values", record.layer_width_values.size(), interfaces);
    if (problem.empty())
        problem = count_problem("step_condensation", record.step_condensation.size(), steps);
    // The produced and evaporated amounts may be left out altogether.
    if (problem.empty() && !record.step_produced.empty())
        problem = count_problem("step_produced", record.step_produced.size(), steps);
    // This test does not depend on step_produced: either vector may be present without the other.
    // A reader must check for an empty one before indexing it by step.
    if (problem.empty() && !record.step_evaporated.empty())
        problem = count_problem("step_evaporated", record.step_evaporated.size(), steps);
    return problem;
}

std::string sample_record_problem(const SectionElementResultsInputSample& record)
{
    if (record.samples.empty())
        return "the record has no layers";
    // A single layer fills the width on its own and reads no layer fields.
    if (record.samples.size() == 1)
        return {};
    std::string problem = layer_problem(record);
    // With two or more layers, samples and materials must run in parallel: 2 sample rows for 3
    // materials are reported. The number of samples inside a row is not checked, so a row may be
    // empty.
    if (problem.empty())
        problem = count_problem("samples", record.samples.size(), record.materials.size());
    return problem;
}

} // namespace heat_conduction_2d
} // namespace kx
