// The result grid filled and sorted once with 10,000 rows of 6 columns, beside a plain wxGrid given the
// same texts and ordered by std::stable_sort (with and without the same automatic sizing), in one run
// under an X server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/panel.h>

#include "widgets/params/controls/grid_cells.h"
#include "widgets/params/controls/grid_control.h"
#include "widgets/toolkit_session.h"

namespace OstrandWidgets {
namespace {

constexpr int row_count = 10000;
// Parent of the panels made by the benchmarks. main() sets it before the benchmarks run and
// destroys it after them.
wxFrame* frame = nullptr;

// The order of the columns matters: plain_grid takes its sort key from index 1, which has to stay
// the column bound to "t", the same one named by "sorting_col".
parameter_map grid_descriptor()
{
    // The degree sign and the "C" are separate literals because a hex escape takes as many hex
    // digits as follow it, and "C" is one of them.
    descriptor_vector columns = {
        {{"type", std::string("string")}, {"bind", std::string("name")}, {"name", std::string("Name")}},
        {{"type", std::string("float")}, {"bind", std::string("t")}, {"name", std::string("Surface temperature")},
         {"unit", std::string("\xC2\xB0"
                              "C")},
         {"format", std::string("%.2f")}},
        {{"type", std::string("double")}, {"bind", std::string("q")}, {"name", std::string("Heat flow")},
         {"format", std::string("%.3e")}},
        {{"type", std::string("int")}, {"bind", std::string("n")}, {"name", std::string("Layer")}},
        {{"type", std::string("choice")}, {"bind", std::string("m")}, {"name", std::string("Material")},
         {"choices", choice_list{{L"Glass", "glass"}, {L"Stone", "stone"}, {L"Wood", "wood"}}}},
        {{"type", std::string("string")}, {"bind", std::string("note")}, {"name", std::string("Note")}},
    };
    return {{"type", std::string("grid")}, {"bind", std::string("results")}, {"grid_cols", columns},
            {"sorting_col", std::string("t")}};
}

// The rows come from a fixed seed, so each benchmark and each run works on the same data.
descriptor_vector grid_rows()
{
    static const char* const materials[] = {"glass", "stone", "wood"};
    descriptor_vector rows;
    rows.reserve(row_count);
    unsigned seed = 12345;
    for (int i = 0; i < row_count; ++i) {
        // Unsigned arithmetic wraps around on overflow, which this generator relies on. Multiplier
        // and increment are both odd, so the lowest bit flips at each step: row 0 gets an empty
        // note, row 1 "checked", and so on in turn.
        seed = seed * 1103515245u + 12345u;
        rows.push_back({{"name", std::string("row ") + std::to_string(i)},
                        {"t", float(seed % 100000) / 100.0f - 200.0f},
                        {"q", double(seed % 7919) * 1.5e3},
                        {"n", int(seed % 17)},
                        {"m", std::string(materials[seed % 3])},
                        {"note", std::string((seed & 1) ? "checked" : "")}});
    }
    return rows;
}

// Descriptor and rows are built outside the timed loop. Creating the panel and the control,
// filling, sorting and destroying the panel all count towards the time.
void grid_control(benchmark::State& state)
{
    const parameter_map descriptor = grid_descriptor();
    const descriptor_vector rows = grid_rows();
    for (auto _ : state) {
        auto* panel = new wxPanel(frame);
        auto* sizer = new wxGridBagSizer(0, 0);
        // The panel owns the sizer from here on and deletes it with itself.
        panel->SetSizer(sizer);
        GridDescriptorGUI control(descriptor, {}, {}, {}, -1);
        control.create_controls(panel, sizer, PanelOptions(), 0, 0);
        control.set_value(rows);
        benchmark::DoNotOptimize(control.grid()->GetCellValue(0, 0));
        // The panel goes before `control` leaves its scope, so the control's destructor runs when
        // its windows are already gone.
        panel->Destroy();
    }
}

// The same texts, made beforehand, in a plain grid; the rows ordered by the sorting column's number.
void plain_grid(benchmark::State& state, bool size_columns, bool size_rows)
{
    const parameter_map descriptor = grid_descriptor();
    const descriptor_vector rows = grid_rows();
    const DescriptorList columns = descriptor_list_from_key("grid_cols", descriptor);
    std::vector<std::vector<wxString>> texts(rows.size(), std::vector<wxString>(columns.size()));
    std::vector<double> keys(rows.size());
    // Texts and keys are ready before the timing starts, so the plain grid's time holds no
    // formatting or parsing.
    for (std::size_t j = 0; j < rows.size(); ++j) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            texts[j][i] = wxString(grid_cell_text(rows[j], columns[i], nullptr));
        // Without a unit system the text is the unconverted number in "%.2f" form, such as
        // "-76.55", which reads back as the sort key.
        texts[j][1].ToDouble(&keys[j]);
    }
    for (auto _ : state) {
        auto* panel = new wxPanel(frame);
        auto* grid = new wxGrid(panel, wxID_ANY);
        grid->CreateGrid(int(rows.size()), int(columns.size()));
        grid->EnableEditing(false);
        std::vector<std::size_t> order(rows.size());
        // The indices are sorted rather than the rows, and they start from 0, 1, 2 and so on in
        // each pass, so no pass profits from an earlier sort.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        // Batching holds back repainting during the 60,000 calls that set a cell.
        grid->BeginBatch();
        for (std::size_t j = 0; j < order.size(); ++j)
            for (std::size_t i = 0; i < columns.size(); ++i)
                grid->SetCellValue(int(j), int(i), texts[order[j]][i]);
        grid->EndBatch();
        if (size_columns)
            grid->AutoSizeColumns(true);
        if (size_rows)
            grid->AutoSizeRows(true);
        benchmark::DoNotOptimize(grid->GetCellValue(0, 0));
        panel->Destroy();
    }
}

// The four variants differ only in which automatic sizing they run, so comparing them shows what
// sizing columns and sizing rows each cost.
void plain_grid_sized(benchmark::State& state) { plain_grid(state, true, true); }
void plain_grid_columns_sized(benchmark::State& state) { plain_grid(state, true, false); }
void plain_grid_rows_sized(benchmark::State& state) { plain_grid(state, false, true); }
void plain_grid_unsized(benchmark::State& state) { plain_grid(state, false, false); }

BENCHMARK(grid_control)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_grid_sized)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_grid_columns_sized)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_grid_rows_sized)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_grid_unsized)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace OstrandWidgets

// The order matters: the benchmark library takes its own options out of the arguments before the
// toolkit sees them, and the toolkit must be running before the frame is made. `toolkit` is a
// local of main(), so it ends after the frame's Destroy() call.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    if (!toolkit)
        return 1;
    OstrandWidgets::frame = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(800, 800));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OstrandWidgets::frame->Destroy();
    return 0;
}
