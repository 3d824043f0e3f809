// The outliner over a controller bound to the AVX build: the tree, its filter, its bookkeeping of shown
// nodes, renames and the selection.
#include <wx/frame.h>
#include <wx/menu.h>

#include "app/GraphEditor/events.h"
#include "app/Outliner/Outliner.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/commands/connections.h"
#include "app/commands/graph_commands.h"
#include "core/api/ids.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

using namespace testing;
using iface::iptr;

struct outliner_test : ::testing::Test {
    outliner_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
    }
    ~outliner_test() override
    {
        if (frame)
            frame->Destroy();
        pump_events();
    }
    void make()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "outliner", wxPoint(100, 100), wxSize(400, 500));
        outliner = new Outliner(frame, c.controller, c.controller, false);
        frame->Show();
        ASSERT_TRUE(pump_until([&] { return outliner->IsShownOnScreen(); }));
    }
    iptr<GraphEditor::i_node_t> add(const iface::guid_t& core_class, const char* name,
                                    const iptr<GraphEditor::i_graph_t>& graph = nullptr)
    {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(graph ? graph : c->root_graph()), c->get_object_factory(),
                                    core_class, name, GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        return node;
    }
    iptr<GraphEditor::i_node_t> add_container(const char* name, const iptr<GraphEditor::i_graph_t>& graph = nullptr)
    {
        auto node = make_container_node(graph ? graph : c->root_graph(), name, GraphEditor::vector2f{{0, 0}}, 1, 0);
        attach_node_to_graph(node);
        return node;
    }
    std::vector<std::string> children_of(const wxDataViewItem& item)
    {
        std::vector<std::string> labels;
        OutlinerTreeCtrl* tree = outliner->panel()->tree();
        for (int i = 0; i < tree->GetChildCount(item); ++i)
            labels.push_back(tree->GetItemText(tree->GetNthChild(item, unsigned(i))).utf8_string());
        return labels;
    }
    wxDataViewItem top() { return outliner->panel()->tree()->GetNthChild(wxDataViewItem(), 0); }

    controller_holder_t c;
    bool bound = false;
    wxFrame* frame = nullptr;
    Outliner* outliner = nullptr;
};

TEST_F(outliner_test, TheProjectShowsContainersFirstAndFiltersByNameAndCategory)
{
    ASSERT_TRUE(bound);
    add(quorvel::api::clsids::GenericMaterial, "brick");
    add(quorvel::api::clsids::Checker2DTexture, "checker");
    auto box = add_container("box");
    add(quorvel::api::clsids::GenericMaterial, "Red Brick", iface::query<GraphEditor::i_graph_t>(box));
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    ASSERT_TRUE(top().IsOk());
    EXPECT_EQ(tree->GetItemText(top()), "Project");
    const auto shown = children_of(top());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "box");

    outliner->panel()->set_name_filter("BRI");
    EXPECT_EQ(children_of(top()), (std::vector<std::string>{"box", "brick"}));
    EXPECT_EQ(children_of(tree->item_of(iface::query<GraphEditor::i_item_t>(box))), (std::vector<std::string>{"Red Brick"}));

    outliner->panel()->set_name_filter("");
    wxMenu menu;
    outliner->panel()->fill_filter_menu(&menu);
    ASSERT_EQ(menu.GetMenuItemCount(), 19u); // two commands, a separator and sixteen categories
    EXPECT_EQ(menu.FindItemByPosition(3)->GetItemLabelText(), "All Else");
    EXPECT_EQ(menu.FindItemByPosition(18)->GetItemLabelText(), "Texture");
    const int material = menu.FindItemByPosition(7)->GetId();
    EXPECT_EQ(menu.FindItemByPosition(7)->GetItemLabelText(), "Material");
    wxCommandEvent toggle(wxEVT_MENU, material);
    menu.ProcessEvent(toggle);
    // the container stays: it is of the category "All Else" itself, but it is empty now
    EXPECT_EQ(children_of(top()), (std::vector<std::string>{"box", "checker"}));
    EXPECT_TRUE(children_of(tree->item_of(iface::query<GraphEditor::i_item_t>(box))).empty());
    wxMenu again;
    outliner->panel()->fill_filter_menu(&again);
    EXPECT_EQ(again.FindItemByPosition(7)->GetId(), material); // the same ids
    EXPECT_FALSE(again.FindItemByPosition(7)->IsChecked());
}

TEST_F(outliner_test, RemovedContainersTakeTheirBranchAndNewNodesAppear)
{
    ASSERT_TRUE(bound);
    auto box = add_container("box");
    auto inner = add(quorvel::api::clsids::GenericMaterial, "inner", iface::query<GraphEditor::i_graph_t>(box));
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    const std::size_t before = tree->shown_count();
    EXPECT_TRUE(tree->item_of(iface::query<GraphEditor::i_item_t>(inner)).IsOk());

    tree->on_node_removed(iface::query<GraphEditor::i_item_t>(box));
    EXPECT_EQ(tree->shown_count(), before - 2); // the container and the node inside it
    EXPECT_FALSE(tree->item_of(iface::query<GraphEditor::i_item_t>(inner)).IsOk());

    auto added = add(quorvel::api::clsids::Checker2DTexture, "late");
    tree->on_node_added(iface::query<GraphEditor::i_item_t>(added));
    EXPECT_TRUE(tree->item_of(iface::query<GraphEditor::i_item_t>(added)).IsOk());
    // the broadcast reaches the panel through the controller as well
    GraphEditor::post_event<GraphEditor::node_removed_event_t>(c.controller, added);
    EXPECT_FALSE(tree->item_of(iface::query<GraphEditor::i_item_t>(added)).IsOk());
}

TEST_F(outliner_test, RenamesAreUndoableAndTheTopItemCannotBeRenamed)
{
    ASSERT_TRUE(bound);
    auto brick = add(quorvel::api::clsids::GenericMaterial, "brick");
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    const wxDataViewItem item = tree->item_of(iface::query<GraphEditor::i_item_t>(brick));
    tree->rename_item(item, "stone");
    const auto map = iface::query<iface::i_unknown_map_t>(brick);
    EXPECT_EQ(iface::get_string_value(map, "name"), "stone");
    EXPECT_EQ(tree->GetItemText(item), "stone"); // the renamed event came back through the controller
    c->undo();
    EXPECT_EQ(iface::get_string_value(map, "name"), "brick");
    tree->rename_item(top(), "Other"); // the project has no name to change
    EXPECT_EQ(tree->GetItemText(top()), "Project");
}

TEST_F(outliner_test, ClicksSelectInTheApplicationOnce)
{
    ASSERT_TRUE(bound);
    auto brick = add(quorvel::api::clsids::GenericMaterial, "brick");
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    const auto as_item = iface::query<GraphEditor::i_item_t>(brick);
    tree->select_in_application(tree->item_of(as_item));
    EXPECT_EQ(c->selection(), (GraphEditor::item_set{as_item}));
    EXPECT_EQ(tree->GetSelection(), tree->item_of(as_item)); // the selection event came back
    c->undo();
    EXPECT_TRUE(c->selection().empty());
}

} // namespace
} // namespace dorevezuvi
