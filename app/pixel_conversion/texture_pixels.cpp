/*
 * Copies a picture of any held pixel type into the caller's packed buffer, last row first. Both
 * functions lay a view over the buffer, dispatch on the image's actual type and pass the flipped
 * source to parallel_copy_view, which converts where the types differ.
 */
#include "app/pixel_conversion/texture_pixels.h"

#include <stdexcept>

#include "app/pixel_conversion/row_functors.h"

namespace gil = boost::gil;

namespace {

// Rows follow each other without padding, so three rgb8 pixels make a step of 9 bytes. The buffer
// must hold width x height pixels.
template <typename Pixel>
auto destination(const any_image& image, void* buffer)
{
    const std::ptrdiff_t width = image.width();
    return gil::interleaved_view(width, image.height(), static_cast<Pixel*>(buffer), width * std::ptrdiff_t(sizeof(Pixel)));
}

}  // namespace

template <typename Pixel>
void image_to_texture_pixels(std::shared_ptr<any_image> image, void* buffer)
{
    if (image->width() == 0 || image->height() == 0)
        return;  // no rows, nothing to write (a flipped empty view has no first row)
    const auto target = destination<Pixel>(*image, buffer);
    gil::apply_operation(gil::const_view(*image), [&target](const auto& view) {
        gilext::parallel_copy_view(gil::flipped_up_down_view(view), target);
    });
}

template <typename Pixel>
void alpha_to_texture_pixels(std::shared_ptr<any_image> image, void* buffer)
{
    if (image->width() == 0 || image->height() == 0)
        return;
    const auto target = destination<Pixel>(*image, buffer);
    gil::apply_operation(gil::const_view(*image), [&target](const auto& view) {
        using view_t = std::decay_t<decltype(view)>;
        // Decided at compile time for each view type, so channel 3 is never named for a view that
        // lacks it. The throw comes before any write and leaves the buffer untouched.
        if constexpr (gil::num_channels<view_t>::value == 4)
            gilext::parallel_copy_view(gil::flipped_up_down_view(gil::nth_channel_view(view, 3)), target);
        else
            throw std::invalid_argument("alpha_to_texture_pixels: the image has no fourth channel");
    });
}

// These match the extern template declarations in the header; a further pixel type needs a line in
// both places.
template void image_to_texture_pixels<gil::rgb8_pixel_t>(std::shared_ptr<any_image>, void*);
template void image_to_texture_pixels<gil::rgb16_pixel_t>(std::shared_ptr<any_image>, void*);
template void image_to_texture_pixels<gil::rgb32f_pixel_t>(std::shared_ptr<any_image>, void*);
template void image_to_texture_pixels<gil::rgbe8_pixel_t>(std::shared_ptr<any_image>, void*);
template void image_to_texture_pixels<gil::gray8_pixel_t>(std::shared_ptr<any_image>, void*);
template void image_to_texture_pixels<gil::gray16_pixel_t>(std::shared_ptr<any_image>, void*);
template void alpha_to_texture_pixels<gil::rgb8_pixel_t>(std::shared_ptr<any_image>, void*);
template void alpha_to_texture_pixels<gil::rgb16_pixel_t>(std::shared_ptr<any_image>, void*);
