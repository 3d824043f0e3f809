// The image-texture body: a new texture's exact bytes (its payload checked by inflating it), hand-built
// bodies of the three layouts, shared textures in either order, JPEG bodies, and bodies that are
// damaged, truncated or refer to what they may not.
#include "core/textures/image_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <zlib.h>

#include "core/framework/testing/node_body.h"
#include "core/textures/image_texture_testing.h"
#include "object_model/test_bytes.h"

namespace {

using namespace image_texture_testing;
using quorvel::testing::back_reference;
using quorvel::testing::le32;
using quorvel::testing::new_object;
using test_bytes::to_hex;

// The order matters: it has to match the node's plug indexes, and it fixes the object numbers in a
// stream. The node is object 0, so its scale plug is object 1, which a bad-body case below relies
// on.
const std::vector<quorvel::testing::stored_plug_t> texture_plugs = {
    {"scale", {iids::i_spectrum_t}}, {"mapping", {iids::i_surface_2d_mapping_t, iids::i_2d_mapping_t}}}; // ids in stored order

// A node body without plugs: version 1.0.2, no plugs in either map, no dependents, dirty. The node gets its
// declared plugs when it has been read.
const std::string bare_node_body = le32(0x10002) + le32(0) + le32(0) + le32(0) + le32(1);

// Copies the float's bits into an integer, which C++ allows through memcpy but not through a
// pointer cast. For 2.2f the bits are 0x400CCCCD, so the stream holds CD CC 0C 40.
std::string f32(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return le32(bits);
}

// One writer serves all the nodes, so an object it has already met goes out as a back reference. A
// writer per node would store shared pixels again. The version packs one part per byte: 0x10204 is
// 1.2.4.
std::string write_at(const std::vector<iptr<api::i_node1_t>>& nodes, std::int32_t version = 0x10204)
{
    auto stream = std::make_shared<std::stringstream>();
    auto writer = iface::make_writer(stream, version);
    for (const auto& node : nodes)
        writer->write_object(iface::query<iface::i_serializable_t>(node));
    return stream->str();
}

// One reader serves all the objects, since back references resolve only against what the same
// reader has read. The count must match the number of top-level objects in the bytes.
std::vector<iptr<api::i_node1_t>> read_at(const std::string& bytes, std::size_t count, std::int32_t version = 0x10204)
{
    auto stream = test_bytes::stream_of(bytes);
    auto reader = iface::make_reader(stream, quorvel::testing::node_registry(), version);
    std::vector<iptr<api::i_node1_t>> nodes;
    for (std::size_t i = 0; i < count; ++i) {
        iptr<iface::i_serializable_t> object;
        reader->read_object(object);
        nodes.push_back(iface::query<api::i_node1_t>(object));
    }
    // Catches a body that reads too little. A stream in a failed state reports -1 here and does
    // not match either.
    EXPECT_EQ(stream->tellg(), static_cast<std::streamoff>(bytes.size())) << "the stream was not read to its end";
    return nodes;
}

template <class Pixel>
std::string packed_pixels_of(const iptr<api::i_node1_t>& node)
{
    const auto& image = imp_of<Pixel>(node).image();
    // Sized by the stored bytes and not by sizeof the pixel, because a pixel may carry padding in
    // memory. A 3 x 2 rgb16 image takes 6 * 6 = 36 bytes.
    std::string bytes(image.width() * image.height() * pixel_format<Pixel>::stored_bytes, '\0');
    using channel_t = typename image_texture_imp_t<Pixel>::channel_t;
    pixels_of<Pixel>(node).get_data(reinterpret_cast<channel_t*>(&bytes[0]));
    return bytes;
}

template <class Pixel>
class ImageTextureStream : public ::testing::Test {};
using formats = ::testing::Types<gray8_pixel_t, gray16_pixel_t, rgb8_pixel_t, rgb16_pixel_t, rgbe8_pixel_t,
                                 rgb16f_pixel_t, rgb32f_pixel_t>;
// Each typed test runs once per format, in suites named with a /0 to /6 suffix. The plain TESTs
// further down use the bare name and run once.
TYPED_TEST_SUITE(ImageTextureStream, formats);

TYPED_TEST(ImageTextureStream, NewTextureBytes)
{
    const iface::guid_t& clsid = texture_format<TypeParam>::clsid();
    auto node = quorvel::testing::make_node(clsid);
    const std::string written = write_at({node});
    // The fields spelled out: mode 2, two reserved zeros, gamma 2.2, the integer 1, a null
    // reference, then width 2 and height 2. The compressed length and data follow and are checked
    // separately.
    const std::string head = quorvel::testing::new_node_stream(
        clsid, texture_plugs, test_bytes::hex("02000000 00000000 00000000 CDCC0C40 01000000 00000000 02000000 02000000"));
    // Asserted, not merely expected: the substr and memcpy below would run past the end of a
    // shorter string.
    ASSERT_GT(written.size(), head.size() + 4);
    EXPECT_EQ(to_hex(written.substr(0, head.size())), to_hex(head));
    std::uint32_t n = 0;
    std::memcpy(&n, written.data() + head.size(), 4);
    // The length has to account for the whole rest of the stream, so bytes trailing the pixel data
    // fail here.
    ASSERT_EQ(written.size(), head.size() + 4 + n);
    std::string inflated(4 * pixel_format<TypeParam>::stored_bytes, '\0');
    uLongf size = inflated.size();
    // The payload is inflated instead of being compared as bytes, since different zlib builds may
    // compress the same pixels differently. `size` goes in as the room available and comes back as
    // the length produced.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&inflated[0]), &size,
                         reinterpret_cast<const Bytef*>(written.data() + head.size() + 4), n),
              Z_OK);
    EXPECT_EQ(size, inflated.size());
    EXPECT_EQ(to_hex(inflated), to_hex(packed_pixels_of<TypeParam>(node)));

    // read, it writes the same bytes again
    auto read = read_at(written, 1)[0];
    EXPECT_EQ(to_hex(write_at({read})), to_hex(written));
}

TYPED_TEST(ImageTextureStream, ThreeLayoutsRead)
{
    const iface::guid_t& clsid = texture_format<TypeParam>::clsid();
    // The vector is a temporary that lives until the end of this statement, long enough for the
    // string to copy its bytes.
    const std::string pixels(reinterpret_cast<const char*>(numbered_bytes<TypeParam>(3, 2).data()),
                             6 * pixel_format<TypeParam>::stored_bytes);
    // A raw block has no length field: its size follows from width, height and format.
    const std::string block = le32(3) + le32(2) + pixels;
    struct case_t {
        const char* name;
        std::int32_t version;
        std::string fields;
        std::int32_t mode, reserved0, reserved1;
        float gamma;
    };
    // The oldest layout has no mode field; its block is raw, yet the node then reports mode 2, so
    // a later save compresses it. The values 77 and 123 sit where the current writer puts 1 and
    // show that the reader accepts other numbers there.
    const case_t cases[] = {
        {"1.0.0: a raw block alone", 0x10000, block, 2, 0, 0, 1.0f},
        {"1.1.4: no gamma, no reference", 0x10104, le32(0) + le32(5) + le32(6) + le32(77) + block, 0, 5, 6, 1.0f},
        {"1.2.4: the current layout", 0x10204, le32(0) + le32(8) + le32(9) + f32(1.8f) + le32(123) + le32(0) + block,
         0, 8, 9, 1.8f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = new_object(0, clsid) + bare_node_body + c.fields;
        auto node = read_at(bytes, 1, c.version)[0];
        ASSERT_TRUE(node);
        const auto& imp = imp_of<TypeParam>(node);
        EXPECT_EQ(imp.compression_mode(), c.mode);
        EXPECT_EQ(imp.reserved0(), c.reserved0);
        EXPECT_EQ(imp.reserved1(), c.reserved1);
        EXPECT_EQ(texture_of(node)->get_gamma(), c.gamma);
        EXPECT_FALSE(imp.shared_texture());
        EXPECT_EQ(to_hex(packed_pixels_of<TypeParam>(node)), to_hex(pixels));
        EXPECT_FLOAT_EQ(imp.inv_width(), 1.0f / 3);
        EXPECT_FLOAT_EQ(imp.inv_height(), 0.5f);
        EXPECT_EQ(node->plugs().size(), 2u) << "the declared plugs are added to a body without them";

        // every shorter body fails
        for (std::size_t cut = bytes.size() - c.fields.size(); cut < bytes.size(); ++cut) {
            // The cuts run from no field bytes at all to one byte short of complete, always behind
            // a whole node body. The 1.1.4 case for rgb8 has 16 + 8 + 18 = 42 field bytes and so
            // 42 cuts. Each needs a fresh stream and reader, as the last pair was left mid-object.
            auto reader = iface::make_reader(test_bytes::stream_of(bytes.substr(0, cut)),
                                             quorvel::testing::node_registry(), c.version);
            iptr<iface::i_serializable_t> object;
            EXPECT_THROW(reader->read_object(object), std::exception) << "cut at " << cut;
        }
        // reserved values come back as read, in the current layout
        const std::string again = write_at({node});
        // This save uses the current version whatever version was read, so the oldest body comes
        // back as 2, 0, 0, 1.0, 1. The final 1 shows that the 77 or 123 was not kept.
        EXPECT_NE(again.find(le32(c.mode) + le32(c.reserved0) + le32(c.reserved1) + f32(c.gamma) + le32(1)),
                  std::string::npos);
    }
}

TYPED_TEST(ImageTextureStream, SharedTexturesHoldThePixelsOnceInEitherOrder)
{
    auto a = texture_with<TypeParam>(2, 2, numbered_bytes<TypeParam>(2, 2), 1.5f);
    auto b = texture_with<TypeParam>(3, 1, numbered_bytes<TypeParam>(3, 1, 40), 2.0f);
    // Raw mode leaves b's pixels in the stream as plain bytes, so the searches below can find them
    // and count them. Compressed data would not match.
    texture_of(b)->set_compression_mode(0);
    texture_of(a)->share_with(texture_of(b));
    const std::string b_pixels = packed_pixels_of<TypeParam>(b);
    for (bool a_first : {true, false}) {
        SCOPED_TRACE(a_first ? "A first" : "B first");
        // With a first, b is written inside a's body and its own turn yields a back reference;
        // with b first, a's body refers back to it. Both orders still take two reads.
        const std::string bytes = a_first ? write_at({a, b}) : write_at({b, a});
        const std::size_t at = bytes.find(b_pixels);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(bytes.find(b_pixels, at + 1), std::string::npos);
        auto nodes = read_at(bytes, 2);
        auto read_a = nodes[a_first ? 0 : 1], read_b = nodes[a_first ? 1 : 0];
        // Compares addresses, not contents: after loading, both nodes must hold one store, not two
        // equal ones.
        EXPECT_EQ(&imp_of<TypeParam>(read_a).image(), &imp_of<TypeParam>(read_b).image());
        EXPECT_EQ(imp_of<TypeParam>(read_a).shared_texture(), texture_of(read_b));
        // The gamma belongs to each texture: a keeps its 1.5 although b, whose pixels it shows,
        // has 2.0.
        EXPECT_EQ(texture_of(read_a)->get_gamma(), 1.5f);
        EXPECT_EQ(to_hex(packed_pixels_of<TypeParam>(read_a)), to_hex(b_pixels));
    }
}

// A texture whose shared texture took new pixels saves its own: reloaded, it shows what it showed.
TYPED_TEST(ImageTextureStream, TextureKeepsItsPixelsWhenTheSharedOneTookNewOnes)
{
    auto a = make_texture<TypeParam>();
    auto b = texture_with<TypeParam>(3, 1, numbered_bytes<TypeParam>(3, 1), 2.0f);
    texture_of(a)->share_with(texture_of(b));
    // Taken before b changes, as the record of what a must still show after the reload.
    const std::string shown = packed_pixels_of<TypeParam>(a);
    using channel_t = typename image_texture_imp_t<TypeParam>::channel_t;
    // New pixels give b a new store while a keeps the old one. Saving a as a reference to b would
    // now reload the 1 x 1 image, so a has to write its own block.
    pixels_of<TypeParam>(b).set_data(1, 1, reinterpret_cast<const channel_t*>(numbered_bytes<TypeParam>(1, 1, 9).data()),
                                     2.0f);
    auto nodes = read_at(write_at({a, b}), 2);
    EXPECT_EQ(to_hex(packed_pixels_of<TypeParam>(nodes[0])), to_hex(shown));
    EXPECT_EQ(to_hex(packed_pixels_of<TypeParam>(nodes[1])), to_hex(packed_pixels_of<TypeParam>(b)));
}

TEST(ImageTextureStream, JpegModeIsForRgb8Only)
{
    auto gray = make_texture<gray8_pixel_t>();
    // Stands outside the try block on purpose: setting the mode must succeed, and the refusal is
    // expected from the save.
    texture_of(gray)->set_compression_mode(3);
    try {
        write_at({gray});
        ADD_FAILURE() << "a gray texture was saved as JPEG";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unsupported compression mode");
    }

    std::vector<unsigned char> rgb(24 * 16 * 3);
    // A smooth wave across 24 columns, the same in each row and shifted per channel. It stays
    // between 28 and 228, so nothing clips, and it has no hard edges that would push the JPEG
    // error past the tolerance below.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(128 + 100 * std::sin(static_cast<double>(i / 3 % 24) / 5 + (i % 3)));
    auto node = texture_with<rgb8_pixel_t>(24, 16, rgb, 2.2f);
    texture_of(node)->set_compression_mode(3);
    const std::string first = write_at({node});
    auto read = read_at(first, 1)[0];
    EXPECT_EQ(texture_of(read)->get_width(), 24u);
    EXPECT_EQ(texture_of(read)->get_height(), 16u);
    EXPECT_EQ(imp_of<rgb8_pixel_t>(read).compression_mode(), 3);
    const std::string pixels = packed_pixels_of<rgb8_pixel_t>(read);
    // The cast is needed where char is signed: a stored 200 would otherwise read as -56.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        EXPECT_NEAR(static_cast<unsigned char>(pixels[i]), rgb[i], 12) << i;
    // JPEG loses data, so encoding the decoded pixels anew would in general give other bytes;
    // equality expects the loaded encoding to be written back.
    EXPECT_EQ(to_hex(write_at({read})), to_hex(first)) << "a second save encoded the JPEG again";
}

TEST(ImageTextureStream, BadBodiesAreRefusedWithTheirReason)
{
    const iface::guid_t rgb8 = api::clsids::ImageTextureRGB8;
    // Ends just before the reference to the shared texture, so that each case appends its own:
    // le32(0) for none, a back reference or a nested object.
    const std::string current = le32(2) + le32(0) + le32(0) + f32(2.2f) + le32(1);
    // The pixel bytes may stand in a literal because none of them is zero. The zero pixels of the
    // nested texture need the counted string constructor, as a literal would end at its first
    // zero.
    const std::string block = le32(1) + le32(1) + "\x01\x02\x03";
    // an rgb16 texture with its own pixels, as object 1 nested in the body
    const std::string nested_rgb16 = new_object(1, api::clsids::ImageTextureRGB16) + bare_node_body + le32(0) +
                                     le32(0) + le32(0) + f32(1) + le32(1) + le32(0) + le32(1) + le32(1) +
                                     std::string(6, '\0');
    struct case_t {
        const char* name;
        std::string bytes;
        const char* message; // null: any error
    };
    // Object numbers depend on the body: 0 is the node being read, and 1 is its scale plug when
    // the plugs are in the stream. The oversized block asks for 0x10000 * 0x10000 = 2^32 pixels, a
    // product that wraps to 0 in 32 bits, and supplies no data.
    const case_t cases[] = {
        {"mode 1", new_object(0, rgb8) + bare_node_body + le32(1) + le32(0) + le32(0) + f32(1) + le32(1) + le32(0) + block,
         "unsupported compression mode"},
        {"a reference to itself", new_object(0, rgb8) + bare_node_body + current + back_reference(0),
         "Can't share texture with itself"},
        {"a reference to its own plug",
         quorvel::testing::new_node_stream(rgb8, texture_plugs, current + back_reference(1)),
         "the texture's shared pixels refer to an object that is no image texture"},
        {"zlib data that is not zlib",
         new_object(0, rgb8) + bare_node_body + current + le32(0) + le32(1) + le32(1) + le32(4) + "abcd", nullptr},
        {"JPEG data that is not JPEG",
         new_object(0, rgb8) + bare_node_body + le32(3) + le32(0) + le32(0) + f32(1) + le32(1) + le32(0) + le32(1) +
             le32(1) + le32(4) + "abcd",
         nullptr},
        {"an oversized block", new_object(0, rgb8) + bare_node_body + current + le32(0) + le32(0x10000) + le32(0x10000),
         nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = iface::make_reader(test_bytes::stream_of(c.bytes), quorvel::testing::node_registry(), 0x10204);
        iptr<iface::i_serializable_t> object;
        try {
            reader->read_object(object);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            // With no message given, any std::exception passes, because the wording is not part of
            // what these cases check.
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
    // a reference to a texture of another format
    const std::string other = new_object(0, rgb8) + bare_node_body + current + nested_rgb16;
    // The outer body has no plugs, so the nested rgb16 texture is object 1. It is complete and
    // valid by itself, which leaves the difference in format as the reason for the refusal.
    auto reader = iface::make_reader(test_bytes::stream_of(other), quorvel::testing::node_registry(), 0x10204);
    iptr<iface::i_serializable_t> object;
    try {
        reader->read_object(object);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't share texture with different formats");
    }
}

} // namespace
