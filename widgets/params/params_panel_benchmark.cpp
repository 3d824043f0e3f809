// The panel's costs beside their controls, in one run (under an X server): an edit reported from three
// nested panels deep beside one in a flat panel, values pushed into 1,000 existing rows beside ChangeValue
// on the same fields, and fitting and comparing 10,000 entries beside 1,000.
#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "widgets/params/ostra_params_panel.h"
#include "widgets/params/parameter_map_gui.h"
#include "widgets/toolkit_session.h"

namespace OstrandWidgets {
namespace {

// A label and a text field holding a float: the smallest real row.
class float_row_t : public ParamDescriptorGUI {
public:
    using ParamDescriptorGUI::ParamDescriptorGUI;
    void ensure_value(boost::any& value) override { ensure_float_value(value, descriptor_); }
    void set_value(const boost::any& value) override
    {
        value_ = value;
        ensure_value(value_);
        if (field)
            field->ChangeValue(wxString::Format("%g", boost::any_cast<float>(value_)));
    }
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override
    {
        make_param_label(descriptor_, parent, sizer, options, row, column, false, false, 1, nullptr, true);
        field = make_param_text_field(descriptor_, parent, sizer, options, row, column + 1, false, false, true);
        rows_used_ = 1;
        cols_used_ = 2;
    }
    void notify_changed() override
    {
        double number = 0;
        field->GetValue().ToDouble(&number);
        value_ = float(number);
        ParamDescriptorGUI::notify_changed();
    }
    wxTextCtrl* field = nullptr;
};

control_ptr make_float_row(const control_arguments& a)
{
    return control_ptr(new float_row_t(a.descriptor, a.on_value_changed, a.on_callback_button, a.units, a.alternatives));
}

// Rows of the benchmark's own control, or (for the display-free pair) of the library's "float" type.
descriptor_vector rows(int count, const std::string& prefix, const char* type = "bench_float")
{
    descriptor_vector list;
    for (int i = 0; i < count; ++i) {
        const std::string bind = prefix + std::to_string(i);
        list.push_back({{"type", std::string(type)}, {"bind", bind}, {"name", bind}, {"default", 0.0f}});
    }
    return list;
}

wxFrame* frame = nullptr;

OstraParamsPanel* new_panel()
{
    return new OstraParamsPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, 0, 0, 0, 5, 5,
                                "OstraParamsPanel", PanelOptions(), {});
}

// The same edit, typed and reported, in the panel that shows the row.
void edit(benchmark::State& state, OstraParamsPanel* panel, const std::string& bind)
{
    auto* row = dynamic_cast<float_row_t*>(panel->controls().at(bind).get());
    int n = 0;
    for (auto _ : state) {
        row->field->ChangeValue(wxString::Format("%d", ++n & 1023));
        row->notify_changed();
    }
}

void edit_flat(benchmark::State& state)
{
    OstraParamsPanel* panel = new_panel();
    panel->set_descriptor(rows(100, "r"), {});
    edit(state, panel, "r50");
    panel->Destroy();
}

void edit_three_deep(benchmark::State& state)
{
    // three panels of 100 rows each, every inner one a nested map of the one outside it
    descriptor_vector third = rows(100, "c");
    descriptor_vector second = rows(99, "b");
    second.push_back({{"type", std::string("parameter_map")}, {"bind", std::string("inner")}, {"parameter_map", third}});
    descriptor_vector first = rows(99, "a");
    first.push_back({{"type", std::string("parameter_map")}, {"bind", std::string("middle")}, {"parameter_map", second}});
    OstraParamsPanel* panel = new_panel();
    panel->set_descriptor(first, {});
    auto nested = [](OstraParamsPanel* outer, const char* bind) {
        return dynamic_cast<ParameterMapDescriptorGUI*>(outer->controls().at(bind).get())->nested_panel();
    };
    OstraParamsPanel* deepest = nested(nested(panel, "middle"), "inner");
    edit(state, deepest, "c50");
    panel->Destroy();
}

void push_values(benchmark::State& state)
{
    OstraParamsPanel* panel = new_panel();
    const descriptor_vector list = rows(1000, "r");
    panel->set_descriptor(list, {});
    parameter_map values[2];
    for (int i = 0; i < 1000; ++i) {
        values[0]["r" + std::to_string(i)] = float(i);
        values[1]["r" + std::to_string(i)] = float(i + 1);
    }
    int n = 0;
    for (auto _ : state)
        panel->apply_values(values[++n & 1]);
    panel->Destroy();
}

void change_value_control(benchmark::State& state)
{
    // the same 1,000 fields of a panel, each given its text directly
    OstraParamsPanel* panel = new_panel();
    panel->set_descriptor(rows(1000, "r"), {});
    std::vector<wxTextCtrl*> fields;
    for (const auto& [bind, control] : panel->controls())
        fields.push_back(dynamic_cast<float_row_t*>(control.get())->field);
    int n = 0;
    for (auto _ : state) {
        const int offset = ++n & 1;
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i]->ChangeValue(wxString::Format("%g", float(i + offset)));
    }
    panel->Destroy();
}

void fit_entries(benchmark::State& state)
{
    const descriptor_vector list = rows(int(state.range(0)), "r", "float");
    parameter_map given;
    for (const parameter_map& descriptor : list)
        given[param_narrow_string("bind", descriptor)] = 1.0f;
    parameter_map target;
    for (auto _ : state) {
        fit_values(target, given, DescriptorList(&list));
        benchmark::DoNotOptimize(target);
    }
}

void compare_entries(benchmark::State& state)
{
    const descriptor_vector list = rows(int(state.range(0)), "r", "float");
    parameter_map a;
    for (const parameter_map& descriptor : list)
        a[param_narrow_string("bind", descriptor)] = 1.0f;
    const parameter_map b = a;
    for (auto _ : state)
        if (!maps_equal(a, b, DescriptorList(&list), true))
            state.SkipWithError("equal maps compared unequal");
}

BENCHMARK(edit_flat)->Unit(benchmark::kMicrosecond);
BENCHMARK(edit_three_deep)->Unit(benchmark::kMicrosecond);
BENCHMARK(push_values)->Unit(benchmark::kMillisecond);
BENCHMARK(change_value_control)->Unit(benchmark::kMillisecond);
BENCHMARK(fit_entries)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(compare_entries)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace OstrandWidgets

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv); // takes its own options before the toolkit sees the rest
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    if (!toolkit)
        return 1;
    OstrandWidgets::descriptor_control_table().push_back({"bench_float", OstrandWidgets::make_float_row});
    OstrandWidgets::frame = new wxFrame(nullptr, wxID_ANY, "params", wxDefaultPosition, wxSize(600, 800));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OstrandWidgets::frame->Destroy();
    return 0;
}
