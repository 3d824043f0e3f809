// The drawing, picking, traversal and viewport contexts: creation, queries across the aggregate, the
// viewport's transforms and the reading of selection-buffer hit records.
#include <gtest/gtest.h>

#include "app/GraphEditor/canvas_testing.h"
#include "app/GraphEditor/contexts.h"
#include "app/GraphEditor/model_testing.h"
#include "app/GraphEditor/view_math.h"

namespace GraphEditor {
namespace {

using namespace testing;

const std::array<std::int32_t, 2> window{800, 600};

// The window matrix is the inverse of pixel-to-view, so it takes view units to pixels as the
// constructor expects. A failed creation is reported here and the returned pointer is then null.
iface::iptr<i_pick_context_t> make_pick_context(const iface::iptr<i_graph_t>& graph, const matrix3f& view)
{
    iface::iptr<i_pick_context_t> context;
    EXPECT_TRUE(pick_context_t::create(nullptr, graph, window, view_extent(800, 600), view,
                                       inverse(pixel_to_view_matrix(800, 600)), i_pick_context_t::iid,
                                       context.slot()));
    return context;
}

template <class T, class U>
bool answers(const iface::iptr<U>& object)
{
    // The queried pointer is a temporary: its reference is dropped on return, and what remains is
    // whether the interface was answered.
    return static_cast<bool>(iface::query<T>(object));
}

TEST(contexts, PickNamesCountFromZeroAndRegisteringAgainReplaces)
{
    auto context = make_pick_context(make_graph(), identity_matrix());
    EXPECT_EQ(context->next_name(), 0u);
    EXPECT_EQ(context->next_name(), 1u);
    // Three names are now out, which makes name 1 valid for the registrations below.
    EXPECT_EQ(context->next_name(), 2u);
    auto first = iface::query<i_pickable_t>(make_node());
    auto second = iface::query<i_pickable_t>(make_node());
    context->register_name(1, first);
    context->register_name(1, second);
    // a name the context never handed out stands for nothing and does not size the table
    context->register_name(4000000000u, first);
    const pick_name_map& names = context->name_map();
    // The size follows the highest name registered, not the number handed out: registering 1 gives
    // two slots although three names exist.
    ASSERT_EQ(names.size(), 2u);
    // Name 0 was handed out but not registered, so its slot is the null filler left by the growth.
    EXPECT_FALSE(names[0]);
    EXPECT_EQ(names[1], second);
}

TEST(contexts, QueriesReachEveryPartOfTheAggregate)
{
    fake_manager_t manager;
    iface::iptr<i_draw_context_t> draw;
    ASSERT_TRUE(draw_context_t::create(nullptr, manager.as_manager(), make_graph(), {}, {}, window,
                                       view_extent(800, 600), identity_matrix(),
                                       inverse(pixel_to_view_matrix(800, 600)), {}, i_draw_context_t::iid,
                                       draw.slot()));
    auto traversal = iface::query<i_traversal_context_t>(draw);
    ASSERT_TRUE(traversal);
    // Goes from one part to its sibling, which works because the traversal passes the query on to
    // the draw context that contains both.
    EXPECT_TRUE(answers<i_viewport_context_t>(traversal));
    // The way back from a part must give the very pointer the context was created with, not some
    // other object that happens to answer the interface.
    EXPECT_EQ(iface::query<i_draw_context_t>(traversal), draw);
    EXPECT_EQ(iface::query<i_graph_manager_t>(draw), manager.as_manager());

    auto pick = make_pick_context(make_graph(), identity_matrix());
    EXPECT_TRUE(answers<i_traversal_context_t>(pick));
    EXPECT_TRUE(answers<i_viewport_context_t>(iface::query<i_traversal_context_t>(pick)));
    // A pick context has no manager to lend, unlike the draw context above, so this query has to
    // fail.
    EXPECT_FALSE(answers<i_graph_manager_t>(pick));
    EXPECT_FALSE(answers<i_draw_context_t>(pick));

    // Created without an outer object, the traversal stands alone and has no sibling to pass a
    // query to.
    iface::iptr<i_traversal_context_t> alone;
    ASSERT_TRUE(traversal_context_t::create(nullptr, make_graph(), i_traversal_context_t::iid, alone.slot()));
    EXPECT_TRUE(answers<iface::i_unknown_t>(alone));
    EXPECT_FALSE(answers<i_viewport_context_t>(alone));
}

TEST(contexts, AnOuterObjectAllowsOnlyTheUnknownInterface)
{
    // The outer object just has to be non-null for this test; a node is a handy one.
    auto outer = iface::query<iface::i_unknown_t>(make_node());
    iface::iptr<i_pick_context_t> pick;
    EXPECT_FALSE(pick_context_t::create(outer, make_graph(), window, {1, 0.75f}, identity_matrix(), identity_matrix(),
                                        i_pick_context_t::iid, pick.slot()));
    EXPECT_FALSE(pick);
    iface::iptr<i_viewport_context_t> viewport;
    // viewport_context_t::create has no check of its own, so this refusal comes from
    // iface::create_object, while the pick context refuses before it allocates.
    EXPECT_FALSE(viewport_context_t::create(outer, window, {1, 0.75f}, identity_matrix(), identity_matrix(),
                                            i_viewport_context_t::iid, viewport.slot()));
    EXPECT_FALSE(viewport);
}

TEST(contexts, ViewportScaleAndVisibleBoxFollowTheView)
{
    // a view that scales by 4 and moves: scale is 4 × the window matrix's own 800 pixels per view unit
    const matrix3f view{{4, 0, 1, 0, 4, -0.5f, 0, 0, 1}};
    // Reaches the viewport through the traversal, so the values below also depend on queries
    // crossing between the parts.
    auto traversal = iface::query<i_traversal_context_t>(make_pick_context(make_graph(), view));
    auto viewport = iface::query<i_viewport_context_t>(traversal);
    EXPECT_FLOAT_EQ(viewport->scale()[0], 3200.0f);
    EXPECT_FLOAT_EQ(viewport->scale()[1], 3200.0f);
    // Pixel (0, 0) is the top left of the window: it has the smaller x but the larger y in the
    // graph, as y grows downwards in pixels.
    const vector2f corner0 = window_to_graph(view, 800, 600, pixel2i{{0, 0}});
    const vector2f corner1 = window_to_graph(view, 800, 600, pixel2i{{800, 600}});
    const box2f box = viewport->visible_box();
    // Half of the one per cent goes to each side. The y difference is taken the other way round so
    // that both growths are positive.
    const float grow_x = 0.005f * (corner1[0] - corner0[0]), grow_y = 0.005f * (corner0[1] - corner1[1]);
    EXPECT_NEAR(box.min_x, corner0[0] - grow_x, 1e-5f);
    EXPECT_NEAR(box.max_x, corner1[0] + grow_x, 1e-5f);
    EXPECT_NEAR(box.min_y, corner1[1] - grow_y, 1e-5f);
    EXPECT_NEAR(box.max_y, corner0[1] + grow_y, 1e-5f);
    // This pixel is the origin of view space, and undoing the view gives the expected point: (0 -
    // 1) / 4 = -0.25 and (0 + 0.5) / 4 = 0.125.
    const vector2f mapped = viewport->window_to_graph(pixel2i{{400, 299}});
    EXPECT_NEAR(mapped[0], -0.25f, 1e-5f);
    EXPECT_NEAR(mapped[1], 0.125f, 1e-5f);
}

TEST(contexts, AWindowWithoutPixelsSeesOnePoint)
{
    iface::iptr<i_viewport_context_t> viewport;
    ASSERT_TRUE(viewport_context_t::create(nullptr, {0, 0}, {1, 1}, identity_matrix(),
                                           matrix3f{{10, 0, 5, 0, -10, 5, 0, 0, 1}}, i_viewport_context_t::iid,
                                           viewport.slot()));
    // Both corners are pixel (0, 0), which this matrix maps back to (-0.5, 0.5) from 10x + 5 = 0
    // and -10y + 5 = 0. The half sizes are then zero, so exact comparison is sound.
    const box2f box = viewport->visible_box();
    EXPECT_EQ(box.min_x, box.max_x);
    EXPECT_EQ(box.min_y, box.max_y);
}

TEST(contexts, DrawContextKeepsASnapshotOfTheSelection)
{
    fake_manager_t manager;
    auto node = to_item(make_node());
    manager.selected.insert(node);
    iface::iptr<i_draw_context_t> draw;
    ASSERT_TRUE(draw_context_t::create(nullptr, manager.as_manager(), make_graph(), manager.selected, {}, window,
                                       {1, 0.75f}, identity_matrix(), identity_matrix(), {}, i_draw_context_t::iid,
                                       draw.slot()));
    // Emptying the manager's set after creation tells a copy from a reference: a context that
    // referred to the set would now report no items.
    manager.selected.clear();
    EXPECT_EQ(draw->selection().size(), 1u);
    EXPECT_TRUE(draw->selection().count(node));
}

TEST(contexts, IconTextureIsTheCanvasTextureAtTheManagersIndex)
{
    fake_manager_t manager;
    // The context keeps a pointer to this vector, so it is declared before draw and outlives it.
    const std::vector<unsigned> icons{11, 12, 13};
    draw_resources_t resources;
    resources.icon_textures = &icons;
    iface::iptr<i_draw_context_t> draw;
    ASSERT_TRUE(draw_context_t::create(nullptr, manager.as_manager(), make_graph(), {}, {}, window, {1, 0.75f},
                                       identity_matrix(), identity_matrix(), resources, i_draw_context_t::iid,
                                       draw.slot()));
    // Covers the first and last valid index, one past the end, and the negative value that means
    // no icon; the last two must give 0.
    for (const auto& [index, texture] : {std::pair{0, 11}, std::pair{2, 13}, std::pair{3, 0}, std::pair{-1, 0}}) {
        // The index is asked for at each icon_texture call, so one context serves the four rows.
        manager->icon = index;
        EXPECT_EQ(draw->icon_texture(to_item(make_node())), texture) << index;
    }
}

TEST(contexts, HitRecordsGiveTheObjectOfTheirInnermostName)
{
    auto a = iface::query<i_pickable_t>(make_node());
    auto b = iface::query<i_pickable_t>(make_node());
    // A position in the table is a name: 0 is a, 1 is b, and 2 is a slot with nothing registered.
    const pick_name_map names{a, b, nullptr};
    struct case_t {
        const char* what;
        std::vector<std::uint32_t> buffer;
        int hits;
        std::vector<iface::iptr<i_pickable_t>> expected;
    };
    // In the first row, {1, 0, 0, 0} is one name, 0, which gives a. The next five words hold names
    // 0 and 1, and the inner one gives b, so the outer a is not reported again. In the second row
    // the empty record uses three words and the reading goes on to b.
    const case_t cases[] = {
        {"two records", {1, 0, 0, 0, 2, 0, 0, 0, 1}, 2, {a, b}},
        {"a record without names", {0, 0, 0, 1, 0, 0, 1}, 2, {b}},
        {"a name beyond the table", {1, 0, 0, 7}, 1, {}},
        {"a name with nothing registered", {1, 0, 0, 2}, 1, {}},
        {"the overflow count", {1, 0, 0, 0}, -1, {}},
        {"a record cut off by the buffer's end", {3, 0, 0, 0, 1}, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picked_objects(c.buffer.data(), c.buffer.size(), c.hits, names), c.expected) << c.what;
}

TEST(contexts, RepeatedObjectsAreLeftOutAndTheFirstOfEachKeepsItsPlace)
{
    auto a = iface::query<i_pickable_t>(make_node());
    auto b = iface::query<i_pickable_t>(make_node());
    auto c = iface::query<i_pickable_t>(make_node());
    using list = std::vector<iface::iptr<i_pickable_t>>;
    struct case_t {
        const char* what;
        list objects, expected;
    };
    // Where the three nodes lie in memory is not known, so expecting input order also checks that
    // the sorted pointer copy does not affect the result.
    const case_t cases[] = {
        {"none", {}, {}},
        {"no repeats", {c, a, b}, {c, a, b}},
        {"repeats after their first", {b, a, b, c, a, b}, {b, a, c}},
    };
    for (const auto& row : cases) {
        // The rows are const and the function edits its argument in place, so it works on a copy.
        list objects = row.objects;
        drop_repeated_objects(objects);
        EXPECT_EQ(objects, row.expected) << row.what;
    }
}

} // namespace
} // namespace GraphEditor
