// Plugs: creation, identity and class registration, flags, and the plug body in its three versions.
#include "core/framework/plug.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/framework/node_test_classes.h"
#include "object_model/basic_string.h"

using namespace node_testing;
using test_bytes::hex;
using test_bytes::to_hex;
using ::testing::HasSubstr;

namespace {

// Makes plugs with chosen values, with the class's defaults and from byte streams put together as
// hex text, then checks what they hold, write and refuse. The stream tests join an object header,
// a version word and the body's fields in the order `deserialize` reads them, so a change of field
// order fails here. Numbers are little-endian: version 0x00010002 appears as 02000100. The last
// tests follow an edge from reading to the plug's end, and writes that must fail.
iptr<i_plug1_t> registry_plug()
{
    iptr<i_plug1_t> made;
    EXPECT_TRUE(iface::create_default<plug_t>(nullptr, nullptr, i_plug1_t::iid, made.slot()));
    return made;
}

// Differs from `plug_type_id`, so a type id read from a body can be told from the default one.
constexpr iface::guid_t other_type_id = "{FF881A28-CA3F-45F6-9706-AAD1C3BEF111}"_guid;

} // namespace

TEST(Plug, MadeByCreateHoldsWhatItWasGiven)
{
    iptr<i_plug1_t> made;
    const iface::guid_set accepted{value_marker};
    ASSERT_TRUE(plug_t::create(nullptr, nullptr, 4, plug_type_id, "eye", accepted, true, i_plug1_t::iid,
                               made.slot()));
    EXPECT_EQ(made->name(), "eye");
    EXPECT_EQ(made->index(), 4);
    EXPECT_EQ(made->type_id(), plug_type_id);
    EXPECT_EQ(made->accepted_interfaces(), accepted);
    EXPECT_TRUE(made->is_multiple());
    // Not among the arguments of `create`: a new plug starts out changed.
    EXPECT_TRUE(made->is_changed());
    EXPECT_TRUE(made->connections().empty());
    EXPECT_FALSE(made->owner());
    made->clear_changed();
    EXPECT_FALSE(made->is_changed());
    made->set_changed();
    EXPECT_TRUE(made->is_changed());
    made->set_name("target");
    EXPECT_EQ(made->name(), "target");
    made->set_accepted_interfaces({});
    EXPECT_TRUE(made->accepted_interfaces().empty());

    // the class registry's empty plug
    auto empty = registry_plug();
    EXPECT_EQ(empty->name(), "");
    EXPECT_EQ(empty->index(), 0);
    EXPECT_EQ(empty->type_id(), plug_type_id);
    EXPECT_TRUE(empty->accepted_interfaces().empty());
    EXPECT_FALSE(empty->is_multiple());
    EXPECT_TRUE(empty->is_changed());
    EXPECT_FALSE(empty->owner());
}

TEST(Plug, AnswersItsThreeInterfacesAndAggregatesOnlyThroughIUnknown)
{
    auto p = registry_plug();
    iptr<iface::i_unknown_t> unknown;
    iptr<iface::i_serializable_t> serializable;
    iptr<i_node1_t> node;
    EXPECT_TRUE(p->query_interface(iface::i_unknown_t::iid, unknown.slot()));
    EXPECT_TRUE(p->query_interface(iface::i_serializable_t::iid, serializable.slot()));
    EXPECT_EQ(serializable->clsid(), api::clsids::plug);
    EXPECT_FALSE(p->query_interface(i_node1_t::iid, node.slot()));
    EXPECT_FALSE(node);

    iptr<iface::i_unknown_t> outer = iface::identity(registry_plug());
    // Starts out holding a plug, so that a refused `create` can be seen to leave the caller's
    // pointer as it was; an empty pointer could not show that.
    iptr<i_plug1_t> untouched = p;
    EXPECT_FALSE(plug_t::create(outer, nullptr, 0, plug_type_id, "x", {}, false, i_plug1_t::iid, untouched.slot()));
    EXPECT_EQ(untouched, p);
    iptr<iface::i_unknown_t> part;
    // The same arguments pass once i_unknown_t is asked for, so the refusal above is down to the
    // interface id alone.
    ASSERT_TRUE(plug_t::create(outer, nullptr, 0, plug_type_id, "x", {}, false, iface::i_unknown_t::iid,
                               part.slot()));
    // the part's interfaces count on the object that holds it
    auto part_plug = iface::query<i_plug1_t>(part);
    EXPECT_EQ(iface::identity(part_plug), outer);
}

TEST(Plug, RegistersAsTheClassPlug)
{
    auto found = node_classes().find(api::clsids::plug);
    ASSERT_NE(found, node_classes().end());
    const iface::any_map& info = found->second.class_info();
    EXPECT_EQ(info.size(), 2u) << "no \"ui-name\"";
    EXPECT_EQ(any_map_get<std::string>(info, "class_name"), "plug");
    EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"),
              (iface::guid_set{iface::i_unknown_t::iid, i_plug1_t::iid, iface::i_serializable_t::iid}));

    iptr<i_plug1_t> made;
    ASSERT_TRUE(found->second.create(nullptr, nullptr, i_plug1_t::iid, made.slot()));
    EXPECT_EQ(made->type_id(), plug_type_id);
    iptr<iface::i_unknown_t> for_reading;
    ASSERT_TRUE(found->second.deserialize(nullptr, nullptr, for_reading));
    EXPECT_TRUE(iface::query<i_plug1_t>(for_reading));
}

TEST(Plug, WritesItsBodyByteForByte)
{
    iptr<i_plug1_t> made;
    ASSERT_TRUE(plug_t::create(nullptr, nullptr, 3, plug_type_id, "eye", {value_marker}, true, i_plug1_t::iid,
                               made.slot()));
    // version, no owner, index, type id, name, accepted ids, no connections, changed, multiple
    auto expected = [](const char* changed) {
        // Only the changed word varies between the two writes. In the body, index 3 is 03000000
        // and "eye" is its length, 3, followed by 65 79 65; the accepted count of 1 comes before
        // its id, and the closing 01000000 is the multiple flag.
        return hex("02000000 00000000 57DFF57D ED05 4F3B 8745 13A26F5E0F68 "
                   "02000100 00000000 03000000 69E081A6 D654 4336 817E 4433BF505C5D "
                   "03000000 657965 01000000 " +
                   id(value_marker) + "00000000 " + changed + " 01000000");
    };
    EXPECT_EQ(to_hex(write_all(made)), to_hex(expected("01000000")));
    made->clear_changed();
    EXPECT_EQ(to_hex(write_all(made)), to_hex(expected("00000000")));
}

TEST(Plug, ReadsEveryStoredVersionOfItsBody)
{
    struct case_t {
        const char* what;
        std::string body;
        iface::guid_t type_id;
        bool multiple;
    };
    const std::string header = new_object(0, api::clsids::plug);
    // Laid out alike in all three versions: the name, two accepted ids and a connections count of
    // zero. Only the flags come after it.
    const std::string name_and_ids = text("eye") + u32(2) + id(value_marker) + id(other_type_id) + u32(0);
    // The first case leaves the type id out, so the default must remain. Its closing 1 is the
    // multiple flag, as is the 0 that ends the second case. The third stores 0 for changed, which
    // must not be kept, then 7 for multiple, which reads as true because it is not zero.
    const case_t cases[] = {
        {"1.0.0: no type id, no changed flag", "00000100 " + no_object + u32(5) + name_and_ids + u32(1),
         plug_type_id, true},
        {"1.0.1: a type id", "01000100 " + no_object + u32(5) + id(other_type_id) + name_and_ids + u32(0),
         other_type_id, false},
        {"1.0.2: a changed flag, stored clear", "02000100 " + no_object + u32(5) + id(other_type_id) +
                                                    name_and_ids + u32(0) + u32(7),
         other_type_id, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = iface::query<i_plug1_t>(read_one(hex(header + c.body)));
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->owner());
        EXPECT_EQ(p->index(), 5);
        EXPECT_EQ(p->type_id(), c.type_id);
        EXPECT_EQ(p->name(), "eye");
        EXPECT_EQ(p->accepted_interfaces(), (iface::guid_set{value_marker, other_type_id}));
        EXPECT_TRUE(p->connections().empty());
        EXPECT_TRUE(p->is_changed()) << "a plug read from a stream is always changed";
        EXPECT_EQ(p->is_multiple(), c.multiple);
    }
}

TEST(Plug, RefusesBadBodiesWithClearErrors)
{
    const std::string header = new_object(0, api::clsids::plug) + "02000100 ";
    // Begins after the owner and stops before the connections count, so that a case can put its
    // own owner in front and its own connections behind.
    const std::string tail = u32(0) + id(plug_type_id) + text("p") + u32(0);
    struct case_t {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Objects are numbered from 0, the plug itself, so `back_reference(0)` makes the plug its own
    // owner. In the own-owner case the value node is written in full as object 1, then named again
    // as a source; no node has adopted the plug, so the match is with the stored owner. Both
    // oversized counts end their stream: the refusal must come before an entry is read, or a
    // different error would show.
    const case_t cases[] = {
        {"a text as the owner", header + new_object(1, iface::basic_string_t::class_id) + "00000100 " + text("x") + tail,
         "the owner is not a node"},
        {"a plug as the owner", header + back_reference(0) + tail, "the owner is not a node"},
        {"no object among the connections", header + no_object + tail + u32(1) + no_object,
         "a connection is not a node"},
        {"a text among the connections",
         header + no_object + tail + u32(1) + new_object(1, iface::basic_string_t::class_id) + "00000100 " + text("x"),
         "a connection is not a node"},
        {"a plug connected to its own owner",
         header + new_object(1, value_clsid) + value_body() + tail + u32(1) + back_reference(1),
         "connected to its own plug"},
        {"an accepted count beyond any plug", header + no_object + u32(0) + id(plug_type_id) + text("p") +
                                                  u32(0xFFFFFFFF),
         "accepted count"},
        {"a connections count beyond any plug", header + no_object + tail + u32(0x7FFFFFFF), "connections count"},
    };
    for (const case_t& c : cases)
        EXPECT_TRUE(read_fails_with(hex(c.bytes), c.message)) << c.what;
}

TEST(Plug, ConnectionsReadFromABodyEnterTheSourcesDependents)
{
    // One source, written in full as object 1, then the flags: changed 1, multiple 0.
    const std::string bytes = new_object(0, api::clsids::plug) + "02000100 " + no_object + u32(0) +
                              id(plug_type_id) + text("p") + u32(0) + u32(1) + new_object(1, value_clsid) +
                              value_body() + u32(1) + u32(0);
    auto p = iface::query<i_plug1_t>(read_one(hex(bytes)));
    ASSERT_EQ(p->connections().size(), 1u);
    // This reference keeps the source alive once the plug has gone, so that its dependents can
    // still be looked at.
    iptr<i_node1_t> source = *p->connections().begin();
    EXPECT_EQ(source->dependents(), (i_node1_t::dependents_t{p.get()}));
    // a plug that goes leaves its sources' dependents
    p.reset();
    EXPECT_TRUE(source->dependents().empty());
}

TEST(Plug, WritingAnOwnerOrSourceThatCannotBeWrittenFails)
{
    iptr<i_node1_t> bare(new bare_node_t(nullptr));
    auto& base = static_cast<bare_node_t&>(*bare);
    auto entry = node_imp_t::add_plug(base, 0, "in", {}, false);
    // The plug goes into the map because a plug's owner has to be the node that holds it, and that
    // node lets it go when destroyed.
    base.plug_map().insert(entry);
    // Caught by hand rather than with EXPECT_THROW, so that the whole message can be compared;
    // ADD_FAILURE covers a write that does not throw.
    try {
        write_all(entry.second);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "object is not serializable");
    }

    auto m = make<mixer_t>("M");
    // Now the node that cannot be written is the plug's source, not its owner.
    ASSERT_TRUE(m->connect(plug(m, "second"), bare));
    EXPECT_THROW(write_all(plug(m, "second")), std::runtime_error);
}
