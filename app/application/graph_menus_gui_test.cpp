// The graph menus and the end of a drag in the running controller: entries bound on the view run the
// operation of the menu last shown, and a drop always gives the mouse back and leaves the controller idle.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/panel.h>

#include "app/GraphEditor/events.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/commands/connections.h"
#include "app/main_window/main_frame.h"
#include "core/api/ids.h"

namespace dorevezuvi {
namespace {

using iface::iptr;
using testing::controller_holder_t;
using testing::message_recorder_t;

struct graph_menus_gui_test : ::testing::Test {
    graph_menus_gui_test()
    {
        c->set_main_frame(new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE));
        c->main_frame()->Show();
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        panel = new wxPanel(c->main_frame());
    }
    iptr<GraphEditor::i_node_t> add(const char* name)
    {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(),
                                    quorvel::api::clsids::SRTTransform, name, GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        return node;
    }
    // The id of the entry labelled `label` in a context menu for `item`; the menu is gone afterwards.
    int entry_id(const iptr<GraphEditor::i_node_t>& item, const char* label)
    {
        wxMenu menu;
        c->fill_context_menu(panel, &menu, c->root_graph(), iface::query<GraphEditor::i_pickable_t>(item));
        return menu.FindItem(label);
    }
    void choose(int id)
    {
        wxCommandEvent chosen(wxEVT_MENU, id);
        panel->ProcessWindowEvent(chosen);
    }
    controller_holder_t c;
    message_recorder_t messages{message_ok};
    bool bound = false;
    wxPanel* panel = nullptr;
};

TEST_F(graph_menus_gui_test, AChosenEntryRunsTheOperationOfTheMenuLastBuilt)
{
    ASSERT_TRUE(bound);
    auto first = add("first"), second = add("second");
    const int first_delete = entry_id(first, "Delete Node");
    ASSERT_NE(first_delete, wxNOT_FOUND);
    const int second_delete = entry_id(second, "Delete Node");
    EXPECT_EQ(first_delete, second_delete); // the pool gives the same place the same id
    const std::size_t pool = c->menu_ids().size();
    choose(second_delete);
    EXPECT_EQ(c->root_graph()->nodes().count(second), 0u);
    EXPECT_EQ(c->root_graph()->nodes().count(first), 1u);
    EXPECT_EQ(entry_id(first, "Delete Node"), first_delete);
    EXPECT_EQ(c->menu_ids().size(), pool);

    wxMenu empty_canvas;
    c->fill_context_menu(panel, &empty_canvas, c->root_graph(), nullptr);
    ASSERT_NE(empty_canvas.FindItem("Add"), wxNOT_FOUND);
    EXPECT_NE(empty_canvas.FindItem("Container"), wxNOT_FOUND); // inside "Add"
}

TEST_F(graph_menus_gui_test, ADropGivesTheMouseBackAndEndsInIdle)
{
    ASSERT_TRUE(bound);
    auto node = add("moved");
    c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(
        new GraphEditor::drag_nodes_event_t(panel, c->root_graph(), GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(node)}))));
    EXPECT_TRUE(dynamic_cast<app_dragging_nodes_t*>(c->status().get()));
    EXPECT_TRUE(c->main_frame()->HasCapture());
    // a selection change while dragging is recorded when the drag ends
    c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(
        new GraphEditor::selection_change_event_t(GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(node)}))));
    const std::size_t steps = c->command_manager().undo_stack().size();
    c->drop_library_items(nullptr);
    EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));
    EXPECT_FALSE(c->main_frame()->HasCapture());
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps + 1);
    c->drop_library_items(nullptr); // idle: nothing
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps + 1);
}

} // namespace
} // namespace dorevezuvi
