// The property-map byte layout against hand-built vectors, in both codecs.
#include "object_model/any_map_codec.h"

#include <gtest/gtest.h>

#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"
#include "object_model/sml.h"
#include "object_model/streams.h"
#include "object_model/test_bytes.h"

using namespace iface;
using test_bytes::hex;
using test_bytes::to_hex;

namespace {

std::string stream_bytes(const any_map& map)
{
    std::ostringstream out(std::ios::binary);
    write_any_map(out, map);
    return out.str();
}

// Compared with the same vectors as stream_bytes, so the test also requires that the writer adds
// no bytes of its own around the map.
std::string serializer_bytes(const any_map& map)
{
    auto out = std::make_shared<std::stringstream>();
    auto writer = make_writer(out, 66052);
    serialize_any_map(writer, map);
    return out->str();
}

// The map comes in by value, so a test can pass a filled one and still compare with its own
// unchanged copy.
any_map read_stream(const std::string& bytes, any_map map = {})
{
    std::istringstream in(bytes, std::ios::binary);
    read_any_map(in, map);
    return map;
}

any_map read_serializer(const std::string& bytes, any_map map = {})
{
    auto reader = make_reader(test_bytes::stream_of(bytes), make_basic_factory(), 66052);
    deserialize_any_map(reader, map);
    return map;
}

// Holds 0 to 11 in index order, so that any swapped or transposed element shows in the bytes.
sml::float3x4 counting_matrix()
{
    sml::float3x4 m;
    for (int i = 0; i < 12; ++i)
        m[i] = float(i);
    return m;
}

// One map and the exact bytes that both codecs must produce from it and read back into it.
struct codec_case {
    const char* name;
    any_map map;
    std::string bytes;
};

// Numbers in the vectors are little-endian, so 05000000 is 5. The int32 case reads as count 1, key
// length 1, key 61 ("a"), tag 3, payload 5.
std::vector<codec_case> codec_cases()
{
    return {
        {"empty", {}, hex("00000000")},
        {"int32", {{"a", std::int32_t(5)}}, hex("01000000 01000000 61 03000000 05000000")},
        {"bool", {{"b", true}}, hex("01000000 01000000 62 02000000 01000000")},
        {"empty key", {{"", std::int32_t(1)}}, hex("01000000 00000000 03000000 01000000")},
        {"empty string", {{"s", std::string()}}, hex("01000000 01000000 73 01000000 00000000")},
        {"string", {{"s", std::string("hi")}}, hex("01000000 01000000 73 01000000 02000000 6869")},
        {"float", {{"f", 1.0f}}, hex("01000000 01000000 66 04000000 0000803F")},
        {"float2", {{"v", sml::float2{{1.0f, 2.0f}}}}, hex("01000000 01000000 76 05000000 0000803F 00000040")},
        {"int3", {{"i", sml::int3{{1, 2, 3}}}}, hex("01000000 01000000 69 0C000000 01000000 02000000 03000000")},
        {"float3x4 row after row", {{"m", counting_matrix()}},
         hex("01000000 01000000 6D 09000000") +
             hex("00000000 0000803F 00000040 00004040 00008040 0000A040 0000C040 0000E040 00000041 00001041 "
                 "00002041 00003041")},
        {"keys in ascending order", {{"b", std::int32_t(2)}, {"a", std::int32_t(1)}},
         hex("02000000 01000000 61 03000000 01000000 01000000 62 03000000 02000000")},
    };
}

} // namespace

TEST(AnyMapCodec, WritesAndReadsTheLayoutByteForByte)
{
    for (const auto& c : codec_cases()) {
        EXPECT_EQ(to_hex(stream_bytes(c.map)), to_hex(c.bytes)) << c.name;
        EXPECT_EQ(to_hex(serializer_bytes(c.map)), to_hex(c.bytes)) << c.name;
        const any_map read = read_stream(c.bytes);
        // Checked apart from the bytes, and fatal, so a wrong entry count stops the test before
        // the rewriting comparisons.
        ASSERT_EQ(read.size(), c.map.size()) << c.name;
        // reading and writing again gives the same bytes: every value came back with its type
        EXPECT_EQ(stream_bytes(read), c.bytes) << c.name;
        EXPECT_EQ(stream_bytes(read_serializer(c.bytes)), c.bytes) << c.name;
    }
}

TEST(AnyMapCodec, EveryFixedTypeRoundTrips)
{
    sml::float4x4 m4{};
    // A single non-zero element off the diagonal: if rows and columns were swapped, it would come
    // back at (2, 3) and the comparison would fail.
    m4(3, 2) = 7.5f;
    const any_map map = {{"f3", sml::float3{{1, 2, 3}}}, {"f4", sml::float4{{1, 2, 3, 4}}},
                         {"m3", sml::float3x3{{1, 2, 3, 4, 5, 6, 7, 8, 9}}}, {"m4", m4},
                         {"i2", sml::int2{{-1, 1}}}, {"i4", sml::int4{{1, 2, 3, -4}}}};
    const any_map read = read_stream(stream_bytes(map));
    EXPECT_EQ(any_map_get<sml::float3>(read, "f3"), (sml::float3{{1, 2, 3}}));
    EXPECT_EQ(any_map_get<sml::float4>(read, "f4"), (sml::float4{{1, 2, 3, 4}}));
    // Row 2, column 0 is the seventh element row after row, hence 7; column after column it would
    // be 3.
    EXPECT_EQ(any_map_get<sml::float3x3>(read, "m3")(2, 0), 7.0f);
    EXPECT_EQ(any_map_get<sml::float4x4>(read, "m4"), m4);
    EXPECT_EQ(any_map_get<sml::int2>(read, "i2"), (sml::int2{{-1, 1}}));
    EXPECT_EQ(any_map_get<sml::int4>(read, "i4"), (sml::int4{{1, 2, 3, -4}}));
}

TEST(AnyMapCodec, AnyNonZeroBoolReadsTrue)
{
    // The writer only makes payloads 0 and 1, so the 7 has to come from hand-built bytes.
    const any_map map = read_stream(hex("01000000 01000000 62 02000000 07000000"));
    EXPECT_TRUE(any_map_get<bool>(map, "b"));
}

TEST(AnyMapCodec, UnknownValueTypeThrowsAfterItsKey)
{
    // The literal 2.0 is a double, which has no tag, while "a" before it is valid and gets written
    // in full.
    const any_map map = {{"a", std::int32_t(1)}, {"b", 2.0}};
    std::ostringstream out(std::ios::binary);
    EXPECT_THROW(write_any_map(out, map), unknown_type);
    // The count still says 2, and the output ends after key 62 ("b"): the type is looked up only
    // once the key is out, and no tag follows.
    EXPECT_EQ(to_hex(out.str()), to_hex(hex("02000000 01000000 61 03000000 01000000 01000000 62")));

    // An empty value, a set and a nested map have no tag either.
    for (const boost::any& value : {boost::any(), boost::any(guid_set{}), boost::any(any_map{})}) {
        std::ostringstream sink(std::ios::binary);
        EXPECT_THROW(write_any_map(sink, {{"x", value}}), unknown_type);
    }
}

TEST(AnyMapCodec, BadInputIsRejected)
{
    struct bad_case {
        const char* name;
        std::string bytes;
    };
    // Tags run from 1 to 13, so 0 and 14 lie just outside, and FFFFFFFF reads as -1. Tag 14 is
    // followed by four more bytes, so its rejection cannot come from running out of input.
    const bad_case unknown_tags[] = {
        {"tag 0", hex("01000000 01000000 61 00000000")},
        {"tag 14", hex("01000000 01000000 61 0E000000 00000000")},
        {"negative tag", hex("01000000 01000000 61 FFFFFFFF")},
    };
    for (const auto& c : unknown_tags) {
        EXPECT_THROW(read_stream(c.bytes), unknown_type) << c.name;
        EXPECT_THROW(read_serializer(c.bytes), unknown_type) << c.name;
    }
    // Each input ends before the bytes it promises. The huge lengths must end in end_of_stream
    // too, not in a failed allocation, and the huge count gets through one whole entry before the
    // second key length is missing.
    const bad_case truncated[] = {
        {"empty stream", ""},
        {"count cut short", hex("0100")},
        {"ends after the key", hex("01000000 01000000 61")},
        {"ends inside a payload", hex("01000000 01000000 61 03000000 0500")},
        {"huge key length", hex("01000000 FFFFFFFF 61")},
        {"huge string length", hex("01000000 01000000 73 01000000 FFFFFFF0 6869")},
        {"huge count", hex("FFFFFFFF 01000000 61 03000000 05000000")},
    };
    for (const auto& c : truncated) {
        EXPECT_THROW(read_stream(c.bytes), end_of_stream) << c.name;
        EXPECT_THROW(read_serializer(c.bytes), end_of_stream) << c.name;
    }
}

TEST(AnyMapCodec, ReadingAddsToTheGivenMap)
{
    const any_map before = {{"x", std::int32_t(1)}, {"y", std::int32_t(2)}};
    // The input holds only "y" with 9: it replaces the 2 that was there, while "x", absent from
    // the input, keeps its 1.
    const any_map after = read_stream(hex("01000000 01000000 79 03000000 09000000"), before);
    EXPECT_EQ(any_map_get<std::int32_t>(after, "x"), 1);
    EXPECT_EQ(any_map_get<std::int32_t>(after, "y"), 9);
}

TEST(AnyMapCodec, FailedStreamWriteIsReported)
{
    std::ostringstream out(std::ios::binary);
    // With badbit set beforehand the stream takes nothing, so the very first write, that of the
    // count, must already throw.
    out.setstate(std::ios::badbit);
    EXPECT_THROW(write_any_map(out, {{"a", std::int32_t(1)}}), write_failed);
}
