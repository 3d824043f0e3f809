// How nodes are sorted for the user: the icon each kind of item gets, and the add-node menu's categories
// and class entries.
#include <gtest/gtest.h>

#include "app/graph_editing/add_node_menu.h"
#include "app/graph_editing/graph_editing_testing.h"
#include "app/graph_editing/node_icons.h"
#include "object_model/object_factory.h"

namespace dorevezuvi {
namespace {

using namespace testing;
namespace ids = api::iids;

// Pins the icon numbers against real core nodes, and the add-node menu's rules first on bare
// interface sets, then on a small hand-filled registry, then on the core's own. Tests on this
// fixture need the core library; the add_node_menu tests do without the fixture. Expected
// categories are given by name and turned into positions by category(), so they follow the menu's
// table if its order changes.
struct node_kinds_test : ::testing::Test, controller_fixture_t {
    // A fatal failure here keeps the test body from running, so the bodies can use core().root
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
};

TEST_F(node_kinds_test, IconIdsFollowTheFirstKindAnItemAnswers)
{
    struct case_t {
        const char* name;
        iface::guid_t core_class;
        int icon;
    };
    // The last two answer none of the listed kinds, so they run through all the rules to the
    // fallback.
    const case_t cases[] = {
        {"surface instance", api::clsids::SurfaceInstance, 1}, {"material", api::clsids::GenericMaterial, 7},
        {"scene", api::clsids::Scene, 9}, {"renderer", api::clsids::IntegratorRenderer, 12},
        {"value", api::clsids::Float3, generic_node_icon}, {"transform", api::clsids::SRTTransform, generic_node_icon},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(icon_id_for(iface::query<iface::i_unknown_t>(node(c.core_class, "n"))), c.icon) << c.name;
    EXPECT_EQ(icon_id_for(iface::query<iface::i_unknown_t>(container("group"))), 8);
    EXPECT_EQ(icon_id_for(nullptr), generic_node_icon);
    // No item leads to number 17, so the end of the table is checked by position.
    EXPECT_EQ(std::string(icon_files[17]), "icons/DorevezUviLibraryFolder.png");
}

int category(const char* name)
{
    // A name not found gives -2, not -1: the cases below use -1 for "no category", and a misspelt
    // name must not pass as that.
    for (std::size_t i = 0; i < add_menu_categories.size(); ++i)
        if (std::string(add_menu_categories[i]) == name)
            return int(i);
    return -2;
}

TEST(add_node_menu, CategoriesTakeTheFirstMatchingRule)
{
    struct case_t {
        iface::guid_set supported;
        int expected;
    };
    // Pairs show which rule wins: a material that is also a texture goes to Materials, and adding
    // i_image_texture_t to a texture takes it out of Textures altogether.
    const case_t cases[] = {
        {{ids::i_material_t, ids::i_texture_t}, category("Materials")},
        {{ids::i_medium_t}, category("Media")},
        {{ids::i_phase_function_t}, category("Media")},
        {{ids::i_renderer_t, ids::i_camera_t}, category("Cameras")},
        {{ids::i_lpe_output_t}, category("Output")},
        {{ids::i_surface_directional_emission_t}, category("Emissions")},
        {{ids::i_instancer_t}, category("Objects")},
        {{ids::i_portal_instance_t}, category("Objects")},
        {{ids::i_cauchy_spectrum_t}, category("Misc")},
        {{ids::i_transform_t}, category("Misc")},
        {{ids::i_texture_t}, category("Textures")},
        {{ids::i_texture_t, ids::i_image_texture_t}, -1},
        {{ids::i_node1_t}, -1},
        {{}, -1},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(add_menu_category(c.supported), c.expected) << c.expected;
    // The cases look positions up by name and would survive a reordering, so the size and both
    // ends are pinned here.
    EXPECT_EQ(add_menu_categories.size(), 17u);
    EXPECT_EQ(std::string(add_menu_categories.front()), "Objects");
    EXPECT_EQ(std::string(add_menu_categories.back()), "Misc");
}

TEST(add_node_menu, ClassEntriesTakeIdsInRegistryOrderAndSortByLabel)
{
    iptr<iface::i_object_factory_t> registry;
    iface::basic_object_factory_t::create(nullptr, iface::i_object_factory_t::iid, registry.slot());
    // Only the first byte differs, which is enough to keep the ids distinct and in ascending
    // order.
    auto id = [](int n) {
        iface::guid_t g{};
        g.data[0] = std::uint8_t(n);
        return g;
    };
    auto add = [&](int n, iface::any_map info) { registry->register_class(id(n), nullptr, info, nullptr, nullptr); };
    using set = iface::guid_set;
    const std::size_t own_classes = registry->classes().size(); // the registry's own, which fit no category
    // Registered first but sorted after "Alpha", so id order and label order cannot be confused.
    // With no "ui-name", the class name is the label.
    add(1, {{"class_name", std::string("zeta")}, {"supported_interfaces", set{ids::i_material_t}}});
    add(2, {{"class_name", std::string("Old")}, {"supported_interfaces", set{ids::i_material_t, ids::i_deprecated_t}}});
    add(3, {{"class_name", std::string("x")}, {"ui-name", std::string("Alpha")}, {"supported_interfaces", set{ids::i_material_t}}});
    // Fits no category, so it uses up an id without getting an entry.
    add(4, {{"class_name", std::string("Nothing")}, {"supported_interfaces", set{}}});
    // Same category and label as class 3, hence the same key.
    add(5, {{"class_name", std::string("y")}, {"ui-name", std::string("Alpha")}, {"supported_interfaces", set{ids::i_material_t}}});
    add(6, {{"class_name", std::string("Cam")}, {"supported_interfaces", set{ids::i_camera_t}}});

    // Ids on hand are used before fresh ones: class 1 takes 100, class 3 takes 101, then 4, 5 and
    // 6 take 200, 201 and 202.
    std::vector<int> pool{100, 101};
    int fresh = 200;
    for (int build = 0; build < 2; ++build) {
        // A new cursor starts again at the front of the pool, which has kept the fresh ids, so
        // both builds must give the same entries.
        menu_id_cursor_t cursor(pool, [&fresh] { return fresh++; });
        const class_entries_t entries = add_menu_classes(*registry, cursor);
        const int materials = category("Materials"), cameras = category("Cameras");
        // classes 1, 3, 4, 5 and 6 took ids; 2 is deprecated; 5 replaced 3 under the same label
        const class_entries_t expected = {
            {{materials, L"Alpha"}, {201, id(5)}},
            {{materials, L"zeta"}, {100, id(1)}},
            {{cameras, L"Cam"}, {202, id(6)}},
        };
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(cursor.taken(), 5u + own_classes);
        EXPECT_EQ(pool.size(), 5u + own_classes); // the second build reuses the pool
    }
    // The first fresh id was appended behind the two given ones.
    EXPECT_EQ(pool[2], 200);
}

TEST_F(node_kinds_test, TheCoreRegistryListsNoDeprecatedAndNoImageTextureClass)
{
    std::vector<int> pool;
    int fresh = 1;
    menu_id_cursor_t cursor(pool, [&fresh] { return fresh++; });
    auto core_registry = core().root->object_factory();
    const class_entries_t entries = add_menu_classes(*core_registry, cursor);
    // An empty result would let the loop below pass without checking anything.
    ASSERT_FALSE(entries.empty());
    for (const auto& [key, value] : entries) {
        const auto& supported =
            any_map_get<const iface::guid_set&>(core_registry->class_info(value.second), "supported_interfaces");
        EXPECT_FALSE(supported.count(ids::i_deprecated_t));
        EXPECT_FALSE(supported.count(ids::i_image_texture_t));
        // The category is worked out again from the class's own interfaces and must match the one
        // its entry is filed under.
        EXPECT_EQ(add_menu_category(supported), key.first);
    }
    // Either spelling of the label is accepted, but the sum of 1 rules out both at once.
    EXPECT_EQ(entries.count({category("Materials"), L"Generic Material"}) +
                  entries.count({category("Materials"), L"GenericMaterial"}),
              1u);
}

} // namespace
} // namespace dorevezuvi
