// Test helper for every node class: nodes made through the class table, streams written and read with
// every class registered, the bytes of a new node's body and of its plugs, and the aggregation rules
// that every node's create function follows.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/api/node.h"
#include "core/framework/node_class.h"
#include "core/framework/object_factory.h"
#include "core/framework/plug.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"
#include "object_model/test_bytes.h"

namespace quorvel::testing {

constexpr std::int32_t stream_version = 0x00010204;

// Pieces of stored bytes: a little-endian uint32, a class or interface id, a text with its length.
inline std::string le32(std::uint32_t v)
{
    return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff), static_cast<char>(v >> 16 & 0xff),
                       static_cast<char>(v >> 24 & 0xff)};
}
inline std::string guid_bytes(const iface::guid_t& id)
{
    return std::string(reinterpret_cast<const char*>(id.data), 16);
}
inline std::string text_bytes(const std::string& text) { return le32(static_cast<std::uint32_t>(text.size())) + text; }
// Object tags: a new object with its index and class id, a reference back to an object already read.
inline std::string new_object(std::uint32_t index, const iface::guid_t& clsid)
{
    return le32(2) + le32(index) + guid_bytes(clsid);
}
inline std::string back_reference(std::uint32_t index) { return le32(1) + le32(index); }

// A node of a registered class, made through its registered create function.
inline iface::iptr<api::i_node1_t> make_node(const iface::guid_t& clsid)
{
    iface::iptr<api::i_node1_t> node;
    EXPECT_TRUE(node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
    return node;
}

// A registry of every node class of this build.
inline iface::iptr<iface::i_object_factory_t> node_registry()
{
    auto factory = iface::make_basic_factory();
    register_node_classes(*factory, node_classes());
    return factory;
}

// The node as the first object of a new stream.
inline std::string write_stream(const iface::iptr<api::i_node1_t>& node)
{
    auto stream = std::make_shared<std::stringstream>();
    auto writer = iface::make_writer(stream, stream_version);
    writer->write_object(iface::query<iface::i_serializable_t>(node));
    return stream->str();
}

// The first object of the stream, read with `registry` (every node class when null); the stream must be
// read to its end.
inline iface::iptr<api::i_node1_t> read_stream(const std::string& bytes,
                                               iface::iptr<iface::i_object_factory_t> registry = nullptr)
{
    auto stream = test_bytes::stream_of(bytes);
    auto reader = iface::make_reader(stream, registry ? registry : node_registry(), stream_version);
    iface::iptr<iface::i_serializable_t> object;
    EXPECT_TRUE(reader->read_object(object));
    EXPECT_EQ(stream->tellg(), static_cast<std::streamoff>(bytes.size()));
    return iface::query<api::i_node1_t>(object);
}

// --- the bodies of new nodes ---

// A plug as a new node writes it: unconnected and changed.
struct stored_plug_t {
    std::string name;
    std::vector<iface::guid_t> accepted; // in ascending byte order, as stored
    bool multiple = false;
    std::int32_t index = -1; // -1: its place among the node's plugs
};

// The first `count` plugs of a case table whose rows hold a `name` and one `accepted` id as text.
template <class Row>
std::vector<stored_plug_t> stored_plugs(const std::vector<Row>& rows, std::size_t count = SIZE_MAX)
{
    std::vector<stored_plug_t> plugs;
    for (std::size_t i = 0; i < rows.size() && i < count; ++i)
        plugs.push_back({rows[i].name, {iface::guid_t::parse(rows[i].accepted)}});
    return plugs;
}

// The plug body (1.0.2) that follows the plug's object header, up to its sources: owner a reference back
// to object 0, index, type id, name, accepted ids.
inline std::string plug_head(std::uint32_t index, const stored_plug_t& plug)
{
    std::string bytes = le32(plug_imp_t::body_version) + back_reference(0) + le32(index) + guid_bytes(plug_type_id) +
                        text_bytes(plug.name) + le32(static_cast<std::uint32_t>(plug.accepted.size()));
    for (const iface::guid_t& id : plug.accepted)
        bytes += guid_bytes(id);
    return bytes;
}

// The whole body of an unconnected plug: no sources, changed, single or multiple.
inline std::string plug_body(std::uint32_t index, const stored_plug_t& plug)
{
    return plug_head(index, plug) + le32(0) + le32(1) + le32(plug.multiple ? 1 : 0);
}

// A node never updated, written as a stream's first object: its object header; node body 1.0.2 with each
// plug in full in the plug map (plug i is object i + 1) and as a reference back to it in the plug table;
// no dependents; dirty; then the class's own `fields`.
inline std::string new_node_stream(const iface::guid_t& clsid, const std::vector<stored_plug_t>& plugs,
                                   const std::string& fields = "")
{
    const auto count = static_cast<std::uint32_t>(plugs.size());
    auto index_of = [&](std::uint32_t i) {
        return plugs[i].index < 0 ? i : static_cast<std::uint32_t>(plugs[i].index);
    };
    std::string bytes = new_object(0, clsid) + le32(0x00010002) + le32(count);
    for (std::uint32_t i = 0; i < count; ++i)
        bytes += le32(index_of(i)) + new_object(i + 1, api::clsids::plug) + plug_body(index_of(i), plugs[i]);
    bytes += le32(count);
    for (std::uint32_t i = 0; i < count; ++i)
        bytes += le32(index_of(i)) + back_reference(i + 1);
    return bytes + le32(0) + le32(1) + fields;
}

// The node has exactly these plugs, each under its index with its name, accepted ids and single or
// multiple flag, and marked changed.
inline ::testing::AssertionResult declares_plugs(const iface::iptr<api::i_node1_t>& node,
                                                 const std::vector<stored_plug_t>& plugs)
{
    if (node->plugs().size() != plugs.size())
        return ::testing::AssertionFailure() << node->plugs().size() << " plugs, not " << plugs.size();
    for (std::size_t i = 0; i < plugs.size(); ++i) {
        const stored_plug_t& expected = plugs[i];
        const std::int32_t index = expected.index < 0 ? static_cast<std::int32_t>(i) : expected.index;
        const auto found = node->plugs().find(index);
        if (found == node->plugs().end())
            return ::testing::AssertionFailure() << "no plug " << index;
        const api::i_plug1_t& plug = *found->second;
        if (plug.name() != expected.name)
            return ::testing::AssertionFailure() << "plug " << index << " is \"" << plug.name() << "\", not \""
                                                 << expected.name << "\"";
        if (plug.accepted_interfaces() != iface::guid_set(expected.accepted.begin(), expected.accepted.end()))
            return ::testing::AssertionFailure() << "plug \"" << expected.name << "\" accepts other ids";
        if (plug.is_multiple() != expected.multiple)
            return ::testing::AssertionFailure() << "plug \"" << expected.name << "\" is "
                                                 << (plug.is_multiple() ? "multiple" : "single");
        if (!plug.is_changed())
            return ::testing::AssertionFailure() << "plug \"" << expected.name << "\" is not marked changed";
    }
    return ::testing::AssertionSuccess();
}

// A new node of the class, made through the class table, is written as `new_node_stream(clsid, plugs)`,
// and those bytes read back into a node of the class with the same plugs, each named as stored and
// changed; the node read, or null after a failure.
inline iface::iptr<api::i_node1_t> read_back_new_node(const iface::guid_t& clsid,
                                                      const std::vector<stored_plug_t>& plugs)
{
    const std::string expected = new_node_stream(clsid, plugs);
    EXPECT_EQ(test_bytes::to_hex(write_stream(make_node(clsid))), test_bytes::to_hex(expected));
    auto read = read_stream(expected);
    if (!read) {
        ADD_FAILURE() << "nothing was read";
        return nullptr;
    }
    EXPECT_EQ(iface::query<iface::i_serializable_t>(read)->clsid(), clsid);
    EXPECT_EQ(read->plugs().size(), plugs.size());
    for (std::size_t i = 0; i < plugs.size(); ++i) {
        const std::int32_t index = plugs[i].index < 0 ? static_cast<std::int32_t>(i) : plugs[i].index;
        const auto found = read->plugs().find(index);
        if (found == read->plugs().end()) {
            ADD_FAILURE() << "no plug " << index << " was read";
            continue;
        }
        EXPECT_EQ(found->second->name(), plugs[i].name);
        EXPECT_TRUE(found->second->is_changed()) << plugs[i].name;
    }
    return read;
}

// --- aggregation ---

// A create function reduced to what aggregation needs: (outer object or null, interface id, out).
using node_create_t = std::function<bool(const iface::iptr<iface::i_unknown_t>&, const iface::guid_t&, void*)>;

inline node_create_t registered_create(const iface::guid_t& clsid)
{
    return [clsid](const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out) {
        return node_classes().at(clsid).create(outer, nullptr, iid, out);
    };
}

// The rules of every node's create function: given an outer object, only i_unknown_t may be asked for
// (anything else gives false and hands out nothing); the inner object is not the outer one, its other
// interfaces (`answered`) reach the outer object's identity and count; without an outer object, an id
// the node does not answer (`unanswered`) gives false and nothing.
inline ::testing::AssertionResult aggregates_only_through_unknown(const node_create_t& create,
                                                                 const iface::iptr<iface::i_unknown_t>& outer,
                                                                 const iface::guid_t& answered,
                                                                 const iface::guid_t& unanswered)
{
    const iface::iptr<iface::i_unknown_t> outer_identity = iface::identity(outer);
    iface::iptr<iface::i_unknown_t> refused;
    if (create(outer_identity, answered, refused.slot()) || refused)
        return ::testing::AssertionFailure() << "an outer object was accepted with an id other than i_unknown_t";

    iface::iptr<iface::i_unknown_t> inner;
    if (!create(outer_identity, iface::i_unknown_t::iid, inner.slot()) || !inner)
        return ::testing::AssertionFailure() << "no inner object was made for an outer object";
    if (inner == outer_identity)
        return ::testing::AssertionFailure() << "the inner object's i_unknown_t is the outer object's";
    iface::iptr<iface::i_unknown_t> view;
    if (!inner->query_interface(answered, view.slot()) || !view)
        return ::testing::AssertionFailure() << "the inner object does not answer "
                                             << test_bytes::to_hex(guid_bytes(answered));
    if (iface::identity(view) != outer_identity)
        return ::testing::AssertionFailure() << "an interface of the inner object does not reach the outer object";
    const std::int32_t count = outer_identity->add_ref();
    const std::int32_t through_view = view->add_ref();
    view->release();
    outer_identity->release();
    if (through_view != count + 1)
        return ::testing::AssertionFailure() << "a reference taken through the inner object is not the outer one's";

    iface::iptr<iface::i_unknown_t> unexpected;
    if (create(nullptr, unanswered, unexpected.slot()) || unexpected)
        return ::testing::AssertionFailure() << "a node was handed out for an id it does not answer";
    return ::testing::AssertionSuccess();
}

} // namespace quorvel::testing
