// A 500-row form of value controls (float, int, string, bool, choice, colour) built by a panel from its
// descriptors beside the same toolkit windows placed in one grid-bag sizer by plain code. The two alternate
// within each iteration so that the machine's noise hits both; the counters give each side and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "widgets/kx/vec.h"
#include "widgets/params/controls_creator.h"
#include "widgets/params/ostra_params_panel.h"
#include "widgets/toolkit_session.h"

namespace OstrandWidgets {
namespace {

// Parent of every panel and page built below. main sets it after the toolkit has started and
// before the benchmarks run; until then it is null, also while the benchmarks register themselves
// during static initialisation.
wxFrame* frame = nullptr;
// Row i is of kind kinds[i % 6], both in make_form and in plain_form. The two forms match row by
// row only while both use this order and the same divisor, so a new kind means changing both
// functions.
const char* const kinds[] = {"float", "int", "string", "bool", "choice", "color"};
constexpr int form_rows = 500;

// The rows carry a "default" of their value's type, as forms do: a value fits its control by that type, and a
// form without defaults is built twice (once more when its values do not fit), which `defaults` = 0 measures.
void make_form(descriptor_vector& list, parameter_map& values, bool defaults = true)
{
    // Each entry pairs a shown label with its key. The rows hold the key "mid", which is the label
    // "Middle" at index 1, the entry plain_form selects by number.
    const choice_list entries = {{L"Low", "lo"}, {L"Middle", "mid"}, {L"High", "hi"}};
    for (int i = 0; i < form_rows; ++i) {
        const std::string kind = kinds[i % 6];
        const std::string bind = "r" + std::to_string(i);
        parameter_map descriptor = {{"type", kind}, {"bind", bind}, {"name", bind}};
        if (kind == "float") {
            descriptor["min"] = 0.0f;
            descriptor["max"] = 100.0f;
            values[bind] = float(i);
        } else if (kind == "int") {
            values[bind] = i;
        } else if (kind == "string") {
            values[bind] = std::wstring(L"text ") + std::to_wstring(i);
        } else if (kind == "bool") {
            // Bool rows are i = 3, 9, 15 and so on, all odd, so this gives true in each of them;
            // plain_form ticks its boxes by the same test.
            values[bind] = (i & 1) != 0;
        } else if (kind == "choice") {
            descriptor["choices"] = entries;
            values[bind] = std::string("mid");
        } else {
            // As bytes these parts are 128, 64 and 255, the colour plain_form paints into its
            // swatch.
            values[bind] = kx::math::vec4<float>(0.5f, 0.25f, 1.0f, 1.0f);
        }
        // This has to follow the branches above, since it copies the value they have just stored.
        // A choice row differs: its default "lo" is not its value "mid".
        if (defaults)
            descriptor["default"] = kind == "choice" ? boost::any(std::string("lo")) : values[bind];
        list.push_back(std::move(descriptor));
    }
}

// The same windows with their values, laid out by hand.
void plain_form(wxWindow* parent, const descriptor_vector& list)
{
    auto* grid = new wxGridBagSizer(0, 0);
    parent->SetSizer(grid);
    wxArrayString texts;
    texts.Add("Low");
    texts.Add("Middle");
    texts.Add("High");
    for (int i = 0; i < int(list.size()); ++i) {
        // The kind comes from the row number, not from the descriptor, so the list supplies
        // nothing but the number of rows.
        const std::string kind = kinds[i % 6];
        grid->Add(new wxStaticText(parent, wxID_ANY, wxString::Format("r%d", i)), wxGBPosition(i, 0), wxGBSpan(1, 1),
                  wxALL | wxALIGN_CENTER_VERTICAL, 5);
        wxWindow* control;
        if (kind == "bool") {
            auto* check = new wxCheckBox(parent, wxID_ANY, wxEmptyString);
            check->SetValue(i & 1);
            control = check;
        } else if (kind == "choice") {
            auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, texts);
            choice->SetSelection(1);
            control = choice;
        } else if (kind == "color") {
            wxBitmap swatch(32, 12, 24);
            {
                // The inner block ends the memory DC before the bitmap is handed to the button. A
                // bitmap still selected into a DC must not be used elsewhere.
                wxMemoryDC dc(swatch);
                dc.SetBackground(wxBrush(wxColour(128, 64, 255)));
                dc.Clear();
            }
            control = new wxBitmapButton(parent, wxID_ANY, swatch);
        } else {
            auto* field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                         wxTE_PROCESS_ENTER | wxTE_RIGHT);
            // ChangeValue sets the text without sending a text event, which SetValue would do, so
            // no event handling is added to the plain side.
            field->ChangeValue(kind == "float" ? wxString::Format("%.2f", float(i))
                                               : kind == "int" ? wxString::Format("%i", i) : wxString::Format("text %d", i));
            control = field;
        }
        grid->Add(control, wxGBPosition(i, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);
    }
    // One layout after the last row, so the sizer's work on all 500 rows is part of the measured
    // time.
    parent->Layout();
}

void form_500_rows(benchmark::State& state)
{
    descriptor_vector list;
    parameter_map values;
    // Built once, outside the timed loop, so the cost of making descriptors counts for neither
    // side.
    make_form(list, values, state.range(0) != 0);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto* panel = new OstraParamsPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, 0, 0, 0, 5, 5,
                                           "OstraParamsPanel", PanelOptions(), {});
        panel->set_descriptor(list, values);
        // A child window is deleted at once by Destroy, unlike a top-level one, so tearing the
        // form down falls inside the measured span, and the next iteration starts with an empty
        // frame.
        panel->Destroy();
        auto middle = std::chrono::steady_clock::now();
        auto* page = new wxPanel(frame);
        plain_form(page, list);
        page->Destroy();
        auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        plain += std::chrono::duration<double>(end - middle).count();
        // Manual timing makes this the benchmark's reported time. It covers the panel alone; the
        // plain form shows up in the counters only.
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    // Seconds summed over the iterations become a mean in milliseconds: 0.5 s in total over 10
    // iterations gives 50.
    state.counters["ours_ms"] = benchmark::Counter(ours * 1e3 / double(state.iterations()));
    state.counters["plain_ms"] = benchmark::Counter(plain * 1e3 / double(state.iterations()));
    // The ratio compares the two sums, so 0.6 s against 0.2 s gives 3. A plain sum of zero gives 0
    // instead of a division by zero.
    state.counters["ratio"] = benchmark::Counter(plain > 0 ? ours / plain : 0);
}

// The same rows made by the controls alone, straight into one grid (no panel around them): what the controls
// cost beside plain windows, apart from the panel's own work.
void form_500_controls(benchmark::State& state)
{
    descriptor_vector list;
    parameter_map values;
    make_form(list, values);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            auto* page = new wxPanel(frame);
            auto* grid = new wxGridBagSizer(0, 0);
            page->SetSizer(grid);
            // Keeps the control objects alive until the block closes, which is after the page is
            // destroyed and before the clock is read, so their destruction is timed too.
            std::vector<control_ptr> controls;
            int row = 0;
            for (const parameter_map& descriptor : list) {
                control_ptr control = create_descriptor_control(descriptor, {}, {}, {}, -1, "");
                // The windows are made before the value is set, so that set_value has something to
                // show it in.
                control->create_controls(page, grid, PanelOptions(), row, 0);
                control->set_value(values[param_narrow_string("bind", descriptor)]);
                // A control may take several rows, as one with a slider under its field does.
                // Stepping by rows_used keeps the next control off cells already taken.
                row += control->rows_used();
                controls.push_back(control);
            }
            page->Layout();
            page->Destroy();
        }
        auto middle = std::chrono::steady_clock::now();
        auto* page = new wxPanel(frame);
        plain_form(page, list);
        page->Destroy();
        auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        plain += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1e3 / double(state.iterations()));
    state.counters["plain_ms"] = benchmark::Counter(plain * 1e3 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(plain > 0 ? ours / plain : 0);
}

// Runs once with defaults (1) and once without (0). Ten fixed iterations keep the run short and
// are the divisor of the mean counters.
BENCHMARK(form_500_rows)->ArgName("defaults")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(form_500_controls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace OstrandWidgets

int main(int argc, char** argv)
{
    // Takes the benchmark flags out of argc and argv first, so the toolkit gets what is left of
    // the command line.
    benchmark::Initialize(&argc, argv);
    // Declared before the frame is made and destroyed when main returns, so the session spans the
    // life of the windows. If it does not start, no window is created and main returns 1.
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    if (!toolkit)
        return 1;
    OstrandWidgets::frame = new wxFrame(nullptr, wxID_ANY, "form", wxDefaultPosition, wxSize(600, 800));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OstrandWidgets::frame->Destroy();
    return 0;
}
