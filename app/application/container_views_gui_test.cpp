// The views that can stand inside a container (the graph view, the attribute editor, the outliner) in the
// main window as the program lays it out, on the model library's duck opened with File > Import: whichever
// way the container leaves the project (an undone drop, an undone add, a delete, File > New), every view
// goes to the nearest container still in it, and a node added afterwards is in the saved project, as
// dump_project reads it, or is refused with a message. In the same window a text field types every letter,
// whichever view the pointer is over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/GraphEditor/GLCanvas.h"
#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/view_math.h"
#include "app/Outliner/Outliner.h"
#include "app/Outliner/OutlinerTreeCtrl.h"
#include "app/RenderView/render_view.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/graph_view.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/attribute_editor/attribute_editor2.h"
#include "app/attribute_editor/attribute_editor_panel.h"
#include "app/attribute_editor/node_panel.h"
#include "app/commands/node_helpers.h"
#include "app/graph_editing/graph_operations.h"
#include "app/graph_editing/graph_path.h"
#include "app/graph_editing/interaction_states.h"
#include "app/import/import_ui.h"
#include "app/main_window/main_frame.h"
#include "app/main_window/window_ids.h"
#include "widgets/prompts/prompts.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;
using iface::iptr;
using testing::answering_import_ui_t;
using testing::application_filter_t;
using testing::pump_events;
using testing::pump_until;

const fs::path duck = "/usr/share/assimp/models/Collada/duck.dae";

std::string name_of(const iptr<GraphEditor::i_item_t>& item)
{
    return get_node_display_name(iface::query<iface::i_unknown_t>(item));
}

struct container_views_test : ::testing::Test {
    container_views_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        c->set_main_frame(new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE));
        c->create_default_panels();
        // an outliner of its own, docked at the right as a user docks it, off the picture
        c->new_outliner();
        docking().GetPane("Outliner 0").Right().Dock();
        docking().Update();
        c->main_frame()->Show();
        // a popup menu of a drop is read when it opens and closed; its first entry then runs
        c->main_frame()->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
            event.Skip();
            if (!event.IsPopup() || !event.GetMenu() || event.GetMenu()->GetMenuItemCount() == 0)
                return;
            const wxMenuItem* first = event.GetMenu()->FindItemByPosition(0);
            while (first && first->GetSubMenu() && first->GetSubMenu()->GetMenuItemCount() > 0)
                first = first->GetSubMenu()->FindItemByPosition(0);
            drop_menu_entry = first ? first->GetId() : wxID_NONE;
            wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
        });
    }
    ~container_views_test() override
    {
        for (const auto& node : c->renderers())
            if (auto renderer = iface::query<quorvel::api::i_renderer_t>(node))
                renderer->pause();
    }
    wxAuiManager& docking() { return c->main_frame()->docking_manager(); }
    template <class Panel>
    Panel* pane(const char* name)
    {
        return dynamic_cast<Panel*>(docking().GetPane(name).window);
    }
    GraphView* graph_view() { return pane<GraphView>("GraphView 0"); }
    AttributeEditor2* editor() { return pane<AttributeEditor2>("AttributeEditor 0"); }
    Outliner* outliner() { return pane<Outliner>("Outliner 0"); }
    RenderView* render_view() { return pane<RenderView>("RenderView 0"); }

    bool menu_command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(c->main_frame());
        return c->main_frame()->GetEventHandler()->ProcessEvent(command);
    }
    std::size_t undo_steps() const { return c->command_manager().undo_stack().size(); }

    // File > Import of the duck, its units taken as proposed; true once the render view shows it whole.
    ::testing::AssertionResult import_duck()
    {
        const auto previous_ui = install_import_ui(std::make_shared<answering_import_ui_t>());
        const auto previous = set_file_dialog([](const std::string&, const std::string&, bool) { return duck.string(); });
        menu_command(window_ids::import_model);
        set_file_dialog(previous);
        install_import_ui(previous_ui);
        RenderViewPage* page = render_view() ? render_view()->current_page() : nullptr;
        if (!page || !page->renderer())
            return ::testing::AssertionFailure() << "the render view shows no renderer";
        if (!pump_until([&] { return page->canvas()->frame_size()[0] > 0 && page->canvas()->frame_size() == page->image_size(); },
                        std::chrono::seconds(60)))
            return ::testing::AssertionFailure() << "the render view shows no whole frame";
        return ::testing::AssertionSuccess();
    }

    // A point of the render view's canvas (window coordinates) where the picture shows the sky: near the
    // top left corner of the part of the picture that the canvas shows.
    ::testing::AssertionResult sky(wxPoint& at)
    {
        RenderViewPage* page = render_view()->current_page();
        if (auto laid_out = testing::wait_until_laid_out(page->canvas()); !laid_out)
            return laid_out;
        const view_math::rect_t r = page->image_rect();
        const wxSize size = page->canvas()->GetClientSize();
        const wxRect shown = wxRect(r.x, size.y - (r.y + r.height), r.width, r.height).Intersect(wxRect(size));
        if (shown.width < 20 || shown.height < 20)
            return ::testing::AssertionFailure() << "the canvas shows too little of the picture";
        at = shown.GetTopLeft() + wxPoint(6, 6);
        quorvel::api::screen_hit_t hit;
        if (page->canvas()->pick_at(at, hit) && hit.object)
            return ::testing::AssertionFailure() << "an object in the corner of the picture";
        return ::testing::AssertionSuccess();
    }

    // The library item `file` dragged from the library panel, the button held through the X server, and let
    // go over the sky; a menu that the drop shows has its first entry chosen.
    ::testing::AssertionResult drop_on_the_sky(const fs::path& file)
    {
        wxPoint at;
        if (auto found = sky(at); !found)
            return found;
        wxWindow* library = docking().GetPane("Library 0").window;
        wxWindow* canvas = render_view()->current_page()->canvas();
        if (auto laid_out = testing::wait_until_laid_out(library); !laid_out)
            return laid_out;
        const wxPoint to = canvas->ClientToScreen(at);
        if (wxFindWindowAtPoint(to) != canvas)
            return ::testing::AssertionFailure() << "another window covers the sky";
        if (!testing::move_mouse_to(library, wxPoint(20, library->GetClientSize().y / 2)))
            return ::testing::AssertionFailure() << "the pointer did not reach the library";
        application_filter_t filter(c.controller);
        testing::left_button_t button;
        c->handle(iptr<iface::i_event_t>(new GraphEditor::drag_nodes_event_t(library, nullptr, {}, file.string())));
        wxUIActionSimulator pointer;
        const wxPoint from = wxGetMousePosition();
        for (int step = 1; step <= 8; ++step) {
            pointer.MouseMove(from + wxPoint((to.x - from.x) * step / 8, (to.y - from.y) * step / 8));
            pump_events();
        }
        const bool reached = pump_until([&] { return wxGetMousePosition() == to; });
        drop_menu_entry = wxID_NONE;
        button.release();
        if (!pump_until([&] { return dynamic_cast<app_idle_t*>(c->status().get()) != nullptr; }))
            return ::testing::AssertionFailure() << "the release did not end the drag";
        if (!reached)
            return ::testing::AssertionFailure() << "the pointer did not reach the sky";
        pump_events();
        if (drop_menu_entry != wxID_NONE) {
            wxCommandEvent chosen(wxEVT_MENU, drop_menu_entry);
            c->main_frame()->ProcessWindowEvent(chosen);
            pump_events();
        }
        return ::testing::AssertionSuccess();
    }
    static fs::path library_item(const char* folder, const char* name)
    {
        return fs::path(QUORVEL_CORE_DIR) / "StandardLibrary" / folder / (std::string(name) + ".qvn");
    }

    // The node at `path`, names joined by "/" from a node of the top graph down through containers; empty when
    // there is none.
    iptr<GraphEditor::i_item_t> item_at(const std::string& path)
    {
        auto graph = c->root_graph();
        std::string rest = path;
        for (;;) {
            const auto slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            iptr<GraphEditor::i_item_t> found;
            for (const auto& node : graph->nodes())
                if (name_of(GraphEditor::to_item(node)) == name)
                    found = GraphEditor::to_item(node);
            if (!found || slash == std::string::npos)
                return found;
            graph = GraphEditor::to_graph(found);
            if (!graph)
                return nullptr;
            rest = rest.substr(slash + 1);
        }
    }

    // A double click on the container in the graph view, zoomed in on it first, for each container from the
    // shown graph down to `container`.
    ::testing::AssertionResult enter_in_the_graph_view(const iptr<GraphEditor::i_graph_t>& container)
    {
        GraphView* view = graph_view();
        GraphEditor::GLCanvas* canvas = view->canvas();
        if (auto laid_out = testing::wait_until_laid_out(canvas); !laid_out)
            return laid_out;
        const auto chain = GraphEditor::owner_chain(container);
        for (std::size_t level = 1; level < chain.size(); ++level) {
            const auto next = GraphEditor::to_graph(chain[level]);
            if (view->main_panel_data() == next)
                continue;
            if (GraphEditor::to_item(view->main_panel_data()) != chain[level - 1])
                return ::testing::AssertionFailure() << "the graph view shows " << graph_path(view->main_panel_data())
                                                     << ", not the graph around " << name_of(chain[level]);
            const GraphEditor::box2f box = iface::query<GraphEditor::i_shape_t>(next)->bounds();
            canvas->fit_bounds(GraphEditor::grow_box(box, 3.0f));
            canvas->Refresh();
            pump_events();
            // a point of its box where no other node lies over it (the import places nodes over each other)
            std::optional<GraphEditor::pixel2i> at;
            for (int step = 0; step < 25 && !at; ++step) {
                const float u = 0.1f + 0.2f * float(step % 5), v = 0.1f + 0.2f * float(step / 5);
                const auto point = canvas->graph_to_window(GraphEditor::vector2f{
                    {box.min_x + u * (box.max_x - box.min_x), box.min_y + v * (box.max_y - box.min_y)}});
                const auto picked = canvas->pick_item(point, {GraphEditor::i_node_t::iid, GraphEditor::i_edge_t::iid,
                                                              GraphEditor::i_connection_point_t::iid});
                if (iface::query<GraphEditor::i_item_t>(picked) == chain[level])
                    at = point;
            }
            if (!at)
                return ::testing::AssertionFailure() << "other nodes cover " << name_of(chain[level]);
            if (!testing::move_mouse_to(canvas, wxPoint((*at)[0], (*at)[1])))
                return ::testing::AssertionFailure() << "the pointer did not reach " << name_of(chain[level]);
            // apart from the clicks before, which would make a triple click of it
            testing::pump_for(std::chrono::milliseconds(600));
            wxUIActionSimulator().MouseDblClick();
            if (!pump_until([&] { return view->main_panel_data() == next; }))
                return ::testing::AssertionFailure() << "a double click on " << name_of(chain[level]) << " did not enter it";
        }
        return view->main_panel_data() == container ? ::testing::AssertionSuccess()
                                                    : ::testing::AssertionFailure() << "the graph view is not inside";
    }
    // A tool of a panel's bar toggled as a click on it toggles it.
    static void toggle_tool(wxAuiToolBar* bar, int id, bool on)
    {
        bar->ToggleTool(id, on);
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(bar);
        click.SetInt(on ? 1 : 0);
        bar->ProcessWindowEvent(click);
        pump_events();
    }
    // What a click on the row of `node` in `tree` does.
    static ::testing::AssertionResult click_row(OutlinerTreeCtrl* tree, const iptr<GraphEditor::i_item_t>& node)
    {
        const wxDataViewItem row = tree->item_of(node);
        if (!row.IsOk())
            return ::testing::AssertionFailure() << "no row shows " << name_of(node);
        tree->select_in_application(row);
        pump_events();
        return ::testing::AssertionSuccess();
    }
    // The Delete key, pressed with the keyboard on the outliner's tree.
    ::testing::AssertionResult press_delete()
    {
        OutlinerTreeCtrl* tree = outliner()->panel()->tree();
        application_filter_t filter(c.controller);
        tree->SetFocus();
        if (!pump_until([&] { return wxWindow::FindFocus() == tree || tree->IsDescendant(wxWindow::FindFocus()); }))
            return ::testing::AssertionFailure() << "the outliner does not take the keyboard";
        const std::size_t steps = undo_steps();
        wxUIActionSimulator().Char(WXK_DELETE);
        if (!pump_until([&] { return undo_steps() == steps + 1; }))
            return ::testing::AssertionFailure() << "Delete deleted nothing";
        return ::testing::AssertionSuccess();
    }

    // The graph view's "Add..." tool, its entry `label` chosen once the menu shows.
    ::testing::AssertionResult add_with_the_tool(const char* label)
    {
        GraphView* view = graph_view();
        bool found = false;
        const auto choose = [&](wxMenuEvent& event) {
            event.Skip();
            if (!event.IsPopup() || !event.GetMenu())
                return;
            const int id = event.GetMenu()->FindItem(label);
            found = id != wxNOT_FOUND;
            wxTheApp->CallAfter([view, id] {
                if (id != wxNOT_FOUND) {
                    wxCommandEvent chosen(wxEVT_MENU, id);
                    view->ProcessWindowEvent(chosen);
                }
                wxUIActionSimulator().Char(WXK_ESCAPE);
            });
        };
        view->Bind(wxEVT_MENU_OPEN, choose);
        wxCommandEvent add(wxEVT_MENU, GraphView::add_tool_id());
        view->ProcessWindowEvent(add);
        view->Unbind(wxEVT_MENU_OPEN, choose);
        pump_events();
        return found ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no entry " << label;
    }

    // The project's top graph and every item in it, found from the top down: an item out of the project may
    // name an owner that is gone.
    std::set<const GraphEditor::i_item_t*> project_items()
    {
        std::set<const GraphEditor::i_item_t*> items;
        std::function<void(const iptr<GraphEditor::i_item_t>&)> walk = [&](const iptr<GraphEditor::i_item_t>& item) {
            if (!item || !items.insert(item.get()).second)
                return;
            if (const auto graph = GraphEditor::to_graph(item))
                for (const auto& node : graph->nodes())
                    walk(GraphEditor::to_item(node));
        };
        walk(GraphEditor::to_item(c->root_graph()));
        return items;
    }
    bool in_project(const iptr<GraphEditor::i_item_t>& item) { return project_items().count(item.get()) > 0; }
    // What of the views stands outside the project: empty when nothing does.
    std::vector<std::string> views_outside_the_project()
    {
        const auto in_project = [items = project_items()](const iptr<GraphEditor::i_item_t>& item) {
            return items.count(item.get()) > 0;
        };
        std::vector<std::string> outside;
        const auto shown = graph_view()->main_panel_data();
        if (!in_project(GraphEditor::to_item(shown)))
            outside.push_back("the graph view shows " + graph_path(shown));
        else if (graph_view()->path_label()->GetLabel().utf8_string() != graph_path(shown))
            outside.push_back("the graph view's path reads " + graph_view()->path_label()->GetLabel().utf8_string());
        for (auto [what, tree] : {std::pair{"the outliner", outliner()->panel()->tree()},
                                  std::pair{"the attribute editor's outliner", editor()->outliner()->tree()}}) {
            std::function<void(const wxDataViewItem&)> rows = [&](const wxDataViewItem& row) {
                if (const OutlinerTreeItemData* data = tree->data_of(row); data && !in_project(data->m_node))
                    outside.push_back(std::string(what) + " lists " + name_of(data->m_node));
                for (unsigned i = 0; i < unsigned(tree->GetChildCount(row)); ++i)
                    rows(tree->GetNthChild(row, i));
            };
            rows(wxDataViewItem());
        }
        for (NodePanel* section : editor()->page()->sections())
            if (const auto node = iface::query<GraphEditor::i_item_t>(section->node()); node && !in_project(node))
                outside.push_back("the attribute editor shows " + name_of(node));
        return outside;
    }

    // File > Save As to `file`, and what dump_project reads there.
    std::vector<std::string> saved_listing(const fs::path& file)
    {
        const auto previous = set_file_dialog([&](const std::string&, const std::string&, bool) { return file.string(); });
        menu_command(window_ids::save_as);
        set_file_dialog(previous);
        std::vector<std::string> lines;
        if (FILE* dump = popen((std::string(QUORVEL_DUMP_PROJECT) + " '" + file.string() + "'").c_str(), "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, dump))
                lines.emplace_back(line, std::strcspn(line, "\n"));
            pclose(dump);
        }
        return lines;
    }

    testing::controller_holder_t c;
    testing::message_recorder_t messages{message_no};
    testing::temp_folder_t folder;
    bool bound = false;
    int drop_menu_entry = wxID_NONE;
};

// Every view stands inside a container in turn, and the container leaves the project in each way a user
// takes it out; every view then stands in the nearest container still in the project, and a checker added
// with the graph view's "Add..." tool is saved there, or is refused with a message and saved nowhere.
TEST_F(container_views_test, AnAddAfterAContainerLeftTheProjectIsSavedWhereTheViewsShowOrRefused)
{
    ASSERT_TRUE(bound);
    if (!fs::exists(duck))
        GTEST_SKIP() << duck << " is not installed";
    std::size_t start = 0; // the undo steps before a way prepares its container
    const auto undo_to_start = [&]() -> ::testing::AssertionResult {
        while (undo_steps() > start)
            if (!menu_command(window_ids::undo))
                return ::testing::AssertionFailure() << "Edit > Undo did not run";
        return ::testing::AssertionSuccess();
    };
    const struct way_t {
        const char* what;
        // makes or finds the container; the path of the node a view stands on inside it (one of its own)
        std::function<::testing::AssertionResult()> prepare;
        const char* container;
        const char* inside;
        std::function<::testing::AssertionResult()> take_away;
        const char* nearest; // the path of the container every view shows afterwards
    } ways[] = {
        {"an undone drop (the library's Dusk on the sky, then a texture there)",
         [&]() -> ::testing::AssertionResult {
             start = undo_steps();
             if (auto dropped = drop_on_the_sky(library_item("Environments", "Dusk")); !dropped)
                 return dropped;
             return drop_on_the_sky(library_item("Textures", "Terracotta Tiles"));
         },
         "Dusk", "Dusk/Dusk Map", undo_to_start, "/Project/"},
        {"an undone add (Add > From file... with the duck again)",
         [&]() -> ::testing::AssertionResult {
             start = undo_steps();
             const auto before = c->root_graph()->nodes();
             const auto previous_ui = install_import_ui(std::make_shared<answering_import_ui_t>());
             const auto previous = set_file_chooser([](const std::string&, const std::string&, bool, const file_dialog_options&) {
                 return file_choice{duck.string(), 0};
             });
             auto added = add_with_the_tool("From file...");
             set_file_chooser(previous);
             install_import_ui(previous_ui);
             if (!added)
                 return added;
             // the second model, told from the first by a name of its own given in the outliner
             OutlinerTreeCtrl* tree = outliner()->panel()->tree();
             for (const auto& node : c->root_graph()->nodes())
                 if (!before.count(node))
                     tree->rename_item(tree->item_of(GraphEditor::to_item(node)), "Added duck");
             return item_at("Added duck") ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no model added";
         },
         "Added duck", "Added duck/LOD3sp - Mesh", undo_to_start, "/Project/"},
        {"a delete (the model's material, chosen in the outliner)",
         [] { return ::testing::AssertionSuccess(); }, "Model (duck.dae)/blinn3", "Model (duck.dae)/blinn3/duckCM.tga",
         [&]() -> ::testing::AssertionResult {
             if (auto clicked = click_row(outliner()->panel()->tree(), item_at("Model (duck.dae)/blinn3")); !clicked)
                 return clicked;
             return press_delete();
         },
         "/Project/Model (duck.dae)/"},
        {"File > New", [] { return ::testing::AssertionSuccess(); }, "Model (duck.dae)", "Model (duck.dae)/LOD3sp - Mesh",
         [&]() -> ::testing::AssertionResult {
             return menu_command(window_ids::new_project) ? ::testing::AssertionSuccess()
                                                          : ::testing::AssertionFailure() << "File > New did not run";
         },
         "/Project/"},
    };
    const struct view_t {
        const char* what;
        std::function<::testing::AssertionResult(const iptr<GraphEditor::i_graph_t>& container,
                                                 const iptr<GraphEditor::i_item_t>& inside)>
            stand_inside;
        std::function<void()> let_go;
    } views[] = {
        {"the graph view, locked inside it after double clicks",
         [&](const iptr<GraphEditor::i_graph_t>& container, const iptr<GraphEditor::i_item_t>&) {
             auto entered = enter_in_the_graph_view(container);
             toggle_tool(graph_view()->tool_bar(), GraphEditor::MainPanelGUI::lock_view_tool, true);
             return entered;
         },
         [&] { toggle_tool(graph_view()->tool_bar(), GraphEditor::MainPanelGUI::lock_view_tool, false); }},
        {"the outliner, on a row inside it",
         [&](const iptr<GraphEditor::i_graph_t>&, const iptr<GraphEditor::i_item_t>& inside) {
             return click_row(outliner()->panel()->tree(), inside);
         },
         [] {}},
        {"the attribute editor, showing it chosen in the editor's tree and locked",
         [&](const iptr<GraphEditor::i_graph_t>& container, const iptr<GraphEditor::i_item_t>&) -> ::testing::AssertionResult {
             if (auto clicked = click_row(editor()->outliner()->tree(), GraphEditor::to_item(container)); !clicked)
                 return clicked;
             toggle_tool(editor()->tool_bar(), window_ids::attribute_lock_view, true);
             for (NodePanel* section : editor()->page()->sections())
                 if (GraphEditor::owner_graph_of(iface::query<GraphEditor::i_item_t>(section->node())) == container)
                     return ::testing::AssertionSuccess();
             return ::testing::AssertionFailure() << "the page shows nothing of the container";
         },
         [&] { toggle_tool(editor()->tool_bar(), window_ids::attribute_lock_view, false); }},
    };
    int saved = 0;
    for (const way_t& way : ways)
        for (const view_t& view : views) {
            SCOPED_TRACE(std::string(view.what) + ", " + way.what);
            ASSERT_TRUE(import_duck());
            ASSERT_TRUE(way.prepare());
            const auto container = GraphEditor::to_graph(item_at(way.container));
            const auto inside = item_at(way.inside);
            ASSERT_TRUE(container && inside) << way.container << ", " << way.inside;
            const auto stood = view.stand_inside(container, inside);
            if (!stood)
                view.let_go();
            ASSERT_TRUE(stood);
            const auto taken = way.take_away();
            EXPECT_TRUE(taken);
            pump_events();
            EXPECT_FALSE(in_project(GraphEditor::to_item(container))) << "the container is still in the project";
            EXPECT_EQ(views_outside_the_project(), std::vector<std::string>());
            EXPECT_EQ(graph_path(graph_view()->main_panel_data()), way.nearest);
            view.let_go();
            if (!taken)
                continue;

            messages.messages.clear();
            ASSERT_TRUE(add_with_the_tool("Checker 2D Texture"));
            const std::string shown = graph_path(graph_view()->main_panel_data());
            // the listing names a node by the containers above it, the top graph left out
            const std::string top = "/Project/";
            const std::string expected =
                "node " + (shown.rfind(top, 0) == 0 ? shown.substr(top.size()) : shown) + "Checker 2D Texture ";
            const auto listing = saved_listing(folder.path / ("saved" + std::to_string(++saved) + ".qvt"));
            std::vector<std::string> checkers;
            for (const auto& line : listing)
                if (line.rfind("node ", 0) == 0 && line.find("Checker 2D Texture") != std::string::npos)
                    checkers.push_back(line.substr(0, line.rfind(' ', line.rfind(' ') - 1) + 1));
            bool refused = false;
            for (const auto& message : messages.messages)
                refused = refused || message.text == outside_project_message;
            if (refused)
                EXPECT_EQ(checkers, std::vector<std::string>()) << "refused, and saved all the same";
            else
                EXPECT_EQ(checkers, std::vector<std::string>{expected}) << "saved elsewhere than " << shown << ", or lost";
        }
}

// A text field of the main window that holds the keyboard types every letter that the views and the menus
// take elsewhere (the render view's M, the menus' P, G, I and T), whichever view the pointer is over; the
// selection, the project and the render stay as they were.
TEST_F(container_views_test, ATextFieldTypesEveryLetterWhicheverViewThePointerIsOver)
{
    ASSERT_TRUE(bound);
    if (!fs::exists(duck))
        GTEST_SKIP() << duck << " is not installed";
    ASSERT_TRUE(import_duck());
    RenderViewPage* page = render_view()->current_page();
    RenderViewGLCanvas* picture = page->canvas();
    ASSERT_TRUE(testing::wait_until_laid_out(picture));
    ASSERT_TRUE(testing::wait_until_laid_out(graph_view()->canvas()));
    // the duck picked in the middle of the picture, as a click picks it: its instance, material and transform
    // (with which each of I, T and G changes the selection, and P adds a node)
    const view_math::rect_t r = page->image_rect();
    const wxSize size = picture->GetClientSize();
    const wxPoint middle(r.x + r.width / 2, size.y - (r.y + r.height / 2));
    ASSERT_TRUE(testing::move_mouse_to(picture, middle));
    application_filter_t filter(c.controller);
    wxUIActionSimulator keys;
    keys.MouseClick();
    ASSERT_TRUE(pump_until([&] { return c->selection().size() == 3; })) << c->selection().size() << " nodes picked";
    const GraphEditor::item_set picked = c->selection();
    ASSERT_TRUE(pump_until([&] { return !editor()->page()->sections().empty(); })) << "the page shows no section";
    wxTextCtrl* field = editor()->page()->sections().front()->name_field();
    ASSERT_TRUE(field && testing::wait_until_laid_out(field));
    const wxString name = field->GetValue();
    const std::size_t steps = undo_steps();
    const std::size_t nodes = c->root_graph()->nodes().size();

    const std::string letters = "mpgitm";
    const struct {
        const char* view;
        wxWindow* canvas;
        wxPoint at;
    } views[] = {{"the render view", picture, middle},
                 {"the graph view", graph_view()->canvas(), wxPoint(graph_view()->canvas()->GetClientSize().x / 2,
                                                                     graph_view()->canvas()->GetClientSize().y / 2)}};
    for (const auto& view : views) {
        SCOPED_TRACE(std::string("the pointer over ") + view.view);
        field->ChangeValue("");
        field->SetFocus();
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == field; })) << "the field does not take the keyboard";
        ASSERT_TRUE(testing::move_mouse_to(view.canvas, view.at));
        ASSERT_TRUE(view.canvas->GetScreenRect().Contains(wxGetMousePosition())) << "the pointer is not over the canvas";
        for (const char letter : letters)
            keys.Char(letter);
        EXPECT_TRUE(pump_until([&] { return field->GetValue().utf8_string() == letters; }))
            << "the field holds \"" << field->GetValue() << "\" of \"" << letters << "\"";
        EXPECT_FALSE(picture->state()->square_preview) << "M began a square preview";
        EXPECT_EQ(c->selection(), picked) << "a letter changed the selection";
        EXPECT_EQ(undo_steps(), steps) << "a letter ran a command";
        EXPECT_EQ(c->root_graph()->nodes().size(), nodes) << "a letter added a node";
    }
    field->ChangeValue(name); // the field commits what it holds when it loses the keyboard
}

// Wherever the pointer stands over a view of the window as the program lays it out, the wheel goes to the
// canvas of that view and M to the render view's picture, neither to a canvas of another view, and a drop
// falls on that view: the attribute editor's sections that its view leaves out below, which lie over the
// graph view in their own rectangles, take nothing.
TEST_F(container_views_test, TheWheelAndMGoToTheCanvasOfTheViewUnderThePointer)
{
    ASSERT_TRUE(bound);
    if (!fs::exists(duck))
        GTEST_SKIP() << duck << " is not installed";
    ASSERT_TRUE(import_duck());
    RenderViewPage* page = render_view()->current_page();
    RenderViewGLCanvas* picture = page->canvas();
    GraphEditor::GLCanvas* graph = graph_view()->canvas();
    ASSERT_TRUE(testing::wait_until_laid_out(picture));
    ASSERT_TRUE(testing::wait_until_laid_out(graph));
    // the duck picked, so that the attribute editor holds more sections than it shows
    const view_math::rect_t r = page->image_rect();
    ASSERT_TRUE(testing::move_mouse_to(picture, wxPoint(r.x + r.width / 2, picture->GetClientSize().y - (r.y + r.height / 2))));
    application_filter_t filter(c.controller);
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(pump_until([&] { return c->selection().size() == 3; })) << c->selection().size() << " nodes picked";
    ASSERT_TRUE(pump_until([&] { return !editor()->page()->sections().empty(); })) << "the page shows no section";
    ASSERT_TRUE(testing::wait_until_laid_out(editor()->page()->sections().front()));
    // (what the editor leaves out of its view below stands over the graph view in its own rectangle)
    const std::function<bool(wxWindow*)> over_graph = [&](wxWindow* window) {
        if (window->IsShown() && window->GetScreenRect().Intersects(graph->GetScreenRect()))
            return true;
        for (wxWindow* child : window->GetChildren())
            if (over_graph(child))
                return true;
        return false;
    };
    ASSERT_TRUE(over_graph(editor())) << "nothing of the attribute editor lies over the graph view";
    wxWindow* graph_focus = graph_view();
    graph_focus->SetFocus(); // the keyboard away from every text field and canvas
    pump_events();

    // which canvas the filter handed the wheel to, the graph's zooming as before, the picture's taken here
    // (kept by the handlers, which go with the windows after the test)
    const auto wheeled_to = std::make_shared<wxWindow*>(nullptr);
    wxWindow*& wheeled = *wheeled_to;
    graph->Bind(wxEVT_MOUSEWHEEL, [wheeled_to, graph](wxMouseEvent& event) { *wheeled_to = graph, event.Skip(); });
    picture->Bind(wxEVT_MOUSEWHEEL, [wheeled_to, picture](wxMouseEvent&) { *wheeled_to = picture; });

    const struct {
        const char* view;
        wxWindow* window;
        wxWindow* canvas; // the canvas the wheel goes to, none for a view without one
        bool drop;        // (a drop of nothing on the library's list would write it a file)
    } views[] = {{"the graph view", graph, graph, true},
                 {"the render view", picture, picture, true},
                 {"the attribute editor", editor(), nullptr, true},
                 {"the library", docking().GetPane("Library 0").window, nullptr, false},
                 {"the browser", docking().GetPane("Browser 0").window, nullptr, true},
                 {"the outliner", outliner(), nullptr, true}};
    const double at[] = {0.1, 0.5, 0.9};
    for (const auto& view : views) {
        ASSERT_TRUE(view.window && testing::wait_until_laid_out(view.window)) << view.view;
        const wxSize size = view.window->GetClientSize();
        for (const double x : at)
            for (const double y : at) {
                const wxPoint point(int(size.x * x), int(size.y * y));
                SCOPED_TRACE(std::string("the pointer over ") + view.view + " at " + std::to_string(point.x) + ", " +
                             std::to_string(point.y));
                graph_focus->SetFocus();
                pump_events();
                ASSERT_TRUE(testing::move_mouse_to(view.window, point));
                ASSERT_TRUE(view.window->GetScreenRect().Contains(wxGetMousePosition())) << "the pointer is not there";

                wheeled = nullptr;
                const float zoom = graph->view().view(0, 0);
                wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
                wheel.SetEventObject(c->main_frame());
                wheel.m_wheelRotation = 120;
                wheel.m_wheelDelta = 120;
                EXPECT_EQ(c->filter_event(wheel), view.canvas ? 1 : -1) << "the filter's answer to the wheel";
                EXPECT_EQ(wheeled, view.canvas) << "the wheel went to " << (wheeled ? wheeled->GetClassInfo()->GetClassName() : L"no canvas");
                if (view.canvas == graph)
                    EXPECT_FLOAT_EQ(graph->view().view(0, 0), zoom * 1.15f) << "the graph did not zoom";
                else
                    EXPECT_FLOAT_EQ(graph->view().view(0, 0), zoom) << "the graph zoomed";

                wxKeyEvent press(wxEVT_KEY_DOWN);
                press.SetEventObject(graph_focus);
                press.m_keyCode = 'M';
                wxKeyEvent release(wxEVT_KEY_UP);
                release.SetEventObject(graph_focus);
                release.m_keyCode = 'M';
                const bool previewed = view.canvas == picture;
                EXPECT_EQ(c->filter_event(press), previewed ? 1 : -1) << "the filter's answer to M";
                EXPECT_EQ(picture->state()->square_preview, previewed) << "M over " << view.view;
                EXPECT_EQ(c->filter_event(release), previewed ? 1 : -1) << "the filter's answer to M's release";
                EXPECT_FALSE(picture->state()->square_preview) << "M's release left the square preview";

                // a drop (of nothing) gives the keyboard to the window it falls on
                if (!view.drop)
                    continue;
                c->set_state(std::make_shared<app_dragging_nodes_t>());
                wxMouseEvent drop(wxEVT_LEFT_UP);
                c->filter_event(drop);
                const auto dropped_on_view = [&] {
                    wxWindow* focus = wxWindow::FindFocus();
                    return view.canvas ? focus == view.canvas : focus && view.window->IsDescendant(focus);
                };
                EXPECT_TRUE(pump_until(dropped_on_view, std::chrono::milliseconds(2000)))
                    << "the drop fell on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"nothing");
                EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get())) << "the drop did not end the drag";
            }
    }
}

} // namespace
} // namespace dorevezuvi
