/*
 * Drives the category lookup and the filter with no window and no real scene object. A node built
 * on the stack answers a chosen set of interface ids and counts its references, so a test can
 * check both the category found and that the lookup gave back what it took. The filter tests begin
 * with a new filter, in which the categories they try are on, and change it step by step, so their
 * expectations depend on the order of the calls.
 */
#include "app/Outliner/outliner_filter.h"

#include <gtest/gtest.h>

#include "core/api/ids.h"
#include "object_model/object.h"

namespace dorevezuvi {
namespace {

// A node that answers exactly the given interface ids.
class fake_node_t final : public iface::i_unknown_t {
public:
    explicit fake_node_t(iface::guid_set ids) : ids_(std::move(ids)) {}
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        if (!ids_.count(iid) && iid != iface::i_unknown_t::iid)
            return false;
        // The answer carries a reference of its own, which the asker must release; without it that
        // release would take the count from 1 to 0.
        add_ref();
        *static_cast<iface::i_unknown_t**>(out) = this;
        return true;
    }
    std::int32_t add_ref() override { return ++count_; }
    // Reaching zero deletes nothing: the nodes here are locals of a test and end with their scope.
    std::int32_t release() override { return --count_; }
    int count_ = 1;

private:
    iface::guid_set ids_;
};

TEST(OutlinerCategories, SixteenInSortedMenuOrder)
{
    const auto& names = outliner_categories();
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names.front(), "All Else");
    EXPECT_EQ(names[1], "Camera");
    EXPECT_EQ(names.back(), "Texture");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(OutlinerCategories, TheFirstOfferedInterfaceDecides)
{
    namespace ids = quorvel::api::iids;
    const std::pair<iface::guid_set, const char*> cases[] = {
        {{ids::i_material_t, ids::i_texture_t}, "Material"},
        {{ids::i_texture_t}, "Texture"},
        {{ids::i_surface_instance_t, ids::i_surface_geometry_t}, "Surface Geometry"},
        {{ids::i_environment_emission_t}, "Environment"},
        {{ids::i_environment_t}, "All Else"}, // a marker, not the emission interface
        {{ids::i_camera_t, ids::i_texture_t}, "Camera"},
        {{}, "All Else"},
    };
    for (const auto& [offered, category] : cases) {
        fake_node_t node(offered);
        EXPECT_EQ(outliner_category_of(&node), category);
        EXPECT_EQ(node.count_, 1) << "every answer is released";
    }
    EXPECT_EQ(outliner_category_of(nullptr), "All Else");
}

TEST(OutlinerFilter, NamesMatchAnywhereInAnyCase)
{
    outliner_filter_t filter;
    EXPECT_TRUE(filter.passes("anything", "Material"));
    filter.set_name_filter("BRI");
    EXPECT_EQ(filter.name_filter(), "bri");
    // "fabric" matches in its middle: fa-bri-c.
    for (const char* name : {"brick", "Red Brick", "BRICK wall", "fabric"})
        EXPECT_TRUE(filter.passes(name, "Material")) << name;
    for (const char* name : {"br", "stone", ""})
        EXPECT_FALSE(filter.passes(name, "Material")) << name;
}

TEST(OutlinerFilter, CategoriesSwitchOnAndOff)
{
    namespace ids = quorvel::api::iids;
    fake_node_t both({ids::i_material_t, ids::i_texture_t}), plain({});
    outliner_filter_t filter;
    // Turns Texture off. The node offers that interface too, yet still passes, since only its one
    // category, Material, is looked up.
    filter.toggle("Texture");
    EXPECT_TRUE(filter.passes("x", &both)); // a material first
    filter.toggle("Material");
    EXPECT_FALSE(filter.passes("x", &both));
    filter.toggle("All Else");
    EXPECT_FALSE(filter.passes("x", &plain));
    filter.toggle("All Else");
    EXPECT_TRUE(filter.passes("x", &plain)); // twice: as before

    filter.deselect_all();
    for (const auto& category : outliner_categories())
        EXPECT_FALSE(filter.passes("x", category));
    filter.select_all();
    for (const auto& category : outliner_categories())
        EXPECT_TRUE(filter.passes("x", category));
}

TEST(OutlinerFilter, MenusReuseTheirEighteenIds)
{
    outliner_filter_t filter, other;
    int next = 100;
    const auto new_id = [&next] { return next++; };
    std::vector<int> first, second;
    for (std::size_t i = 0; i < 18; ++i)
        first.push_back(filter.menu_id(i, new_id));
    for (std::size_t i = 0; i < 18; ++i)
        second.push_back(filter.menu_id(i, new_id));
    EXPECT_EQ(first, second);
    EXPECT_EQ(filter.menu_ids().size(), 18u);
    // Only the first round draws from the counter: 100 to 117 are kept, and the second round finds
    // all eighteen. This comes before the next check, whose call draws 118 itself.
    EXPECT_EQ(next, 118);
    EXPECT_EQ(other.menu_id(0, new_id), 118); // every panel keeps its own ids
}

} // namespace
} // namespace dorevezuvi
