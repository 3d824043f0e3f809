// What the three mapping node classes share: class information and plugs, the interfaces they answer (and
// the listed one they do not), creation, the defaults their first update connects, and stored bodies.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/object_factory.h"
#include "core/values/mapping_3d.h"
#include "core/values/transform_testing.h"
#include "core/values/uv_mapping.h"
#include "core/values/uvw_mapping.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"
#include "object_model/test_bytes.h"

namespace quorvel {
namespace {

using iface::iptr;
using namespace testing;
using iface::guid_t;

// Checks the three mapping classes against one table of expected values. The tests loop over
// classes(), find a class in the registry by its id or call its create function, and compare what
// the resulting node reports, answers and connects; a scoped trace puts the class name into any
// failure message. Ids in the table are spelled out as text and parsed here, so a changed class id
// constant shows up as a mismatch. Nodes start unconnected, so tests that look at default sources
// must update the node first.
guid_t id(const char* text) { return guid_t::parse(text); }

// The interfaces that plugs accept: a float for the rotation, a float2 for scale and translation,
// and the public transform id for the transform plug of the two matrix mappings.
const char* const float_id = "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}";
const char* const float2_id = "{0B7B3169-3DC0-4d95-8327-7DFF87021F6E}";
const char* const transform_id = "{7EC45240-04A2-49ad-AE7D-06202F2C09FC}";

// The expected declaration of one plug. Its position in the class's list is also its index on the
// node, so the order of the entries matters.
struct plug_case_t {
    const char* name;
    const char* ui_name;
    const char* desc;
    const char* accepted;
};

using create_t = bool (*)(const iptr<iface::i_unknown_t>&, const guid_t&, void*);

// The expected facts about one class. An empty refs list means that the node's metadata has no
// "refs" entry at all, not an empty one.
struct class_case_t {
    const char* clsid;
    const char* class_name;
    const char* ui_name;
    const char* desc;
    std::vector<std::string> refs;
    std::vector<plug_case_t> plugs;
    std::vector<guid_t> mapping_interfaces; // answered besides i_unknown_t, i_node1_t and i_serializable_t
    // The class's own create function, taking the outer object, the interface id and the output
    // slot, called directly and not through the registry.
    create_t create;
};

// The table is built on the first call, so it does not depend on the order in which
// namespace-scope objects of different source files are initialized. It lives until the program
// ends, so callers may keep references into it.
const std::vector<class_case_t>& classes()
{
    static const std::vector<class_case_t> cases{
        {"{DF227330-4CF5-455f-8E86-0B2E0C87272E}",
         "UVMapping",
         "UV Mapping",
         "Maps a point on the surface (UV space) to a point in 2d. ",
         {"http://en.wikipedia.org/wiki/UV_mapping"},
         {{"scale", "Scale", "U, V scaling.", float2_id},
          {"rotation", "Rotation", "rotation.", float_id},
          {"translation", "Translation", "Translation along the U, V axis. Normally values in the range [0, 1] are used.",
           float2_id}},
         {iids::i_2d_mapping_t, iids::i_surface_2d_mapping_t},
         &uv_mapping_t::create},
        {"{B7068F04-9BDE-4973-B8C1-07B089C95BAF}",
         "UVWMapping",
         "UVW Mapping",
         "Maps a point on the surface (UVW space) to a point in 3d. ",
         {"http://en.wikipedia.org/wiki/UVW_mapping"},
         {{"transform", "UVW Mapping", "Transformation used for the mapping.", transform_id}},
         {iids::i_3d_mapping_t, iids::i_surface_3d_mapping_t, iids::i_transform_t},
         &uvw_mapping_t::create},
        {"{6EC0D2EF-684C-4e4c-8342-977077070926}",
         "Mapping3D",
         "Mapping 3D",
         "This node is used to map points in 3d space to points on the surface, using the provided transformation. ",
         {},
         {{"transform", "Mapping 3D", "Transformation used for the mapping.", transform_id}},
         {iids::i_3d_mapping_t, iids::i_surface_3d_mapping_t, iids::i_transform_t},
         &mapping_3d_t::create},
    };
    return cases;
}

TEST(MappingNodes, ClassInformationMetadataAndPlugs)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.class_name);
        const iface::any_map& info = node_classes().at(id(c.clsid)).class_info();
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.class_name);
        EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), c.ui_name);
        // The expected set adds the public transform interface for all three classes, the UV
        // mapping included, although none of them answers it. It is a different id from the
        // internal iids::i_transform_t, which the two matrix mappings list and do answer. The
        // unknown interface is not listed.
        iface::guid_set expected(c.mapping_interfaces.begin(), c.mapping_interfaces.end());
        expected.insert({api::iids::i_node1_t, api::iids::i_transform_t, iface::i_serializable_t::iid});
        EXPECT_EQ(iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces"), expected);

        auto node = make_node(id(c.clsid));
        // The node must report the same set as its class information, so the listed but unanswered
        // transform appears here too.
        EXPECT_EQ(node->supported_interfaces(), expected);
        EXPECT_EQ(iface::any_map_get<std::string>(*node->metadata(), "desc"), c.desc);
        if (c.refs.empty())
            EXPECT_EQ(node->metadata()->count("refs"), 0u);
        else
            EXPECT_EQ(iface::any_map_get<const std::vector<std::string>&>(*node->metadata(), "refs"), c.refs);
        // This has to be an assertion that stops the test: the loop below looks plugs up by index
        // and name and would fail on a missing one.
        ASSERT_TRUE(declares_plugs(node, stored_plugs(c.plugs)));
        for (std::size_t i = 0; i < c.plugs.size(); ++i) {
            // Creation declares the plugs but connects nothing; the defaults arrive with the first
            // update.
            EXPECT_TRUE(node->plugs().at(static_cast<std::int32_t>(i))->connections().empty());
            const iface::any_map& plug_info = node->plug_info(c.plugs[i].name);
            // The exact size catches stray entries; the two lookups after it account for both.
            EXPECT_EQ(plug_info.size(), 2u);
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "ui-name"), c.plugs[i].ui_name);
            EXPECT_EQ(iface::any_map_get<std::string>(plug_info, "desc"), c.plugs[i].desc);
        }
    }
}

TEST(MappingNodes, AnswerTheirInterfacesButNotThePublicTransformTheyList)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.class_name);
        auto node = make_node(id(c.clsid));
        // The interfaces shared by the three classes are added to the ones particular to the
        // class, giving the full list that a query must succeed for.
        std::vector<guid_t> answered = c.mapping_interfaces;
        answered.insert(answered.end(), {iface::i_unknown_t::iid, api::iids::i_node1_t, iface::i_serializable_t::iid});
        for (const guid_t& iid : answered) {
            iptr<iface::i_unknown_t> out;
            EXPECT_TRUE(node->query_interface(iid, out.slot()));
            EXPECT_TRUE(out);
        }
        for (const guid_t& iid : {api::iids::i_transform_t, api::iids::i_srt_transform_t, iids::i_float2_t}) {
            iptr<iface::i_unknown_t> out;
            // The slot is filled with a valid reference first. Starting from null, the check after
            // the refused query would pass even if the failure left the slot untouched.
            ASSERT_TRUE(node->query_interface(iface::i_unknown_t::iid, out.slot()));
            EXPECT_FALSE(node->query_interface(iid, out.slot()));
            EXPECT_FALSE(out); // what the slot held is released and cleared
        }
        EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), id(c.clsid));
    }
    // the 2D and 3D mappings are not interchangeable
    EXPECT_FALSE(iface::query<i_transform_t>(make_node(api::clsids::UVMapping)));
    // Mapping3D answers the 3D interfaces and the internal transform, but a texture that needs a
    // 2D mapping must get null from it.
    EXPECT_FALSE(iface::query<i_2d_mapping_t>(make_node(api::clsids::Mapping3D)));
}

TEST(MappingNodes, CreateRefusesForeignIdsInsideAnOuterObjectAndUnansweredIds)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.class_name);
        iptr<api::i_node1_t> outer;
        // A plain float node serves as the outer object; its own class does not matter here.
        ASSERT_TRUE(float_t::create(nullptr, 0.0f, api::i_node1_t::iid, outer.slot()));
        // The two ids passed are one the class answers and one it merely lists, so a refusal is
        // tried for both kinds.
        EXPECT_TRUE(aggregates_only_through_unknown(c.create, outer, api::iids::i_node1_t, api::iids::i_transform_t));

        iptr<api::i_node1_t> made;
        // Without an outer object, asking directly for the node interface is allowed, and the node
        // comes with its declared plugs.
        ASSERT_TRUE(c.create(nullptr, api::iids::i_node1_t, made.slot()));
        EXPECT_EQ(made->plugs().size(), c.plugs.size());

        // the registry's deserialize function makes the node without plugs: the body brings them
        iptr<iface::i_unknown_t> empty;
        ASSERT_TRUE(node_classes().at(id(c.clsid)).deserialize(nullptr, nullptr, empty));
        EXPECT_TRUE(iface::query<api::i_node1_t>(empty)->plugs().empty());
    }
}

TEST(MappingNodes, FirstUpdateConnectsTheDefaultsOnce)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.class_name);
        auto node = make_node(id(c.clsid));
        node->update(nullptr, false);
        std::vector<api::i_node1_t*> sources;
        for (const auto& entry : node->plugs()) {
            ASSERT_EQ(entry.second->connections().size(), 1u);
            // Raw addresses are enough for the later comparison, since the connections keep the
            // sources alive. They are stored in iteration order and looked up by plug index below,
            // which relies on the plugs being visited from index 0 upwards.
            sources.push_back(entry.second->connections().begin()->get());
            // The update that connected the default must also have consumed the change, or the
            // plug would still count as changed.
            EXPECT_FALSE(entry.second->is_changed());
        }
        // Guards against an empty plug map, for which the loops here would pass without checking
        // anything.
        EXPECT_FALSE(node->plugs().empty());
        // The second update passes true where the first passed false. Even so, each plug must keep
        // the very same source: a default is made for an unconnected plug, not once per update.
        node->update(nullptr, true);
        for (const auto& entry : node->plugs())
            EXPECT_EQ(entry.second->connections().begin()->get(), sources[static_cast<std::size_t>(entry.first)]);
    }

    // which defaults: Float2 (1, 1), Float 0, Float2 (0, 0) on the UV mapping; a new SRTTransform elsewhere
    auto uv = make_node(api::clsids::UVMapping);
    uv->update(nullptr, false);
    auto source = [&](std::int32_t index) { return *uv->plugs().at(index)->connections().begin(); };
    sml::float2 scale{}, translation{};
    // Starting from -1 shows that the expected 0 was really written by get_value; likewise the
    // zeroed scale differs from its expected (1, 1).
    float rotation = -1.0f;
    iface::query<api::i_float2_t>(source(0))->get_value(scale);
    iface::query<api::i_float_t>(source(1))->get_value(rotation);
    iface::query<api::i_float2_t>(source(2))->get_value(translation);
    EXPECT_EQ(scale, (sml::float2{{1.0f, 1.0f}}));
    EXPECT_EQ(rotation, 0.0f);
    EXPECT_EQ(translation, (sml::float2{{0.0f, 0.0f}}));
    for (const guid_t& clsid : {api::clsids::UVWMapping, api::clsids::Mapping3D}) {
        auto node = make_node(clsid);
        node->update(nullptr, false);
        auto transform = *node->plugs().at(0)->connections().begin();
        // The class id is read through the serialization interface, which identifies the default
        // as an SRTTransform and not just as something that answers a transform interface.
        EXPECT_EQ(iface::query<iface::i_serializable_t>(transform)->clsid(), api::clsids::SRTTransform);
    }
}

// --- stored bodies ---

TEST(MappingNodes, StoredBodyIsTheNodeBodyAlone)
{
    for (const class_case_t& c : classes()) {
        SCOPED_TRACE(c.class_name);
        // The plugs of the node read back come from the stored body, because deserialization
        // starts from a node that has none.
        auto read = read_back_new_node(id(c.clsid), stored_plugs(c.plugs));
        ASSERT_TRUE(read);
        // the first update after reading connects the defaults and leaves nothing unconnected
        read->update(nullptr, false);
        // Exactly one connection per plug shows that the restored plugs still get their defaults:
        // three sources on the UV mapping, one on each of the others.
        for (const auto& entry : read->plugs())
            EXPECT_EQ(entry.second->connections().size(), 1u);
    }
}

} // namespace
} // namespace quorvel
