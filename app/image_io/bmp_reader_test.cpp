/*
 * Builds small BMP files byte by byte, writes them to a scratch folder and compares what the
 * reader decodes with pixels worked out by hand. The two builders lay out the headers, read() runs
 * one file through the reader, and pixels() flattens the result row by row from the top. Success
 * cases go through both helpers or look at the view directly. The refusal cases compare the text
 * of the failure instead, so changing a message in the reader breaks them.
 */
#include "app/image_io/bmp_reader.h"

#include <gtest/gtest.h>

#include "app/image_io/reader_testing.h"

namespace {

namespace gil = boost::gil;
using namespace image_io::testing;

// The header fields are written in file order, so the sequence of appends is the format. Masks go
// right after the 54 header bytes, and a caller that passes three of them must also pass offset
// 66, which is 54 + 3 * 4. A negative height is stored as its two's complement, -2 as 0xFFFFFFFE.
bytes info_bmp(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression, const bytes& data,
               std::uint32_t offset = 54, int planes = 1, const bytes& masks = {})
{
    bytes out = {'B', 'M'};
    append32(out, 0);
    append32(out, 0);
    append32(out, offset);
    append32(out, 40);
    append32(out, static_cast<std::uint32_t>(width));
    append32(out, static_cast<std::uint32_t>(height));
    append16(out, static_cast<unsigned>(planes));
    append16(out, static_cast<unsigned>(bits));
    append32(out, compression);
    // The fields so far end at byte 34; the remaining 20 bytes of the info header are left zero.
    out.resize(54, 0);
    append(out, masks);
    append(out, data);
    return out;
}

// Pixel data starts at 26, the 14-byte file header plus the 12-byte core header, whose width and
// height are 16-bit fields.
bytes core_bmp(unsigned width, unsigned height, unsigned bits, const bytes& data)
{
    bytes out = {'B', 'M'};
    append32(out, 0);
    append32(out, 0);
    append32(out, 26);
    append32(out, 12);
    append16(out, width);
    append16(out, height);
    append16(out, 1);
    append16(out, bits);
    append(out, data);
    return out;
}

any_image read(const scratch_folder& folder, const bytes& file)
{
    any_image image;
    bmp_reader_dynamic reader(folder.write("picture.bmp", file));
    reader.read_image(image);
    return image;
}

std::vector<gil::rgb8_pixel_t> pixels(const any_image& image)
{
    const auto view = gil::const_view(held<gil::rgb8_image_t>(image));
    return std::vector<gil::rgb8_pixel_t>(view.begin(), view.end());
}

// Two stored rows of 6 pixel bytes in blue, green, red order, each padded to 8. The first stored
// row is the bottom one, so the expected image begins with 70, 80, 90 turned round to {90, 80,
// 70}.
const bytes two_by_two = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};
const std::vector<gil::rgb8_pixel_t> two_by_two_image = {{90, 80, 70}, {120, 110, 100}, {30, 20, 10}, {60, 50, 40}};

TEST(BmpReader, TwentyFourBitRowsAreBottomUpWithPadding)
{
    scratch_folder folder;
    EXPECT_EQ(pixels(read(folder, info_bmp(2, 2, 24, 0, two_by_two))), two_by_two_image);
    EXPECT_EQ(pixels(read(folder, core_bmp(2, 2, 24, two_by_two))), two_by_two_image);
    // compressions 1 and 2 are read as uncompressed
    EXPECT_EQ(pixels(read(folder, info_bmp(2, 2, 24, 1, two_by_two))), two_by_two_image);
    EXPECT_EQ(pixels(read(folder, info_bmp(2, 2, 24, 2, two_by_two))), two_by_two_image);
}

TEST(BmpReader, NegativeHeightReadsTopDown)
{
    scratch_folder folder;
    const std::vector<gil::rgb8_pixel_t> top_down = {{30, 20, 10}, {60, 50, 40}, {90, 80, 70}, {120, 110, 100}};
    EXPECT_EQ(pixels(read(folder, info_bmp(2, -2, 24, 0, two_by_two))), top_down);
}

TEST(BmpReader, RowPaddingByWidth)
{
    scratch_folder folder;
    for (unsigned width = 1; width <= 5; ++width) {
        // Rows are padded to a multiple of four bytes: widths 1 to 5 take 3, 6, 9, 12 and 15 bytes
        // and need 1, 2, 3, 0 and 1 more. The outer % 4 turns the 4 of width 4 into 0.
        const unsigned padding = (4 - 3 * width % 4) % 4;
        bytes data;
        for (unsigned row = 0; row < 2; ++row) {
            for (unsigned x = 0; x < width; ++x)
                append(data, {static_cast<unsigned char>(row), static_cast<unsigned char>(x), 7});
            // The filler differs from every pixel byte written here, so a wrong row stride shows
            // up as a wrong pixel.
            data.insert(data.end(), padding, 0xEE);
        }
        const any_image image = read(folder, info_bmp(int(width), 2, 24, 0, data));
        const auto view = gil::const_view(held<gil::rgb8_image_t>(image));
        for (unsigned x = 0; x < width; ++x) {
            // Green holds x and red the constant 7, while blue holds the stored row, so the top
            // row of the view must show 1 and the bottom row 0.
            EXPECT_EQ(view(x, 0), gil::rgb8_pixel_t(7, x, 1)) << width;
            EXPECT_EQ(view(x, 1), gil::rgb8_pixel_t(7, x, 0)) << width;
        }
    }
}

TEST(BmpReader, ThirtyTwoBitWordsAndMasks)
{
    scratch_folder folder;
    auto masks = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        bytes out;
        append32(out, r);
        append32(out, g);
        append32(out, b);
        return out;
    };
    // As 5-5-5 each channel of this word is 31, and the expected 248 is 31 * 8: the low three bits
    // stay zero, so full intensity does not become 255. In the 10-bit case the word is 0x1FF and
    // the expected red is its low byte 0xFF, not a value scaled down to about 127.
    bytes word_7fff;
    append32(word_7fff, 0x00007FFF);
    struct {
        const char* name;
        bytes file;
        gil::rgb8_pixel_t expected;
    } cases[] = {
        {"plain", info_bmp(1, 1, 32, 0, {10, 20, 30, 40}), {30, 20, 10}},
        {"default masks", info_bmp(1, 1, 32, 3, {10, 20, 30, 40}, 66, 1, masks(0xFF0000, 0xFF00, 0xFF)), {30, 20, 10}},
        {"5-5-5", info_bmp(1, 1, 32, 3, word_7fff, 66, 1, masks(0x7C00, 0x3E0, 0x1F)), {248, 248, 248}},
        {"zero blue mask", info_bmp(1, 1, 32, 3, {10, 20, 30, 40}, 66, 1, masks(0xFF0000, 0xFF00, 0)), {30, 20, 0}},
        {"10-bit mask keeps its low byte", info_bmp(1, 1, 32, 3, {0xFF, 0x01, 0, 0}, 66, 1, masks(0x3FF, 0, 0)), {0xFF, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixels(read(folder, c.file)), std::vector<gil::rgb8_pixel_t>{c.expected}) << c.name;
}

TEST(BmpReader, RefusalsCarryTheirTexts)
{
    bytes not_bm = info_bmp(1, 1, 24, 0, {1, 2, 3, 0});
    not_bm[0] = 'X';
    bytes v5 = info_bmp(1, 1, 24, 0, {1, 2, 3, 0});
    // Byte 14 is the low byte of the header size field, which turns 40 into 124.
    v5[14] = 124;
    struct {
        const char* name;
        bytes file;
        const char* message;
    } cases[] = {
        {"not BM", not_bm, "bmp_read: invalid header"},
        {"25 bytes", bytes(25, 'B'), "bmp_read: invalid header"},
        {"124-byte header", v5, "bmp_read: invalid header"},
        {"height 0", info_bmp(1, 0, 24, 0, {}), "bmp_read: invalid header"},
        {"width 0", info_bmp(0, 1, 24, 0, {}), "bmp_read: invalid header"},
        {"planes 0", info_bmp(1, 1, 24, 0, {1, 2, 3, 0}, 54, 0), "bmp_read: invalid biPlanes in header"},
        {"planes 2", info_bmp(1, 1, 24, 0, {1, 2, 3, 0}, 54, 2), "bmp_read: invalid header"},
        {"24 bits with bit fields", info_bmp(1, 1, 24, 3, {1, 2, 3, 0}), "bmp_read: invalid header"},
        {"8 bits", info_bmp(1, 1, 8, 0, {1, 2, 3, 0}), "bmp_read: bitcount not supported"},
        {"16 bits", info_bmp(1, 1, 16, 3, {1, 2, 3, 0}), "bmp_read: bitcount not supported"},
        {"1 bit core", core_bmp(1, 1, 1, {0, 0, 0, 0}), "bmp_read: bitcount not supported"},
        {"one byte short", info_bmp(2, 2, 24, 0, bytes(two_by_two.begin(), two_by_two.end() - 1)),
         "bmp_read_view: fail to read image data"},
        {"offset past the end", info_bmp(1, 1, 24, 0, {1, 2, 3, 0}, 4000), "bmp_read_view: fail to read image data"},
        {"huge size, no data", info_bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, {}), "bmp_read_view: fail to read image data"},
    };
    // The file that is one byte short lacks just the last padding byte, so the padding of the
    // final row has to be present too. The huge size has to end in the read failure text, not in
    // an allocation error.
    for (const auto& c : cases) {
        scratch_folder folder;
        EXPECT_EQ(stream_failure_of([&] { read(folder, c.file); }), c.message) << c.name;
    }
}

}  // namespace
