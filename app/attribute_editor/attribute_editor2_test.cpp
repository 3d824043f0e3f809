// The attribute editor panel over a controller bound to the AVX build: its tools reach the page, its tree
// keeps the outliner's order through renames, drags and drops, and a floating panel's tool bar is the
// window's title bar (run under a window manager).
#include <algorithm>
#include <functional>
#include <set>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "app/GraphEditor/commands.h"
#include "app/LibraryPanel/title_bar_testing.h"
#include "app/Outliner/Outliner.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/panels.h"
#include "app/attribute_editor/attribute_editor2.h"
#include "app/attribute_editor/node_panel.h"
#include "app/commands/commands.h"
#include "app/commands/connections.h"
#include "app/commands/graph_commands.h"
#include "app/commands/node_helpers.h"
#include "app/main_window/window_ids.h"
#include "core/api/ids.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

using namespace testing;
namespace ids = window_ids;

struct editor_test : ::testing::Test {
    void make(bool floating)
    {
        const wxSize size(600, 400);
        frame = new wxFrame(nullptr, wxID_ANY, "attribute editor", wxPoint(200, 200), size);
        editor = new AttributeEditor2(frame, c.controller, c.controller, floating);
        frame->Show();
        // On a loaded machine the window manager can leave a program's first frame a few pixels wide, as the
        // toolkit corrects its guess of the frame's borders: the size is asked for again until it holds and
        // the editor fills the frame.
        ASSERT_TRUE(pump_until([&] {
            if (frame->GetSize() != size)
                frame->SetSize(size);
            return frame->GetSize() == size && editor->GetSize() == frame->GetClientSize() &&
                   wait_until_laid_out(editor, std::chrono::milliseconds(500));
        })) << "not laid out: the editor is " << editor->GetSize().x << " x " << editor->GetSize().y << " in a frame of "
            << frame->GetSize().x << " x " << frame->GetSize().y;
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        pump_events();
    }
    void click_tool(int id)
    {
        wxAuiToolBar* bar = editor->tool_bar();
        if (wxAuiToolBarItem* item = bar->FindTool(id); item && item->GetKind() == wxITEM_CHECK)
            bar->ToggleTool(id, !bar->GetToolToggled(id));
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    }

    controller_holder_t c;
    wxFrame* frame = nullptr;
    AttributeEditor2* editor = nullptr;
};

TEST_F(editor_test, ToolsReachThePageAndTheControllerKnowsBothPanels)
{
    make(false);
    EXPECT_TRUE(c->panels().count(editor));
    EXPECT_TRUE(c->panels().count(editor->page()));
    EXPECT_TRUE(editor->tool_bar()->GetToolToggled(ids::auto_expand));
    EXPECT_FALSE(editor->tool_bar()->GetToolToggled(ids::attribute_lock_view));
    EXPECT_FALSE(editor->page()->is_locked());
    click_tool(ids::attribute_lock_view);
    EXPECT_TRUE(editor->page()->is_locked());
    click_tool(ids::auto_expand);
    EXPECT_FALSE(editor->page()->auto_expand());
    EXPECT_EQ(editor->splitter()->GetSashPosition(), 180);
    // a docked panel has no title-bar tools, and pressing on its bar drags nothing
    EXPECT_EQ(editor->tool_bar()->FindTool(editor->close_id()), nullptr);
    ASSERT_TRUE(move_mouse_to(editor->tool_bar(), empty_title_space(editor->tool_bar())));
    wxUIActionSimulator mouse;
    mouse.MouseDown();
    pump_events();
    EXPECT_FALSE(editor->dragging());
    mouse.MouseUp();
    pump_events();
    AttributeEditorPanel* page = editor->page();
    frame->Destroy();
    frame = nullptr;
    pump_events();
    EXPECT_FALSE(c->panels().count(page));
}

TEST_F(editor_test, AFloatingPanelsToolBarMovesItsWindow)
{
    make(true);
    ASSERT_NE(editor->tool_bar()->FindTool(editor->close_id()), nullptr);
    ASSERT_NE(editor->tool_bar()->FindTool(editor->minimize_id()), nullptr);
    ASSERT_TRUE(pump_until([&] { return frame->IsActive(); }));
    const wxPoint before = frame->GetPosition();
    ASSERT_TRUE(move_mouse_to(editor->tool_bar(), empty_title_space(editor->tool_bar())));
    wxUIActionSimulator mouse;
    mouse.MouseDown();
    ASSERT_TRUE(pump_until([&] { return editor->dragging(); }));
    const wxPoint start = wxGetMousePosition();
    mouse.MouseMove(start + wxPoint(40, 30));
    ASSERT_TRUE(pump_until([&] { return frame->GetPosition() == before + wxPoint(40, 30); }))
        << "moved to " << frame->GetPosition().x << ", " << frame->GetPosition().y;
    mouse.MouseUp();
    ASSERT_TRUE(pump_until([&] { return !editor->dragging(); }));

    // a press on a tool starts no drag (released away from the tool, it closes nothing either)
    ASSERT_TRUE(move_mouse_to(editor->tool_bar(), tool_centre(editor->tool_bar(), editor->close_id())));
    mouse.MouseDown();
    ASSERT_TRUE(pump_until([&] {
        return (editor->tool_bar()->FindTool(editor->close_id())->GetState() & wxAUI_BUTTON_STATE_PRESSED) != 0;
    }));
    EXPECT_FALSE(editor->dragging());
    ASSERT_TRUE(move_mouse_to(editor->tool_bar(), empty_title_space(editor->tool_bar())));
    mouse.MouseUp();
    pump_events();
    EXPECT_EQ(frame->GetPosition(), before + wxPoint(40, 30));
    EXPECT_TRUE(frame->IsShown());
}

// The editor over a project of the core build, its tree read as the control shows it.
struct editor_tree_test : editor_test {
    void SetUp() override
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        ASSERT_TRUE(c->bind_render_core(11));
        c->new_project();
    }
    iface::iptr<GraphEditor::i_node_t> add(const char* name, const iface::iptr<GraphEditor::i_graph_t>& graph = nullptr)
    {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(graph ? graph : c->root_graph()),
                                    c->get_object_factory(), quorvel::api::clsids::GenericMaterial, name,
                                    GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        return node;
    }
    OutlinerTreeCtrl* tree() const { return editor->outliner()->tree(); }
    wxDataViewItem item_of(const iface::iptr<GraphEditor::i_node_t>& node) const
    {
        return tree()->item_of(iface::query<GraphEditor::i_item_t>(node));
    }
    // The labels of an item's children from the top of the control down, by where it draws their rows, read
    // once the control has measured every one of them.
    std::vector<std::string> rows_of(const wxDataViewItem& item)
    {
        std::vector<std::pair<int, std::string>> rows;
        const bool measured = pump_until([&] {
            rows.clear();
            for (int i = 0; i < tree()->GetChildCount(item); ++i) {
                const wxDataViewItem child = tree()->GetNthChild(item, unsigned(i));
                const wxRect rect = tree()->GetItemRect(child);
                if (rect.IsEmpty())
                    return false; // a row not drawn yet stands nowhere
                rows.emplace_back(rect.y, tree()->GetItemText(child).utf8_string());
            }
            // rows the control has yet to measure stand at the place of the row before them
            std::set<int> places;
            for (const auto& row : rows)
                places.insert(row.first);
            return places.size() == rows.size();
        });
        if (!measured) {
            ADD_FAILURE() << "not laid out: the tree has not drawn the rows below \"" << tree()->GetItemText(item) << "\"";
            return {};
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> labels;
        for (const auto& row : rows)
            labels.push_back(row.second);
        return labels;
    }
    wxDataViewItem top() const { return tree()->GetNthChild(wxDataViewItem(), 0); }
    // Whether the control draws the item's whole row in its window.
    bool row_in_view(const wxDataViewItem& item) const
    {
        const wxRect row = tree()->GetItemRect(item);
        return !row.IsEmpty() && row.y >= 0 && row.GetBottom() < tree()->GetClientSize().y;
    }
    // A project of the named nodes, opened in the editor as a project file is: the tree built again once
    // the editor shows, its top branch opened by the tree itself.
    std::vector<iface::iptr<GraphEditor::i_node_t>> open_project_of(const std::vector<std::string>& names)
    {
        std::vector<iface::iptr<GraphEditor::i_node_t>> nodes;
        for (const std::string& name : names)
            nodes.push_back(add(name.c_str()));
        make(false);
        c->broadcast_event(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_opened_event_t)));
        return nodes;
    }
    void select(const GraphEditor::item_set& next)
    {
        c->execute_and_push(make_app_command<selection_change_command_t>(c.controller, c->selection(), next));
    }
    // The two places where a user renames a node: its row of the tree and the name field of its section.
    void rename_in_tree(const iface::iptr<GraphEditor::i_node_t>& node, const wxString& text)
    {
        tree()->rename_item(item_of(node), text);
    }
    void rename_on_page(const iface::iptr<GraphEditor::i_node_t>& node, const wxString& text)
    {
        NodePanel* section = nullptr;
        for (NodeCtrl* window : editor->page()->windows_of(iface::query<quorvel::api::i_node1_t>(node)))
            section = section ? section : dynamic_cast<NodePanel*>(window);
        ASSERT_NE(section, nullptr) << "the page does not show the selected node";
        section->name_field()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, section->name_field()->GetId());
        enter.SetEventObject(section->name_field());
        section->name_field()->GetEventHandler()->ProcessEvent(enter);
    }
    using rename_t = void (editor_tree_test::*)(const iface::iptr<GraphEditor::i_node_t>&, const wxString&);
    static constexpr std::pair<const char*, rename_t> renames[] = {{"the tree", &editor_tree_test::rename_in_tree},
                                                                  {"the page", &editor_tree_test::rename_on_page}};
    // The node of the row under a point of the tree's window.
    std::string node_at(wxPoint point) const
    {
        wxDataViewItem item;
        wxDataViewColumn* column = nullptr;
        tree()->HitTest(point, item, column);
        return item.IsOk() ? tree()->GetItemText(item).utf8_string() : "nothing";
    }
};

std::vector<std::string> numbered(const char* prefix, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(wxString::Format("%s %02d", prefix, i).utf8_string());
    return names;
}

TEST_F(editor_tree_test, ARenamedNodeTakesItsPlaceKeepingTheSelectionAndExpandedBranches)
{
    // the sample project's top level, with a container that is expanded
    auto walls = make_container_node(c->root_graph(), "walls", GraphEditor::vector2f{{0, 0}}, 1, 0);
    attach_node_to_graph(walls);
    add("red wall", iface::query<GraphEditor::i_graph_t>(walls));
    iface::iptr<GraphEditor::i_node_t> box;
    for (const char* name : {"back transform", "Box filter", "Camera", "red material"}) {
        auto node = add(name);
        if (std::string(name) == "Box filter")
            box = node;
    }
    make(false);
    const std::vector<std::string> listed = {"walls", "back transform", "Box filter", "Camera", "red material"};
    const std::vector<std::string> renamed = {"walls", "back transform", "Camera", "red material", "zz box"};
    ASSERT_EQ(rows_of(top()), listed);

    for (const auto& [where, rename] : renames) {
        tree()->select_in_application(item_of(box)); // a click on its row
        ASSERT_EQ(tree()->GetSelection(), item_of(box)) << where;
        tree()->Expand(item_of(walls));
        ASSERT_TRUE(tree()->IsExpanded(item_of(walls))) << where;
        (this->*rename)(box, "zz box");
        ASSERT_EQ(iface::get_string_value(iface::query<iface::i_unknown_map_t>(box), "name"), "zz box") << where;
        EXPECT_EQ(rows_of(top()), renamed) << where;
        EXPECT_EQ(tree()->GetSelection(), item_of(box)) << where;
        EXPECT_TRUE(tree()->IsExpanded(item_of(walls))) << where;
        EXPECT_EQ(rows_of(item_of(walls)), (std::vector<std::string>{"red wall"})) << where;
        // undone, the old name goes back to its old place
        c->undo();
        EXPECT_EQ(rows_of(top()), listed) << where;
        EXPECT_EQ(tree()->GetSelection(), item_of(box)) << where;
    }
}

// Two containers of one name (a model dropped twice) stand in the order of their places in the graph. One
// dragged past the other, or one dropped beside the other, then a drop of another node and the undos: the
// open branch stays with its own container and the other stays closed. The control moves no row unless
// it is told to, so the order it was given must never change under it.
TEST_F(editor_tree_test, TwinsKeepTheirBranchesThroughDragsDropsAndUndos)
{
    using GraphEditor::vector2f;
    const struct {
        const char* what;
        float first_at, second_at;
        bool second_dropped;    // the second twin comes by a drop once the tree shows, else it is there already
        float first_dragged_by; // then the first is dragged this far in the graph view
    } cases[] = {
        {"a twin dragged past the other", 0, 10, false, 20},
        {"a twin dropped beside the other", 3, 5, true, 0},
    };
    const auto push = [&](const iface::iptr<iface::i_command_t>& command) { c->execute_and_push(command); };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        c->new_project();
        const auto twin = [&](float x, std::initializer_list<const char*> inside) {
            auto node = make_container_node(c->root_graph(), "model", vector2f{{x, 0}}, 1, 0);
            for (const char* name : inside)
                add(name, iface::query<GraphEditor::i_graph_t>(node));
            return node;
        };
        const auto first = twin(row.first_at, {"a 1", "a 2", "a 3"});
        attach_node_to_graph(first);
        add("brick");
        const auto second = twin(row.second_at, {"b 1"});
        if (!row.second_dropped)
            attach_node_to_graph(second);
        if (!editor)
            make(false);
        c->broadcast_event(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_opened_event_t)));
        tree()->Expand(item_of(first));
        const auto check = [&](const char* when) {
            ASSERT_TRUE(tree()->IsExpanded(item_of(first))) << when;
            EXPECT_EQ(rows_of(item_of(first)), (std::vector<std::string>{"a 1", "a 2", "a 3"})) << when;
            if (item_of(second).IsOk())
                EXPECT_FALSE(tree()->IsExpanded(item_of(second))) << when;
        };
        check("at the start");
        const std::size_t steps = c->command_manager().undo_stack().size();
        if (row.second_dropped)
            push(GraphEditor::make_command<GraphEditor::add_node_command_t>(c->event_handler(), second));
        if (row.first_dragged_by != 0)
            push(GraphEditor::make_command<GraphEditor::move_nodes_command_t>(
                c->event_handler(), GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(first)},
                vector2f{{row.first_dragged_by, 0}}));
        check("after the twins' change");
        const auto stone = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(),
                                           quorvel::api::clsids::GenericMaterial, "stone", vector2f{{0, 0}});
        push(GraphEditor::make_command<GraphEditor::add_node_command_t>(c->event_handler(), stone));
        EXPECT_EQ(rows_of(top()), (std::vector<std::string>{"model", "model", "brick", "stone"}));
        check("after a drop");
        while (c->command_manager().undo_stack().size() > steps) {
            c->undo();
            check("after an undo");
        }
    }
}

// A click on a row selects its node where the row stands: a second click there (a rename, a right click)
// reaches the same node.
TEST_F(editor_tree_test, AClickedRowStaysUnderThePointer)
{
    const auto nodes = open_project_of(numbered("node", 40));
    ASSERT_TRUE(wait_until_laid_out(tree()));
    ASSERT_TRUE(pump_until([&] { return row_in_view(item_of(nodes[0])); })) << "not laid out: no row drawn";
    // the tree scrolled down some way with the wheel: rows above and below the view
    ASSERT_TRUE(turn_wheel(tree(), wxPoint(40, tree()->GetClientSize().y / 2), 6));
    wxDataViewItem shown_top;
    auto same_since = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump_until([&] {
        const wxDataViewItem now = tree()->GetTopItem();
        if (now != shown_top) {
            shown_top = now;
            same_since = std::chrono::steady_clock::now();
        }
        return now != item_of(nodes[0]) && now.IsOk() && std::chrono::steady_clock::now() - same_since > std::chrono::milliseconds(300);
    })) << "the wheel did not scroll the tree";
    // rows about the middle of the view, then above and below it, each found where the tree now draws it
    for (const int offset : {0, -3, 4}) {
        const wxPoint centre(40, tree()->GetClientSize().y / 2 + offset * tree()->GetItemRect(tree()->GetTopItem()).height);
        const std::string name = node_at(centre);
        const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const auto& node) { return tree()->GetItemText(item_of(node)) == name; });
        ASSERT_NE(found, nodes.end()) << "no node's row at " << centre.y;
        const std::size_t index = std::size_t(found - nodes.begin());
        const wxDataViewItem item = item_of(nodes[index]);
        ASSERT_TRUE(row_in_view(item)) << name;
        const wxRect row = tree()->GetItemRect(item);
        const wxPoint middle(row.x + 20, row.y + row.height / 2);
        ASSERT_TRUE(move_mouse_to(tree(), middle)) << name;
        ASSERT_EQ(node_at(middle), name) << "the row moved before the click";
        wxUIActionSimulator().MouseClick();
        ASSERT_TRUE(pump_until([&] { return c->selection().count(iface::query<GraphEditor::i_item_t>(nodes[index])) == 1; }))
            << name << " was not selected";
        pump_for(std::chrono::milliseconds(500)); // what the tree does after a click has happened by then
        EXPECT_EQ(tree()->GetItemRect(item).y, row.y) << name << " moved";
        EXPECT_EQ(node_at(middle), name) << "a second click would land on another node";
        EXPECT_EQ(tree()->GetSelection(), item) << name;
    }
}

// A selection cleared elsewhere (a click on the graph canvas's empty space) leaves no row marked, and a
// click on the row marked before selects its node again.
TEST_F(editor_tree_test, AClearedSelectionLeavesNoRowMarked)
{
    const auto nodes = open_project_of({"red", "red material", "red transform"});
    const auto transform = iface::query<GraphEditor::i_item_t>(nodes[2]);
    tree()->select_in_application(item_of(nodes[2])); // a click on its row
    ASSERT_EQ(tree()->GetSelection(), item_of(nodes[2]));
    for (int round = 0; round < 2; ++round) {
        pump_for(std::chrono::milliseconds(600)); // clicked again after the double-click time, as after the canvas
        select({});
        pump_events();
        EXPECT_FALSE(tree()->GetSelection().IsOk()) << "the tree still marks \"" << tree()->GetItemText(tree()->GetSelection()) << "\"";
        // the same row again: its node is selected, and the row marked
        ASSERT_TRUE(wait_until_laid_out(tree()));
        const wxRect row = tree()->GetItemRect(item_of(nodes[2]));
        ASSERT_FALSE(row.IsEmpty()) << "not laid out: the row is not drawn";
        ASSERT_TRUE(move_mouse_to(tree(), wxPoint(row.x + 20, row.y + row.height / 2)));
        wxUIActionSimulator().MouseClick();
        EXPECT_TRUE(pump_until([&] { return c->selection().size() == 1 && c->selection().count(transform) == 1; }))
            << "round " << round << ": the click on the row selected nothing";
        EXPECT_EQ(tree()->GetSelection(), item_of(nodes[2])) << "round " << round;
    }
}

// A rename that moves the selected node's row among its siblings brings the row into view where it lands.
TEST_F(editor_tree_test, ARenamedRowIsScrolledIntoView)
{
    auto names = numbered("node", 40);
    const auto nodes = open_project_of(names);
    ASSERT_TRUE(wait_until_laid_out(tree()));
    for (const auto& [where, rename] : renames) {
        // from the top of the list to its end, and back to the top
        for (const auto& [index, name] : {std::make_pair(std::size_t(1), "zz moved down"), std::make_pair(std::size_t(38), "aa moved up")}) {
            const wxDataViewItem item = item_of(nodes[index]);
            tree()->EnsureVisible(item);
            ASSERT_TRUE(pump_until([&] { return row_in_view(item); })) << where << ": not laid out";
            tree()->select_in_application(item); // a click on its row
            pump_events();
            (this->*rename)(nodes[index], name);
            ASSERT_EQ(tree()->GetItemText(item), name) << where;
            EXPECT_TRUE(pump_until([&] { return row_in_view(item); }, std::chrono::milliseconds(2000)))
                << where << ": \"" << name << "\" is out of view";
            EXPECT_EQ(tree()->GetSelection(), item) << where;
            c->undo(); // the rename
            c->undo(); // the selection
        }
    }
}

// An editor opened while nodes are selected shows them at once, as it shows every selection after it: the
// page a section for each, the tree the one node it marks.
TEST_F(editor_tree_test, ANewEditorShowsTheSelectionAtOnce)
{
    const auto first = add("first"), second = add("second");
    add("third");
    const auto as_item = [](const auto& node) { return iface::query<GraphEditor::i_item_t>(node); };
    const struct {
        const char* what;
        GraphEditor::item_set selection;
        std::vector<std::string> sections;
    } cases[] = {
        {"one node", {as_item(second)}, {"second"}},
        {"two nodes", {as_item(first), as_item(second)}, {"first", "second"}},
        {"none", {}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        select(row.selection);
        make(false);
        std::vector<std::string> shown;
        for (NodePanel* section : editor->page()->sections())
            shown.push_back(section->name_field()->GetValue().utf8_string());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, row.sections) << "the page shows another selection";
        const wxDataViewItem marked = tree()->GetSelection();
        // the tree marks the first node of the set
        const wxDataViewItem expected = row.selection.empty() ? wxDataViewItem() : tree()->item_of(*row.selection.begin());
        EXPECT_EQ(marked, expected) << "the tree marks " << (marked.IsOk() ? tree()->GetItemText(marked) : "nothing");
        frame->Destroy();
        frame = nullptr;
        pump_events();
    }
}

// A row marked by a command, not by a click (an undo gives a selection back, G selects the mesh): the
// arrow keys go on from that row, not from the row clicked before, nor from the top of the tree.
TEST_F(editor_tree_test, TheArrowKeysGoOnFromTheRowACommandMarked)
{
    const auto nodes = open_project_of(numbered("node", 10));
    ASSERT_TRUE(wait_until_laid_out(tree()));
    const std::vector<std::string> order = rows_of(top());
    ASSERT_EQ(order.size(), nodes.size());
    const auto node_named = [&](const std::string& name) {
        return *std::find_if(nodes.begin(), nodes.end(), [&](const auto& node) { return tree()->GetItemText(item_of(node)) == name; });
    };
    const auto selected = [&]() -> std::string {
        return c->selection().size() == 1 ? tree()->GetItemText(tree()->item_of(*c->selection().begin())).utf8_string() : "not one node";
    };
    // the row clicked, then the row a command marks, both some way from the top and from each other
    const std::size_t clicked = 2, marked = 6;
    const struct {
        const char* how;
        bool by_undo; // the marked row's node was selected before the click, and an undo gives it back
        int key;
        std::size_t expected;
    } cases[] = {
        {"an undo, then Down", true, WXK_DOWN, marked + 1},
        {"an undo, then Up", true, WXK_UP, marked - 1},
        {"a selection command, then Down", false, WXK_DOWN, marked + 1},
        {"a selection command, then Up", false, WXK_UP, marked - 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.how);
        const auto marked_node = iface::query<GraphEditor::i_item_t>(node_named(order[marked]));
        if (row.by_undo)
            select({marked_node});
        pump_for(std::chrono::milliseconds(600)); // no double click with the click of the case before
        const wxDataViewItem item = item_of(node_named(order[clicked]));
        tree()->EnsureVisible(item);
        ASSERT_TRUE(pump_until([&] { return row_in_view(item); })) << "not laid out: the clicked row is not drawn";
        const wxRect rect = tree()->GetItemRect(item);
        ASSERT_TRUE(move_mouse_to(tree(), wxPoint(rect.x + 20, rect.y + rect.height / 2)));
        wxUIActionSimulator().MouseClick();
        ASSERT_TRUE(pump_until([&] { return selected() == order[clicked]; })) << "the click selected " << selected();
        if (row.by_undo)
            c->undo();
        else
            select({marked_node});
        ASSERT_EQ(selected(), order[marked]);
        ASSERT_TRUE(pump_until([&] { return tree()->GetSelection() == item_of(node_named(order[marked])); }))
            << "the tree does not mark " << order[marked];
        wxUIActionSimulator().Char(row.key);
        EXPECT_TRUE(pump_until([&] { return selected() != order[marked]; })) << "the key selected nothing";
        EXPECT_EQ(selected(), order[row.expected]) << "the key went on from another row than " << order[marked];
    }
}

} // namespace
} // namespace dorevezuvi
