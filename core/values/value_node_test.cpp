// The value-node pattern, checked on every value class: registration, creation, the interfaces each
// answers, aggregation, edits and invalidation, and the stored body.
#include "core/values/value_node.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "core/values/bool.h"
#include "core/values/float.h"
#include "core/values/int.h"
#include "core/values/text.h"
#include "core/values/value_node_testing.h"
#include "object_model/streams.h"

namespace {

using namespace value_testing;
using iface::guid_set;
using iface::query;
using test_bytes::hex;
using namespace iface::literals;

// What the tests need to know of each class, written from the class's description rather than its code.
struct float_case {
    using outer_t = quorvel::float_t;
    using public_t = api::i_float_t;
    using internal_t = quorvel::i_float_t;
    using public_value_t = float;
    static constexpr iface::guid_t clsid = api::clsids::Float;
    static constexpr const char* class_name = "Float";
    static constexpr const char* ui_name = "Real Number";
    static constexpr const char* desc = "A real (floating point) numeric value.";
    // The expected number of strings under "refs" in the node's metadata. Zero means that the key
    // itself must be missing, not that it holds an empty list.
    static constexpr std::size_t ref_count = 2;
    static float zero() { return 0.0f; }
    static float sample() { return 0.5f; }
    // The value part of the stored body, in stream order with the lowest byte first: 0.5f has the
    // bits 0x3F000000, so the 3F comes last.
    static std::string sample_bytes() { return "00 00 00 3F"; }
    // What goes into `create`, while `created` is what must be read back. They are kept apart
    // because the three-lane classes are created from four lanes.
    static float creation_value() { return 64.0f; }
    static float created() { return 64.0f; }
    static guid_set supported()
    {
        // The comparison is exact, so an interface added to the class or dropped from it has to be
        // changed here too. The unknown interface is answered but not listed. This scalar answers
        // eight ids, the other cases four each.
        return {api::iids::i_node1_t,    api::iids::i_float_t,       iids::i_float_t,   iids::i_pspectrum_t,
                iids::i_2d_numeric_t, iids::i_surface_numeric_t, iids::i_spectrum_t, iface::i_serializable_t::iid};
    }
};

struct float2_case {
    using outer_t = quorvel::float2_t;
    using public_t = api::i_float2_t;
    using internal_t = quorvel::i_float2_t;
    using public_value_t = sml::float2;
    static constexpr iface::guid_t clsid = api::clsids::Float2;
    static constexpr const char* class_name = "Float2";
    static constexpr const char* ui_name = "Real Number x 2";
    static constexpr const char* desc = "A vector of two real (floating point) numeric values.";
    static constexpr std::size_t ref_count = 2;
    static sml::float2 zero() { return {0.0f, 0.0f}; }
    static sml::float2 sample() { return {1.5f, -2.0f}; }
    // The lanes are stored in order with nothing between them: 1.5f is 0x3FC00000 and -2.0f is
    // 0xC0000000.
    static std::string sample_bytes() { return "00 00 C0 3F 00 00 00 C0"; }
    static sml::float2 creation_value() { return {3.0f, 4.0f}; }
    static sml::float2 created() { return {3.0f, 4.0f}; }
    static guid_set supported()
    {
        return {api::iids::i_node1_t, api::iids::i_float2_t, iids::i_float2_t, iface::i_serializable_t::iid};
    }
};

struct float3_case {
    using outer_t = quorvel::float3_t;
    using public_t = api::i_float3_t;
    using internal_t = quorvel::i_float3_t;
    using public_value_t = sml::float3;
    static constexpr iface::guid_t clsid = api::clsids::Float3;
    static constexpr const char* class_name = "Float3";
    static constexpr const char* ui_name = "Real Number x 3";
    static constexpr const char* desc = "A vector of three real (floating point) numeric values.";
    static constexpr std::size_t ref_count = 2;
    static sml::float3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static sml::float3 sample() { return {1.0f, 2.0f, 3.0f}; }
    static std::string sample_bytes() { return "00 00 80 3F 00 00 00 40 00 00 40 40"; }
    // The fourth lane is deliberately not zero: if 99 reached the node, the value read back or the
    // length of the body would show it.
    static vector4_t creation_value() { return {-1.0f, 0.25f, 8.0f, 99.0f}; }
    static sml::float3 created() { return {-1.0f, 0.25f, 8.0f}; }
    static guid_set supported()
    {
        return {api::iids::i_node1_t, api::iids::i_float3_t, iids::i_float3_t, iface::i_serializable_t::iid};
    }
};

struct int_case {
    using outer_t = quorvel::int_t;
    using public_t = api::i_int_t;
    using internal_t = quorvel::i_int_t;
    using public_value_t = std::int32_t;
    static constexpr iface::guid_t clsid = api::clsids::Int;
    static constexpr const char* class_name = "Int";
    static constexpr const char* ui_name = "Integer Number";
    static constexpr const char* desc = "An integer numeric value.";
    static constexpr std::size_t ref_count = 1;
    static std::int32_t zero() { return 0; }
    static std::int32_t sample() { return -1; }
    // Two's complement: -1 has all 32 bits set.
    static std::string sample_bytes() { return "FF FF FF FF"; }
    static std::int32_t creation_value() { return 7; }
    static std::int32_t created() { return 7; }
    static guid_set supported()
    {
        return {api::iids::i_node1_t, api::iids::i_int_t, iids::i_int_t, iface::i_serializable_t::iid};
    }
};

struct int2_case {
    using outer_t = quorvel::int2_t;
    using public_t = api::i_int2_t;
    using internal_t = quorvel::i_int2_t;
    using public_value_t = sml::int2;
    static constexpr iface::guid_t clsid = api::clsids::Int2;
    static constexpr const char* class_name = "Int2";
    static constexpr const char* ui_name = "Integer Number x 2";
    static constexpr const char* desc = "A vector of two integer numeric values.";
    static constexpr std::size_t ref_count = 1;
    static sml::int2 zero() { return {0, 0}; }
    static sml::int2 sample() { return {1920, 1080}; }
    // 1920 is 0x780 and gives 80 07 00 00; 1080 is 0x438 and gives 38 04 00 00.
    static std::string sample_bytes() { return "80 07 00 00 38 04 00 00"; }
    static sml::int2 creation_value() { return {640, 480}; }
    static sml::int2 created() { return {640, 480}; }
    static guid_set supported()
    {
        return {api::iids::i_node1_t, api::iids::i_int2_t, iids::i_int2_t, iface::i_serializable_t::iid};
    }
};

struct int3_case {
    using outer_t = quorvel::int3_t;
    using public_t = api::i_int3_t;
    using internal_t = quorvel::i_int3_t;
    using public_value_t = sml::int3;
    static constexpr iface::guid_t clsid = api::clsids::Int3;
    static constexpr const char* class_name = "Int3";
    static constexpr const char* ui_name = "Integer Number x 3";
    static constexpr const char* desc = "A vector of three integer numeric values.";
    static constexpr std::size_t ref_count = 1;
    static sml::int3 zero() { return {0, 0, 0}; }
    static sml::int3 sample() { return {1, -2, 3}; }
    static std::string sample_bytes() { return "01 00 00 00 FE FF FF FF 03 00 00 00"; }
    // Four lanes go in and 40 must be lost, as `created` expects only 10, 20, 30.
    static ivec4_t creation_value() { return {10, 20, 30, 40}; }
    static sml::int3 created() { return {10, 20, 30}; }
    static guid_set supported()
    {
        return {api::iids::i_node1_t, api::iids::i_int3_t, iids::i_int3_t, iface::i_serializable_t::iid};
    }
};

struct bool_case {
    using outer_t = quorvel::bool_t;
    using public_t = api::i_bool_t;
    using internal_t = quorvel::i_bool_t;
    using public_value_t = bool;
    static constexpr iface::guid_t clsid = api::clsids::Bool;
    static constexpr const char* class_name = "Bool";
    static constexpr const char* ui_name = "Boolean";
    static constexpr const char* desc = "A boolean (true or false) value.";
    // The one case without refs; it takes the branch that expects no "refs" key in the metadata.
    static constexpr std::size_t ref_count = 0;
    static bool zero() { return false; }
    static bool sample() { return true; }
    // A bool takes four bytes in the stream, not one.
    static std::string sample_bytes() { return "01 00 00 00"; }
    static bool creation_value() { return true; }
    static bool created() { return true; }
    static guid_set supported()
    {
        return {api::iids::i_node1_t, api::iids::i_bool_t, iids::i_bool_t, iface::i_serializable_t::iid};
    }
};

struct string_case {
    using outer_t = quorvel::string_t;
    using public_t = api::i_string_t;
    using internal_t = quorvel::i_string_t;
    using public_value_t = std::string;
    static constexpr iface::guid_t clsid = api::clsids::String;
    static constexpr const char* class_name = "String";
    static constexpr const char* ui_name = "Text";
    static constexpr const char* desc = "A string of characters.";
    static constexpr std::size_t ref_count = 1;
    static std::string zero() { return ""; }
    static std::string sample() { return "key light"; }
    // A four-byte count, here 9, and then the characters with no terminator: 13 bytes in all.
    static std::string sample_bytes() { return "09 00 00 00 6B 65 79 20 6C 69 67 68 74"; }
    static std::string creation_value() { return "label"; }
    static std::string created() { return "label"; }
    static guid_set supported()
    {
        return {api::iids::i_node1_t, api::iids::i_string_t, iids::i_string_t, iface::i_serializable_t::iid};
    }
};

// Every interface id that a value node might be asked for.
const guid_set& candidate_ids()
{
    // Must contain every id that some case supports and also ids that none does, such as
    // `i_rgb_color_t`, since an id missing from this set is never asked for. A new interface has
    // to be added here before a wrong answer to it can be noticed.
    static const guid_set ids{
        iface::i_unknown_t::iid,     iface::i_serializable_t::iid, api::iids::i_node1_t,
        api::iids::i_plug1_t,        api::iids::i_float_t,         api::iids::i_float2_t,
        api::iids::i_float3_t,       api::iids::i_int_t,           api::iids::i_int2_t,
        api::iids::i_int3_t,         api::iids::i_bool_t,          api::iids::i_string_t,
        api::iids::i_deprecated_t,   iids::i_float_t,              iids::i_float2_t,
        iids::i_float3_t,            iids::i_int_t,                iids::i_int2_t,
        iids::i_int3_t,              iids::i_bool_t,               iids::i_string_t,
        iids::i_spectrum_t,          iids::i_pspectrum_t,          iids::i_surface_spectrum_t,
        iids::i_surface_numeric_t,   iids::i_2d_numeric_t,         iids::i_2d_spectrum_t,
        iids::i_3d_spectrum_t,       iids::i_latlong_spectrum_t,   iids::i_y_samplable_2d_t,
        iids::i_y_samplable_latlong_t, iids::i_rgb_color_t,        iids::i_transform_t,
        iids::i_3d_numeric_t,        iface::i_string_t::iid,
    };
    return ids;
}

// Gives the raw bytes of an id in memory order, so that a failure inside the loop over the
// candidates tells which id it was.
std::string id_text(const iface::guid_t& id)
{
    return test_bytes::to_hex(std::string(reinterpret_cast<const char*>(id.data), sizeof id.data));
}

// Each test below runs once for every case struct. The helpers give the two ways to get a node,
// through the class registry or through the class's own `create`, and look at it through its
// public interface and its implementation base.
template <class Case>
class ValueNode : public ::testing::Test {
protected:
    using outer_t = typename Case::outer_t;
    using public_t = typename Case::public_t;
    using value_t = typename Case::public_value_t;

    // Goes through the registry, which takes no value, so the node holds zero. EXPECT is used
    // because ASSERT can't be used in a function that returns a value; after a failure the caller
    // gets whatever the slot holds.
    static iptr<api::i_node1_t> registered()
    {
        iptr<api::i_node1_t> node;
        EXPECT_TRUE(node_classes().at(Case::clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
        return node;
    }
    // Calls the class's own `create` with a value, bypassing the registry. The value differs from
    // zero in every case, so tests can tell a kept value from a reset one.
    static iptr<api::i_node1_t> created()
    {
        iptr<api::i_node1_t> node;
        EXPECT_TRUE(outer_t::create(nullptr, Case::creation_value(), api::i_node1_t::iid, node.slot()));
        return node;
    }
    // Reads through the public interface, so every check of a value also covers `get_value` and
    // the query for that interface.
    static value_t value_of(const iptr<api::i_node1_t>& node)
    {
        value_t value{};
        query<public_t>(node)->get_value(value);
        return value;
    }
    // Dirtiness is read from the implementation class. The cast is to a reference, so a node not
    // built on `node_imp_t` throws std::bad_cast instead of giving a wrong answer.
    static bool is_dirty(const iptr<api::i_node1_t>& node) { return dynamic_cast<node_imp_t&>(*node).is_dirty(); }
};

using value_cases =
    ::testing::Types<float_case, float2_case, float3_case, int_case, int2_case, int3_case, bool_case, string_case>;
// A class is covered by all the typed tests as soon as its case struct is in this list; a struct
// left out of it compiles but checks nothing.
TYPED_TEST_SUITE(ValueNode, value_cases);

TYPED_TEST(ValueNode, RegisteredClassCarriesItsNamesAndInterfaces)
{
    const node_class_t& announced = node_classes().at(TypeParam::clsid);
    const iface::any_map& info = announced.class_info();
    EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), TypeParam::class_name);
    EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), TypeParam::ui_name);
    EXPECT_EQ(any_map_get<const guid_set&>(info, "supported_interfaces"), TypeParam::supported());

    auto node = this->registered();
    EXPECT_EQ(node->supported_interfaces(), TypeParam::supported());
    const iface::any_map& metadata = *node->metadata();
    EXPECT_EQ(any_map_get<const std::string&>(metadata, "desc"), TypeParam::desc);
    EXPECT_TRUE(any_map_get<const iface::any_map&>(metadata, "plug_info").empty());
    // An absent key and an empty list are told apart: the bool case must have no "refs" entry at
    // all, and the others a list of exactly the given length.
    if (TypeParam::ref_count == 0)
        EXPECT_EQ(metadata.count("refs"), 0u);
    else
        EXPECT_EQ(any_map_get<const std::vector<std::string>&>(metadata, "refs").size(), TypeParam::ref_count);
    // every node of a class points to the same metadata
    EXPECT_EQ(this->registered()->metadata(), node->metadata());
    // A value node is a pure source: it has no inputs to connect and no default value to offer.
    EXPECT_TRUE(node->plugs().empty());
    EXPECT_EQ(node->default_value(nullptr), nullptr);
}

TYPED_TEST(ValueNode, MadeHoldingZeroOrTheGivenValueAndDirty)
{
    auto registered = this->registered();
    EXPECT_EQ(this->value_of(registered), TypeParam::zero());
    EXPECT_TRUE(this->is_dirty(registered));

    auto created = this->created();
    EXPECT_EQ(this->value_of(created), TypeParam::created());
    EXPECT_TRUE(this->is_dirty(created));

    iptr<iface::i_unknown_t> read;
    // The third way to make a node: `deserialize` with a null reader reads nothing and still
    // yields a node, holding zero. The body tests use it to get a blank node to read into.
    EXPECT_TRUE(node_classes().at(TypeParam::clsid).deserialize(nullptr, nullptr, read));
    EXPECT_EQ(this->value_of(query<api::i_node1_t>(read)), TypeParam::zero());
}

TYPED_TEST(ValueNode, AnswersExactlyItsSupportedInterfaces)
{
    auto node = this->created();
    const guid_set supported = TypeParam::supported();
    for (const iface::guid_t& id : candidate_ids()) {
        // a held reference is released and cleared first, whatever the answer
        iptr<iface::i_unknown_t> out = iface::identity(node);
        // The unknown interface is added here because the supported sets leave it out, although
        // each node must answer it.
        const bool expected = supported.count(id) || id == iface::i_unknown_t::iid;
        // `out` holds a reference before the call on every pass. A refusal that left it alone
        // would therefore fail the next check, which an initially empty pointer could not reveal.
        EXPECT_EQ(node->query_interface(id, out.slot()), expected) << id_text(id);
        EXPECT_EQ(static_cast<bool>(out), expected) << id_text(id);
    }
    // all interfaces share one identity
    EXPECT_EQ(iface::identity(query<typename TypeParam::internal_t>(node)), iface::identity(node));
    // Identity is compared through the unknown interface, as pointers to different interfaces of
    // one object may differ in address.
    EXPECT_EQ(iface::identity(query<iface::i_serializable_t>(node)), iface::identity(node));
}

TYPED_TEST(ValueNode, CreationFailsForAnInterfaceItDoesNotAnswer)
{
    // A second reference, so that clearing `out` below can't destroy the node it pointed to. `out`
    // starts filled to show that a failed creation empties it.
    iptr<iface::i_unknown_t> held = iface::identity(this->created());
    iptr<iface::i_unknown_t> out = held;
    EXPECT_FALSE(TypeParam::outer_t::create(nullptr, TypeParam::creation_value(), iids::i_rgb_color_t, out.slot()));
    EXPECT_FALSE(out);
}

TYPED_TEST(ValueNode, AggregatesOnlyThroughUnknown)
{
    auto outer = node_testing::make<node_testing::mixer_t>("outer");
    auto outer_identity = iface::identity(outer);

    // any other id is refused and leaves `out` as it was
    iptr<iface::i_unknown_t> untouched = outer_identity;
    // Two refusals behave differently. Asking for an unsupported interface clears the output, as
    // the test above shows, but asking for anything except the unknown interface while passing an
    // outer object is turned down before the output is touched. `untouched` starts with the
    // outer's identity so that either a clear or a write shows.
    EXPECT_FALSE(
        TypeParam::outer_t::create(outer_identity, TypeParam::creation_value(), TypeParam::public_t::iid, untouched.slot()));
    EXPECT_EQ(untouched, outer_identity);
    // The registry's creation function must keep the same rule as the class's own.
    EXPECT_FALSE(node_classes().at(TypeParam::clsid).create(outer_identity, nullptr, api::i_node1_t::iid,
                                                            untouched.slot()));
    EXPECT_EQ(untouched, outer_identity);

    // Fits `create` to the three arguments the shared check passes, by fixing the value. The check
    // can then run on both this function and the registered one.
    auto create = [](const iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out) {
        return TypeParam::outer_t::create(outer, TypeParam::creation_value(), iid, out);
    };
    EXPECT_TRUE(quorvel::testing::aggregates_only_through_unknown(create, outer, TypeParam::public_t::iid,
                                                                  iids::i_rgb_color_t));
    EXPECT_TRUE(quorvel::testing::aggregates_only_through_unknown(quorvel::testing::registered_create(TypeParam::clsid),
                                                                  outer, TypeParam::public_t::iid, iids::i_rgb_color_t));
}

TYPED_TEST(ValueNode, SettingInvalidatesDownstreamInsideAnEditEvenWhenUnchanged)
{
    auto node = this->created();
    auto consumer = node_testing::make<node_testing::mixer_t>("consumer");
    ASSERT_TRUE(consumer->connect(consumer->find_plug("second"), node));
    // New nodes are dirty, so both have to be brought to a clean state first; otherwise the dirty
    // checks in the loop would hold without any invalidation. The two ASSERTs confirm this
    // starting point.
    consumer->update(nullptr, true);
    ASSERT_FALSE(this->is_dirty(node));
    ASSERT_FALSE(this->is_dirty(consumer));

    // The engine logs only while this object lives, so it has to outlast the loop. Its lines are
    // what make the bounds of the edit visible in the log.
    registered_engine_t engine;
    auto value = query<typename TypeParam::public_t>(node);
    // The order is the point: the consumer hears of the change between pause and resume, at depth
    // 1, so the engine is already paused when invalidation runs and resumes once, after it.
    const std::vector<std::string> one_edit{"engine pause@1", "consumer input_changed second", "engine resume@1"};
    // The same value is set twice. The first pass changes the node and the second does not, yet
    // both must give the same log and leave the consumer dirty: the setter may not skip equal
    // values.
    for (const auto& next : {TypeParam::sample(), TypeParam::sample()}) {
        // The log is shared by the node test classes, so entries from the setup or from the update
        // at the end of the last pass are dropped before the call being measured.
        node_testing::hook_log().clear();
        value->set_value(next);
        EXPECT_EQ(node_testing::hook_log(), one_edit);
        EXPECT_EQ(this->value_of(node), TypeParam::sample());
        EXPECT_TRUE(this->is_dirty(consumer));
        // The edit is closed by the time `set_value` returns. A depth left above zero would also
        // show in the next pass, as its log would no longer say 1.
        EXPECT_EQ(core().edit_depth(), 0);
        // Cleans the consumer for the next pass; without it the second dirty check would be met by
        // the first change.
        consumer->update(nullptr, false);
    }
}

TYPED_TEST(ValueNode, BodyIsTheNodeBodyThenTheValue)
{
    auto node = this->registered();
    query<typename TypeParam::public_t>(node)->set_value(TypeParam::sample());
    // The node was never updated, so its common part is exactly `unused_node_body`: 20 bytes, the
    // last four being the dirty flag. The value follows from offset 20.
    const std::string body = hex(unused_node_body + TypeParam::sample_bytes());
    EXPECT_EQ(test_bytes::to_hex(body_of(node)), test_bytes::to_hex(body));

    // a node read from a stream is dirty, whatever its body says
    auto read = this->registered();
    // Makes the target clean, so that its being dirty after the read can only come from the read
    // itself.
    read->update(nullptr, true);
    // Puts zero in the dirty flag at bytes 16 to 19 and leaves the rest as it was. Writing the
    // node again must give 1 there, which is why the last comparison is with `body` and not with
    // `clean_body`.
    const std::string clean_body = body.substr(0, 16) + hex("00 00 00 00") + body.substr(20);
    ASSERT_TRUE(read_body(read, clean_body));
    EXPECT_EQ(this->value_of(read), TypeParam::sample());
    EXPECT_TRUE(this->is_dirty(read));
    EXPECT_EQ(body_of(read), body);

    // the class id travels in the object header
    auto stream = std::make_shared<std::stringstream>();
    iface::make_writer(stream, stream_version)->write_object(query<iface::i_serializable_t>(node));
    // The id is the 16 bytes from offset 8 of the written object, in the same order as in memory.
    EXPECT_EQ(stream->str().substr(8, 16), std::string(reinterpret_cast<const char*>(TypeParam::clsid.data), 16));
}

TYPED_TEST(ValueNode, TruncatedBodyThrowsAndKeepsTheValue)
{
    // Only the last byte is missing, so the common node part is complete and the stream ends
    // inside the value. For the text case the count still says 9 but 8 characters follow.
    const std::string body = hex(unused_node_body + TypeParam::sample_bytes());
    auto node = this->created();
    EXPECT_THROW(read_body(node, body.substr(0, body.size() - 1)), iface::end_of_stream);
    // The value must be replaced only after it has been read in full: a failed read leaves the
    // earlier value, neither zero nor a half-filled one.
    EXPECT_EQ(this->value_of(node), TypeParam::created());
}

TYPED_TEST(ValueNode, StreamOfANodeThatFeedsOthersCarriesThem)
{
    auto node = this->created();
    auto consumer = node_testing::make<node_testing::mixer_t>("consumer");
    ASSERT_TRUE(consumer->connect(consumer->find_plug("second"), node));

    auto stream = std::make_shared<std::stringstream>();
    iface::make_writer(stream, stream_version)->write_object(query<iface::i_serializable_t>(node));
    // the dependent plug, and through it the consumer, is written with the node
    auto reader = iface::make_reader(test_bytes::stream_of(stream->str()), registry(), stream_version);
    iptr<iface::i_serializable_t> read;
    // The reader needs `registry()` here, because the stream holds a mixer as well as the value
    // node and the mixer's class is registered there separately.
    ASSERT_TRUE(reader->read_object(read));
    auto read_node = query<api::i_node1_t>(read);
    ASSERT_EQ(read_node->dependents().size(), 1u);
    // The test keeps no reference of its own to the consumer that was read; it reaches it only
    // from the node, through the plug that depends on it and that plug's owner.
    api::i_plug1_t* dependent = *read_node->dependents().begin();
    EXPECT_EQ(dependent->name(), "second");
    ASSERT_TRUE(dependent->owner());
    // The consumer read is a new object, so it is recognised by its set of interfaces and not by
    // its address.
    EXPECT_EQ(dependent->owner()->supported_interfaces(), consumer->supported_interfaces());
    EXPECT_EQ(this->value_of(read_node), TypeParam::created());
}

// A node whose unconnected inputs take value nodes as their defaults.
constexpr iface::guid_t defaulted_clsid = "{3F0C2E71-5B6A-4D38-9E1F-7A2B64C81D05}"_guid;

// Has one input for each of three kinds of value, each with a default source made by the value
// class itself. Nothing is ever connected to them by hand, so whatever the plugs hold came from
// those defaults.
class defaulted_imp_t final : public node_t<defaulted_imp_t> {
public:
    using node_t::node_t;
    // Built once and shared by all nodes of the class, including the default sources. Each source
    // must therefore yield a new value node whenever it is used, or an edit to one node's default
    // would change the others too.
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(
            {defaulted_clsid,
             iface::make_class_info("TestDefaulted", answered_interfaces()),
             "Inputs with value defaults.",
             {},
             {{0, "radius", {iids::i_float_t}, false, quorvel::float_t::default_source(2.5f)},
              {1, "resolution", {iids::i_int2_t}, false, quorvel::int2_t::default_source({640, 480})},
              {2, "label", {iids::i_string_t}, false, quorvel::string_t::default_source("key")}}});
        return data;
    }
};
using defaulted_t = node_object_t<defaulted_imp_t>;

TEST(ValueNodeDefaults, UnconnectedInputsTakeANewValueNodeEach)
{
    // Both nodes stay alive until the comparisons at the end. Were one released early, its default
    // could be freed and the address reused, and comparing pointers would prove nothing.
    std::vector<iptr<api::i_node1_t>> nodes(2);
    for (auto& node : nodes) {
        ASSERT_TRUE(create_node<defaulted_t>(nullptr, api::i_node1_t::iid, node.slot()));
        node->update(nullptr, false);
    }
    // Gives the connected node only if the plug has exactly one connection, so a missing or
    // doubled default yields null and not an arbitrary node.
    const auto source = [](const iptr<api::i_node1_t>& node, const char* plug) {
        const auto& connections = node->find_plug(plug)->connections();
        return connections.size() == 1 ? *connections.begin() : nullptr;
    };
    for (auto& node : nodes) {
        // Exact comparison is fine, as 2.5 has an exact float representation.
        EXPECT_EQ(query<quorvel::i_float_t>(source(node, "radius"))->value(), 2.5f);
        EXPECT_EQ(query<quorvel::i_int2_t>(source(node, "resolution"))->value(), (sml::int2{640, 480}));
        EXPECT_EQ(query<quorvel::i_string_t>(source(node, "label"))->value(), "key");
    }
    // Equal values are not enough: the two nodes must not share the node that holds them.
    EXPECT_NE(source(nodes[0], "radius"), source(nodes[1], "radius"));
    EXPECT_NE(source(nodes[0], "label"), source(nodes[1], "label"));
}

// Stored values beyond the samples above: bits are copied, never converted or range-checked.
struct body_case_t {
    const char* name;
    // Makes the node when the case runs, not when the table is built, so a problem in creation
    // appears under that case's trace name.
    std::function<iptr<api::i_node1_t>()> make;
    // The value part alone, as hex text; the test puts the common node part in front of it.
    std::string value_bytes;
};

// `Outer` is named by the caller and `Value` is deduced, so a class can be given a type other than
// its own, such as four lanes for `float3_t`. The value is captured by copy, as the function
// outlives this call.
template <class Outer, class Value>
std::function<iptr<api::i_node1_t>()> holding(Value value)
{
    return [value] {
        iptr<api::i_node1_t> node;
        Outer::create(nullptr, value, api::i_node1_t::iid, node.slot());
        return node;
    };
}

// Copies the bits instead of converting the number: 0x7F800000 becomes infinity, whereas a cast
// would give about 2.14e9. It also builds NaNs with a chosen payload, which no plain literal
// gives.
float from_bits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(ValueNodeBodies, StoredBytesAndTheirRoundTrip)
{
    // Each row pins a bit pattern that a conversion could lose. Negative zero equals zero but has
    // its sign bit set, so it ends in 80; 0x7FC12345 must come out as 45 23 C1 7F. The text with a
    // NUL is built with an explicit length of 3, because the constructor without one would stop
    // after "a", and its stored count must also be 3.
    const std::vector<body_case_t> cases{
        {"float half", holding<quorvel::float_t>(0.5f), "00 00 00 3F"},
        {"float negative zero", holding<quorvel::float_t>(-0.0f), "00 00 00 80"},
        {"float infinity", holding<quorvel::float_t>(from_bits(0x7F800000)), "00 00 80 7F"},
        {"float quiet NaN payload", holding<quorvel::float_t>(from_bits(0x7FC12345)), "45 23 C1 7F"},
        {"float signalling NaN payload", holding<quorvel::float_t>(from_bits(0xFF800001)), "01 00 80 FF"},
        {"float2", holding<quorvel::float2_t>(sml::float2{1.5f, -2.0f}), "00 00 C0 3F 00 00 00 C0"},
        {"float3 drops its fourth lane", holding<quorvel::float3_t>(vector4_t{1.0f, 2.0f, 3.0f, 4.0f}),
         "00 00 80 3F 00 00 00 40 00 00 40 40"},
        {"int largest", holding<quorvel::int_t>(std::int32_t{INT32_MAX}), "FF FF FF 7F"},
        {"int smallest", holding<quorvel::int_t>(std::int32_t{INT32_MIN}), "00 00 00 80"},
        {"int2", holding<quorvel::int2_t>(sml::int2{1920, 1080}), "80 07 00 00 38 04 00 00"},
        {"int3 drops its fourth lane", holding<quorvel::int3_t>(ivec4_t{-1, 0, 1, 2}),
         "FF FF FF FF 00 00 00 00 01 00 00 00"},
        {"bool false", holding<quorvel::bool_t>(false), "00 00 00 00"},
        {"bool true", holding<quorvel::bool_t>(true), "01 00 00 00"},
        {"empty text", holding<quorvel::string_t>(std::string()), "00 00 00 00"},
        {"text with NUL inside", holding<quorvel::string_t>(std::string("a\0b", 3)), "03 00 00 00 61 00 62"},
    };
    for (const body_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = c.make();
        const std::string body = body_of(node);
        EXPECT_EQ(test_bytes::to_hex(body), test_bytes::to_hex(hex(unused_node_body + c.value_bytes)));
        // read into a node of the same class, it writes the same bytes again
        iptr<iface::i_unknown_t> read;
        // The class is taken from the node's own id, so one loop serves all the classes. The new
        // node starts at zero, and the bytes it writes later must come from the body just read.
        node_classes().at(query<iface::i_serializable_t>(node)->clsid()).deserialize(nullptr, nullptr, read);
        ASSERT_TRUE(read_body(read, body));
        // Bytes are compared, not values, because a NaN is unequal even to itself.
        EXPECT_EQ(test_bytes::to_hex(body_of(read)), test_bytes::to_hex(body));
    }
}

TEST(ValueNodeBodies, FloatKeepsEveryBitOfANaN)
{
    // One quiet NaN with a payload, then two signalling ones, the first of them negative.
    // Arithmetic or a change of format may turn a signalling NaN into a quiet one by setting bit
    // 22, which these values would reveal.
    for (std::uint32_t bits : {0x7FC12345u, 0xFFA00001u, 0x7F800001u}) {
        iptr<api::i_float_t> node;
        // Created with zero and then set, so the bits pass through the public setter, the stream
        // and both getters, unlike in the table above, where they enter at creation.
        ASSERT_TRUE(quorvel::float_t::create(nullptr, 0.0f, api::i_float_t::iid, node.slot()));
        node->set_value(from_bits(bits));
        iptr<iface::i_unknown_t> read;
        node_classes().at(api::clsids::Float).deserialize(nullptr, nullptr, read);
        ASSERT_TRUE(read_body(read, body_of(node)));
        float value = 0.0f;
        query<api::i_float_t>(read)->get_value(value);
        std::uint32_t read_bits = 0;
        std::memcpy(&read_bits, &value, sizeof read_bits);
        EXPECT_EQ(read_bits, bits);
        // The internal interface returns the value directly, while the public one fills an
        // argument; each path has to keep the bits on its own.
        const float internal = query<quorvel::i_float_t>(read)->value();
        std::memcpy(&read_bits, &internal, sizeof read_bits);
        EXPECT_EQ(read_bits, bits);
    }
}

TEST(ValueNodeBodies, BoolReadsEveryNonZeroAsTrue)
{
    // The set bits are spread over the four bytes: 00 01 00 00 has only bit 8 and 00 00 00 80 only
    // bit 31. Reading just the first byte would take both for false.
    const std::vector<std::pair<std::string, bool>> cases{
        {"00 00 00 00", false}, {"01 00 00 00", true}, {"02 00 00 00", true},
        {"FF FF FF FF", true},  {"00 01 00 00", true}, {"00 00 00 80", true},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        iptr<api::i_bool_t> node;
        // The node starts with the opposite of the expected value, so a read that changed nothing
        // would fail. The local `value` starts the same way for the getter.
        ASSERT_TRUE(quorvel::bool_t::create(nullptr, !expected, api::i_bool_t::iid, node.slot()));
        ASSERT_TRUE(read_body(node, hex(unused_node_body + stored)));
        bool value = !expected;
        node->get_value(value);
        EXPECT_EQ(value, expected);
        EXPECT_EQ(query<quorvel::i_bool_t>(node)->value(), expected);
        // The stored number is not kept: a body with 02 00 00 00 is written back as 01 00 00 00.
        // Only bodies holding 0 or 1 survive a round trip unchanged.
        EXPECT_EQ(test_bytes::to_hex(body_of(node)),
                  test_bytes::to_hex(hex(unused_node_body + (expected ? "01 00 00 00" : "00 00 00 00"))));
    }
}

TEST(ValueNodeBodies, TextCountBeyondTheStreamIsRefused)
{
    iptr<api::i_string_t> node;
    ASSERT_TRUE(quorvel::string_t::create(nullptr, "kept", api::i_string_t::iid, node.slot()));
    // The counts claim 4294967295 characters with one present, 5 with two present, and 2147483647
    // with none. The large ones would also ask for gigabytes if the count were believed before the
    // stream was checked.
    for (const char* stored : {"FF FF FF FF 61", "05 00 00 00 61 62", "FF FF FF 7F"}) {
        SCOPED_TRACE(stored);
        // The type of the exception is left open; what counts is that the read throws and the text
        // stays. The same node takes all three bodies, so a failed read must also leave it fit for
        // the next.
        EXPECT_ANY_THROW(read_body(node, hex(unused_node_body + stored)));
        std::string text;
        node->get_value(text);
        EXPECT_EQ(text, "kept");
    }
}

} // namespace
