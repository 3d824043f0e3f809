// The outliner over a controller bound to the AVX build: the tree, its filter, its bookkeeping of shown
// nodes, renames and the selection.
#include <malloc.h>

#include <algorithm>
#include <cstdlib>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/menu.h>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/Outliner/Outliner.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/commands/connections.h"
#include "app/commands/graph_commands.h"
#include "core/api/ids.h"
#include "object_model/basic_unknown_map.h"
#include "widgets/ostra_scroll_bar.h"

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
    // The children of an expanded item as the control shows them, top to bottom: the items.
    std::vector<wxDataViewItem> shown_children(const wxDataViewItem& item)
    {
        OutlinerTreeCtrl* tree = outliner->panel()->tree();
        pump_events();
        std::vector<std::pair<int, wxDataViewItem>> rows;
        for (int i = 0; i < tree->GetChildCount(item); ++i) {
            const wxDataViewItem child = tree->GetNthChild(item, unsigned(i));
            rows.emplace_back(tree->GetItemRect(child).y, child);
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<wxDataViewItem> items;
        for (const auto& row : rows)
            items.push_back(row.second);
        return items;
    }
    // Their labels.
    std::vector<std::string> rows_of(const wxDataViewItem& item)
    {
        std::vector<std::string> labels;
        for (const auto& child : shown_children(item))
            labels.push_back(outliner->panel()->tree()->GetItemText(child).utf8_string());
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
    const auto shown = rows_of(top());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.front(), "box"); // containers before leaves

    outliner->panel()->set_name_filter("BRI");
    EXPECT_EQ(rows_of(top()), (std::vector<std::string>{"box", "brick"}));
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
    EXPECT_EQ(rows_of(top()), (std::vector<std::string>{"box", "checker"}));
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

// A node taken out of its graph while the tree has yet to bring a newly marked row into view (an undo that
// gives a selection back and removes nodes in one step) selects nothing in the application and records no
// undo step: the control's own change of its selection on the way is no click. The application's
// selection holds more than the marked row, as after a drop.
TEST_F(outliner_test, ARowDeletedBeforeTheMarkedRowIsInViewSelectsNothingInTheApplication)
{
    ASSERT_TRUE(bound);
    auto box = add_container("box");
    auto inner = add(quorvel::api::clsids::GenericMaterial, "inner", iface::query<GraphEditor::i_graph_t>(box));
    auto brick = add(quorvel::api::clsids::GenericMaterial, "brick");
    auto stone = add(quorvel::api::clsids::GenericMaterial, "stone");
    make();
    const auto as_item = [](const iptr<GraphEditor::i_node_t>& node) { return iface::query<GraphEditor::i_item_t>(node); };
    const struct {
        const char* what;
        iptr<GraphEditor::i_node_t> removed, graph;
    } rows[] = {
        {"another node", stone, nullptr},
        {"a node beside the marked one", brick, box},
        {"the marked node", inner, box},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto graph = row.graph ? iface::query<GraphEditor::i_graph_t>(row.graph) : c->root_graph();
        if (row.graph) {
            graph->add_node(row.removed);
            GraphEditor::post_event<GraphEditor::node_added_event_t>(c.controller, row.removed);
        }
        pump_events();
        const GraphEditor::item_set selected{as_item(inner), as_item(stone), as_item(brick)};
        c->set_selection(selected);
        const std::size_t steps = c->command_manager().undo_stack().size();
        // the tree marks the row of the inner node, to be shown at the next idle time, and a node goes
        GraphEditor::post_event<GraphEditor::selection_changed_event_t>(c.controller, GraphEditor::item_set{as_item(inner)});
        graph->remove_node(row.removed);
        GraphEditor::post_event<GraphEditor::node_removed_event_t>(c.controller, row.removed);
        pump_events();
        EXPECT_EQ(c->command_manager().undo_stack().size(), steps) << "the tree recorded a selection";
        EXPECT_EQ(c->selection(), selected);
    }
}

TEST_F(outliner_test, AnItemShownAndGoneBeforeIdleTimeIsNotReachedLater)
{
    // the control scrolls to a shown item at its next idle time: an item removed or rebuilt away before
    // then must not be reached after. The toolkit's own reads are not instrumented, so freed memory is
    // scribbled over while this test runs: reaching a deleted item then follows a garbage pointer.
    struct scribble_t {
        scribble_t() { mallopt(M_PERTURB, 0x5a); }
        ~scribble_t() { mallopt(M_PERTURB, 0); }
    } scribble;
    ASSERT_TRUE(bound);
    auto box = add_container("box");
    auto inner = add(quorvel::api::clsids::GenericMaterial, "inner", iface::query<GraphEditor::i_graph_t>(box));
    auto brick = add(quorvel::api::clsids::GenericMaterial, "brick");
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    tree->on_selection_changed({iface::query<GraphEditor::i_item_t>(inner)});
    tree->on_node_removed(iface::query<GraphEditor::i_item_t>(box));
    pump_events();
    EXPECT_FALSE(tree->item_of(iface::query<GraphEditor::i_item_t>(inner)).IsOk());

    tree->on_selection_changed({iface::query<GraphEditor::i_item_t>(brick)});
    tree->rebuild();
    pump_events();
    EXPECT_TRUE(tree->item_of(iface::query<GraphEditor::i_item_t>(brick)).IsOk());
}

TEST_F(outliner_test, ALateContainerTakesItsPlaceBeforeTheLeaves)
{
    ASSERT_TRUE(bound);
    add(quorvel::api::clsids::GenericMaterial, "brick");
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    auto late = add_container("late box");
    tree->on_node_added(iface::query<GraphEditor::i_item_t>(late));
    EXPECT_EQ(rows_of(top()), (std::vector<std::string>{"late box", "brick"}));
}

TEST_F(outliner_test, ASavedProjectListsItsNodesInOneOrderEachTimeItIsOpened)
{
    ASSERT_TRUE(bound);
    // made in an order unlike the one shown; two of one name, told apart by their places in the graph
    const char* made[] = {"s10", "twin", "Box filter", "red material", "s2",   "camera",
                          "a 20", "light", "Camera",   "red",          "twin", "a 3"};
    float twin_x = 5;
    for (const char* name : made) {
        const auto node = add(quorvel::api::clsids::GenericMaterial, name);
        if (std::string(name) == "twin") {
            iface::query<GraphEditor::i_shape_t>(node)->set_position(GraphEditor::vector2f{{twin_x, 0}});
            twin_x -= 10;
        }
    }
    testing::temp_folder_t folder;
    const wxString saved = wxString::FromUTF8((folder.path / "order.qvt").string());
    ASSERT_TRUE(c->save_project_checked(saved));
    // by name as a reader orders them (numbers by their value, case second), then from left to right
    const std::vector<std::string> listed = {"a 3",  "a 20", "Box filter", "Camera", "camera", "light",
                                             "red",  "red material", "s2", "s10", "twin", "twin"};
    for (int opening = 1; opening <= 3; ++opening) {
        c->open_project(saved);
        if (!outliner)
            make();
        ASSERT_TRUE(top().IsOk());
        EXPECT_EQ(rows_of(top()), listed) << "opening " << opening;
        std::vector<float> twins;
        for (const auto& item : shown_children(top()))
            if (outliner->panel()->tree()->GetItemText(item) == "twin")
                twins.push_back(GraphEditor::shape_position(outliner->panel()->tree()->data_of(item)->m_node)[0]);
        EXPECT_EQ(twins, (std::vector<float>{-5, 5})) << "opening " << opening;
    }
}

TEST_F(outliner_test, TheScrollBarMovesTheTreeByRowsAndFollowsIt)
{
    ASSERT_TRUE(bound);
    add_container("box");
    for (int i = 0; i < 60; ++i)
        add(quorvel::api::clsids::Checker2DTexture, ("texture " + std::to_string(i)).c_str());
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    DataViewRowScroller* rows = outliner->panel()->rows();
    auto* bar = dynamic_cast<OstrandWidgets::OstraScrollBar*>(wxWindow::FindWindowByName("scrollBar", outliner->panel()));
    ASSERT_TRUE(rows && bar);
    ASSERT_TRUE(pump_until([&] { return tree->GetTopItem().IsOk() && bar->geometry().range > 0; }));
    const std::vector<wxDataViewItem> shown = rows->rows();
    ASSERT_EQ(shown.size(), 62u); // the project, the container first, the sixty nodes
    EXPECT_EQ(shown[0], top());
    EXPECT_EQ(tree->GetItemText(shown[1]), "box");
    const int pitch = rows->row_height();
    EXPECT_EQ(tree->GetItemRect(shown[1]).y - tree->GetItemRect(shown[0]).y, pitch);
    const auto on_screen = [&](int row) {
        const wxRect rect = tree->GetItemRect(shown[std::size_t(row)]);
        return !rect.IsEmpty() && rect.y >= 0 && rect.GetBottom() < tree->GetClientSize().y;
    };

    // thumb moves bring the row under the offset to the top: down, up, and back to the start
    for (const int row : {20, 5, 33, 0}) {
        rows->scroll_to_offset(row * pitch);
        // the control slides to the row over a few frames; it ends with the row whole at the top
        const auto at_top = [&] {
            const wxRect rect = tree->GetItemRect(shown[std::size_t(row)]);
            return rows->top_row() == row && rect.y >= 0 && rect.y < pitch;
        };
        EXPECT_TRUE(pump_until(at_top)) << row << ": " << rows->top_row() << ", " << tree->GetItemRect(shown[std::size_t(row)]).y;
        // the thumb stands at the row, to the bar's own rounding
        EXPECT_NEAR(bar->geometry().content_offset(), row * pitch, pitch / 2) << row;
        // the list's order is the control's: the rows below the top stand one pitch apart
        for (int i = row + 1; i < row + 10; ++i)
            EXPECT_EQ(tree->GetItemRect(shown[std::size_t(i)]).y - tree->GetItemRect(shown[std::size_t(i - 1)]).y, pitch) << i;
    }
    // past the end the last row comes to the bottom and the thumb to the end of the track
    rows->scroll_to_offset(61 * pitch);
    EXPECT_TRUE(pump_until([&] { return on_screen(61) && std::abs(bar->geometry().content_offset() - bar->geometry().range) <= 1; }))
        << bar->geometry().content_offset() << " of " << bar->geometry().range;
    EXPECT_GT(rows->top_row(), 20);

    // the control's own scrolling (keys, wheel, a shown selection) moves the bar along
    rows->scroll_to_offset(0);
    ASSERT_TRUE(pump_until([&] { return rows->top_row() == 0; }));
    tree->EnsureVisible(shown[45]);
    const auto thumb_at_top_row = [&] { return std::abs(bar->geometry().content_offset() - rows->top_row() * pitch) < pitch; };
    EXPECT_TRUE(pump_until([&] { return rows->top_row() != 0 && on_screen(45) && thumb_at_top_row(); })) << rows->top_row();

    // removed rows leave the list before a thumb move could reach them
    tree->on_node_removed(iface::query<GraphEditor::i_item_t>(*c->root_graph()->nodes().rbegin()));
    EXPECT_EQ(rows->rows().size(), 61u);
    rows->scroll_to_offset(0);
    EXPECT_TRUE(pump_until([&] { return rows->top_row() == 0; }));
}

TEST(outliner_cell_value, EqualityFollowsTextAndIndexNotIcon)
{
    wxBitmap red(16, 16);
    wxIcon icon;
    icon.CopyFromBitmap(red);
    struct row_t {
        wxDataViewIconRefText a, b;
        bool equal;
    } rows[] = {
        {wxDataViewIconRefText("a", wxNullIcon, 3), wxDataViewIconRefText("a", icon, 3), true},
        {wxDataViewIconRefText("a", icon, 3), wxDataViewIconRefText("a", icon, 4), false},
        {wxDataViewIconRefText("a", wxNullIcon, -1), wxDataViewIconRefText("b", wxNullIcon, -1), false},
    };
    for (const auto& row : rows) {
        wxVariant a, b;
        a << row.a;
        b << row.b;
        EXPECT_EQ(a.GetType(), "wxDataViewIconText");
        EXPECT_EQ(a == b, row.equal) << row.a.GetText() << row.a.m_iconIndex << " " << row.b.GetText() << row.b.m_iconIndex;
        // through wxAny and back, the index survives
        const wxVariant again(a.GetAny());
        wxDataViewIconRefText read;
        read << again;
        EXPECT_EQ(read.m_iconIndex, row.a.m_iconIndex);
    }
}

TEST_F(outliner_test, TheModelHandsOutTheIndexAndTheRendererDrawsIt)
{
    ASSERT_TRUE(bound);
    auto brick = add(quorvel::api::clsids::GenericMaterial, "brick");
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    OutlinerRenderer* renderer = tree->renderer();
    ASSERT_NE(renderer, nullptr);
    const wxDataViewItem item = tree->item_of(iface::query<GraphEditor::i_item_t>(brick));
    const int index = tree->data_of(item)->m_iconIndex;
    ASSERT_GE(index, 0);

    wxVariant value;
    tree->GetModel()->GetValue(value, item, 0);
    ASSERT_TRUE(renderer->SetValue(value));
    EXPECT_EQ(renderer->value().GetText(), "brick");
    EXPECT_EQ(renderer->value().m_iconIndex, index);
    EXPECT_FALSE(renderer->value().GetIcon().IsOk()); // the picture is never stored in the value
    ASSERT_TRUE(renderer->picture().IsOk());

    // another kind of value leaves the drawn one as it was
    renderer->SetValue(wxVariant(42L));
    EXPECT_EQ(renderer->value().GetText(), "brick");

    // the picture, four pixels, then the text
    const wxSize with_picture = renderer->GetSize();
    wxVariant no_picture;
    no_picture << wxDataViewIconRefText("brick", wxNullIcon, -1);
    renderer->SetValue(no_picture);
    EXPECT_FALSE(renderer->picture().IsOk());
    EXPECT_EQ(renderer->GetSize().x + 16 + 4, with_picture.x);
    wxVariant empty;
    empty << wxDataViewIconRefText("", wxNullIcon, index);
    renderer->SetValue(empty);
    EXPECT_EQ(renderer->GetSize(), wxSize(80, 20));
}

TEST_F(outliner_test, TheEditorLeavesThePictureAndHandsBackAPlainValue)
{
    ASSERT_TRUE(bound);
    auto brick = add(quorvel::api::clsids::GenericMaterial, "brick");
    make();
    OutlinerTreeCtrl* tree = outliner->panel()->tree();
    OutlinerRenderer* renderer = tree->renderer();
    const wxDataViewItem item = tree->item_of(iface::query<GraphEditor::i_item_t>(brick));
    const wxRect label(10, 0, 200, 20);
    struct row_t {
        int index;
        int left;
    } rows[] = {{tree->data_of(item)->m_iconIndex, 10 + 16 + 4}, {-1, 10}};
    for (const auto& row : rows) {
        wxVariant value;
        value << wxDataViewIconRefText("brick", wxNullIcon, row.index);
        renderer->SetValue(value);
        wxWindow* editor = renderer->CreateEditorCtrl(tree, label, value);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetPosition().x, row.left);
        EXPECT_EQ(editor->GetSize().x, 200 - (row.left - 10));
        EXPECT_EQ(static_cast<wxTextCtrl*>(editor)->GetValue(), "brick");
        static_cast<wxTextCtrl*>(editor)->ChangeValue("stone");
        wxVariant out;
        ASSERT_TRUE(renderer->GetValueFromEditorCtrl(editor, out));
        const wxAny any = out.GetAny();
        EXPECT_TRUE(any.CheckType<wxDataViewIconText>());
        EXPECT_FALSE(any.CheckType<wxDataViewIconRefText>());
        EXPECT_EQ(renderer->value().GetText(), "stone");
        EXPECT_EQ(renderer->value().m_iconIndex, row.index);
        editor->Destroy();
    }
}

} // namespace
} // namespace dorevezuvi
