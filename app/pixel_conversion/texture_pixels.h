// Whole pictures into packed pixel buffers, in one parallel pass: the texture conversions (rows bottom-up,
// as the render core's image textures store them) and the picture of an alpha channel in RGB form.
#pragma once

#include <memory>

#include "image_files/any_image.h"

// Fills width x height pixels of Pixel (rgb8, rgb16, rgb32f, rgbe8, gray8 or gray16), buffer row 0
// holding the picture's last row.
template <typename Pixel>
void image_to_texture_pixels(std::shared_ptr<any_image> image, void* buffer);

// The fourth channel as a grey picture in RGB form (rgb8 or rgb16), bottom-up; the image must have four
// channels, else std::invalid_argument.
template <typename Pixel>
void alpha_to_texture_pixels(std::shared_ptr<any_image> image, void* buffer);

extern template void image_to_texture_pixels<boost::gil::rgb8_pixel_t>(std::shared_ptr<any_image>, void*);
extern template void image_to_texture_pixels<boost::gil::rgb16_pixel_t>(std::shared_ptr<any_image>, void*);
extern template void image_to_texture_pixels<boost::gil::rgb32f_pixel_t>(std::shared_ptr<any_image>, void*);
extern template void image_to_texture_pixels<boost::gil::rgbe8_pixel_t>(std::shared_ptr<any_image>, void*);
extern template void image_to_texture_pixels<boost::gil::gray8_pixel_t>(std::shared_ptr<any_image>, void*);
extern template void image_to_texture_pixels<boost::gil::gray16_pixel_t>(std::shared_ptr<any_image>, void*);
extern template void alpha_to_texture_pixels<boost::gil::rgb8_pixel_t>(std::shared_ptr<any_image>, void*);
extern template void alpha_to_texture_pixels<boost::gil::rgb16_pixel_t>(std::shared_ptr<any_image>, void*);
