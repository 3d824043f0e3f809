/*
 * Checks the Radiance reader against small files assembled byte by byte. A case passes a
 * resolution line and pixel bytes to plain, or a whole header to hdr; read writes the result to a
 * scratch folder and decodes it, and pixels flattens the image, top row first, for comparison. The
 * cases cover flat pixels, orientation, both run-length codings, an empty picture and the exact
 * failure texts.
 */
#include "app/image_io/hdr_reader.h"

#include <gtest/gtest.h>

#include "app/image_io/reader_testing.h"

namespace {

namespace gil = boost::gil;
using namespace image_io::testing;

bytes hdr(const std::string& header, const bytes& data)
{
    bytes out(header.begin(), header.end());
    append(out, data);
    return out;
}

// Adds a valid header, so that a case varies just the resolution line and the data after it.
bytes plain(const std::string& resolution, const bytes& data)
{
    return hdr("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + resolution + "\n", data);
}

// Covers both stages: a refusal may come from the constructor or from read_image, and either one
// passes through to the caller.
any_image read(const scratch_folder& folder, const bytes& file)
{
    any_image image;
    hdr_reader_dynamic reader(folder.write("picture.hdr", file));
    reader.read_image(image);
    return image;
}

std::vector<gil::rgbe8_pixel_t> pixels(const any_image& image)
{
    const auto view = gil::const_view(held<gil::rgbe8_image_t>(image));
    return std::vector<gil::rgbe8_pixel_t>(view.begin(), view.end());
}

gil::rgbe8_pixel_t px(int r, int g, int b, int e) { return gil::rgbe8_pixel_t(r, g, b, e); }

TEST(HdrReader, FlatPixelsAreStoredByteForByte)
{
    scratch_folder folder;
    const any_image image = read(folder, plain("-Y 1 +X 2", {10, 20, 30, 128, 40, 50, 60, 129}));
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.height(), 1);
    EXPECT_EQ(pixels(image), (std::vector<gil::rgbe8_pixel_t>{px(10, 20, 30, 128), px(40, 50, 60, 129)}));
    // header keys change nothing; CR LF line ends are read like LF
    const any_image crlf = read(folder, hdr("#?RADIANCE\r\nEXPOSURE=2.0\r\n\r\n-Y 1 +X 2\r\n", {10, 20, 30, 128, 40, 50, 60, 129}));
    EXPECT_EQ(pixels(crlf), pixels(image));
}

// Each picture stores 1, 2 as its first scanline and 3, 4 as its second. "+Y 2 +X 2" puts the
// first at the bottom, so top row first it reads 3, 4, 1, 2. "+X 2 -Y 2" makes scanlines columns:
// 1, 2 run down the left side, giving 1, 3, 2, 4.
TEST(HdrReader, AxisLettersPlaceTheScanlines)
{
    scratch_folder folder;
    // four scanlines of the bytes 1..4 (red), as 2 x 2 pictures
    const bytes data = {1, 0, 0, 128, 2, 0, 0, 128, 3, 0, 0, 128, 4, 0, 0, 128};
    struct {
        const char* resolution;
        std::vector<int> reds;  // image order, top row first
    } cases[] = {
        {"-Y 2 +X 2", {1, 2, 3, 4}},
        {"+Y 2 +X 2", {3, 4, 1, 2}},
        {"-Y 2 -X 2", {2, 1, 4, 3}},
        {"+X 2 -Y 2", {1, 3, 2, 4}},
    };
    for (const auto& c : cases) {
        std::vector<int> reds;
        for (const auto& p : pixels(read(folder, plain(c.resolution, data))))
            reds.push_back(gil::at_c<0>(p));
        EXPECT_EQ(reds, c.reds) << c.resolution;
    }
    // Square pictures cannot show width and height swapped; 3 by 1 can.
    const any_image wide = read(folder, plain("+X 3 -Y 1", {1, 0, 0, 128, 2, 0, 0, 128, 3, 0, 0, 128}));
    EXPECT_EQ(wide.width(), 3);
    EXPECT_EQ(wide.height(), 1);
}

TEST(HdrReader, RunLengthScanlines)
{
    scratch_folder folder;
    // 2, 2 marks a new-style scanline and 0, 8 its length. In each plane, code 136 = 128 + 8
    // repeats one value over the eight pixels.
    bytes runs = {2, 2, 0, 8};
    for (int plane = 0; plane < 4; ++plane)
        append(runs, {136, static_cast<unsigned char>(10 + plane)});
    EXPECT_EQ(pixels(read(folder, plain("-Y 1 +X 8", runs))), std::vector<gil::rgbe8_pixel_t>(8, px(10, 11, 12, 13)));

    // Code 8 announces eight separate bytes. Plane p stores p * 10 + i for pixel i, so pixel 5
    // must collect 5, 15, 25 and 35, one from each plane.
    bytes literals = {2, 2, 0, 8};
    for (int plane = 0; plane < 4; ++plane) {
        literals.push_back(8);
        for (int i = 0; i < 8; ++i)
            literals.push_back(static_cast<unsigned char>(plane * 10 + i));
    }
    const auto decoded = pixels(read(folder, plain("-Y 1 +X 8", literals)));
    EXPECT_EQ(decoded[5], px(5, 15, 25, 35));

    // a declared length above the width decodes only the width
    bytes longer = {2, 2, 0, 9};
    for (int plane = 0; plane < 4; ++plane)
        append(longer, {136, 7});
    EXPECT_EQ(pixels(read(folder, plain("-Y 1 +X 8", longer))), std::vector<gil::rgbe8_pixel_t>(8, px(7, 7, 7, 7)));

    // old-style runs: n, then n x 256 for a second run group
    const auto old = pixels(read(folder, plain("-Y 1 +X 4", {1, 2, 3, 128, 1, 1, 1, 3})));
    EXPECT_EQ(old, std::vector<gil::rgbe8_pixel_t>(4, px(1, 2, 3, 128)));
    // One flat pixel, a run of 2 and a run of 2 * 256 = 512 fill pixels 0 to 514. The new pixel at
    // 515 resets the shift, so the last run counts as 84 and fills 516 to 599, the end of the row.
    const auto wide = pixels(read(folder, plain("-Y 1 +X 600", {9, 9, 9, 130, 1, 1, 1, 2, 1, 1, 1, 2, 5, 5, 5, 5,
                                                               1, 1, 1, 84})));
    EXPECT_EQ(wide[514], px(9, 9, 9, 130));
    EXPECT_EQ(wide[515], px(5, 5, 5, 5));
    EXPECT_EQ(wide[599], px(5, 5, 5, 5));
}

TEST(HdrReader, EmptyPicture)
{
    scratch_folder folder;
    // Starting from a 3 x 3 picture of another kind shows that an empty file still replaces both
    // kind and size.
    any_image image{gil::rgb8_image_t(3, 3)};
    hdr_reader_dynamic reader(folder.write("empty.hdr", plain("-Y 0 +X 0", {})));
    reader.read_image(image);
    EXPECT_EQ(image_files::kind_of(image), image_files::image_kind::rgbe8);
    EXPECT_EQ(image.width(), 0);
}

// The text tells which check refused the file. Five bytes for one row of two pixels pass the early
// test, as 5 / 4 = 1 row, and run out while decoding. Four bytes for three rows already fail in
// the constructor. The huge size fits 32 bits, but the missing bytes are noticed before the
// decoded size is checked.
TEST(HdrReader, RefusalsCarryTheirTexts)
{
    struct {
        const char* name;
        bytes file;
        const char* message;
    } cases[] = {
        {"other magic", hdr("#?RGBE\n\n-Y 1 +X 1\n", {1, 1, 1, 1}), "hdr_reader: failed to open file"},
        {"magic and a space", hdr("#?RADIANCE \n\n-Y 1 +X 1\n", {1, 1, 1, 1}), "hdr_reader: failed to open file"},
        {"magic alone", hdr("#?RADIANCE\n", {}), "hdr_reader: broken file"},
        {"magic without its end", hdr("#?RADIANCE", {}), "hdr_reader: broken file"},
        {"ends in the header", hdr("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", {}), "hdr_reader: broken file"},
        {"resolution without its end", hdr("#?RADIANCE\n\n-Y 1 +X 1", {}), "hdr_reader: broken file"},
        {"unreadable resolution", plain("-Y one +X 1", {1, 1, 1, 1}), "hdr_reader: invalid resolution line"},
        {"negative size", plain("-Y -1 +X 1", {1, 1, 1, 1}), "hdr_reader: invalid resolution line"},
        {"one axis twice", plain("-Y 1 +Y 1", {1, 1, 1, 1}), "hdr_reader: invalid resolution line"},
        {"unknown axis", plain("-Z 1 +X 1", {1, 1, 1, 1}), "hdr_reader: invalid resolution line"},
        {"missing pixel bytes", plain("-Y 1 +X 2", {1, 2, 3, 4, 5}), "hdr_read_view: unexpected end of file"},
        {"missing scanlines", plain("-Y 3 +X 1", {1, 2, 3, 4}), "hdr_read_view: unexpected end of file"},
        {"run before the first pixel", plain("-Y 1 +X 2", {1, 1, 1, 2}), "hdr_read_view: run before the first pixel"},
        {"huge size", plain("-Y 2000000000 +X 2000000000", {1, 1, 1, 1}), "hdr_read_view: unexpected end of file"},
    };
    for (const auto& c : cases) {
        scratch_folder folder;
        EXPECT_EQ(stream_failure_of([&] { read(folder, c.file); }), c.message) << c.name;
    }
}

}  // namespace
