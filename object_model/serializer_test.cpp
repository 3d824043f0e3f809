// The object-graph byte format against hand-built vectors, identity, cycles, parts and bad input.
#include "object_model/basic_serializer.h"

#include <gtest/gtest.h>

#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"
#include "object_model/object_factory.h"
#include "object_model/streams.h"
#include "object_model/test_bytes.h"

using namespace iface;
using test_bytes::hex;
using test_bytes::to_hex;

namespace {

// Hex of the 16 id bytes in the order the stream stores them; the vectors below splice it in after
// the two header words.
const std::string string_clsid = "43D4FF6A038F4D67B1938D21B14DA8BC";
const std::string map_clsid = "AD409247FD654D5ABC6B90A224C55AEE";

// An object that refers to one other object: enough to build chains and cycles.
struct link_imp_t : inner_t<i_serializable_t> {
    // Returned by `clsid()` and used as the key in `registry()`, so a reader can find the creator
    // of a link. The tests that build links by hand repeat these bytes.
    static constexpr guid_t class_id = "{0A0A0A0A-0000-0000-0000-000000000001}"_guid;
    using inner_t::inner_t;
    guid_t clsid() override { return class_id; }
    // A link has no parts, so its body follows directly after its class id.
    void write_parts(const iptr<i_serializer_t>&) override {}
    void serialize(const iptr<i_serializer_t>& s) override
    {
        write_value(s, std::int32_t(1));
        s->write_object(query<i_serializable_t>(next));
    }
    // Reads in the order `serialize` wrote. The leading word is read only to move past it; its
    // value is not compared with 1.
    void deserialize(const iptr<i_serializer_t>& s) override
    {
        read_value<std::int32_t>(s);
        iptr<i_serializable_t> read;
        s->read_object(read);
        // Kept as the object's `i_unknown_t`, which is what lets the cycle test cast `next.get()`
        // back to `link_t*`.
        next = query<i_unknown_t>(read);
    }
    // A counted reference: links that form a ring keep each other alive until a test resets one of
    // them.
    iptr<i_unknown_t> next;
};
using link_t = outer_t<link_imp_t>;

// An object with an object map made inside it as a part.
struct holder_imp_t : inner_t<i_serializable_t> {
    static constexpr guid_t class_id = "{0A0A0A0A-0000-0000-0000-000000000002}"_guid;
    using inner_t::inner_t;
    guid_t clsid() override { return class_id; }
    // The part's header goes out before the holder's own body, so that a reader can make the part
    // and enter it under its index before any body is read.
    void write_parts(const iptr<i_serializer_t>& s) override { s->write_header(part); }
    void serialize(const iptr<i_serializer_t>& s) override
    {
        write_value(s, std::int32_t(1));
        // Calls the part's `serialize` directly instead of `write_object`, because its header is
        // already in the stream from `write_parts`; only the body is still due.
        query<i_serializable_t>(part)->serialize(s);
    }
    void deserialize(const iptr<i_serializer_t>& s) override
    {
        read_value<std::int32_t>(s);
        // Needs `part` to exist already: `holder_t::deserialize` has filled it through
        // `read_header`.
        query<i_serializable_t>(part)->deserialize(s);
    }
    iptr<i_unknown_t> part;
};
struct holder_t final : outer_t<holder_imp_t> {
    explicit holder_t(i_unknown_t* controller) : outer_t(controller)
    {
        // The map is made with the holder as its outer object, and so must be asked for
        // `i_unknown_t`; create functions refuse other ids inside an outer object.
        build_parts([this](const iptr<i_unknown_t>& self) {
            basic_unknown_map_t::create(self, i_unknown_t::iid, imp().part.slot());
        });
    }
    // The extra null argument selects a holder whose `part` stays empty, to be filled from the
    // stream instead of with a fresh map.
    holder_t(i_unknown_t* controller, std::nullptr_t) : outer_t(controller) {}
    static bool deserialize(const iptr<i_unknown_t>& outer, const iptr<i_serializer_t>& s, iptr<i_unknown_t>& out)
    {
        auto* holder = new holder_t(outer.get(), nullptr);
        // `out` takes its reference before anything is read, so the new holder has an owner if
        // `read_header` throws, and the raw pointer stays valid for the next line.
        out = iptr<i_unknown_t>(holder);
        return s->read_header(iptr<i_unknown_t>(holder->imp().controller()), holder->imp().part);
    }
};

// The basic classes plus the two test classes. The holder registers its own `deserialize`, since
// its part has to be read from the stream between making the holder and reading its body.
iptr<i_object_factory_t> registry()
{
    auto factory = make_basic_factory();
    factory->register_class(link_imp_t::class_id, create_default<link_t>, {}, deserialize_object<link_t>, nullptr);
    factory->register_class(holder_imp_t::class_id, create_default<holder_t>, {}, holder_t::deserialize, nullptr);
    return factory;
}

struct writer_t {
    // Must be declared before `serializer`, whose initializer uses it. The stream is shared with
    // the writer, so a test can inspect the bytes or set error bits on it.
    std::shared_ptr<std::stringstream> bytes = std::make_shared<std::stringstream>();
    iptr<i_serializer_t> serializer = make_writer(bytes, 66052);
    std::string str() const { return bytes->str(); }
};

// Each call makes a new reader, so a test that follows a back-reference has to use one reader for
// both reads.
iptr<i_serializer_t> reader_of(const std::string& bytes)
{
    return make_reader(test_bytes::stream_of(bytes), registry(), 66052);
}

template <class Outer>
iptr<i_unknown_t> make()
{
    iptr<i_unknown_t> object;
    create_object<Outer>(nullptr, i_unknown_t::iid, object.slot());
    return object;
}

iptr<i_unknown_t> text(const std::string& value)
{
    iptr<i_unknown_t> object;
    basic_string_t::create(nullptr, value, i_unknown_t::iid, object.slot());
    return object;
}

// Tag 2 for a new object, index 0, class id, body version word, then length 3 and the bytes of
// "abc". Words are little-endian: 03000000 is 3.
const std::string abc_record = "02000000 00000000 " + string_clsid + " 00000100 03000000 616263";

} // namespace

TEST(Serializer, WritesNewObjectsBackReferencesAndNothing)
{
    writer_t w;
    auto abc = text("abc");
    w.serializer->write_object(query<i_serializable_t>(abc));
    w.serializer->write_object(query<i_serializable_t>(query<i_string_t>(abc))); // another interface, same object
    w.serializer->write_object(nullptr);
    // The second write gives only tag 1 and index 0, since both interfaces lead to one identity;
    // the null gives a single zero word with no index.
    EXPECT_EQ(to_hex(w.str()), to_hex(hex(abc_record + " 01000000 00000000 00000000")));
}

TEST(Serializer, ReadsTheSameVectorBack)
{
    auto reader = reader_of(hex(abc_record + " 01000000 00000000 00000000"));
    iptr<i_serializable_t> first, second, none;
    ASSERT_TRUE(reader->read_object(first));
    EXPECT_EQ(query<i_string_t>(first)->str(), "abc");
    ASSERT_TRUE(reader->read_object(second));
    EXPECT_EQ(identity(first), identity(second));
    // A stored null is a successful read that leaves the slot empty, so the return value alone
    // does not tell whether there is an object.
    EXPECT_TRUE(reader->read_object(none));
    EXPECT_FALSE(none);
}

TEST(Serializer, TextsOfEveryLength)
{
    // The lengths cover no payload, a count above one byte (300), a count above two bytes (70000),
    // and 1048579, which is 3 past the 1 << 20 chunk of `read_text`.
    for (std::size_t length : {0u, 1u, 300u, 70000u, (1u << 20) + 3}) {
        writer_t w;
        const std::string value(length, 'q');
        w.serializer->write_string(value);
        ASSERT_EQ(w.str().size(), 4 + length);
        const auto count = w.str().substr(0, 4);
        std::uint32_t stored = 0;
        std::memcpy(&stored, count.data(), 4);
        EXPECT_EQ(stored, length);
        // Starts filled so that a read which appended, or left the text alone at length 0, would
        // show.
        std::string back = "previous";
        reader_of(w.str())->read_string(back);
        EXPECT_EQ(back, value);
    }
    writer_t w;
    w.serializer->write_string(std::string(300, 'x'));
    // Pins the byte order whatever the host: 300 is 0x012C, stored low byte first.
    EXPECT_EQ(to_hex(w.str().substr(0, 4)), "2C 01 00 00");
}

TEST(Serializer, ObjectMapBodyAndSharedValues)
{
    auto map = make<basic_unknown_map_t>();
    writer_t empty;
    empty.serializer->write_object(query<i_serializable_t>(map));
    EXPECT_EQ(to_hex(empty.str()), to_hex(hex("02000000 00000000 " + map_clsid + " 00000100 00000000")));

    auto value = text("shared");
    query<i_unknown_map_t>(map)->set("one", value);
    query<i_unknown_map_t>(map)->set("two", value);
    writer_t w;
    w.serializer->write_object(query<i_serializable_t>(map));
    iptr<i_serializable_t> read;
    reader_of(w.str())->read_object(read);
    auto read_map = query<i_unknown_map_t>(read);
    ASSERT_TRUE(read_map);
    EXPECT_EQ(get_string_value(read_map, "one"), "shared");
    // Compares the objects, not their texts: the value stored under two keys must come back as one
    // object, not two equal copies.
    EXPECT_EQ(read_map->get("one"), read_map->get("two"));
}

TEST(Serializer, ObjectMapRefusesValuesThatCannotBeWritten)
{
    auto map = make<basic_unknown_map_t>();
    iptr<i_unknown_t> stream_object;
    // A stream object serves as a value that can live in a map but has no serializable form.
    basic_istream_t::create(nullptr, test_bytes::stream_of(""), i_unknown_t::iid, stream_object.slot());
    query<i_unknown_map_t>(map)->set("stream", stream_object);
    writer_t w;
    try {
        w.serializer->write_object(query<i_serializable_t>(map));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "object is not serializable");
    }
}

TEST(Serializer, ObjectMapReadReplacesEntriesAndKeepsEmptyValues)
{
    auto map = make<basic_unknown_map_t>();
    query<i_unknown_map_t>(map)->set("empty", nullptr);
    writer_t w;
    w.serializer->write_object(query<i_serializable_t>(map));

    auto target = make<basic_unknown_map_t>();
    // An entry absent from the stream, to show that reading a map drops what it held before.
    set_string_value(query<i_unknown_map_t>(target), "old", "x");
    auto reader = reader_of(w.str());
    // Steps over the 8 header bytes and the 16 class id bytes by hand, so that the body can be
    // read into an existing map instead of a new one.
    std::uint32_t header[2];
    reader->read(header, sizeof header);
    guid_t clsid;
    reader->read(clsid.data, 16);
    query<i_serializable_t>(target)->deserialize(reader);
    EXPECT_FALSE(query<i_unknown_map_t>(target)->get("old"));
    EXPECT_FALSE(query<i_unknown_map_t>(target)->get("empty"));
}

TEST(Serializer, ObjectMapKeyStoredTwiceKeepsTheLaterValue)
{
    // Builds a complete text record. The stored length is fixed at 1, so `bytes` must be a single
    // character.
    auto text_record = [](int index, const std::string& bytes) {
        std::uint32_t header[2] = {2, std::uint32_t(index)};
        return std::string(reinterpret_cast<const char*>(header), 8) + hex(string_clsid) + hex("00000100 01000000") +
               bytes;
    };
    // The count says 3 and the keys are k, j, k. The map itself takes index 0, so its values are
    // numbered from 1.
    const std::string body = hex("02000000 00000000 " + map_clsid + " 00000100 03000000") + hex("01000000 6B") +
                             text_record(1, "a") + hex("01000000 6A") + text_record(2, "j") + hex("01000000 6B") +
                             text_record(3, "b");
    iptr<i_serializable_t> read;
    reader_of(body)->read_object(read);
    auto map = query<i_unknown_map_t>(read);
    EXPECT_EQ(get_string_value(map, "k"), "b");
    EXPECT_EQ(get_string_value(map, "j"), "j");

    writer_t w;
    w.serializer->write_object(read);
    // The entry count sits at offset 28, after 8 header bytes, 16 class id bytes and the 4-byte
    // version word.
    EXPECT_EQ(to_hex(w.str().substr(28, 4)), "02 00 00 00"); // two entries remain
}

TEST(Serializer, CyclesSurvive)
{
    auto a = make<link_t>();
    auto b = make<link_t>();
    static_cast<link_t*>(a.get())->imp().next = b;
    static_cast<link_t*>(b.get())->imp().next = a;
    writer_t w;
    w.serializer->write_object(query<i_serializable_t>(a));
    const std::string link_clsid = "0A0A0A0A000000000000000000000001";
    // `a` is entered as 0 and its body opens `b` as 1, whose body refers back to 0. This works
    // only because an object gets its index before its body is written; otherwise the ring would
    // be followed without end.
    EXPECT_EQ(to_hex(w.str()), to_hex(hex("02000000 00000000 " + link_clsid + " 01000000" + " 02000000 01000000 " +
                                          link_clsid + " 01000000 01000000 00000000")));
    // break the written cycle so the objects can go
    static_cast<link_t*>(a.get())->imp().next.reset();

    iptr<i_serializable_t> read;
    reader_of(w.str())->read_object(read);
    auto* read_a = static_cast<link_t*>(identity(read).get());
    auto* read_b = static_cast<link_t*>(read_a->imp().next.get());
    ASSERT_NE(read_b, nullptr);
    EXPECT_EQ(read_b->imp().next.get(), read_a);
    // The ring that was read needs breaking too; once `read` lets go, the first link dies and
    // releases the second.
    read_b->imp().next.reset();
}

TEST(Serializer, AggregatedPartsWriteHeadersAndReadInsideTheirOwner)
{
    auto holder = make<holder_t>();
    auto part = static_cast<holder_t*>(holder.get())->imp().part;
    set_string_value(query<i_unknown_map_t>(part), "k", "v");
    writer_t w;
    w.serializer->write_object(query<i_serializable_t>(holder));
    const std::string holder_clsid = "0A0A0A0A000000000000000000000002";
    // Holder as index 0, its part's header as index 1, the holder's body word, then the map's body
    // with one entry: key "k" and a text as index 2. The map's class id appears once, apart from
    // its body.
    const std::string expected = "02000000 00000000 " + holder_clsid + " 02000000 01000000 " + map_clsid +
                                 " 01000000" + " 00000100 01000000 01000000 6B" + " 02000000 02000000 " +
                                 string_clsid + " 00000100 01000000 76";
    EXPECT_EQ(to_hex(w.str()), to_hex(hex(expected)));

    iptr<i_serializable_t> read;
    // Appends a back-reference to index 1, the part, which no `write_object` call named.
    auto reader = reader_of(w.str() + hex("01000000 01000000"));
    reader->read_object(read);
    auto* read_holder = static_cast<holder_t*>(identity(read).get());
    auto read_part = read_holder->imp().part;
    EXPECT_EQ(get_string_value(query<i_unknown_map_t>(read_part), "k"), "v");
    // the part was entered under index 1; its interfaces lead back to the holder
    iptr<i_serializable_t> back;
    reader->read_object(back);
    EXPECT_EQ(back, query<i_serializable_t>(read_part));
    EXPECT_EQ(identity(back), identity(read));
}

TEST(Serializer, OtherTagsReadAsNewObjects)
{
    std::string bytes = hex(abc_record);
    // Changes the low byte of the tag from 2 to 7 and leaves the rest of the record as it was.
    bytes[0] = 7;
    iptr<i_serializable_t> read;
    reader_of(bytes)->read_object(read);
    EXPECT_EQ(query<i_string_t>(read)->str(), "abc");
}

TEST(Serializer, BodyVersionIsNotChecked)
{
    iptr<i_serializable_t> read;
    // Only the version word differs from the usual 00000100; the zero after it is the text's
    // length.
    reader_of(hex("02000000 00000000 " + string_clsid + " 07000300 00000000"))->read_object(read);
    EXPECT_EQ(query<i_string_t>(read)->str(), "");
}

TEST(Serializer, BadStreamsGiveClearErrors)
{
    struct bad_case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // An empty stream is an error, unlike a stored null, which takes four zero bytes. The forged
    // length claims 4294967295 bytes where two follow, and must fail as a short stream, not as a
    // failed allocation.
    const bad_case cases[] = {
        {"dangling back-reference", hex("01000000 05000000"), "object not deserialized yet"},
        {"unknown class", hex("02000000 00000000 FFFFFFFF000000000000000000000000"),
         "object not registered in this factory"},
        {"empty stream", "", "unexpected end of stream"},
        {"ends inside a tag", hex("0200"), "unexpected end of stream"},
        {"ends inside a class id", hex("02000000 00000000 43D4FF"), "unexpected end of stream"},
        {"ends inside a body", hex("02000000 00000000 " + string_clsid + " 00000100 05000000 6162"),
         "unexpected end of stream"},
        {"forged text length", hex("02000000 00000000 " + string_clsid + " 00000100 FFFFFFFF 6162"),
         "unexpected end of stream"},
    };
    for (const auto& c : cases) {
        try {
            iptr<i_serializable_t> read;
            reader_of(c.bytes)->read_object(read);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST(Serializer, DeepNestingIsBounded)
{
    // a chain of links nested far deeper than any real graph
    std::string bytes;
    const std::string link_clsid = hex("0A0A0A0A000000000000000000000001");
    // Each record is 28 bytes and stops where the link's `next` begins, so the following record is
    // read inside it, one `read_object` deeper. The depth limit has to strike before the data runs
    // out, which would give the end-of-stream message instead.
    for (int i = 0; i < 100000; ++i) {
        std::uint32_t header[2] = {2, std::uint32_t(i)};
        bytes.append(reinterpret_cast<const char*>(header), 8);
        bytes += link_clsid;
        bytes += hex("01000000");
    }
    iptr<i_serializable_t> read;
    try {
        reader_of(bytes)->read_object(read);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "object graph nested too deeply");
    }
}

TEST(Serializer, WritingAnObjectThatCannotBeWrittenWritesNothing)
{
    iptr<i_unknown_t> stream_object;
    basic_istream_t::create(nullptr, test_bytes::stream_of(""), i_unknown_t::iid, stream_object.slot());
    writer_t w;
    EXPECT_THROW(w.serializer->write_header(stream_object), std::runtime_error);
    // The check comes before the first byte, so a refused object leaves no half-written header
    // behind.
    EXPECT_EQ(w.str(), "");
}

TEST(Serializer, FailedWriteIsReported)
{
    writer_t w;
    // The stream does not throw by itself when this bit is set, so the exception has to come from
    // the writer noticing the failed state.
    w.bytes->setstate(std::ios::badbit);
    EXPECT_THROW(w.serializer->write_object(query<i_serializable_t>(text("abc"))), write_failed);
}

TEST(Serializer, KeepsItsVersionAndOptions)
{
    writer_t w;
    EXPECT_EQ(w.serializer->version(), 66052);
    // Writes through the returned map; the next call to `params()` must see the entry, so it has
    // to hand out the stored map and not a copy.
    w.serializer->params()["no-geometry-serialization"] = true;
    EXPECT_TRUE(any_map_get<bool>(w.serializer->params(), "no-geometry-serialization"));
}
