// The graph manager's answers on wrapped core nodes: which pairs of points may be joined (loops through
// nodes and containers refused), and the colour, caption and name of items.
#include "app/graph_editing/graph_answers.h"

#include <gtest/gtest.h>

#include "app/graph_editing/graph_editing_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// The base sets up a graph and a controller for each test. The assertion in SetUp is fatal, so
// without a loaded core the test body does not run and the message names the library instead.
struct graph_answers_test : ::testing::Test, controller_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
};

// The project is built first, then a table of pairs is put to the function. Nothing is connected
// between rows, so an answer does not depend on the rows before it.
TEST_F(graph_answers_test, CanConnectPointsFollowsThePlugsAndRefusesLoops)
{
    auto transform = node(api::clsids::SRTTransform, "transform");
    auto parent = node(api::clsids::SRTTransform, "parent");
    auto grand = node(api::clsids::SRTTransform, "grand");
    auto scale = node(api::clsids::Float3, "scale"), other = node(api::clsids::Float3, "other");
    auto material = node(api::clsids::GenericMaterial, "material");
    // After these three connections grand feeds parent, and parent and scale feed transform.
    // Joining transform's output to grand's plug would close a loop across two existing
    // connections.
    connect(out(scale), plug(transform, "scale"));
    connect(out(parent), plug(transform, "parent"));
    connect(out(grand), plug(parent, "parent"));

    // containers whose "Out" stands for two nodes inside
    auto values = container("values");
    // The container's outer point now stands for both x and y, so joining it to translation would
    // bring two sources to a plug that keeps one.
    connect(out(node(api::clsids::Float3, "x", values)), out(values));
    connect(out(node(api::clsids::Float3, "y", values)), out(values));
    // The same shape with surface instances, for the scene's plug that takes several sources: here
    // two behind one point are allowed.
    auto instances = container("instances");
    connect(out(node(api::clsids::SurfaceInstance, "first", instances)), out(instances));
    connect(out(node(api::clsids::SurfaceInstance, "second", instances)), out(instances));
    auto scene = node(api::clsids::Scene, "scene");
    // a container whose "In" feeds a plug inside
    auto single = container("single");
    auto inner = node(api::clsids::SRTTransform, "inner", single);
    // The rotation plug holds no connection from another test node, so a source joined to the
    // container's input is judged by this one plug inside.
    connect(in(single), plug(inner, "rotation"));
    // two containers passing their "In" straight to their "Out" inside, the first feeding the second
    auto first_pass = container("first pass"), second_pass = container("second pass");
    // These inner edges touch no core node. With the link between the containers the path runs
    // from the first input to the first output, the second input and the second output, and
    // joining its end to its start is left to point_reaches to refuse.
    connect(in(first_pass), out(first_pass));
    connect(in(second_pass), out(second_pass));
    connect(out(first_pass), in(second_pass));
    // With nothing inside, this output stands for no source at all, and the plug tests have
    // nothing to refuse.
    auto empty = container("empty");

    // The name goes into the failure message, since the rows share one assertion and would
    // otherwise look alike.
    struct case_t {
        const char* name;
        point_t first, second;
        bool allowed;
    };
    // The node called far is made while the table is being filled, before the first row is
    // checked. Its row is refused because its output and the plug outside have no graph in common.
    const case_t cases[] = {
        {"output to a compatible plug", out(other), plug(transform, "translation"), true},
        {"the same, plug first", plug(transform, "translation"), out(other), true},
        {"own output to own plug", out(transform), plug(transform, "parent"), false},
        {"already joined", out(scale), plug(transform, "scale"), false},
        {"a single plug that holds another node", out(other), plug(transform, "scale"), true},
        {"two plugs", plug(transform, "rotation"), plug(parent, "rotation"), false},
        {"two outputs", out(transform), out(parent), false},
        {"a node its plug does not accept", out(material), plug(transform, "parent"), false},
        {"a loop through two nodes", out(transform), plug(grand, "parent"), false},
        {"two sources behind a point into a single plug", out(values), plug(transform, "translation"), false},
        {"two sources behind a point into a multiple plug", out(instances), plug(scene, "instances"), true},
        {"a node through a container's input into a plug inside", out(other), in(single), true},
        {"an empty container's point to a plug", out(empty), plug(transform, "translation"), true},
        {"a loop through container points alone", out(second_pass), in(first_pass), false},
        {"a container's own pass-through again", in(first_pass), out(first_pass), false},
        {"an output in one container to a plug in another", out(node(api::clsids::Float3, "far", first_pass)),
         plug(transform, "translation"), false},
    };
    // A failed row does not stop the loop, so one run shows all the wrong answers.
    for (const case_t& c : cases)
        EXPECT_EQ(can_connect_points(c.first, c.second), c.allowed) << c.name;

    // the loop check leaves the project as it was
    EXPECT_TRUE(feeds(parent, transform, "parent"));
    // The row for this pair asks the core whether it could be joined; a trial connection left
    // behind would show here.
    EXPECT_FALSE(feeds(transform, grand, "parent"));
}

TEST_F(graph_answers_test, ColoursCaptionsAndNames)
{
    auto transform = node(api::clsids::SRTTransform, "my transform");
    auto group = container("my group");
    // C3 A9 is the two-byte UTF-8 form of an accented e, a letter outside ASCII that the last
    // check needs.
    auto named = node(api::clsids::Float3, "caf\xC3\xA9");

    EXPECT_EQ(item_colour(iface::query<iface::i_unknown_t>(group)), (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_EQ(item_colour(iface::query<iface::i_unknown_t>(transform)), (std::array<float, 4>{0.6f, 0.6f, 0.6f, 1.0f}));

    // The caption comes from the class of the wrapped core node, so the name given to the node
    // plays no part.
    EXPECT_EQ(item_caption(registry, iface::query<iface::i_unknown_t>(transform)), "SRT Transform");
    EXPECT_EQ(item_caption(registry, iface::query<iface::i_unknown_t>(group)), "Container");
    // other stored items are named after their class
    EXPECT_EQ(item_caption(registry, iface::query<iface::i_unknown_t>(out(transform))), "QuorvelNodeConnectionPoint");

    EXPECT_EQ(class_display_name(iface::any_map{{"class_name", std::string("Plain")}}), "Plain");
    // The number 3 is no text, so this has to give the same answer as a map without the key, and
    // without an exception from the cast.
    EXPECT_EQ(class_display_name(iface::any_map{{"class_name", std::string("Plain")}, {"ui-name", 3}}), "Plain");
    EXPECT_EQ(class_display_name(iface::any_map{{"class_name", std::string("Plain")}, {"ui-name", std::string("Nice")}}),
              "Nice");
    // With neither key there is nothing to fall back on, and the lookup of "class_name" throws.
    EXPECT_THROW(class_display_name(iface::any_map{}), iface::key_not_found);

    // ASCII names pass through the locale's encoding unchanged, even in the C locale.
    EXPECT_EQ(item_name(iface::query<iface::i_unknown_t>(transform)), "my transform");
    EXPECT_EQ(item_name(iface::query<iface::i_unknown_t>(group)), "my group");
    // the test runs in the C locale, which cannot show the accented letter
    EXPECT_EQ(item_name(iface::query<iface::i_unknown_t>(named)), "");
}

} // namespace
} // namespace dorevezuvi
