/*
 * Checks any_image, a variant of GIL images, on four points: the order and pixel layout of its
 * alternatives, its default state, its row packing and its move behaviour. The layout checks go
 * through one helper template that builds a small image of a chosen alternative and asks for its
 * index, channels, pixel bytes and size.
 */
#include "image_files/any_image.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

namespace gil = boost::gil;
using image_files::image_kind;

// apply_operation calls this with the image type the variant holds, so the result is bytes per
// pixel: 3 channels of 2 bytes give 6 for rgb16.
struct pixel_size_fn {
    template <typename Image>
    std::size_t operator()(const Image&) const { return sizeof(typename Image::value_type); }
};

template <std::size_t I>
void expect_alternative(std::size_t channels, std::size_t bytes)
{
    // Width and height differ so that a swap of the two would show.
    any_image image{image_files::alternative_t<I>(3, 2)};
    SCOPED_TRACE(I);
    EXPECT_EQ(image.index(), I);
    EXPECT_EQ(image_files::channel_count(image), channels);
    EXPECT_EQ(gil::apply_operation(image, pixel_size_fn()), bytes);
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
}

TEST(AnyImage, AlternativesKeepTheirOrderChannelsAndSizes)
{
    expect_alternative<0>(1, 1);   // gray8
    expect_alternative<1>(4, 4);   // rgbe8
    expect_alternative<2>(3, 3);   // rgb8
    expect_alternative<3>(4, 4);   // rgba8
    expect_alternative<4>(1, 2);   // gray16
    expect_alternative<5>(3, 6);   // rgb16
    expect_alternative<6>(4, 8);   // rgba16
    expect_alternative<7>(3, 6);   // rgb16f
    expect_alternative<8>(4, 8);   // rgba16f
    expect_alternative<9>(1, 4);   // gray32f
    expect_alternative<10>(3, 12); // rgb32f
    expect_alternative<11>(4, 16); // rgba32f
}

TEST(AnyImage, NewImageIsAnEmptyGray8)
{
    any_image image;
    EXPECT_EQ(image_files::kind_of(image), image_kind::gray8);
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
}

TEST(AnyImage, RowsArePackedAtAlignmentOne)
{
    any_image image{gil::rgb8_image_t(3, 2, 1)};
    const auto view = gil::view(boost::variant2::get<gil::rgb8_image_t>(image));
    // The last constructor argument is the row alignment: 3 pixels of 3 bytes stay 9, where an
    // alignment of 4 would give 12.
    EXPECT_EQ(view.pixels().row_size(), 9);
}

TEST(AnyImage, ExchangeMovesTheStorageWithoutCopying)
{
    gil::rgb16f_image_t decoded(4, 4, 0);
    // Taken before the move; finding the same address afterwards proves that the buffer changed
    // hands and was not copied.
    const auto* pixels = &gil::view(decoded)(0, 0);
    any_image image{std::move(decoded)};
    EXPECT_EQ(image_files::kind_of(image), image_kind::rgb16f);
    EXPECT_EQ(&gil::view(boost::variant2::get<gil::rgb16f_image_t>(image))(0, 0), pixels);
}

TEST(AnyImage, HalfChannelBoundsAreZeroAndOne)
{
    // The channel's range is the nominal 0 to 1, not the span of finite half values.
    EXPECT_EQ(float(half(gil::channel_traits<gil::float16_t>::min_value())), 0.0f);
    EXPECT_EQ(float(half(gil::channel_traits<gil::float16_t>::max_value())), 1.0f);
}

}  // namespace
