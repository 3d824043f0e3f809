// What the five transform node classes share: class information and plugs, the interfaces they answer,
// creation, the defaults their first update connects, stored bodies, reading back, parent chains and
// the guard against non-finite inputs.
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/object_factory.h"
#include "core/values/identity_transform.h"
#include "core/values/look_at_transform.h"
#include "core/values/rotation_transform.h"
#include "core/values/srt_transform.h"
#include "core/values/transform_testing.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"
#include "object_model/test_bytes.h"

namespace quorvel {
namespace {

using iface::iptr;
using namespace testing;

// One expected plug. Its position in the list it belongs to is its plug index, so `parent_plug`
// has to come last, after the vector inputs, as `describe` declares them.
struct plug_case {
    const char* name;
    const char* ui_name;
    const char* desc;
    const char* accepted; // the one accepted id, as text
};

const char* const float3_id = "{27BD8DDE-33AB-426D-9FA1-57D09BCE2890}";
const char* const transform_id = "{7EC45240-04A2-49ad-AE7D-06202F2C09FC}";
const plug_case parent_plug{"parent", "Parent", "Parent transformation that is concatenated with this transformation.",
                            transform_id};
// Compared as a whole string with the node's "desc" metadata, so it has to match the class table
// letter for letter. Both SRT classes use it.
const char* const srt_desc =
    "Transformation resulting from the concatenation of a scale, a rotation and a translation. The rotation is the "
    "contatenation of 3d rotations around the X, Y and Z axis.";
const std::vector<plug_case> srt_plugs{{"scale", "Scale", "X, Y, and Z scaling.", float3_id},
                                       {"rotation", "Rotation", "X, Y, and Z rotation.", float3_id},
                                       {"translation", "Translation", "Translation along the X, Y, Z axis.", float3_id},
                                       parent_plug};

// What the tests expect of one class. `defaults` has one entry for each vector plug, so
// defaults.size() is also the index of "parent"; a new class must keep the two lists in step.
// Empty `plugs` marks the class without inputs, which several tests skip.
struct class_case {
    const char* clsid; // as text, as stored
    const char* class_name;
    const char* ui_name;
    const char* desc;
    bool srt_marker;
    std::vector<plug_case> plugs;
    std::vector<vector4_t> defaults; // what the first update connects to the vector plugs
};

const std::vector<class_case>& classes()
{
    // Built at the first call, when `srt_plugs` above has been constructed, and then shared by the
    // tests, which only read it.
    static const std::vector<class_case> cases{
        {"{90E817F9-C921-4772-88F5-492EBB3899B1}", "IdentityTransform", "Identity Transform",
         "Convenience transformation that doesn't do anything.", false, {}, {}},
        {"{FFCEB883-8F33-480d-8024-D268A6D50108}", "LookAtTransform", "LookAt Transform",
         "Transformation (also called lookat transformation) that orients an object based on the eye, target, up "
         "parameters. It's normally used for cameras.",
         false,
         {{"eye", "Eye", "Point to look from.", float3_id},
          {"target", "Target", "Point to look at.", float3_id},
          {"up", "Up", "Vector specifying the up direction.", float3_id},
          parent_plug},
         {{0, 0, -2, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}}},
        {"{19233714-C750-4b0f-8FAA-0E400E841547}", "RotationTransform", "Rotation Transform",
         "Transformation representing a rotation in 3d space. It's the contatenation of 3d rotations around the X, Y "
         "and Z axis.",
         false,
         {{"rotation", "Rotation", "X, Y, and Z rotation.", float3_id}, parent_plug},
         {{0, 0, 0, 0}}},
        {"{644C6131-4CDE-44B8-A9AE-2D6C0EBF50B7}", "SRTTransform", "SRT Transform", srt_desc, true, srt_plugs,
         {{1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"{1EF46251-8263-4c53-A915-FC2E57EC521C}", "SRTTransform - Deprecated", "SRT Transform - Deprecated", srt_desc,
         true, srt_plugs, {{1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    return cases;
}

guid_t id(const char* text) { return guid_t::parse(text); }

// Checks the same facts in two places: the registry's class information, available without a node,
// and a live node's own interfaces, metadata and plugs.
TEST(TransformNodes, ClassInformationAndPlugsFollowTheClassTable)
{
    for (const class_case& c : classes()) {
        SCOPED_TRACE(c.class_name);
        const iface::any_map& info = node_classes().at(id(c.clsid)).class_info();
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.class_name);
        EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), c.ui_name);
        // The sets are compared whole, so an interface too many fails just as a missing one does.
        // i_unknown_t is not listed, although the next test shows that query_interface answers it.
        iface::guid_set expected{api::iids::i_node1_t, api::iids::i_transform_t, iids::i_transform_t,
                                 iface::i_serializable_t::iid};
        if (c.srt_marker)
            expected.insert(api::iids::i_srt_transform_t);
        EXPECT_EQ(iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces"), expected);

        auto node = make_node(id(c.clsid));
        EXPECT_EQ(node->supported_interfaces(), expected);
        EXPECT_EQ(iface::any_map_get<std::string>(*node->metadata(), "desc"), c.desc);
        // The key itself has to be absent; an entry with an empty value would fail here.
        EXPECT_EQ(node->metadata()->count("refs"), 0u);
        // Asserted rather than expected, because the loop below looks the plugs up by name and
        // would have nothing to examine if one were missing.
        ASSERT_TRUE(declares_plugs(node, stored_plugs(c.plugs)));
        for (std::size_t i = 0; i < c.plugs.size(); ++i) {
            const iface::any_map& plug_info = node->plug_info(c.plugs[i].name);
            // Exactly the two texts that plug_texts writes, "ui-name" and "desc"; a third entry
            // fails even if both texts are right.
            EXPECT_EQ(plug_info.size(), 2u);
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "ui-name"), c.plugs[i].ui_name);
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "desc"), c.plugs[i].desc);
        }
    }
}

// The ids in `answered` hold for every class in the table. The SRT marker depends on the class,
// and the Float3 interface is the example of an id that must be refused.
TEST(TransformNodes, AnswerTheTransformInterfacesAndOnlyTheSrtOnesTheMarker)
{
    const guid_t answered[] = {iface::i_unknown_t::iid, api::iids::i_transform_t, iids::i_transform_t,
                               api::iids::i_node1_t, iface::i_serializable_t::iid};
    for (const class_case& c : classes()) {
        SCOPED_TRACE(c.class_name);
        auto node = make_node(id(c.clsid));
        for (const guid_t& iid : answered) {
            iptr<iface::i_unknown_t> out;
            EXPECT_TRUE(node->query_interface(iid, out.slot()));
            EXPECT_TRUE(out);
        }
        // One holder serves both queries. For an SRT class it holds the marker when the Float3
        // query starts, so the last check on it also shows that a refused query leaves it empty
        // instead of keeping the earlier pointer.
        iptr<iface::i_unknown_t> out;
        EXPECT_EQ(node->query_interface(api::iids::i_srt_transform_t, out.slot()), c.srt_marker);
        EXPECT_FALSE(node->query_interface(iids::i_float3_t, out.slot()));
        EXPECT_FALSE(out);
        EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), id(c.clsid));
    }
}

// The create-with-no-value functions that other nodes use for their defaults.
using create_t = bool (*)(const iptr<iface::i_unknown_t>&, const guid_t&, void*);
// A creator and whether its node answers the SRT marker. The signature (outer, iid, out) has no
// room for a value, which is why float3_t::create, called with one below, could not be listed
// here.
struct create_case {
    const char* name;
    create_t create;
    bool srt_marker;
};
const create_case creators[] = {
    {"identity", &identity_transform_t::create, false},
    {"look-at", &lookat_transform_t::create, false},
    {"rotation", &rotation_transform_t::create, false},
    {"srt", &srt_transform_t::create, true},
};

TEST(TransformNodes, CreateRefusesForeignIdsInsideAnOuterObjectAndUnansweredIds)
{
    for (const create_case& c : creators) {
        SCOPED_TRACE(c.name);
        iptr<api::i_node1_t> outer;
        // Any existing node would do as the outer object; a Float3 is convenient because it is not
        // itself a transform.
        ASSERT_TRUE(float3_t::create(nullptr, {0, 0, 0, 0}, api::i_node1_t::iid, outer.slot()));
        // The third argument is an id that these classes do answer, so only the presence of the
        // outer object can make creation refuse it. The fourth is one they do not answer, with or
        // without an outer object.
        EXPECT_TRUE(aggregates_only_through_unknown(c.create, outer, api::iids::i_transform_t, iids::i_float3_t));

        iptr<api::i_srt_transform_t> marker;
        // Without an outer object the id decides alone. For the other three creators the marker is
        // unanswered, so the new node is destroyed, create returns false and `marker` stays empty.
        EXPECT_EQ(c.create(nullptr, api::iids::i_srt_transform_t, marker.slot()), c.srt_marker);
        EXPECT_EQ(static_cast<bool>(marker), c.srt_marker);

        // Asks for the internal interface directly. The node has had no update, so it must still
        // show the identity record it starts with.
        iptr<i_transform_t> made;
        ASSERT_TRUE(c.create(nullptr, iids::i_transform_t, made.slot()));
        EXPECT_TRUE(near_matrix(made->matrices()->matrix, identity_columns, 0));
    }
}

TEST(TransformNodes, FirstUpdateConnectsDefaultsOnceAndGivesTheDefaultRecord)
{
    for (const class_case& c : classes()) {
        SCOPED_TRACE(c.class_name);
        auto node = make_node(id(c.clsid));
        EXPECT_TRUE(near_matrix(record_of(node).matrix, identity_columns, 0)); // before any update
        node->update(nullptr, false);

        // Filled in the iteration order of plugs(), which runs by ascending index from 0, so
        // sources[i] is the default connected to plug i. The raw pointers serve only to compare
        // identity later; the connections keep the sources alive.
        std::vector<api::i_node1_t*> sources;
        for (const auto& entry : node->plugs()) {
            ASSERT_EQ(entry.second->connections().size(), 1u);
            const auto& source = *entry.second->connections().begin();
            sources.push_back(source.get());
            const auto index = static_cast<std::size_t>(entry.first);
            // Indices below defaults.size() are vector plugs, whose Float3 must hold the table's
            // value. The one index left is "parent", whose source must be an IdentityTransform.
            // For look-at, 0 to 2 take the first branch and 3 the second.
            if (index < c.defaults.size()) {
                sml::float3 value{};
                iface::query<api::i_float3_t>(source)->get_value(value);
                EXPECT_TRUE(near_column({value[0], value[1], value[2]}, xyz(c.defaults[index]), 0));
            } else {
                EXPECT_EQ(iface::query<iface::i_serializable_t>(source)->clsid(), api::clsids::IdentityTransform);
            }
        }
        // A copy, because the node rewrites its record in place at the next update; a reference
        // would end up comparing the new record with itself.
        const transform_data_t first = record_of(node);
        EXPECT_TRUE(consistent_record(first));

        // A forced update must rebuild the record without connecting further defaults: the sources
        // stay the same objects, and unchanged inputs give exactly the same matrix.
        node->update(nullptr, true);
        for (const auto& entry : node->plugs())
            EXPECT_EQ(entry.second->connections().begin()->get(), sources[static_cast<std::size_t>(entry.first)]);
        EXPECT_TRUE(near_matrix(record_of(node).matrix, columns_of(first.matrix), 0));
    }
}

TEST(TransformNodes, IdentityTransformIsTheIdentityEverywhere)
{
    auto node = make_node(api::clsids::IdentityTransform);
    node->update(nullptr, true);
    const transform_data_t& record = record_of(node);
    EXPECT_TRUE(near_matrix(record.matrix, identity_columns, 0));
    // Tolerance 0 matters here. make_transform_data gives even an identity matrix an inverse a
    // hair off the identity, so this fails if the node starts to build its record that way.
    EXPECT_TRUE(near_matrix(record.inverse_matrix, identity_columns, 0));
    EXPECT_TRUE(near_linear(record.normal_matrix, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0));
    // The same two matrices as the application gets them, row after row through get_matrix and
    // get_inverse_matrix, so the internal record and the public form are both covered.
    const matrix_rows_t rows = rows_of(node);
    const rows_t identity_rows{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    EXPECT_TRUE(near_rows(rows.forward, identity_rows, 0));
    EXPECT_TRUE(near_rows(rows.inverse, identity_rows, 0));
}

// --- stored bodies ---

TEST(TransformNodes, StoredBodyIsTheNodeBodyAlone)
{
    for (const class_case& c : classes()) {
        SCOPED_TRACE(c.class_name);
        auto read = read_back_new_node(id(c.clsid), stored_plugs(c.plugs));
        ASSERT_TRUE(read);
        // dirty: the identity until its first update
        EXPECT_TRUE(near_matrix(record_of(read).matrix, identity_columns, 0));
    }
}

TEST(TransformNodes, ReadBackGraphKeepsClassSourcesAndRecord)
{
    // Enough vectors for the class with the most inputs; a class takes the first defaults.size()
    // of them. Rotation uses just (1.5, -2, 3), while SRT reads the three as scale, rotation and
    // translation, the negative scale included.
    const vector4_t values[] = {{1.5f, -2, 3, 0}, {10, 20, 30, 0}, {-4, 5, 0.25f, 0}};
    for (const class_case& c : classes()) {
        if (c.plugs.empty())
            continue;
        SCOPED_TRACE(c.class_name);
        // A parent that scales, turns and moves, so that losing it, or any one of its inputs, in
        // the stream changes the node's matrix.
        auto parent = make_transform(api::clsids::SRTTransform, {{2, 2, 2, 0}, {0, 0, 45, 0}, {7, 8, 9, 0}});
        auto node = make_transform(id(c.clsid), std::vector<vector4_t>(values, values + c.defaults.size()), parent);
        const transform_data_t before = record_of(node);

        auto read = read_stream(write_stream(node));
        ASSERT_TRUE(read);
        EXPECT_EQ(iface::query<iface::i_serializable_t>(read)->clsid(), id(c.clsid));
        ASSERT_EQ(read->plugs().size(), c.plugs.size());
        for (std::size_t i = 0; i < c.plugs.size(); ++i)
            EXPECT_EQ(read->plugs().at(static_cast<std::int32_t>(i))->name(), c.plugs[i].name);
        // The matrix is not taken from the stream: a node read back shows the identity until it is
        // updated. The same inputs then go through the same arithmetic, which is why the
        // comparison below can be exact.
        read->update(nullptr, false);
        EXPECT_TRUE(near_matrix(record_of(read).matrix, columns_of(before.matrix), 0));
    }
}

// --- parents ---

TEST(TransformNodes, ChangeInAGrandparentReachesTheGrandchildAtItsNextUpdate)
{
    // Only the grandparent and the child move anything, by (1, 0, 0) and (0, 0, 1), so the child's
    // origin starts at (1, 0, 1) and shows directly whether the top of the chain got through.
    auto grandparent = make_transform(api::clsids::SRTTransform, {{1, 1, 1, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}});
    auto parent = make_transform(api::clsids::RotationTransform, {{0, 0, 0, 0}}, grandparent);
    auto child = make_transform(clsids::SRTTransform_Deprecated, {{1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}}, parent);
    EXPECT_TRUE(near_column(xyz(record_of(child).matrix.origin), {1, 0, 1}));

    // through the application's setter on the Float3 of the grandparent's "translation"
    auto translation = *grandparent->plugs().at(2)->connections().begin();
    iface::query<api::i_float3_t>(translation)->set_value(sml::float3{{10, 0, 0}});
    EXPECT_TRUE(near_column(xyz(record_of(child).matrix.origin), {1, 0, 1})); // not before its update
    // Not forced, and called on the child alone: the update itself has to find the change two
    // levels up and rebuild the records in between before the child composes with its parent's.
    child->update(nullptr, false);
    EXPECT_TRUE(near_column(xyz(record_of(child).matrix.origin), {10, 0, 1}));
    EXPECT_TRUE(near_column(xyz(record_of(child).inverse_matrix.origin), {-10, 0, -1}));
}

TEST(TransformNodes, DisconnectedParentGivesWayToANewIdentity)
{
    for (const class_case& c : classes()) {
        if (c.plugs.empty())
            continue;
        SCOPED_TRACE(c.class_name);
        // Every vector input gets the same value. The expected matrix is taken from `alone`, a
        // node with equal inputs and no parent given, so nothing has to be known about what a
        // class makes of (2, 3, 4).
        const std::vector<vector4_t> inputs(c.defaults.size(), vector4_t{2, 3, 4, 0});
        auto alone = make_transform(id(c.clsid), inputs);
        // A move of 5 along y, so a parent that still had an effect after the disconnection would
        // show in the matrix.
        auto parent = make_transform(api::clsids::SRTTransform, {{1, 1, 1, 0}, {0, 0, 0, 0}, {0, 5, 0, 0}});
        auto node = make_transform(id(c.clsid), inputs, parent);
        const auto& parent_plug = node->plugs().at(static_cast<std::int32_t>(c.defaults.size()));
        ASSERT_TRUE(node->disconnect(parent_plug, parent));
        // This update finds the plug empty, connects a new IdentityTransform and makes the node
        // read its parent from there. `parent` itself is still alive, so a stale pointer to it
        // would give the moved matrix, not a crash.
        node->update(nullptr, false);
        ASSERT_EQ(parent_plug->connections().size(), 1u);
        EXPECT_EQ(iface::query<iface::i_serializable_t>(*parent_plug->connections().begin())->clsid(),
                  api::clsids::IdentityTransform);
        EXPECT_TRUE(near_matrix(record_of(node).matrix, columns_of(record_of(alone).matrix), 0));
    }
}

TEST(TransformNodes, ParentChainsCannotCloseACycle)
{
    // An empty input list leaves the vector plugs to their defaults. Plug 3 below is "parent",
    // after scale, rotation and translation.
    auto a = make_transform(api::clsids::SRTTransform, {});
    auto b = make_transform(api::clsids::SRTTransform, {}, a);
    // b is downstream of a, so it cannot become a's parent: an update would never end
    EXPECT_FALSE(a->connect(a->plugs().at(3), b));
}

// --- inputs that are not numbers ---

TEST(TransformNodes, NonFiniteInputComponentsReadAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const class_case& c : classes()) {
        if (c.plugs.empty())
            continue;
        SCOPED_TRACE(c.class_name);
        // the same node with its inputs away from their defaults, then each component made non-finite in turn
        std::vector<vector4_t> inputs;
        // Moves every component off its default, so a fallback that replaced the whole vector
        // would be noticed. The scale (1, 1, 1) becomes (1.5, 2.5, -1.5), which has no zero and so
        // keeps the matrix invertible.
        for (const vector4_t& d : c.defaults)
            inputs.push_back({d.x + 0.5f, d.y + 1.5f, d.z - 2.5f, 0});
        for (std::size_t plug = 0; plug < inputs.size(); ++plug)
            for (int component = 0; component < 3; ++component)
                for (float bad : {nan, inf, -inf}) {
                    // Both copies differ from `inputs` in one component: non-finite in the first,
                    // the class default in the second. A bad y in the scale must therefore act
                    // like (1.5, 1, -1.5).
                    std::vector<vector4_t> poisoned = inputs, expected_inputs = inputs;
                    (&poisoned[plug].x)[component] = bad;
                    (&expected_inputs[plug].x)[component] = (&c.defaults[plug].x)[component];
                    // Copied within this statement, because the node is a temporary that dies at
                    // its end and the record lives only as long as its node.
                    const transform_data_t record = record_of(make_transform(id(c.clsid), poisoned));
                    const transform_data_t expected = record_of(make_transform(id(c.clsid), expected_inputs));
                    // Covers the record as a whole, whereas the comparison after it looks at the
                    // matrix alone.
                    EXPECT_TRUE(all_finite(record)) << "plug " << plug << " component " << component;
                    EXPECT_TRUE(near_matrix(record.matrix, columns_of(expected.matrix), 0));
                }
    }
}

} // namespace
} // namespace quorvel
