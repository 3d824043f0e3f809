/*
 * Writes image files with the fixture writers, reads them back through the PNG, JPEG and TIFF
 * readers, and checks which any_image alternative was chosen and what it holds. PNG and TIFF
 * samples are compared byte for byte, JPEG samples within a tolerance because the format is lossy.
 * The refusal tests pin failure texts for layouts without an alternative and for files that are
 * missing or not of the format. For some damaged files they ask just for an exception.
 */
#include "app/image_io/codec_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <png.h>
#include <tiffio.h>

#include "app/image_io/fixture_writers.h"
#include "app/image_io/reader_testing.h"

namespace {

namespace gil = boost::gil;
using namespace image_io::testing;
using image_files::image_kind;

// The reader type cannot be deduced from the path, so callers name it. Each call starts from a
// default-constructed any_image, so the kind found afterwards is the reader's own choice.
template <typename Reader>
any_image read(const std::string& path)
{
    any_image image;
    Reader(path).read_image(image);
    return image;
}

TEST(PngReader, LayoutsChooseTheirAlternative)
{
    scratch_folder folder;
    // Sixteen samples fill a 2 by 2 image with four channels; layouts with fewer channels use the
    // front of the array.
    const std::uint8_t bytes8[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    const std::uint16_t bytes16[] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000,
                                     13000, 14000, 15000, 16000};
    struct {
        int depth, colour;
        image_kind kind;
    } cases[] = {
        {8, PNG_COLOR_TYPE_GRAY, image_kind::gray8},       {8, PNG_COLOR_TYPE_RGB, image_kind::rgb8},
        {8, PNG_COLOR_TYPE_RGB_ALPHA, image_kind::rgba8},  {16, PNG_COLOR_TYPE_GRAY, image_kind::gray16},
        {16, PNG_COLOR_TYPE_RGB, image_kind::rgb16},       {16, PNG_COLOR_TYPE_RGB_ALPHA, image_kind::rgba16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const std::string path = folder.file("layout.png");
        write_png(path, 2, 2, c.depth, c.colour, c.depth == 8 ? static_cast<const void*>(bytes8) : bytes16);
        const any_image image = read<png_reader_dynamic>(path);
        ASSERT_EQ(image_files::kind_of(image), c.kind);
        EXPECT_EQ(image.width(), 2);
        // the bottom-left pixel, samples in host order
        const std::size_t pixel_bytes = image_files::channel_count(image) * c.depth / 8;
        // Both sample arrays are viewed as bytes, so one comparison serves both depths.
        const auto* source = c.depth == 8 ? bytes8 : reinterpret_cast<const std::uint8_t*>(bytes16);
        // The pixel type is known just inside the visitor, so it hands out a plain byte address.
        // That address points into the image's storage and is good while the image lives.
        const std::uint8_t* got = gil::apply_operation(gil::const_view(image), [](const auto& view) {
            return reinterpret_cast<const std::uint8_t*>(&view(0, 1));
        });
        // Pixel (0, 1) is the third of the four, hence the offset of two pixels. For 16-bit RGB a
        // pixel has 3 * 16 / 8 = 6 bytes, so the comparison starts at byte 12, the sample 7000.
        // PNG stores 16-bit samples high byte first, so a reader that did not swap them on a
        // little-endian host would fail here.
        EXPECT_TRUE(std::equal(got, got + pixel_bytes, source + 2 * pixel_bytes));
    }
}

TEST(PngReader, InterlacedFilesReadWhole)
{
    scratch_folder folder;
    // Nine columns go one past the 8 by 8 Adam7 tile and seven rows stop short of it, so the
    // passes have uneven sizes. The 189 bytes are all different, since steps of 7 do not repeat
    // within 256, and a misplaced pixel cannot go unnoticed.
    std::vector<std::uint8_t> pixels(9 * 7 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    const std::string path = folder.file("adam7.png");
    write_png(path, 9, 7, 8, PNG_COLOR_TYPE_RGB, pixels.data(), true);
    const any_image image = read<png_reader_dynamic>(path);
    const auto view = gil::const_view(held<gil::rgb8_image_t>(image));
    // One run from the first red sample covers the whole image, which also relies on its rows
    // following each other without padding.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), &gil::at_c<0>(view(0, 0))));
}

TEST(PngReader, RefusalsCarryTheirTexts)
{
    scratch_folder folder;
    const std::uint8_t pixels[64] = {};
    write_png(folder.file("palette.png"), 2, 2, 8, PNG_COLOR_TYPE_PALETTE, pixels);
    write_png(folder.file("grey-alpha.png"), 2, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, pixels);
    write_png(folder.file("one-bit.png"), 2, 2, 1, PNG_COLOR_TYPE_GRAY, pixels);
    std::vector<std::uint8_t> big(64 * 64 * 3, 77);
    write_png(folder.file("whole.png"), 64, 64, 8, PNG_COLOR_TYPE_RGB, big.data());
    // The first 20 bytes of this file hold the 8-byte signature and part of the IHDR chunk, so
    // that case passes the signature check and fails inside libpng.
    auto whole = read_all(folder.file("whole.png"));
    const std::string no_match =
        "png_reader_dynamic::read_image(): no matching image type between those of the given any_image and that of the file";
    struct {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"palette", folder.file("palette.png"), no_match},
        {"grey with alpha", folder.file("grey-alpha.png"), no_match},
        {"one bit", folder.file("one-bit.png"), no_match},
        {"three bytes", folder.write("short.png", bytes{0x89, 'P', 'N'}), "png_check_validity: fail to read file"},
        {"not a png", folder.write("text.png", std::string("GIF89a...")), "png_check_validity: invalid png file"},
        {"header cut", folder.write("cut.png", bytes(whole.begin(), whole.begin() + 20)),
         "png_get_file_size: fail to call setjmp()"},
        {"missing", folder.file("absent.png"), "file_mgr: failed to open file"},
    };
    // Three bytes are too few for a signature and count as a read failure, while the nine bytes of
    // the text file are enough to compare and are refused as not PNG.
    for (const auto& c : cases)
        EXPECT_EQ(stream_failure_of([&] { read<png_reader_dynamic>(c.path); }), c.message) << c.name;
    // damaged rows after a valid header end in an exception, never a half image
    bytes damaged(whole.begin(), whole.begin() + whole.size() / 2);
    EXPECT_NE(stream_failure_of([&] { read<png_reader_dynamic>(folder.write("damaged.png", damaged)); }), "");
}

TEST(JpegReader, GreyAndColourFilesChooseTheirAlternative)
{
    scratch_folder folder;
    std::vector<std::uint8_t> grey(16 * 8, 128), colour(16 * 8 * 3);
    // A flat colour keeps compression error small, so the position of the pixel sampled below does
    // not matter.
    for (std::size_t i = 0; i < colour.size(); i += 3)
        colour[i] = 200, colour[i + 1] = 100, colour[i + 2] = 50;
    write_jpeg(folder.file("grey.jpg"), 16, 8, 1, grey.data());
    write_jpeg(folder.file("colour.jpg"), 16, 8, 3, colour.data());
    const any_image g = read<jpeg_reader_dynamic>(folder.file("grey.jpg"));
    ASSERT_EQ(image_files::kind_of(g), image_kind::gray8);
    EXPECT_NEAR(int(gil::const_view(held<gil::gray8_image_t>(g))(3, 3)), 128, 2);
    const any_image c = read<jpeg_reader_dynamic>(folder.file("colour.jpg"));
    ASSERT_EQ(image_files::kind_of(c), image_kind::rgb8);
    const auto pixel = gil::const_view(held<gil::rgb8_image_t>(c))(5, 5);
    // Colour gets a wider tolerance than grey because it also goes through the conversion to YCbCr
    // and back.
    EXPECT_NEAR(int(gil::at_c<0>(pixel)), 200, 4);
    EXPECT_NEAR(int(gil::at_c<2>(pixel)), 50, 4);
}

TEST(JpegReader, Refusals)
{
    scratch_folder folder;
    // Four components make the writer choose CMYK, a valid JPEG layout for which the reader has no
    // alternative.
    std::vector<std::uint8_t> cmyk(8 * 8 * 4, 90);
    write_jpeg(folder.file("cmyk.jpg"), 8, 8, 4, cmyk.data());
    EXPECT_EQ(stream_failure_of([&] { read<jpeg_reader_dynamic>(folder.file("cmyk.jpg")); }),
              "jpeg_reader_dynamic::read_image(): no matching image type between those of the given any_image and that of the file");
    EXPECT_EQ(stream_failure_of([&] { read<jpeg_reader_dynamic>(folder.file("absent.jpg")); }),
              "file_mgr: failed to open file");
    // libjpeg's own text as a runtime error
    try {
        read<jpeg_reader_dynamic>(folder.write("text.jpg", std::string("not a jpeg at all")));
        FAIL();
    } catch (const std::runtime_error& error) {
        // A substring is searched for because libjpeg appends the first two bytes of the file to
        // this message, here those of "no".
        EXPECT_NE(std::string(error.what()).find("Not a JPEG file"), std::string::npos) << error.what();
    }
    std::vector<std::uint8_t> colour(64 * 64 * 3, 60);
    write_jpeg(folder.file("whole.jpg"), 64, 64, 3, colour.data());
    auto whole = read_all(folder.file("whole.jpg"));
    whole.resize(whole.size() / 2);
    // Neither the type nor the text of the exception is pinned for a file cut in half.
    EXPECT_ANY_THROW(read<jpeg_reader_dynamic>(folder.write("cut.jpg", whole)));
}

TEST(TiffReader, LayoutsChooseTheirAlternative)
{
    scratch_folder folder;
    // Room for the largest layout: four pixels of four 32-bit samples, 16 bytes each. The samples
    // are compared as bytes, so it does not matter which float values the pattern makes.
    std::vector<std::uint8_t> bytes(2 * 2 * 16);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    struct {
        int bits, photometric, samples;
        image_kind kind;
    } cases[] = {
        {8, PHOTOMETRIC_MINISBLACK, 1, image_kind::gray8}, {8, PHOTOMETRIC_RGB, 3, image_kind::rgb8},
        {8, PHOTOMETRIC_RGB, 4, image_kind::rgba8},        {16, PHOTOMETRIC_MINISBLACK, 1, image_kind::gray16},
        {16, PHOTOMETRIC_RGB, 3, image_kind::rgb16},       {16, PHOTOMETRIC_RGB, 4, image_kind::rgba16},
        {32, PHOTOMETRIC_MINISBLACK, 1, image_kind::gray32f}, {32, PHOTOMETRIC_RGB, 3, image_kind::rgb32f},
        {32, PHOTOMETRIC_RGB, 4, image_kind::rgba32f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const std::string path = folder.file("layout.tif");
        write_tiff(path, 2, 2, c.bits, c.photometric, c.samples, bytes.data());
        const any_image image = read<tiff_reader_dynamic>(path);
        ASSERT_EQ(image_files::kind_of(image), c.kind);
        const std::uint8_t* first = gil::apply_operation(gil::const_view(image), [](const auto& view) {
            return reinterpret_cast<const std::uint8_t*>(&view(0, 0));
        });
        // Compares the whole image: 4 * 16 / 8 * 3 = 24 bytes for 16-bit RGB and the full 64 for
        // 32-bit RGBA.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4 * c.bits / 8 * c.samples, first));
    }
}

TEST(TiffReader, Refusals)
{
    scratch_folder folder;
    const std::uint8_t pixels[16] = {};
    write_tiff(folder.file("one-bit.tif"), 8, 2, 1, PHOTOMETRIC_MINISBLACK, 1, pixels);
    // This file differs from the accepted gray8 layout just in its photometric tag, so the tag
    // alone must cause the refusal.
    write_tiff(folder.file("white.tif"), 2, 2, 8, PHOTOMETRIC_MINISWHITE, 1, pixels);
    const std::string no_match =
        "tiff_reader_dynamic::read_image(): no matching image type between those of the given any_image and that of the file";
    EXPECT_EQ(stream_failure_of([&] { read<tiff_reader_dynamic>(folder.file("one-bit.tif")); }), no_match);
    EXPECT_EQ(stream_failure_of([&] { read<tiff_reader_dynamic>(folder.file("white.tif")); }), no_match);
    EXPECT_EQ(stream_failure_of([&] { read<tiff_reader_dynamic>(folder.file("absent.tif")); }),
              "tiff_reader: fail to open file");
    // The explicit length 11 keeps the bytes after the embedded zero; without it the string would
    // end at "II*". With it the file has a valid little-endian TIFF signature, followed by a
    // directory offset far beyond its end.
    EXPECT_EQ(stream_failure_of([&] { read<tiff_reader_dynamic>(folder.write("text.tif", std::string("II*\0garbage", 11))); }),
              "tiff_reader: fail to open file");
}

}  // namespace
