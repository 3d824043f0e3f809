/*
 * Runs the display loader on small files written into a scratch folder, and the thumbnail function
 * on single pixels. The loader tests compare exact bytes, which pins down row order, channel
 * order, clamping and rounding, and check that a failed load leaves the image alone. The thumbnail
 * test chains a flipped view, a power view and the parallel transform.
 */
#include "app/pixel_conversion/display_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <png.h>

#include "app/image_io/fixture_writers.h"
#include "app/image_io/reader_testing.h"
#include "app/pixel_conversion/row_functors.h"
#include "app/pixel_conversion/view_adaptors.h"

namespace {

namespace gil = boost::gil;
using namespace image_io::testing;

TEST(DisplayImage, PixelsKeepTheirValuesAndRowOrder)
{
    scratch_folder folder;
    // Eighteen different values, so a swapped row or channel cannot go unnoticed.
    const std::uint8_t rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    write_png(folder.file("a.png"), 3, 2, 8, PNG_COLOR_TYPE_RGB, rgb);
    // The old image has another size and an alpha channel, so the checks below show that it is
    // replaced and not merely filled.
    wxImage image(7, 7);
    image.InitAlpha();
    load_image_to_wx_image(wxString::FromUTF8(folder.file("a.png")), image);
    ASSERT_EQ(image.GetWidth(), 3);
    ASSERT_EQ(image.GetHeight(), 2);
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_TRUE(std::equal(rgb, rgb + 18, image.GetData()));
}

TEST(DisplayImage, LinearValuesAreClampedWithoutGamma)
{
    scratch_folder folder;
    write_exr(folder.file("a.exr"), 0, 0, 2, 1,
              {Imf::Rgba(half(1.5f), half(-0.25f), half(0.5f), half(1.0f)), Imf::Rgba(half(0.0f), half(1.0f), half(2.0f), half(1.0f))});
    wxImage image;
    load_image_to_wx_image(wxString::FromUTF8(folder.file("a.exr")), image);
    // 1.5 and 2.0 clamp to 255 and -0.25 to 0. The 0.5 becomes 127.5 and is rounded up to 128,
    // whereas the truncating thumbnail function gives 127 for it.
    const unsigned char expected[6] = {255, 0, 128, 0, 255, 255};
    EXPECT_TRUE(std::equal(expected, expected + 6, image.GetData()));

    folder.write("a.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 50, 100, 200, 128});
    load_image_to_wx_image(wxString::FromUTF8(folder.file("a.tga")), image);
    // Colour scaled by an alpha of 128 out of 255: 200 gives 100, 100 gives 50 and 50 gives 25.
    const unsigned char composited[3] = {100, 50, 25};
    EXPECT_TRUE(std::equal(composited, composited + 3, image.GetData()));
}

TEST(DisplayImage, FailuresLeaveTheImage)
{
    scratch_folder folder;
    folder.write("dark.ies", std::string("IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 100\n0 180\n0\n0 0\n"));
    wxImage image(2, 2);
    image.SetRGB(0, 0, 9, 9, 9);
    // No photo.gif is written, and the expected text concerns the name and format, not a file that
    // could not be opened.
    const std::string syntax = stream_failure_of([&] { load_image_to_wx_image("photo.gif", image); });
    EXPECT_EQ(syntax, "Syntax error in file name or format not supported: photo.gif");
    EXPECT_NE(stream_failure_of([&] { load_image_to_wx_image(wxString::FromUTF8(folder.file("dark.ies")), image); }), "");
    // Size and pixel are checked after both failures, so neither may have touched the image.
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetRed(0, 0), 9);
}

TEST(Thumbnails, ScaleAndPower)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Results are truncated: 0.18 * 255 = 45.9 gives 45, and 0.5 to the power 1/2.2 is about
    // 0.7297, which gives 186.08 and so 186.
    const struct {
        float exponent;
        float in;
        unsigned out;
    } cases[] = {
        {1.0f, 0.5f, 127}, {1.0f, 0.18f, 45}, {1.0f, 1.0f, 255},  {1.0f, 1.5f, 255},  {1.0f, -0.25f, 0},
        {1.0f, nan, 0},    {1.0f, inf, 255},  {1 / 2.2f, 0.5f, 186}, {1 / 2.2f, 0.18f, 116}, {1 / 2.2f, 1.0f, 255},
        {1 / 2.2f, -0.25f, 0},
    };
    for (const auto& c : cases) {
        // One column of two rows, with the tested value in row 0 and black in row 1. After the
        // flip the value must arrive in target[1] and the black in target[0].
        gil::rgb32f_pixel_t source[2] = {gil::rgb32f_pixel_t(c.in, c.in, c.in), gil::rgb32f_pixel_t(0, 0, 0)};
        gil::rgb8_pixel_t target[2];
        const auto view = gil::interleaved_view(1, 2, source, sizeof(gil::rgb32f_pixel_t));
        // the rows are read bottom-up, as the library writer reads a texture's pixels
        const auto powered = gilext::power_view(gil::flipped_up_down_view(view), c.exponent);
        qtbb::parallel_for(powered, gil::interleaved_view(1, 2, target, 3), dorevezuvi::scale_and_convert_to_uchar_t(255.0f));
        EXPECT_EQ(unsigned(gil::at_c<0>(target[1])), c.out) << c.in << " ^ " << c.exponent;
        EXPECT_EQ(unsigned(gil::at_c<0>(target[0])), 0u);
    }
}

}  // namespace
