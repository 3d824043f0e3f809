// The stores of the image textures' own pixel formats, made once here.
#include "core/textures/pixel_formats.h"

namespace quorvel {

template class ImageT<gray8_pixel_t>;
template class ImageT<gray16_pixel_t>;
template class ImageT<rgb16_pixel_t>;
template class ImageT<rgbe8_pixel_t>;
template class ImageT<rgb16f_pixel_t>;

} // namespace quorvel
