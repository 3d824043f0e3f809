/*
 * Checks the bottom-up copies against small pictures whose bytes or pixels are known. Same-type
 * copies are compared byte by byte through numbered and stored_bytes, converting copies pixel by
 * pixel against values worked out by hand. The last test calls the parallel copy directly, without
 * the row flip.
 */
#include "app/pixel_conversion/texture_pixels.h"

#include "app/pixel_conversion/row_functors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace gil = boost::gil;

// Fills the pixel memory as one run of bytes, which relies on rows without padding. The value i *
// 13 + 1 wraps at 256 but repeats only after 256 bytes, and the largest picture here has 72, so no
// two bytes are equal.
template <typename Image>
std::shared_ptr<any_image> numbered(std::ptrdiff_t width, std::ptrdiff_t height)
{
    Image image(width, height, 1);
    auto* bytes = reinterpret_cast<unsigned char*>(&gil::view(image)(0, 0));
    for (std::size_t i = 0; i < std::size_t(width * height) * sizeof(typename Image::value_type); ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + 1);
    return std::make_shared<any_image>(std::move(image));
}

// Image must be the type the variant holds, otherwise get throws.
template <typename Image>
std::vector<unsigned char> stored_bytes(const any_image& image)
{
    const auto view = gil::const_view(boost::variant2::get<Image>(image));
    const auto* first = reinterpret_cast<const unsigned char*>(&view(0, 0));
    return std::vector<unsigned char>(first, first + view.width() * view.height() * sizeof(typename Image::value_type));
}

template <typename Image>
void expect_rows_reversed()
{
    const auto image = numbered<Image>(3, 2);
    using pixel = typename Image::value_type;
    // The filler makes bytes that the copy missed differ from a zeroed buffer.
    std::vector<unsigned char> buffer(6 * sizeof(pixel), 0xAB);
    image_to_texture_pixels<pixel>(image, buffer.data());
    const auto source = stored_bytes<Image>(*image);
    // For rgb8 a row is 9 bytes: buffer bytes 0 to 8 must equal source bytes 9 to 17, and the
    // other way round.
    const std::size_t row = 3 * sizeof(pixel);
    EXPECT_EQ(std::memcmp(buffer.data(), source.data() + row, row), 0);
    EXPECT_EQ(std::memcmp(buffer.data() + row, source.data(), row), 0);
    EXPECT_EQ(image.use_count(), 1) << "the conversion holds its reference only while it runs";
}

TEST(TexturePixels, SameTypeCopiesWithRowsReversed)
{
    expect_rows_reversed<gil::rgb8_image_t>();
    expect_rows_reversed<gil::gray8_image_t>();
    expect_rows_reversed<gil::gray16_image_t>();
    expect_rows_reversed<gil::rgb16_image_t>();
    expect_rows_reversed<gil::rgbe8_image_t>();
    expect_rows_reversed<gil::rgb32f_image_t>();
}

TEST(TexturePixels, ConvertedRowsAreBottomUp)
{
    gil::rgba8_image_t image(1, 2, 1);
    gil::view(image)(0, 0) = gil::rgba8_pixel_t(200, 100, 50, 128);  // top
    gil::view(image)(0, 1) = gil::rgba8_pixel_t(10, 20, 30, 255);    // bottom
    const auto shared = std::make_shared<any_image>(std::move(image));
    gil::rgb8_pixel_t colour[2];
    image_to_texture_pixels<gil::rgb8_pixel_t>(shared, colour);
    EXPECT_EQ(colour[0], gil::rgb8_pixel_t(10, 20, 30));
    // The top row lands last, multiplied by its alpha of 128/255: 200, 100, 50 become 100, 50, 25.
    // The bottom row has full alpha and keeps its colours.
    EXPECT_EQ(colour[1], gil::rgb8_pixel_t(100, 50, 25));

    gil::rgb8_pixel_t alpha[2];
    alpha_to_texture_pixels<gil::rgb8_pixel_t>(shared, alpha);
    EXPECT_EQ(alpha[0], gil::rgb8_pixel_t(255, 255, 255));
    EXPECT_EQ(alpha[1], gil::rgb8_pixel_t(128, 128, 128));

    gil::rgb32f_pixel_t floats[2];
    gil::rgba16f_image_t halves(1, 2, 1);
    gil::view(halves)(0, 0) = gil::rgba16f_pixel_t(half(1.0f), half(0.5f), half(0.25f), half(0.5f));
    gil::view(halves)(0, 1) = gil::rgba16f_pixel_t(half(2.0f), half(0.0f), half(-1.0f), half(1.0f));
    image_to_texture_pixels<gil::rgb32f_pixel_t>(std::make_shared<any_image>(std::move(halves)), floats);
    // Float targets are not clamped: 2 and -1 pass through.
    EXPECT_EQ(floats[0], gil::rgb32f_pixel_t(2.0f, 0.0f, -1.0f));
    // Alpha 0.5 halves the channels of the top row: 1, 0.5, 0.25 become 0.5, 0.25, 0.125.
    EXPECT_EQ(floats[1], gil::rgb32f_pixel_t(0.5f, 0.25f, 0.125f));
}

TEST(TexturePixels, AlphaOfSixteenBitsAndPicturesWithoutAlpha)
{
    gil::rgba16_image_t image(2, 1, 1);
    gil::view(image)(0, 0) = gil::rgba16_pixel_t(1, 2, 3, 40000);
    gil::view(image)(1, 0) = gil::rgba16_pixel_t(1, 2, 3, 7);
    gil::rgb16_pixel_t alpha[2];
    alpha_to_texture_pixels<gil::rgb16_pixel_t>(std::make_shared<any_image>(std::move(image)), alpha);
    // One row of two pixels shows that left and right stay in place, and that the colour channels
    // 1, 2, 3 play no part.
    EXPECT_EQ(alpha[0], gil::rgb16_pixel_t(40000, 40000, 40000));
    EXPECT_EQ(alpha[1], gil::rgb16_pixel_t(7, 7, 7));

    gil::rgb8_pixel_t untouched[1] = {gil::rgb8_pixel_t(9, 9, 9)};
    EXPECT_THROW(alpha_to_texture_pixels<gil::rgb8_pixel_t>(numbered<gil::rgb8_image_t>(1, 1), untouched),
                 std::invalid_argument);
    // The refusal must come before the first write.
    EXPECT_EQ(untouched[0], gil::rgb8_pixel_t(9, 9, 9));
}

TEST(TexturePixels, AnImageWithoutRowsWritesNothing)
{
    unsigned char sentinel = 0x5A;
    // A default any_image has no rows, so even a one-byte buffer is enough and must stay
    // unchanged.
    image_to_texture_pixels<gil::rgb8_pixel_t>(std::make_shared<any_image>(), &sentinel);
    EXPECT_EQ(sentinel, 0x5A);
}

}  // namespace

namespace {

TEST(ParallelCopyPixels, DispatchesOnTheHeldAlternative)
{
    const auto image = numbered<gil::gray16_image_t>(5, 3);
    std::vector<gil::rgb8_pixel_t> target(15);
    // The source is the view of the variant, so the copy itself has to find the gray16 type. The
    // step of 15 bytes is five rgb8 pixels.
    gilext::parallel_copy_pixels(gil::const_view(*image), gil::interleaved_view(5, 3, target.data(), 15));
    const auto source = gil::const_view(boost::variant2::get<gil::gray16_image_t>(*image));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The expected value applies the 16-to-8-bit rule by hand; grey then repeats over the
            // three channels. Row y is compared with row y, as nothing is flipped here.
            const std::uint8_t expected = gilext::rules::s(gil::at_c<0>(source(x, y)));
            EXPECT_EQ(target[y * 5 + x], gil::rgb8_pixel_t(expected, expected, expected));
        }
}

}  // namespace
