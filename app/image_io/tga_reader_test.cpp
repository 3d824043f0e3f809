/*
 * Writes small hand-made TGA files into a scratch folder, reads them back through
 * tga_reader_dynamic and compares pixels or failure texts. The header builder and the wrapper that
 * adds pixel data feed one read helper, and a second helper returns the text of the failure
 * instead of an image. The cases cover channel order, the four row origins, run-length packets,
 * refusals at each stage of reading, and what a failed read leaves in the caller's image.
 */
#include "app/image_io/tga_reader.h"

#include <gtest/gtest.h>

#include "app/image_io/reader_testing.h"

namespace {

namespace gil = boost::gil;
using namespace image_io::testing;

// Builds the 18 header bytes: twelve fixed ones with the type at offset 2, then width at 12,
// height at 14, depth at 16 and descriptor at 17. Other offsets stay 0, so a test that needs a bad
// field patches that byte afterwards.
bytes tga_header(unsigned type, unsigned width, unsigned height, unsigned depth, unsigned descriptor = 0)
{
    bytes out = {0, 0, static_cast<unsigned char>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    append16(out, width);
    append16(out, height);
    out.push_back(static_cast<unsigned char>(depth));
    out.push_back(static_cast<unsigned char>(descriptor));
    return out;
}

// The data is appended as given and not checked against the size in the header, which lets the
// tests make files that are too short or too long.
bytes tga(unsigned type, unsigned width, unsigned height, unsigned depth, const bytes& data, unsigned descriptor = 0)
{
    bytes out = tga_header(type, width, height, depth, descriptor);
    append(out, data);
    return out;
}

// The file name is the same on each call, so a test can use one folder for many cases: the image
// is decoded before the next file is written.
any_image read(const scratch_folder& folder, const bytes& file)
{
    any_image image;
    tga_reader_dynamic reader(folder.write("picture.tga", file));
    reader.read_image(image);
    return image;
}

std::string failure(const bytes& file)
{
    scratch_folder folder;
    return stream_failure_of([&] { read(folder, file); });
}

TEST(TgaReader, UncompressedPixelsComeOutRedFirst)
{
    scratch_folder folder;
    // The file stores blue, green, red, so the bytes 10, 20, 30 must come out as red 30, green 20,
    // blue 10.
    const any_image rgb = read(folder, tga(2, 1, 1, 24, {10, 20, 30}));
    EXPECT_EQ(held<gil::rgb8_image_t>(rgb)._view(0, 0), gil::rgb8_pixel_t(30, 20, 10));

    // depth 32 gives rgba8 whatever the descriptor's alpha bits say; 24 gives rgb8 even when they claim alpha
    const any_image rgba = read(folder, tga(2, 1, 1, 32, {10, 20, 30, 40}, 0));
    EXPECT_EQ(held<gil::rgba8_image_t>(rgba)._view(0, 0), gil::rgba8_pixel_t(30, 20, 10, 40));
    const any_image claimed = read(folder, tga(2, 1, 1, 24, {1, 2, 3}, 8));
    EXPECT_EQ(image_files::kind_of(claimed), image_files::image_kind::rgb8);
}

TEST(TgaReader, RowsFollowTheDescriptorsOrigin)
{
    scratch_folder folder;
    // stored rows A then B, pixels (1..) left to right
    const bytes stored = {1, 1, 1, 2, 2, 2, /* B */ 3, 3, 3, 4, 4, 4};
    // Pixel 1 is first in the file and so lands in the corner the descriptor names. With 0x10 that
    // is the bottom right: the bottom row reads 2, 1 and the top row 4, 3.
    struct {
        unsigned descriptor;
        gil::rgb8_pixel_t top_left, top_right, bottom_left;
    } cases[] = {
        {0x00, {3, 3, 3}, {4, 4, 4}, {1, 1, 1}},  // bottom-left origin: top row is B
        {0x20, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}},  // top-left origin: top row is A
        {0x10, {4, 4, 4}, {3, 3, 3}, {2, 2, 2}},  // bottom-right origin
        {0x30, {2, 2, 2}, {1, 1, 1}, {4, 4, 4}},  // top-right origin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        const any_image image = read(folder, tga(2, 2, 2, 24, stored, c.descriptor));
        const auto view = gil::const_view(held<gil::rgb8_image_t>(image));
        EXPECT_EQ(view(0, 0), c.top_left);
        EXPECT_EQ(view(1, 0), c.top_right);
        EXPECT_EQ(view(0, 1), c.bottom_left);
    }
}

TEST(TgaReader, RunLengthPackets)
{
    scratch_folder folder;
    // A packet header below 128 announces header + 1 literal pixels; from 128 up it announces
    // header - 127 copies of one pixel. So 2 is followed by three pixels, and 130 repeats one
    // pixel three times, here past the end of a row two pixels wide.
    struct {
        const char* name;
        unsigned width, height;
        bytes packets;
        std::vector<unsigned> blues;  // blue of each pixel in stored order (bottom row first)
    } cases[] = {
        {"raw packet", 3, 1, {2, 1, 0, 0, 2, 0, 0, 3, 0, 0}, {1, 2, 3}},
        {"run of one", 1, 1, {128, 9, 0, 0}, {9}},
        {"run across a row end", 2, 2, {130, 5, 0, 0, 0, 7, 0, 0}, {5, 5, 5, 7}},
        {"mixed", 2, 2, {0, 1, 0, 0, 129, 2, 0, 0, 0, 3, 0, 0}, {1, 2, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const any_image image = read(folder, tga(10, c.width, c.height, 24, c.packets));
        const auto view = gil::const_view(held<gil::rgb8_image_t>(image));
        for (unsigned i = 0; i < c.blues.size(); ++i) {
            // The descriptor is 0, so stored rows run from the bottom up. In the 2 x 2 cases i = 2
            // gives x = 0 and y = 2 - 1 - 1 = 0, the left pixel of the top row.
            const unsigned x = i % c.width, y = c.height - 1 - i / c.width;
            EXPECT_EQ(unsigned(gil::at_c<2>(view(x, y))), c.blues[i]) << i;
        }
    }
}

TEST(TgaReader, LongestPackets)
{
    scratch_folder folder;
    // 127 is the largest literal header and brings 128 pixels; the 255 further down is the largest
    // run header and brings 128 copies. Checking pixel 127 shows that the count is not one short.
    bytes raw = {127};
    for (int i = 0; i < 128; ++i)
        append(raw, {static_cast<unsigned char>(i), 0, 0});
    const any_image image = read(folder, tga(10, 128, 1, 24, raw));
    EXPECT_EQ(unsigned(gil::at_c<2>(gil::const_view(held<gil::rgb8_image_t>(image))(127, 0))), 127u);

    const any_image run = read(folder, tga(10, 128, 1, 32, {255, 1, 2, 3, 4}));
    const auto view = gil::const_view(held<gil::rgba8_image_t>(run));
    EXPECT_EQ(view(0, 0), gil::rgba8_pixel_t(3, 2, 1, 4));
    EXPECT_EQ(view(127, 0), gil::rgba8_pixel_t(3, 2, 1, 4));
}

TEST(TgaReader, RefusalsCarryTheirTexts)
{
    bytes eleven(11, 0);
    // The header is read in two steps with a text for each: 11 bytes are too few for the first
    // twelve, while 17 pass that step and fail on the remaining six.
    bytes seventeen = tga_header(2, 1, 1, 24);
    seventeen.resize(17);
    // This file and the next are valid but for one patched byte, so the refusal can come from that
    // byte alone.
    bytes id_length = tga(2, 1, 1, 24, {1, 2, 3});
    id_length[0] = 1;
    bytes origin = tga(2, 1, 1, 24, {1, 2, 3});
    origin[8] = 5;
    // Each text tells the stage that failed. In "ends before a header" two runs of one pixel leave
    // the third pixel of the row without a packet; in "one pixel too many" the header 130 asks for
    // three pixels where the image has two.
    struct {
        const char* name;
        bytes file;
        const char* message;
    } cases[] = {
        {"11 bytes", eleven, "tga_check_validity: fail to read file header"},
        {"17 bytes", seventeen, "tga_check_validity: fail to read header"},
        {"colour-mapped", tga(1, 1, 1, 24, {1, 2, 3}), "tga_check_validity: invalid tga file"},
        {"grey", tga(3, 1, 1, 24, {1, 2, 3}), "tga_check_validity: invalid tga file"},
        {"grey run-length", tga(11, 1, 1, 24, {1, 2, 3}), "tga_check_validity: invalid tga file"},
        {"mapped run-length", tga(9, 1, 1, 24, {1, 2, 3}), "tga_check_validity: invalid tga file"},
        {"id length", id_length, "tga_check_validity: invalid tga file"},
        {"origin", origin, "tga_check_validity: invalid tga file"},
        {"depth 16", tga(2, 1, 1, 16, {1, 2}), "tga_check_validity: invalid image information"},
        {"depth 8", tga(10, 1, 1, 8, {0, 1}), "tga_check_validity: invalid image information"},
        {"width 0", tga(2, 0, 1, 24, {}), "tga_check_validity: invalid image information"},
        {"height 0", tga(2, 1, 0, 24, {}), "tga_check_validity: invalid image information"},
        {"one byte short", tga(2, 2, 1, 24, {1, 2, 3, 4, 5}), "read_tga: fail to read image data"},
        {"ends after a run header", tga(10, 2, 1, 24, {129}), "read_compressed_tga:Could not read from file"},
        {"ends inside a raw packet", tga(10, 2, 1, 24, {1, 1, 2, 3, 4}), "read_compressed_tga:Could not read image data"},
        {"ends before a header", tga(10, 3, 1, 24, {128, 1, 2, 3, 128, 1, 2, 3}),
         "read_compressed_tga:Could not read RLE header"},
        {"one pixel too many", tga(10, 2, 1, 24, {130, 1, 2, 3}), "read_compressed_tga:Too many pixels read"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.file), c.message) << c.name;
}

TEST(TgaReader, HugeSizesAreRefusedBeforeAnythingIsAllocated)
{
    // 18 bytes that ask for 65535 x 65535 x 4 bytes
    EXPECT_EQ(failure(tga_header(2, 65535, 65535, 32)), "read_tga: fail to read image data");
    // The one packet supplies 128 pixels and then the data ends, so the failure is reported at the
    // next packet header.
    EXPECT_EQ(failure(tga(10, 65535, 65535, 32, {255, 1, 2, 3, 4})), "read_compressed_tga:Could not read RLE header");
}

TEST(TgaReader, ExtraBytesAreIgnoredAndTheImageKeepsWhatItHeldOnAHeaderFailure)
{
    scratch_folder folder;
    const any_image image = read(folder, tga(2, 1, 1, 24, {1, 2, 3, 99, 99, 99}));
    EXPECT_EQ(held<gil::rgb8_image_t>(image)._view(0, 0), gil::rgb8_pixel_t(3, 2, 1));

    // A 16-bit grey 2 x 2 image is a type and size this 1 x 1 file could not produce, so a change
    // to the image before the header check would show.
    any_image kept{gil::gray16_image_t(2, 2)};
    EXPECT_NE(stream_failure_of([&] {
                  tga_reader_dynamic reader(folder.write("bad.tga", tga(3, 1, 1, 24, {1, 2, 3})));
                  reader.read_image(kept);
              }),
              "");
    EXPECT_EQ(image_files::kind_of(kept), image_files::image_kind::gray16);
    EXPECT_EQ(kept.width(), 2);
}

}  // namespace
