// The node context menu and the add-node menu on wrapped core nodes: which entries appear in which order,
// the ids they take from the pool, and the values their operations receive.
#include "app/graph_editing/graph_menus.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include "app/graph_editing/add_node_menu.h"
#include "app/graph_editing/graph_editing_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Records each operation a chosen entry runs, with the values it received.
struct recording_target_t final : graph_menu_target_t {
    // Every override funnels into `record`, which keeps the address and not a reference. A test
    // can therefore compare `last_value` with the pointer it passed in, as long as both are the
    // same interface type.
    void node_documentation(const iptr<api::i_node1_t>& node) override { record("documentation", node.get()); }
    void delete_connection_point(const point_t& point) override { record("delete point", point.get()); }
    void connect_to_new_node(const iface::guid_t& core_class, const point_t& point) override
    {
        record("connect to new", point.get());
        last_class = core_class;
    }
    void add_output_preset(const std::string& label, const std::string& expression, const point_t& point) override
    {
        record("preset " + label + " " + expression, point.get());
    }
    void add_light_channel(const point_t& point) override { record("light channel", point.get()); }
    void extract_output(const iptr<GraphEditor::i_node_t>& node, const std::string& name) override
    {
        record("extract " + name, node.get());
    }
    void smooth_mesh(const iptr<GraphEditor::i_node_t>& node, float angle) override
    {
        // `std::to_string` on a float prints six decimals, so an angle of 0.5 would be recorded as
        // "smooth 0.500000".
        record("smooth " + std::to_string(angle), node.get());
    }
    void delete_nodes(const node_set& nodes) override
    {
        // The count goes into the text so that a test can tell how many nodes reached the
        // operation. The set may be empty, hence the check before `begin()`.
        record("delete " + std::to_string(nodes.size()), nodes.empty() ? nullptr : nodes.begin()->get());
    }
    void create_instances(const iptr<GraphEditor::i_node_t>& node) override { record("instances", node.get()); }
    void rename_node(const iptr<iface::i_unknown_map_t>& node) override { record("rename", node.get()); }
    void duplicate_nodes(const iptr<GraphEditor::i_graph_t>& graph, const item_set& items) override
    {
        record("duplicate " + std::to_string(items.size()), graph.get());
        last_items = items;
    }
    // The x coordinate becomes part of the text, which shows that the position given to the menu
    // builder reached the operation. The 7 that `build` passes reads "container 7.000000".
    void add_container(const vector2f& at) override { record("container " + std::to_string(at[0]), nullptr); }
    void add_input_point() override { record("input", nullptr); }
    void add_output_point() override { record("output", nullptr); }
    void add_node(const iface::guid_t& core_class, const vector2f& at) override
    {
        record("node " + std::to_string(at[0]), nullptr);
        last_class = core_class;
    }
    void add_models_from_file(const vector2f&) override { record("models", nullptr); }
    void add_image_texture_from_file(const vector2f&) override { record("image", nullptr); }
    // The two volume entries share this one operation, so the flag is turned into different texts
    // to tell them apart.
    void add_volume_from_file(const vector2f&, bool boxed) override { record(boxed ? "volume boxed" : "volume", nullptr); }
    void add_spectrum_from_file(const vector2f&) override { record("spectrum", nullptr); }
    void add_nk_from_file(const vector2f&) override { record("nk", nullptr); }

    void record(const std::string& what, const void* value)
    {
        calls.push_back(what);
        last_value = value;
    }
    // Grows over a whole test and is not cleared between entries, which is why the tests look at
    // `back()`.
    std::vector<std::string> calls;
    const void* last_value = nullptr;
    iface::guid_t last_class{};
    item_set last_items;
};

// Flattens one level of a menu into text that can be compared whole: a separator becomes "-", a
// sub-menu gets " >" after its label, and an item stays bare. Children are not visited.
std::vector<std::string> labels(const menu_entries_t& menu)
{
    std::vector<std::string> found;
    for (const auto& entry : menu)
        found.push_back(entry.kind == menu_entry_t::separator
                            ? "-"
                            : std::string(wxString(entry.label).utf8_str()) + (entry.kind == menu_entry_t::submenu ? " >" : ""));
    return found;
}

// Answers a reference into `menu`, so the menu must outlive its use. A temporary from `build`
// lasts to the end of the full expression, which is enough to call `run()` or to copy the
// children.
const menu_entry_t& find(const menu_entries_t& menu, const std::wstring& label)
{
    for (const auto& entry : menu)
        if (entry.label == label)
            return entry;
    // A missing entry ends the test with this exception, since there is no entry to refer to.
    throw std::runtime_error("no such entry");
}

struct graph_menus_test : ::testing::Test, controller_fixture_t {
    // A fatal assertion in `SetUp` keeps the test body from running, so no test goes on to make
    // nodes without the core.
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
    menu_entries_t build(const iptr<iface::i_unknown_t>& item, iptr<GraphEditor::i_graph_t> shown = nullptr)
    {
        // The cursor is new for each build while `ids` belongs to the fixture. Ids taken by an
        // earlier build are there for the next one, and `next_fresh` supplies more when the pool
        // runs out.
        menu_id_cursor_t cursor(ids, [this] { return next_fresh++; });
        return node_context_menu(controller, target, shown ? shown : root, item, vector2f{{7, 8}}, cursor);
    }
    template <class T>
    static iptr<iface::i_unknown_t> unknown(const iptr<T>& object)
    {
        return iface::query<iface::i_unknown_t>(object);
    }
    std::shared_ptr<recording_target_t> target = std::make_shared<recording_target_t>();
    std::vector<int> ids;
    // Fresh ids count up from here, so the first id in the pool is 1000.
    int next_fresh = 1000;
};

TEST_F(graph_menus_test, EntriesFollowTheKindOfItemUnderTheMouse)
{
    auto instance = node(api::clsids::SurfaceInstance, "instance");
    auto group = container("group");
    auto transform = node(api::clsids::SRTTransform, "transform");
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    // One row per kind of item. The whole label list is compared, so an extra, missing or
    // reordered entry fails the row just as a wrong label does.
    struct case_t {
        const char* name;
        iptr<iface::i_unknown_t> item;
        std::vector<std::string> expected;
    };
    const case_t cases[] = {
        {"empty canvas, nothing selected", nullptr, {"Add >"}},
        {"a core node", unknown(instance),
         {"Node Reference", "Delete Node", "Create Instance", "Rename", "Duplicate Node"}},
        {"a container", unknown(group), {"Delete Node", "Rename", "Duplicate Node"}},
        {"an input plug", unknown(plug(transform, "parent")), {"Connect to a new... >", "Rename"}},
        {"a renderer's outputs", unknown(plug(renderer, "outputs")),
         {"Connect to a new... >", "Connect to a new output preset... >", "Connect to a new light channel...", "Rename"}},
        {"a node's output", unknown(out(transform)), {"Rename"}},
        {"a container's input", unknown(in(group)), {"Delete Input", "Rename"}},
        {"a container's output", unknown(out(group)), {"Delete Output", "Rename"}},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(labels(build(c.item)), c.expected) << c.name;
}

// With the canvas empty under the mouse, the selection decides. Deleting covers selected nodes in
// any graph, duplicating covers those in the graph on view, and a selected connection point counts
// for neither.
TEST_F(graph_menus_test, EmptyCanvasDeletesEverySelectedNodeAndDuplicatesThoseShown)
{
    auto a = node(api::clsids::Float3, "a"), b = node(api::clsids::Float3, "b");
    auto group = container("group");
    auto inside = node(api::clsids::Float3, "inside", group);
    struct case_t {
        const char* name;
        item_set selection;
        std::vector<std::string> expected;
    };
    const case_t cases[] = {
        {"one node", {item(a)}, {"Add >", "Delete Node", "Duplicate Node"}},
        {"nodes here and inside", {item(a), item(b), item(inside)}, {"Add >", "Delete Nodes", "Duplicate Nodes"}},
        {"only a node elsewhere", {item(inside)}, {"Add >", "Delete Node"}},
        {"an edge point only", {item(out(a))}, {"Add >"}},
    };
    for (const case_t& c : cases) {
        // The selection is written straight into the state, without a selection command, so each
        // row starts from exactly the set it names.
        controller.state->selection = c.selection;
        const auto menu = build(nullptr);
        EXPECT_EQ(labels(menu), c.expected) << c.name;
        // Rows that offer more than "Add" have the delete entry at index 1. Running it for the row
        // with `a`, `b` and `inside` must give "delete 3", although `inside` is not in the graph
        // on view.
        if (c.expected.size() > 1) {
            find(menu, wxString(c.expected[1]).ToStdWstring()).run();
            EXPECT_EQ(target->calls.back(), "delete " + std::to_string(c.selection.size())) << c.name;
        }
    }
    // Two of the three selected nodes lie in the root graph, so duplicating must receive that
    // graph and those two, with `inside` left out.
    controller.state->selection = {item(a), item(b), item(inside)};
    find(build(nullptr), L"Duplicate Nodes").run();
    EXPECT_EQ(target->last_value, root.get());
    EXPECT_EQ(target->last_items, (item_set{item(a), item(b)}));
}

TEST_F(graph_menus_test, APlugOffersTheClassesItAcceptsAndOutputsThePresets)
{
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    const point_t outputs = plug(renderer, "outputs");
    const auto menu = build(unknown(outputs));
    const auto& classes = find(menu, L"Connect to a new...").children;
    ASSERT_FALSE(classes.empty());
    // Strictly ascending labels prove two things at once: the classes are sorted, and no label is
    // listed twice.
    for (std::size_t i = 1; i < classes.size(); ++i)
        EXPECT_LT(classes[i - 1].label, classes[i].label);
    // Whichever class sorts first, running its entry must hand over the clicked plug and a class
    // that the plug accepts. The registry is asked about that class, so the test does not depend
    // on a particular class name.
    classes.front().run();
    EXPECT_EQ(target->last_value, outputs.get());
    const auto& info = controller.core_registry()->class_info(target->last_class);
    const auto& supported = any_map_get<const iface::guid_set&>(info, "supported_interfaces");
    EXPECT_TRUE(supported.count(api::iids::i_lpe_output_t));
    EXPECT_FALSE(supported.count(api::iids::i_deprecated_t));

    const auto& presets = find(menu, L"Connect to a new output preset...").children;
    ASSERT_EQ(presets.size(), 13u);
    // The target joins label and expression with a space, so this one text checks both halves of
    // the preset.
    presets[4].run();
    EXPECT_EQ(target->calls.back(), "preset Direct Diffuse CDL");
    EXPECT_EQ(presets[12].label, L"Specular Transmission");
    find(menu, L"Connect to a new light channel...").run();
    EXPECT_EQ(target->calls.back(), "light channel");
    EXPECT_EQ(target->last_value, outputs.get());
}

// Menus are rebuilt each time they open, so the ids must come from the pool again and not grow
// with every build.
TEST_F(graph_menus_test, RepeatedBuildsReuseTheSameIds)
{
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    const auto first = build(unknown(plug(renderer, "outputs")));
    const std::size_t pool = ids.size();
    const auto second = build(unknown(plug(renderer, "outputs")));
    // An identical second build adds nothing to the pool, and the same entry gets the same id as
    // before.
    EXPECT_EQ(ids.size(), pool);
    EXPECT_EQ(find(first, L"Connect to a new light channel...").id, find(second, L"Connect to a new light channel...").id);
    build(nullptr); // the add menu takes more ids than the plug's
    EXPECT_GT(ids.size(), pool);
    // Growing the pool appends to it. The ids already handed out keep their places, so the first
    // is still 1000.
    EXPECT_EQ(ids.front(), 1000);
}

TEST_F(graph_menus_test, TheAddMenuHoldsTheFixedEntriesAndSeventeenCategories)
{
    // `auto` copies the children here, which matters because the menu they belong to is a
    // temporary that ends with this statement.
    const auto menu = find(build(nullptr), L"Add").children;
    std::vector<std::string> expected{"Container", "Input", "Output", "-"};
    for (const char* category : add_menu_categories)
        expected.push_back(std::string(category) + " >");
    EXPECT_EQ(labels(menu), expected);
    const auto& textures = find(menu, L"Textures").children;
    // Guards the indexes used below: entries 0 to 2 come before the separator at index 3.
    ASSERT_GE(textures.size(), 4u);
    EXPECT_EQ(labels(textures).at(3), "-");
    textures[1].run();
    EXPECT_EQ(target->calls.back(), "volume");
    textures[2].run();
    EXPECT_EQ(target->calls.back(), "volume boxed");
    menu[0].run();
    // `build` opens the menu at {7, 8}, so 7.000000 is the mouse's x coordinate, carried through
    // the entry bound when the menu was built.
    EXPECT_EQ(target->calls.back(), "container 7.000000");
    menu[1].run();
    EXPECT_EQ(target->calls.back(), "input");
    const auto& materials = find(menu, L"Materials").children;
    ASSERT_FALSE(materials.empty());
    materials.front().run();
    EXPECT_EQ(target->calls.back(), "node 7.000000");
    EXPECT_EQ(find(menu, L"Misc").children.at(1).label, L"Refraction-Absorption(nk) from file...");
}

} // namespace
} // namespace dorevezuvi
