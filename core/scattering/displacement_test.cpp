// Bump and normal mapping: the frames they make as a table of cases, their defaults, the amount read at
// update, bad numbers, and the class data they share.
#include <gtest/gtest.h>

#include "core/framework/node_class.h"
#include "core/scattering/bump_mapping.h"
#include "core/scattering/normal_mapping.h"
#include "core/scattering/scattering_testing.h"
#include "core/scene/scene_node_testing.h"
#include "core/values/float.h"
#include "object_model/test_bytes.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Compares x, y and z only; w is not looked at.
void expect_vector_near(const vector4_t& a, const vector4_t& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// b and c are slopes already multiplied by the amount. The normal is N - b S - c T, normalised: b
// = 1 gives (-1, 0, 1) / sqrt(2), and S turns with it to (1, 0, 1) / sqrt(2) while T stays.
TEST(BumpMapping, FrameTable)
{
    const float r = 1.0f / std::sqrt(2.0f);
    struct case_t {
        const char* name;
        float b, c;
        vector4_t ns, s, t;
    };
    const case_t cases[] = {
        {"no slope keeps the frame", 0.0f, 0.0f, v3(0, 0, 1), v3(1, 0, 0), v3(0, 1, 0)},
        {"slope 0.1 along u with amount 10", 1.0f, 0.0f, v3(-r, 0, r), v3(r, 0, r), v3(0, 1, 0)},
        {"slope along v", 0.0f, 1.0f, v3(0, -r, r), v3(1, 0, 0), v3(0, r, r)},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        surface_hit_t hit = hit_with_tilt(0.0f);
        bump_frame(hit, c.b, c.c);
        expect_vector_near(hit.Ns, c.ns, "Ns");
        expect_vector_near(hit.S, c.s, "S");
        expect_vector_near(hit.T, c.t, "T");
        // Only the shading frame may move; the geometric normal still describes the real surface.
        EXPECT_EQ(hit.Ng.z, 1.0f);
    }
}

TEST(NormalMapping, FrameTable)
{
    const float r3 = 1.0f / std::sqrt(3.0f);
    // A texel byte of 1 mapped from 0..255 to -1..1, about -0.992. Three of them point below the
    // surface, which is why that row expects the flip to positive components.
    const float d = 2.0f / 255.0f - 1.0f;
    struct case_t {
        const char* name;
        vector4_t n;
        float amount;
        vector4_t ns;
    };
    // The amount scales x and y before normalising: (1, 0, 1) with amount 3 becomes (3, 0, 1) /
    // sqrt(10), about (0.949, 0, 0.316).
    const case_t cases[] = {
        {"the unperturbed normal", v3(0, 0, 1), 1.0f, v3(0, 0, 1)},
        {"amount 0 keeps the normal", v3(0.7f, -0.3f, 0.5f), 0.0f, v3(0, 0, 1)},
        {"texels (1, 1, 1) decoded, flipped to the side of Ng", v3(d, d, d), 1.0f, v3(r3, r3, r3)},
        {"a tilt towards S", v3(1, 0, 1), 1.0f, v3(std::sqrt(0.5f), 0, std::sqrt(0.5f))},
        {"the amount stretches the tangential part", v3(1, 0, 1), 3.0f, normalize(v3(3, 0, 1))},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        surface_hit_t hit = hit_with_tilt(0.0f);
        normal_frame(hit, c.n, c.amount);
        expect_vector_near(hit.Ns, c.ns, "Ns");
        // The table does not list S and T. What must hold is that S is a unit vector perpendicular
        // to the new normal and that T completes a right-handed frame.
        EXPECT_NEAR(dot3(hit.S, hit.Ns), 0.0f, 1e-5f);
        EXPECT_NEAR(length_squared3(hit.S), 1.0f, 1e-5f);
        expect_vector_near(cross(hit.Ns, hit.S), hit.T, "T");
    }
    // a normal of no length, or not a number, leaves the frame as it was
    for (const vector4_t& n : {v3(0.5f, 0.5f, 0.0f), v3(NAN, 0, 1)}) {
        // With a tilt, a frame kept as it was can be told apart from one reset to the geometric
        // normal.
        surface_hit_t hit = hit_with_tilt(0.3f);
        const surface_hit_t before = hit;
        // The first normal has z = 0 and gets amount 0, which wipes out its tangential part too
        // and leaves a zero vector that cannot be normalised. The NaN normal is passed with amount
        // 1.
        normal_frame(hit, n, n.z == 0.0f ? 0.0f : 1.0f);
        expect_vector_near(hit.Ns, before.Ns, "Ns");
    }
}

// Uses EXPECT because ASSERT needs a function returning void. The update matters: it connects the
// default sources that the caller wants to test.
template <class Outer>
iptr<api::i_node1_t> updated()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(Outer::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    return node;
}

TEST(Displacements, DefaultsLeaveTheFrameAndTheAmountIsReadAtUpdate)
{
    context_fixture_t f;
    for (const iptr<api::i_node1_t>& node : {updated<bump_displacement_t>(), updated<normal_displacement_t>()}) {
        surface_hit_t hit = hit_with_tilt(0.2f);
        const surface_hit_t before = hit;
        query<i_surface_displacement_t>(node)->displace(hit, f.context, {});
        expect_vector_near(hit.Ns, before.Ns, "Ns");
        expect_vector_near(hit.S, before.S, "S");
        expect_vector_near(hit.T, before.T, "T");
    }
    iptr<api::i_node1_t> bump;
    ASSERT_TRUE(bump_displacement_t::create(nullptr, api::i_node1_t::iid, bump.slot()));
    // amount() belongs to the implementation and not to the node interface, hence the cast.
    auto& imp = dynamic_cast<bump_displacement_imp_t&>(*bump);
    // Before the first update the cached amount is 1; the update then reads the connected default
    // of bump mapping, which is 10.
    EXPECT_EQ(imp.amount(), 1.0f);
    bump->update(nullptr, false);
    EXPECT_EQ(imp.amount(), 10.0f);
    // Changing the connected float does not reach the cache. The node keeps 10 until its own
    // update reads the source again, so displacement sees a constant amount between updates.
    query<api::i_float_t>(*bump->find_plug("amount")->connections().begin())->set_value(3.0f);
    EXPECT_EQ(imp.amount(), 10.0f);
    bump->update(nullptr, false);
    EXPECT_EQ(imp.amount(), 3.0f);
}

TEST(Displacements, ClassDataAndStoredBodies)
{
    struct case_t {
        iface::guid_t clsid;
        const char* class_name;
        const char* map_plug;
        const char* map_ui_name;
    };
    for (const case_t& c : {case_t{api::clsids::BumpMapping, "BumpMapping", "scale", "Map"},
                            {api::clsids::NormalMapping, "NormalMapping", "normal", "Normal Map"}}) {
        SCOPED_TRACE(c.class_name);
        // at() throws for a class that was never registered, which fails the test at this point.
        const node_class_t& registered = node_classes().at(c.clsid);
        EXPECT_EQ(iface::any_map_get<std::string>(registered.class_info(), "class_name"), c.class_name);
        iptr<api::i_node1_t> node;
        ASSERT_TRUE(registered.create(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
        const iface::guid_set listed{api::iids::i_node1_t, api::iids::i_surface_displacement_t,
                                     iids::i_surface_displacement_t, iface::i_serializable_t::iid};
        // The sets are compared for equality, so an extra interface fails as much as a missing
        // one.
        EXPECT_EQ(node->supported_interfaces(), listed);
        // Index 0 is the map and 1 the amount in the shared base. Only the map's name differs
        // between the classes, and for bump mapping it is "scale" although the interface shows
        // "Map".
        EXPECT_EQ(node->plugs().at(0)->name(), c.map_plug);
        EXPECT_EQ(node->plugs().at(1)->name(), "amount");
        EXPECT_EQ(iface::any_map_get<std::string>(node->plug_info(c.map_plug), "ui-name"), c.map_ui_name);
        const std::string written = scene_testing::write_stream(node);
        // Written before any update, so the body holds the plugs as the fresh node has them. Hex
        // text makes a differing byte readable in the failure message.
        EXPECT_EQ(test_bytes::to_hex(written), test_bytes::to_hex(stored_node(c.clsid, stored_plugs_of(node))));
        // updated, with its default map connected, it is read back through the registry
        node->update(nullptr, false);
        auto read = scene_testing::read_stream(scene_testing::write_stream(node));
        ASSERT_TRUE(read);
        // One connection on the map plug shows that the default map was stored with the node and
        // joined to it again on reading.
        EXPECT_EQ(read->plugs().at(0)->connections().size(), 1u);
    }
}

} // namespace
