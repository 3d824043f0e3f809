/*
 * Exercises read_image_file from the name check to the finished picture, using small files written
 * into a scratch folder. The tests cover refused names, the choice of reader, the pixel type and
 * gamma of each format, and the promise that a failed read leaves the caller's values alone.
 * Readers are told apart by their failure texts, so a changed message there needs a change here.
 */
#include "app/image_io/read_image_file.h"

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include "app/image_io/fixture_writers.h"
#include "app/image_io/reader_testing.h"

namespace {

namespace gil = boost::gil;
using namespace image_io::testing;
using image_files::image_kind;

const char* const syntax_error = "Syntax error in file name or format not supported: ";

TEST(ReadImageFile, NamesThatFailTheCheckOpenNothing)
{
    // Each name breaks the pattern differently: ".png" has nothing before the dot, "photo." has no
    // extension, and the trailing space in "a.tga " keeps the whole name from matching.
    for (const char* name : {".png", "photo.png.bak", "photo.gif", "photo.jpe", "photo", "photo.", "a.tga "}) {
        std::shared_ptr<any_image> image;
        float gamma = 0.5f;
        EXPECT_EQ(stream_failure_of([&] { read_image_file(name, image, gamma); }), std::string(syntax_error) + name)
            << name;
    }
}

TEST(ReadImageFile, NamesThatPassReachTheirReader)
{
    // the files do not exist: the reader's own failure shows which one ran
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"/nowhere/Wood.JPG", "file_mgr: failed to open file"},
        {"/nowhere/scan.TiFf", "tiff_reader: fail to open file"},
        {"/nowhere/a.b.c.tga", "file_mgr: failed to open file"},
        {"/nowhere/.png", "file_mgr: failed to open file"},
        {"/nowhere/sky.Hdr", "file_mgr: failed to open file"},
        {"/nowhere/sky.EXR", "file_mgr: failed to open file"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<any_image> image;
        // 0.5 is a gamma that no format reports, so finding it afterwards proves that nothing was
        // written.
        float gamma = 0.5f;
        EXPECT_EQ(stream_failure_of([&] { read_image_file(c.name, image, gamma); }), c.message) << c.name;
        EXPECT_EQ(gamma, 0.5f);
    }
    // a missing IES file is refused without an exception
    for (const char* name : {"/nowhere/lamp.IES", "/nowhere/lamp.Ies"}) {
        std::shared_ptr<any_image> image;
        float gamma = 0.5f;
        EXPECT_NO_THROW(read_image_file(name, image, gamma));
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(gamma, 0.5f);
    }
}

TEST(ReadImageFile, EachFormatComesWithItsGamma)
{
    scratch_folder folder;
    const std::uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const float floats[16] = {0.5f, 0.25f, 1.5f, 1.0f};
    // The upper-case extension also checks that the reader is chosen regardless of case.
    write_png(folder.file("a.PNG"), 2, 2, 8, PNG_COLOR_TYPE_RGB, rgb);
    write_jpeg(folder.file("a.jpeg"), 2, 2, 1, rgb);
    // Floating-point samples still come with gamma 2.2, since the gamma follows the extension and
    // not the sample type.
    write_tiff(folder.file("a.tif"), 2, 2, 32, PHOTOMETRIC_RGB, 4, floats, SAMPLEFORMAT_IEEEFP);
    write_exr(folder.file("a.exr"), 0, 0, 2, 1, {Imf::Rgba(half(1.0f), half(2.0f), half(3.0f), half(0.5f)), Imf::Rgba()});
    folder.write("a.hdr", std::string("#?RADIANCE\n\n-Y 1 +X 1\n") + "\x01\x02\x03\x80");
    // A 1 x 1 picture of 24 bits: the pixels start at byte 26, after a 14-byte file header and a
    // 12-byte info header, and the 3-byte row is padded to 4.
    folder.write("a.bmp", bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0,
                                1, 2, 3, 0});
    // The 12-byte uncompressed pattern, then width 1, height 1, depth 32 and descriptor 0,
    // followed by one 4-byte pixel.
    folder.write("a.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 1, 2, 3, 4});
    folder.write("a.ies", std::string("IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 100\n0 180\n0\n5 5\n"));
    const struct {
        const char* name;
        image_kind kind;
        float gamma;
        std::ptrdiff_t width;
    } cases[] = {
        {"a.PNG", image_kind::rgb8, 2.2f, 2},     {"a.jpeg", image_kind::gray8, 2.2f, 2},
        {"a.tif", image_kind::rgba32f, 2.2f, 2},  {"a.exr", image_kind::rgb16f, 1.0f, 2},
        {"a.hdr", image_kind::rgbe8, 1.0f, 1},    {"a.bmp", image_kind::rgb8, 2.2f, 1},
        {"a.tga", image_kind::rgba8, 2.2f, 1},    {"a.ies", image_kind::rgb32f, 1.0f, 512},
    };
    for (const auto& c : cases) {
        std::shared_ptr<any_image> image;
        float gamma = 0.0f;
        read_image_file(folder.file(c.name), image, gamma);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image_files::kind_of(*image), c.kind) << c.name;
        EXPECT_EQ(gamma, c.gamma) << c.name;
        EXPECT_EQ(image->width(), c.width) << c.name;
        // The caller must be the sole owner: no reader may keep a reference to the picture it
        // returned.
        EXPECT_EQ(image.use_count(), 1) << c.name;
    }
}

TEST(ReadImageFile, AFailedReadLeavesTheCallersPictureAndGamma)
{
    scratch_folder folder;
    const std::uint8_t rgb[3] = {1, 2, 3};
    write_png(folder.file("good.png"), 1, 1, 8, PNG_COLOR_TYPE_RGB, rgb);
    std::shared_ptr<any_image> image;
    float gamma = 0.0f;
    read_image_file(folder.file("good.png"), image, gamma);
    // Holding a second reference keeps the first picture alive, so the pointer comparison below
    // cannot match a new picture at a reused address.
    const auto before = image;
    // The header announces 2 x 2 pixels of 24 bits, which need 12 bytes, but only 3 follow.
    folder.write("bad.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0, 1, 2, 3});
    // Same as the accepted a.ies above except that the last two values are 0 instead of 5; such a
    // file is refused without an exception.
    folder.write("dark.ies", std::string("IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 100\n0 180\n0\n0 0\n"));
    EXPECT_NE(stream_failure_of([&] { read_image_file(folder.file("bad.tga"), image, gamma); }), "");
    EXPECT_NO_THROW(read_image_file(folder.file("dark.ies"), image, gamma));
    EXPECT_EQ(image, before);
    EXPECT_EQ(gamma, 2.2f);
}

}  // namespace
