// The program's dialogs over the main window as the program lays it out, on the sample project, each opened
// the way a user opens it (a view's menu chosen with the keys, a menu command, the toolkit's chooser and
// box as the program installs them): while one is up, no key of the views' and menus' tables acts on the
// project or on the views behind it, wherever the pointer is; and a text field of a dialog types every
// letter, whichever view the pointer is over.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/GraphEditor/GLCanvas.h"
#include "app/GraphEditor/queries.h"
#include "app/RenderView/render_view.h"
#include "app/RenderView/testing/render_view_testing.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/dorevezuvi_app.h"
#include "app/application/graph_view.h"
#include "app/application/gui_testing.h"
#include "app/application/import_dialogs.h"
#include "app/application/test_folder.h"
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

// The keys a user presses in a menu that just opened to reach the entry at `path` (its labels, submenus
// first) and choose it: Down to the first entry and once more per entry before it, Right into a submenu,
// whose first entry it marks, Return. Separators and disabled entries take no key. Empty when there is no
// such entry.
std::vector<int> keys_to_entry(wxMenu* menu, const std::vector<wxString>& path)
{
    std::vector<int> keys;
    for (std::size_t level = 0; level < path.size(); ++level) {
        if (!menu)
            return {};
        wxMenuItem* found = nullptr;
        int before = 0;
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator() || !item->IsEnabled())
                continue;
            if (item->GetItemLabelText() == path[level]) {
                found = item;
                break;
            }
            ++before;
        }
        if (!found)
            return {};
        keys.push_back(level == 0 ? WXK_DOWN : WXK_RIGHT);
        keys.insert(keys.end(), before, WXK_DOWN);
        menu = found->GetSubMenu();
    }
    keys.push_back(WXK_RETURN);
    return keys;
}

// The first text field among a window's children, depth first.
wxTextCtrl* first_text_field(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            return field;
        if (wxTextCtrl* field = first_text_field(child))
            return field;
    }
    return nullptr;
}

struct modal_keys_test : ::testing::Test {
    modal_keys_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        c->set_main_frame(new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE));
        c->create_default_panels();
        c->main_frame()->Show();
        // every menu command that reaches the main window, from its menus, shortcuts or floating panes
        c->main_frame()->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            commands.push_back(event.GetId());
            event.Skip();
        });
        previous_dialog = set_file_dialog([this](const std::string&, const std::string&, bool) {
            ++file_questions;
            return chosen_file;
        });
        previous_chooser = set_file_chooser([this](const std::string&, const std::string&, bool, const file_dialog_options&) {
            ++file_questions;
            return file_choice{chosen_file, 0};
        });
    }
    ~modal_keys_test() override
    {
        set_file_dialog(previous_dialog);
        set_file_chooser(previous_chooser);
        for (const auto& node : c->renderers())
            if (auto renderer = iface::query<quorvel::api::i_renderer_t>(node))
                renderer->pause();
    }
    wxAuiManager& docking() { return c->main_frame()->docking_manager(); }
    GraphView* graph_view() { return dynamic_cast<GraphView*>(docking().GetPane("GraphView 0").window); }
    RenderView* render_view() { return dynamic_cast<RenderView*>(docking().GetPane("RenderView 0").window); }
    wxWindow* browser() { return docking().GetPane("Browser 0").window; }
    RenderViewGLCanvas* picture() { return render_view()->current_page()->canvas(); }

    bool menu_command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(c->main_frame());
        return c->main_frame()->GetEventHandler()->ProcessEvent(command);
    }

    // The sample project opened and one of its walls or blocks picked in the middle of the picture as a click
    // picks it: its instance, material and transform, with which each of the selection keys changes the
    // selection and P adds a node.
    ::testing::AssertionResult open_and_pick()
    {
        c->open_project(wxString::FromUTF8(testing::sample_project().string()));
        RenderViewPage* page = render_view() ? render_view()->current_page() : nullptr;
        if (!page || !page->renderer())
            return ::testing::AssertionFailure() << "the render view shows no renderer";
        if (!pump_until([&] { return page->canvas()->frame_size()[0] > 0 && page->canvas()->frame_size() == page->image_size(); },
                        std::chrono::seconds(60)))
            return ::testing::AssertionFailure() << "the render view shows no whole frame";
        if (auto laid_out = testing::wait_until_laid_out(picture()); !laid_out)
            return laid_out;
        if (auto laid_out = testing::wait_until_laid_out(graph_view()->canvas()); !laid_out)
            return laid_out;
        const view_math::rect_t r = page->image_rect();
        const wxPoint middle(r.x + r.width / 2, picture()->GetClientSize().y - (r.y + r.height / 2));
        if (!testing::move_mouse_to(picture(), middle))
            return ::testing::AssertionFailure() << "the pointer did not reach the picture";
        wxUIActionSimulator().MouseClick();
        if (!pump_until([&] { return c->selection().size() == 3; }))
            return ::testing::AssertionFailure() << c->selection().size() << " nodes picked, not 3";
        return ::testing::AssertionSuccess();
    }

    // Pops a menu up with `popup` and chooses the entry at `path` with the keys once it shows. What the entry
    // runs (a modal dialog, here) runs inside `popup`, as it does for a user.
    void choose_in_menu(wxWindow* owner, const std::vector<wxString>& path, const std::function<void()>& popup)
    {
        bool opened = false;
        const auto open = [&](wxMenuEvent& event) {
            event.Skip();
            if (opened || !event.GetMenu())
                return;
            opened = true;
            std::vector<int> keys = keys_to_entry(event.GetMenu(), path);
            if (keys.empty()) {
                ADD_FAILURE() << "the menu has no entry " << path.back();
                keys = {WXK_ESCAPE};
            }
            wxTheApp->CallAfter([keys] {
                wxUIActionSimulator typed;
                for (const int key : keys)
                    typed.Char(key);
            });
        };
        owner->Bind(wxEVT_MENU_OPEN, open);
        popup();
        owner->Unbind(wxEVT_MENU_OPEN, open);
        EXPECT_TRUE(opened) << "no menu showed for " << path.back();
    }

    // The graph view's context menu of a node of the project's top graph that has the entry `label`, shown
    // where the view shows the node, fitted into its canvas; the entry chosen in it.
    void node_menu_entry(const wxString& label)
    {
        iptr<GraphEditor::i_node_t> found;
        for (const auto& node : c->root_graph()->nodes()) {
            wxMenu menu;
            c->fill_context_menu(graph_view(), &menu, c->root_graph(), iface::query<GraphEditor::i_pickable_t>(node));
            if (menu.FindItem(label) != wxNOT_FOUND) {
                found = node;
                break;
            }
        }
        ASSERT_TRUE(found) << "no node of the top graph has the entry " << label;
        GraphEditor::GLCanvas* canvas = graph_view()->canvas();
        const GraphEditor::box2f box = iface::query<GraphEditor::i_shape_t>(found)->bounds();
        GraphEditor::box2f room = box;
        const float margin = 2 * (box.max_x - box.min_x);
        room.extend({box.min_x - margin, box.min_y - margin, box.max_x + margin, box.max_y + margin});
        // a point of the node where the canvas picks it as its context menu does (nodes, edges and connection
        // points: its middle may hold one of its plugs, or an edge passing over it), read again after each fit,
        // since a slow program's canvas may be laid out again, or not draw yet, just after one
        const GraphEditor::pick_filter menus_pick{GraphEditor::i_node_t::iid, GraphEditor::i_edge_t::iid,
                                                  GraphEditor::i_connection_point_t::iid};
        GraphEditor::pixel2i at{};
        const auto node_there = [&] {
            canvas->fit_bounds(room);
            for (int i = 1; i < 8; ++i)
                for (int j = 1; j < 8; ++j) {
                    at = canvas->graph_to_window(GraphEditor::vector2f{{box.min_x + (box.max_x - box.min_x) * i / 8,
                                                                        box.min_y + (box.max_y - box.min_y) * j / 8}});
                    if (iface::query<GraphEditor::i_node_t>(canvas->pick_item(at, menus_pick)) == found)
                        return true;
                }
            return false;
        };
        ASSERT_TRUE(pump_until(node_there)) << "the graph view picks the node with " << label << " nowhere it shows it";
        choose_in_menu(canvas, {label}, [&] { canvas->show_context_menu(at); });
    }

    // A point of `window` outside the dialog (which stands over the main window's middle), nearest to the
    // window's middle, on a grid of 10 pixels.
    static ::testing::AssertionResult beside(wxWindow* window, const wxDialog& dialog, wxPoint& at)
    {
        const wxRect covered = dialog.GetScreenRect().Inflate(40);
        const wxSize size = window->GetClientSize();
        const wxPoint middle(size.x / 2, size.y / 2);
        long best = -1;
        for (int y = 10; y < size.y - 10; y += 10)
            for (int x = 10; x < size.x - 10; x += 10) {
                const wxPoint point(x, y);
                if (covered.Contains(window->ClientToScreen(point)))
                    continue;
                const long distance = long(x - middle.x) * (x - middle.x) + long(y - middle.y) * (y - middle.y);
                if (best < 0 || distance < best)
                    best = distance, at = point;
            }
        if (best < 0)
            return ::testing::AssertionFailure() << "the dialog covers the whole " << window->GetClassInfo()->GetClassName();
        return ::testing::AssertionSuccess();
    }

    // What a key behind a dialog could change: the selection, the commands done and undone, the project and
    // its nodes, the square preview, the main window's menu commands, the file and message questions.
    std::string project_state()
    {
        std::ostringstream text;
        text << c->selection().size() << " selected, " << c->command_manager().undo_stack().size() << " undo steps, "
             << c->command_manager().redo_stack().size() << " redo steps, " << c->root_graph()->nodes().size()
             << " nodes, root " << c->root_graph().get() << ", " << (picture()->state()->square_preview ? "" : "no ")
             << "square preview, " << commands.size() << " menu commands, " << file_questions << " file questions, "
             << messages.messages.size() << " messages";
        return text.str();
    }

    testing::controller_holder_t c;
    testing::message_recorder_t messages{message_cancel};
    bool bound = false;
    std::vector<int> commands;
    int file_questions = 0;
    std::string chosen_file;
    file_dialog_function previous_dialog;
    file_chooser_function previous_chooser;
};

// The dialogs, each opened as a user opens it.
struct dialog_row_t {
    const char* name;
    std::function<void(modal_keys_test&)> open;
};
const dialog_row_t dialogs[] = {
    {"the graph view's Rename dialog", [](modal_keys_test& t) { t.node_menu_entry("Rename"); }},
    {"the graph view's Create Instances dialog", [](modal_keys_test& t) { t.node_menu_entry("Create Instance"); }},
    {"the Units dialog of the graph view's Add... > Objects > From file...",
     [](modal_keys_test& t) {
         ASSERT_TRUE(fs::exists(duck)) << duck << " is not installed";
         // the toolkit's units dialog and progress, the model library's log kept out of the program's folder
         struct units_dialog_ui_t final : import_ui_t {
             float ask_units(const std::array<float, 3>& size, const std::string& unit, bool detected) override
             {
                 return toolkit->ask_units(size, unit, detected);
             }
             std::unique_ptr<import_progress_t> open_progress(const std::string& title, int maximum) override
             {
                 return toolkit->open_progress(title, maximum);
             }
             void message(const std::string&, const std::string&, message_icon) override {}
             std::filesystem::path log_folder() override { return folder.path; }
             std::shared_ptr<import_ui_t> toolkit;
             testing::temp_folder_t folder;
         };
         const auto previous = install_import_ui(nullptr);
         install_import_dialogs();
         auto ui = std::make_shared<units_dialog_ui_t>();
         ui->toolkit = install_import_ui(ui);
         t.chosen_file = duck.string();
         GraphView* view = t.graph_view();
         t.choose_in_menu(view, {"Objects", "From file..."}, [view] {
             wxCommandEvent add(wxEVT_MENU, GraphView::add_tool_id());
             view->ProcessWindowEvent(add);
         });
         t.chosen_file.clear();
         install_import_ui(previous);
     }},
    {"Edit > Preferences", [](modal_keys_test& t) { t.menu_command(window_ids::preferences); }},
    {"the render view's Custom resolution dialog",
     [](modal_keys_test& t) {
         RenderView* view = t.render_view();
         t.choose_in_menu(view, {"Custom"}, [view] {
             wxCommandEvent tool(wxEVT_TOOL, window_ids::change_resolution);
             tool.SetEventObject(view->tool_bar());
             view->tool_bar()->ProcessWindowEvent(tool);
         });
     }},
    {"the toolkit's file chooser, as File > Open shows it",
     [](modal_keys_test& t) {
         file_dialog_options options;
         options.parent = t.c->main_frame();
         toolkit_file_choice("Open project", "Quorvel RT project (*.qvt)|*.qvt", false, options);
     }},
    {"the toolkit's message box, as the program shows its messages",
     [](modal_keys_test& t) {
         wxMessageBox("Project modified, save changes?", "Quorvel RT", wxYES | wxNO | wxCANCEL | wxCENTRE, t.c->main_frame());
     }},
};

// Ends a dialog of the rows above: a message box of the toolkit is answered as its buttons answer.
void end_dialog(wxDialog& dialog)
{
    if (dynamic_cast<wxMessageDialog*>(&dialog))
        gtk_dialog_response(GTK_DIALOG(dialog.GetHandle()), GTK_RESPONSE_CANCEL);
    else if (dialog.IsModal())
        dialog.EndModal(wxID_CANCEL);
}

// Every key of the views' and menus' tables but Escape and Return, which are the dialog's own, pressed and
// released with each dialog up, the pointer over the render view's picture and over the graph view beside
// the dialog: the project, its selection and undo steps, the square preview and the main window's commands
// stay as they were, while the key is held and after its release.
TEST_F(modal_keys_test, NoKeyActsBehindAModalDialog)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(open_and_pick());
    application_filter_t filter(c.controller);
    const struct {
        const char* name;
        int code;
        int modifiers;
    } keys[] = {{"Delete", WXK_DELETE, wxMOD_NONE},     {"Backspace", WXK_BACK, wxMOD_NONE},
                {"M", 'M', wxMOD_NONE},                 {"P", 'P', wxMOD_NONE},
                {"G", 'G', wxMOD_NONE},                 {"I", 'I', wxMOD_NONE},
                {"T", 'T', wxMOD_NONE},                 {"Up", WXK_UP, wxMOD_NONE},
                {"Down", WXK_DOWN, wxMOD_NONE},         {"Ctrl+N", 'N', wxMOD_CONTROL},
                {"Ctrl+O", 'O', wxMOD_CONTROL},         {"Ctrl+S", 'S', wxMOD_CONTROL},
                {"Ctrl+Z", 'Z', wxMOD_CONTROL},         {"Ctrl+Y", 'Y', wxMOD_CONTROL},
                {"Ctrl+H", 'H', wxMOD_CONTROL},         {"Ctrl+Shift+H", 'H', wxMOD_CONTROL | wxMOD_SHIFT}};
    for (const dialog_row_t& row : dialogs) {
        SCOPED_TRACE(row.name);
        bool checked = false;
        testing::first_modal_t modal([&](wxDialog& dialog) {
            checked = true;
            // (the toolkit's message box is shown by the windowing layer below it, which alone knows it mapped)
            const auto shown = [&] {
                return dialog.IsShownOnScreen() || (dialog.GetHandle() && gtk_widget_get_mapped(dialog.GetHandle()));
            };
            if (!pump_until(shown)) {
                ADD_FAILURE() << "the dialog is not shown";
            } else {
                testing::pump_for(std::chrono::milliseconds(300)); // mapped and given the keyboard by the window manager
                const struct {
                    const char* name;
                    wxWindow* window;
                } places[] = {{"the render view's picture", picture()}, {"the graph view", graph_view()->canvas()}};
                for (const auto& place : places) {
                    SCOPED_TRACE(std::string("the pointer over ") + place.name);
                    wxPoint at;
                    if (!beside(place.window, dialog, at) || !testing::move_mouse_to(place.window, at)) {
                        ADD_FAILURE() << "the pointer did not reach " << place.name << " beside the dialog";
                        continue;
                    }
                    for (const auto& key : keys) {
                        SCOPED_TRACE(key.name);
                        const std::string before = project_state();
                        wxUIActionSimulator typed;
                        typed.KeyDown(key.code, key.modifiers);
                        testing::pump_for(std::chrono::milliseconds(60));
                        EXPECT_EQ(project_state(), before) << "while the key is held";
                        typed.KeyUp(key.code, key.modifiers);
                        testing::pump_for(std::chrono::milliseconds(60));
                        EXPECT_EQ(project_state(), before) << "after its release";
                        EXPECT_TRUE(shown()) << "the key ended the dialog";
                    }
                }
            }
            end_dialog(dialog);
        });
        row.open(*this);
        EXPECT_TRUE(checked) << "no modal dialog showed";
        pump_events();
    }
}

// A text field of a dialog types every letter, the render view's M and the menus' P, G, I and T among them,
// as one of a pane does, whichever view the pointer is over: the field gains what was typed (what its
// validator lets through, in a numeric one), and neither the square preview nor a command comes.
TEST_F(modal_keys_test, ATextFieldOfADialogTypesEveryLetterWhicheverViewThePointerIsOver)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(open_and_pick());
    application_filter_t filter(c.controller);
    const struct {
        const char* dialog;
        const char* typed;
        const char* gained;
    } fields[] = {{"the graph view's Rename dialog", "xmmxMmy", "xmmxMmy"},
                  {"the graph view's Create Instances dialog", "2m5M", "25"},
                  {"the render view's Custom resolution dialog", "6m4M0", "640"}};
    for (const auto& row : fields) {
        SCOPED_TRACE(row.dialog);
        const dialog_row_t* opening = nullptr;
        for (const dialog_row_t& candidate : dialogs)
            if (std::string(candidate.name) == row.dialog)
                opening = &candidate;
        ASSERT_TRUE(opening);
        bool checked = false;
        testing::first_modal_t modal([&](wxDialog& dialog) {
            checked = true;
            wxTextCtrl* field = first_text_field(&dialog);
            if (!field || !testing::wait_until_laid_out(field)) {
                ADD_FAILURE() << "the dialog shows no text field";
            } else {
                const wxString start = field->GetValue();
                const struct {
                    const char* name;
                    wxWindow* window;
                } places[] = {{"the render view's picture", picture()},
                              {"the graph view", graph_view()->canvas()},
                              {"the browser", browser()}};
                for (const auto& place : places) {
                    SCOPED_TRACE(std::string("the pointer over ") + place.name);
                    field->ChangeValue(start);
                    // (while the entry of a popup menu runs, the toolkit answers every question about the focus
                    // with the menu's window: the field's keyboard shows only in what it types)
                    field->SetFocus();
                    field->SetInsertionPointEnd();
                    pump_events();
                    wxPoint at;
                    if (!beside(place.window, dialog, at) || !testing::move_mouse_to(place.window, at)) {
                        ADD_FAILURE() << "the pointer did not reach " << place.name << " beside the dialog";
                        continue;
                    }
                    const std::string before = project_state();
                    wxUIActionSimulator().Text(row.typed);
                    const wxString expected = start + row.gained;
                    EXPECT_TRUE(pump_until([&] { return field->GetValue() == expected; }, std::chrono::milliseconds(2000)))
                        << "the field holds \"" << field->GetValue() << "\", not \"" << expected << "\"";
                    EXPECT_EQ(project_state(), before);
                }
            }
            dialog.EndModal(wxID_CANCEL);
        });
        opening->open(*this);
        EXPECT_TRUE(checked) << "no modal dialog showed";
        pump_events();
    }
}

} // namespace
} // namespace dorevezuvi
