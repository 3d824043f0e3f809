// Duplicating dragged items on real wrapped nodes: what is copied, and that the copies are wired alike.
#include "app/library/duplication.h"

#include <set>

#include <gtest/gtest.h>

#include "app/GraphEditor/queries.h"
#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Wires small graphs of real nodes, then checks which items the upstream walk gathers and which
// copies the duplication returns. Gathered originals are compared by identity where possible,
// while copies are new objects and are matched by display name.
struct duplication_test : ::testing::Test, graph_fixture_t {
    // A fatal failure here keeps the test body from running without a root graph.
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
    template <class T>
    static iptr<GraphEditor::i_item_t> item(const iptr<T>& object)
    {
        return iface::query<GraphEditor::i_item_t>(object);
    }
    static std::multiset<std::string> names(const GraphEditor::item_set& items)
    {
        // A multiset, so an item copied twice would show as a repeated name instead of merging
        // into one.
        std::multiset<std::string> found;
        for (const auto& i : items)
            found.insert(get_node_display_name(i));
        return found;
    }
};

TEST_F(duplication_test, SharedUpstreamNodeIsCopiedOnce)
{
    // a transform fed by two vectors that share one parent transform upstream
    auto top = node(api::clsids::SRTTransform, "top");
    auto left = node(api::clsids::SRTTransform, "left"), right = node(api::clsids::SRTTransform, "right");
    auto shared = node(api::clsids::SRTTransform, "shared");
    connect(out(shared), plug(left, "parent"));
    connect(out(left), plug(top, "parent"));
    // This edge leads away from top, so neither right nor unrelated may be gathered: the walk
    // follows edges only from target to source.
    connect(out(right), plug(node(api::clsids::SRTTransform, "unrelated"), "parent"));
    GraphEditor::item_set upstream;
    // The walk goes from top to left through its parent plug, then from left to shared, which
    // gives three items.
    collect_upstream_items(item(top), upstream);
    EXPECT_EQ(names(upstream), (std::multiset<std::string>{"top", "left", "shared"}));

    GraphEditor::item_set copies;
    duplicate_items(host, item(top), copies);
    EXPECT_EQ(names(copies), (std::multiset<std::string>{"top", "left", "shared"}));
    iptr<GraphEditor::i_node_t> copy_top, copy_left;
    for (const auto& copy : copies) {
        EXPECT_EQ(upstream.count(copy), 0u); // new objects
        if (get_node_display_name(copy) == "top")
            copy_top = GraphEditor::to_node(copy);
        if (get_node_display_name(copy) == "left")
            copy_left = GraphEditor::to_node(copy);
    }
    EXPECT_TRUE(feeds(copy_left, copy_top, "parent"));
    EXPECT_TRUE(feeds(left, top, "parent")); // the originals stay wired
    EXPECT_EQ(GraphEditor::owner_graph_of(top), root);
}

TEST_F(duplication_test, NodeFeedingItsContainerCopiesTheContainer)
{
    auto box = container("box");
    auto inside = node(api::clsids::SRTTransform, "inside", box);
    // The edge ends on the box's own output point, so the target's owner equals the owner of
    // inside, and duplication takes the box instead of walking upstream.
    connect(out(inside), out(box));
    GraphEditor::item_set copies;
    duplicate_items(host, item(inside), copies);
    ASSERT_EQ(copies.size(), 1u);
    auto copy = *copies.begin();
    EXPECT_EQ(get_node_display_name(copy), "box");
    EXPECT_NE(copy, item(box));
    // The set lists just the box; the node within it came along as the container's content.
    EXPECT_EQ(GraphEditor::to_graph(copy)->nodes().size(), 1u);
}

TEST_F(duplication_test, InputFromTheContainerBringsTheContainer)
{
    auto box = container("box");
    auto inside = node(api::clsids::SRTTransform, "inside", box);
    connect(in(box), plug(inside, "parent"));
    GraphEditor::item_set upstream;
    collect_upstream_items(item(inside), upstream);
    // The edge starts at a point owned by the box, so the box counts as a source although it also
    // encloses the node. No copies are made, so the sets can be compared by identity.
    EXPECT_EQ(upstream, (GraphEditor::item_set{item(inside), item(box)}));
}

TEST_F(duplication_test, LoopOfContainerPointsEnds)
{
    // two containers feeding each other through their ports: the walk visits each once
    auto first = container("first"), second = container("second");
    connect(out(first), in(second));
    connect(out(second), in(first));
    GraphEditor::item_set upstream;
    // From first the walk reaches second, whose source is first again; that insert fails, the
    // stack runs empty and two items remain.
    collect_upstream_items(item(first), upstream);
    EXPECT_EQ(upstream.size(), 2u);
}

} // namespace
} // namespace dorevezuvi
