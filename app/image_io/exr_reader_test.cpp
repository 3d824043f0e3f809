/*
 * Writes OpenEXR files from known half values and checks that the reader returns the same red,
 * green and blue bits. numbered() makes the pixels, write_exr() stores them under a chosen data
 * window, and expect_bits() compares them in row order. Other tests cover dropped alpha, reuse of
 * the image's storage and refusals.
 */
#include "app/image_io/exr_reader.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/image_io/fixture_writers.h"
#include "app/image_io/reader_testing.h"

namespace {

namespace gil = boost::gil;
using namespace image_io::testing;

// The values are exact in half precision for the sizes used here; the largest, 1023.5 in the 32 by
// 32 image, just fits its 11 significant bits. Blue of pixel 0 is negative zero, so its sign bit
// is tested too.
std::vector<Imf::Rgba> numbered(int width, int height, float alpha = 1.0f)
{
    std::vector<Imf::Rgba> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.emplace_back(half(float(i)), half(float(i) + 0.5f), half(-float(i)), half(alpha));
    return pixels;
}

// Bits are compared because a NaN is unequal to itself and negative zero equals zero, so comparing
// values would reject the first and miss the second.
void expect_bits(const gil::rgb16f_image_t& image, const std::vector<Imf::Rgba>& pixels)
{
    const auto view = gil::const_view(image);
    ASSERT_EQ(std::size_t(view.width() * view.height()), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const auto& p = view(std::ptrdiff_t(i) % view.width(), std::ptrdiff_t(i) / view.width());
        EXPECT_EQ(half(gil::at_c<0>(p)).bits(), pixels[i].r.bits()) << i;
        EXPECT_EQ(half(gil::at_c<1>(p)).bits(), pixels[i].g.bits()) << i;
        EXPECT_EQ(half(gil::at_c<2>(p)).bits(), pixels[i].b.bits()) << i;
    }
}

TEST(ExrReader, TheDataWindowComesBackBitForBit)
{
    scratch_folder folder;
    // The windows start at the origin, away from it and at negative coordinates. The last lies in
    // a 40 by 40 display window, and the image must still be 10 by 10; a display of 0 makes the
    // writer reuse the data window.
    struct {
        int x0, y0, display;
    } windows[] = {{0, 0, 0}, {10, 20, 0}, {-5, -3, 0}, {0, 0, 40}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.x0);
        const auto pixels = numbered(10, 10);
        const std::string path = folder.file("window.exr");
        write_exr(path, w.x0, w.y0, 10, 10, pixels, w.display, w.display);
        gil::rgb16f_image_t image;
        exr_read_and_convert_image(path, image);
        expect_bits(image, pixels);
    }
}

TEST(ExrReader, AlphaIsDroppedAndSpecialValuesPass)
{
    scratch_folder folder;
    auto pixels = numbered(4, 3, 0.25f);
    pixels[0].r = half(std::numeric_limits<float>::infinity());
    pixels[1].g = half(std::numeric_limits<float>::quiet_NaN());
    pixels[2].b = half(-3.0f);
    write_exr(folder.file("a.exr"), 0, 0, 4, 3, pixels);
    // The second file differs from the first in alpha alone, so both must give the same image.
    for (auto& p : pixels)
        p.a = half(1.0f);
    write_exr(folder.file("b.exr"), 0, 0, 4, 3, pixels);
    gil::rgb16f_image_t a, b;
    exr_read_and_convert_image(folder.file("a.exr"), a);
    exr_read_and_convert_image(folder.file("b.exr"), b);
    expect_bits(a, pixels);
    expect_bits(b, pixels);
}

TEST(ExrReader, AnImageOfTheRightSizeKeepsItsStorage)
{
    scratch_folder folder;
    write_exr(folder.file("kept.exr"), 0, 0, 6, 2, numbered(6, 2));
    gil::rgb16f_image_t image(6, 2, 0);
    // An equal address after reading shows that no new storage was swapped in.
    const auto* storage = &gil::view(image)(0, 0);
    exr_read_and_convert_image(folder.file("kept.exr"), image);
    EXPECT_EQ(&gil::view(image)(0, 0), storage);
}

TEST(ExrReader, Refusals)
{
    scratch_folder folder;
    EXPECT_EQ(stream_failure_of([&] {
                  gil::rgb16f_image_t image;
                  exr_read_and_convert_image(folder.file("absent.exr"), image);
              }),
              "file_mgr: failed to open file");
    gil::rgb16f_image_t image;
    EXPECT_ANY_THROW(exr_read_and_convert_image(folder.write("png.exr", std::string("\x89PNG\r\n\x1a\n....")), image));

    write_exr(folder.file("whole.exr"), 0, 0, 32, 32, numbered(32, 32));
    auto whole = read_all(folder.file("whole.exr"));
    whole.resize(whole.size() * 2 / 3);
    EXPECT_ANY_THROW(exr_read_and_convert_image(folder.write("cut.exr", whole), image));

    exr_reader_color_convert reader(folder.file("whole.exr"));
    // One column too narrow; apply() must refuse it before decoding anything.
    gil::rgb16f_image_t other(31, 32, 0);
    EXPECT_EQ(stream_failure_of([&] { reader.apply(gil::view(other)); }),
              "exr_reader_color_convert::apply(): input view size does not match exr file size");
}

}  // namespace
