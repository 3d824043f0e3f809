// The thumbnail grid and the library item list beside their peers, in one run under Xvfb:
// - scrolling a grid of 2,000 items with 128 x 128 pictures page by page (each page painted through the
//   control's paint), beside blitting the same bitmaps, as many as a page shows, in a plain wxClientDC
//   loop (grid_over_plain), and beside a plain window that paints a page of them through its own paint
//   as often (grid_over_painted): under GTK 3 a client DC's drawing is not waited for, a paint is;
//   the three alternate, so that the machine's noise hits all;
// - filling the item list from 2,000 library files with the list's own items (each checks its file's
//   header and size; the picture is read when the item is first drawn), beside reading the same bytes of
//   the same files with plain streams (list_over_plain), and the fill followed by reading every item's
//   picture, as a first paint of all of them does (with_pictures_over_plain).
// Run under Xvfb:
//   ../../cmake/run_under_xvfb.sh -- ./library_panel_benchmark
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <fstream>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/LibraryPanel/wxThumbnailCtrl/wxQVNThumbnailItem.h"
#include "app/LibraryPanel/wxThumbnailCtrl/thumbnail_testing.h"
#include "app/LibraryPanel/wxThumbnailCtrl/wxThumbnailCtrl.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/library/library_thumbnail.h"
#include "widgets/toolkit_session.h"

#include <X11/Xlib.h> // last: its macros would clash with the headers above


namespace {

using namespace dorevezuvi;
using clock_type = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int item_count = 2000;

// Waits until the X server has done everything asked of it: the drawing of a window is the server's
// work, and each loop is charged with its own.
void sync_server()
{
    if (auto* display = static_cast<Display*>(wxGetDisplay()))
        XSync(display, False);
}

class bitmap_item_t : public wxThumbnailItem {
public:
    explicit bitmap_item_t(const wxBitmap& bitmap) : bitmap_(bitmap) {}
    bool Draw(wxDC& dc, wxThumbnailCtrl*, const wxRect& rect, int) override
    {
        dc.DrawBitmap(bitmap_, rect.x, rect.y, false);
        return true;
    }

private:
    wxBitmap bitmap_;
};

void BM_GridPages_BesidePlainBlits(benchmark::State& state)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(0, 0), wxSize(800, 600));
    auto* grid = new wxThumbnailCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(800, 600), wxTHC_SHOW_LABEL);
    grid->SetThumbnailImageSize(wxSize(128, 128));
    grid->SetSpacing(0);
    frame->Show();
    dorevezuvi::testing::pump_events();
    wxImage picture(128, 128);
    picture.SetRGB(wxRect(0, 0, 128, 128), 90, 120, 200);
    const wxBitmap bitmap(picture);
    grid->Freeze();
    for (int i = 0; i < item_count; ++i)
        grid->Append(std::make_shared<bitmap_item_t>(bitmap));
    grid->Thaw();
    const int page_rows = std::max(1, grid->GetClientSize().y / grid->GetCellHeight());
    const int per_row = grid->grid().per_row(grid->GetClientSize().x);
    const int per_page = page_rows * per_row;
    wxFrame* plain_frame = new wxFrame(nullptr, wxID_ANY, "plain", wxPoint(0, 0), wxSize(800, 600));
    auto* plain_page = new dorevezuvi::testing::plain_page_t(plain_frame, grid->GetClientSize(), bitmap, per_row, per_page,
                                        wxSize(grid->GetCellWidth(), grid->GetCellHeight()));
    plain_frame->Show();
    dorevezuvi::testing::pump_events();
    double grid_seconds = 0, plain_seconds = 0, painted_seconds = 0;
    for (auto _ : state) {
        sync_server();
        auto start = clock_type::now();
        for (int first = 0; first < item_count; first += per_page) {
            grid->EnsureVisible(std::min(item_count - 1, first + per_page - 1));
            grid->Update();
        }
        sync_server();
        grid_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        start = clock_type::now();
        for (int first = 0; first < item_count; first += per_page) {
            wxClientDC dc(grid);
            for (int i = 0; i < per_page; ++i)
                dc.DrawBitmap(bitmap, (i % per_row) * grid->GetCellWidth(), (i / per_row) * grid->GetCellHeight(), false);
        }
        sync_server();
        plain_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        start = clock_type::now();
        for (int first = 0; first < item_count; first += per_page) {
            plain_page->Refresh(false);
            plain_page->Update();
        }
        sync_server();
        painted_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        grid->Scroll(0, 0);
        dorevezuvi::testing::pump_events();
    }
    const double n = double(state.iterations());
    state.counters["grid_ms"] = grid_seconds / n * 1e3;
    state.counters["plain_ms"] = plain_seconds / n * 1e3;
    state.counters["grid_over_plain"] = grid_seconds / plain_seconds;
    state.counters["painted_ms"] = painted_seconds / n * 1e3;
    state.counters["grid_over_painted"] = grid_seconds / painted_seconds;
    plain_frame->Destroy();
    frame->Destroy();
    dorevezuvi::testing::pump_events();
}

void BM_ListFill_BesidePlainStreams(benchmark::State& state)
{
    dorevezuvi::testing::temp_folder_t folder;
    std::vector<fs::path> files;
    std::vector<char> stored(36 + 128 * 128 * 3 + 4096, 7);
    const std::array<std::uint32_t, 9> header = {0xA0F0AEFF, 1, 2, 4, 36, 0, 128, 128, 0};
    std::memcpy(stored.data(), header.data(), sizeof header);
    for (int i = 0; i < item_count; ++i) {
        files.push_back(folder.path / ("item" + std::to_string(i) + ".qvn"));
        std::ofstream(files.back(), std::ios::binary).write(stored.data(), std::streamsize(stored.size()));
    }
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(0, 0), wxSize(800, 600));
    auto* list = new wxThumbnailCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(800, 600), 0xE0);
    list->SetThumbnailImageSize(wxSize(128, 128));
    double list_seconds = 0, pictures_seconds = 0, plain_seconds = 0;
    std::vector<char> buffer(36 + 128 * 128 * 3);
    for (auto _ : state) {
        auto start = clock_type::now();
        list->Clear();
        list->Freeze();
        for (const auto& file : files)
            list->Append(wxQVNThumbnailItem::for_file(file));
        list->Thaw();
        list_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        // every picture read as well, as the first paint of all items does
        start = clock_type::now();
        for (int i = 0; i < list->GetCount(); ++i)
            list->GetItem(i)->Load(list, true);
        pictures_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        start = clock_type::now();
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            in.read(buffer.data(), std::streamsize(buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
        plain_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
    }
    const double n = double(state.iterations());
    state.counters["list_ms"] = list_seconds / n * 1e3;
    state.counters["plain_ms"] = plain_seconds / n * 1e3;
    state.counters["list_over_plain"] = list_seconds / plain_seconds;
    state.counters["with_pictures_over_plain"] = (list_seconds + pictures_seconds) / plain_seconds;
    frame->Destroy();
    dorevezuvi::testing::pump_events();
}

BENCHMARK(BM_GridPages_BesidePlainBlits)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListFill_BesidePlainStreams)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    if (!toolkit)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
