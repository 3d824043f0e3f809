// The node browser in one run under Xvfb:
// - its share of deleting many nodes and undoing it: a project of 10 materials beside 500 to 4,000 values,
//   deleted whole through the Delete key's events and undone through the command manager, once with the
//   browser listening and once with it out of the controller's panels, the two alternating in each
//   iteration so that the machine's noise hits both. Counters: the two times per node, their ratio
//   (with_over_without) and the nodes the browser's pages walked per deleted node;
// - its share of adding 500 or 4,000 materials to an empty project one by one, each with the node-added
//   event its command posts (named in a scattered order, so that most join the grid between others), then
//   taking them out again with their node-removed events, with the browser listening and without it,
//   alternating. Counters: the times per node added with and without it and their ratio
//   (add_with_over_without), and the same of the removals (remove_...);
// - paging through the Materials grid of 16 or 200 materials with 128 x 128 pictures (each page scrolled
//   to and painted through the grid's paint, the events it leaves handled), beside a plain window that
//   paints as many of the same bitmaps per page through its own paint as often, the two alternating.
//   Counters: the milliseconds per page of both, their ratio (browser_over_plain) and the pages.
// Run under Xvfb:
//   ../../cmake/run_under_xvfb.sh -- ./browser_delete_benchmark
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "app/GraphEditor/events.h"
#include "app/LibraryPanel/Browser.h"
#include "app/LibraryPanel/browser_testing.h"
#include "app/LibraryPanel/wxThumbnailCtrl/thumbnail_testing.h"
#include "app/application/app_manager.h"
#include "app/application/gui_testing.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "core/api/ids.h"
#include "widgets/toolkit_session.h"

namespace {

using namespace dorevezuvi;
using iface::iptr;
using clock_type = std::chrono::steady_clock;

app_manager_t* controller()
{
    static app_manager_t* made = [] {
        auto* c = new app_manager_t(nullptr); // kept: core objects outlive the run
        c->add_ref();
        c->find_app_folder(QUORVEL_CORE_DIR);
        if (!c->bind_render_core(11))
            std::fprintf(stderr, "the render core did not bind\n");
        return c;
    }();
    return made;
}

Browser* browser()
{
    static Browser* made = [] {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "browser", wxPoint(50, 50), wxSize(600, 400));
        auto* b = new Browser(frame, controller(), controller(), false);
        frame->Show();
        dorevezuvi::testing::pump_until([b] { return b->IsShownOnScreen(); });
        return b;
    }();
    return made;
}

double press_delete_and_undo(app_manager_t* c, const GraphEditor::item_set& items)
{
    const auto send = [c](iface::i_event_t* event) { c->handle(iptr<iface::i_event_t>(event)); };
    const auto start = clock_type::now();
    send(new GraphEditor::begin_action_event_t);
    send(new GraphEditor::delete_event_t(items));
    send(new GraphEditor::end_action_event_t);
    dorevezuvi::testing::pump_events();
    c->undo();
    dorevezuvi::testing::pump_events();
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void BM_DeleteAndUndo_BrowserBesideNone(benchmark::State& state)
{
    app_manager_t* c = controller();
    Browser* b = browser();
    c->new_project();
    const auto inside = iface::query<iface::i_unknown_t>(c->root_graph());
    GraphEditor::item_set items;
    const auto add = [&](const iface::guid_t& clsid, const std::string& name) {
        auto node = make_graph_node(inside, c->get_object_factory(), clsid, name, GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        items.insert(iface::query<GraphEditor::i_item_t>(node));
    };
    for (int i = 0; i < 10; ++i)
        add(quorvel::api::clsids::GenericMaterial, "material " + std::to_string(i));
    for (int i = 0; i < int(state.range(0)); ++i)
        add(quorvel::api::clsids::Float3, "value " + std::to_string(i));
    for (std::size_t p = 0; p < b->page_count(); ++p)
        b->page(p)->rebuild();
    double with = 0, without = 0;
    std::size_t walked = 0;
    for (auto _ : state) {
        c->unregister_panel(b);
        without += press_delete_and_undo(c, items);
        c->register_panel(b);
        const std::size_t before = b->page(0)->walked_nodes() + b->page(1)->walked_nodes();
        const double t = press_delete_and_undo(c, items);
        walked += b->page(0)->walked_nodes() + b->page(1)->walked_nodes() - before;
        with += t;
        state.SetIterationTime(t);
        c->command_manager().clear();
    }
    const double per = double(state.iterations()) * double(items.size());
    state.counters["us_per_node_with"] = with * 1e6 / per;
    state.counters["us_per_node_without"] = without * 1e6 / per;
    state.counters["with_over_without"] = with / without;
    state.counters["walked_per_node"] = double(walked) / per;
}
BENCHMARK(BM_DeleteAndUndo_BrowserBesideNone)
    ->ArgName("values")
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_AddMaterials_BrowserBesideNone(benchmark::State& state)
{
    app_manager_t* c = controller();
    Browser* b = browser();
    c->new_project();
    for (std::size_t p = 0; p < b->page_count(); ++p)
        b->page(p)->rebuild();
    const auto root = c->root_graph();
    const auto inside = iface::query<iface::i_unknown_t>(root);
    const int count = int(state.range(0));
    std::vector<iptr<GraphEditor::i_node_t>> materials;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "material %04d", int(std::int64_t(i) * 7919 % count)); // 7919: a prime
        materials.push_back(make_graph_node(inside, c->get_object_factory(), quorvel::api::clsids::GenericMaterial, name,
                                            GraphEditor::vector2f{{0, 0}}));
    }
    const auto send = [c](iface::i_event_t* event) { c->handle(iptr<iface::i_event_t>(event)); };
    const auto add_all = [&] {
        const auto start = clock_type::now();
        for (const auto& node : materials) {
            root->add_node(node);
            send(new GraphEditor::node_added_event_t(node));
        }
        dorevezuvi::testing::pump_events();
        return std::chrono::duration<double>(clock_type::now() - start).count();
    };
    const auto remove_all = [&] {
        const auto start = clock_type::now();
        for (const auto& node : materials) {
            root->remove_node(node);
            send(new GraphEditor::node_removed_event_t(node));
        }
        dorevezuvi::testing::pump_events();
        return std::chrono::duration<double>(clock_type::now() - start).count();
    };
    double add_with = 0, add_without = 0, remove_with = 0, remove_without = 0;
    for (auto _ : state) {
        c->unregister_panel(b);
        add_without += add_all();
        remove_without += remove_all();
        c->register_panel(b);
        const double t = add_all();
        if (b->page(0)->node_count() != materials.size()) {
            state.SkipWithError("the Materials page does not show every material added");
            break;
        }
        add_with += t;
        remove_with += remove_all();
        state.SetIterationTime(t);
    }
    const double per = double(state.iterations()) * double(count);
    state.counters["add_us_per_node_with"] = add_with * 1e6 / per;
    state.counters["add_us_per_node_without"] = add_without * 1e6 / per;
    state.counters["add_with_over_without"] = add_with / add_without;
    state.counters["remove_us_per_node_with"] = remove_with * 1e6 / per;
    state.counters["remove_us_per_node_without"] = remove_without * 1e6 / per;
    state.counters["remove_with_over_without"] = remove_with / remove_without;
    c->new_project();
    dorevezuvi::testing::pump_events();
}
BENCHMARK(BM_AddMaterials_BrowserBesideNone)->ArgName("materials")->Arg(500)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BrowserPages_BesidePlainPaint(benchmark::State& state)
{
    app_manager_t* c = controller();
    Browser* b = browser();
    c->new_project();
    BrowserPage* page = b->page(0);
    page->set_size_index(2);
    // materials whose finished pictures are at hand, as the preview manager hands over those it holds
    std::vector<float> picture;
    for (int i = 0; i < 128 * 128; ++i)
        picture.insert(picture.end(), {0.35f, 0.47f, 0.78f});
    std::vector<iptr<GraphEditor::i_node_t>> nodes;
    for (int i = 0; i < int(state.range(0)); ++i) {
        dorevezuvi::testing::fake_material_t* raw = nullptr;
        char name[32];
        std::snprintf(name, sizeof name, "material %03d", i);
        nodes.push_back(dorevezuvi::testing::make_fake_material(name, raw));
        raw->cached = picture;
        c->root_graph()->add_node(nodes.back());
    }
    page->rebuild();
    BrowserListCtrl* list = page->list();
    const int per_row = list->grid().per_row(list->GetClientSize().x);
    const int per_page = std::max(1, list->GetClientSize().y / list->GetCellHeight()) * per_row;
    const auto page_through = [&] {
        int pages = 0;
        for (int first = 0; first < list->GetCount(); first += per_page, ++pages) {
            list->EnsureVisible(std::min(list->GetCount() - 1, first + per_page - 1));
            list->Update();
            dorevezuvi::testing::pump_events();
        }
        return pages;
    };
    page_through(); // every picture once
    list->Scroll(0, 0);
    dorevezuvi::testing::pump_events();
    wxImage plain_picture(128, 128);
    plain_picture.SetRGB(wxRect(0, 0, 128, 128), 89, 119, 198);
    auto* plain_frame = new wxFrame(nullptr, wxID_ANY, "plain", wxPoint(50, 50), wxSize(600, 400));
    auto* plain = new dorevezuvi::testing::plain_page_t(plain_frame, list->GetClientSize(), wxBitmap(plain_picture), per_row,
                                                        per_page, wxSize(list->GetCellWidth(), list->GetCellHeight()));
    plain_frame->Show();
    dorevezuvi::testing::pump_events();
    double browser_seconds = 0, plain_seconds = 0;
    int pages = 0;
    for (auto _ : state) {
        auto start = clock_type::now();
        const int paged = page_through();
        browser_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        start = clock_type::now();
        for (int i = 0; i < paged; ++i) {
            plain->Refresh(false);
            plain->Update();
            dorevezuvi::testing::pump_events();
        }
        plain_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        pages += paged;
        list->Scroll(0, 0);
        dorevezuvi::testing::pump_events();
    }
    state.counters["browser_ms_per_page"] = browser_seconds * 1e3 / pages;
    state.counters["plain_ms_per_page"] = plain_seconds * 1e3 / pages;
    state.counters["browser_over_plain"] = browser_seconds / plain_seconds;
    state.counters["pages"] = double(pages) / double(state.iterations());
    plain_frame->Destroy();
    c->new_project();
    dorevezuvi::testing::pump_events();
}
BENCHMARK(BM_BrowserPages_BesidePlainPaint)->ArgName("materials")->Arg(16)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
