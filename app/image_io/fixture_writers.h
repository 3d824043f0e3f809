// Image files written with the codec libraries themselves, for tests and benchmarks of the readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <OpenEXR/ImfRgba.h>

namespace image_io::testing {

// Rows top-down, samples in host order (16-bit PNG samples are swapped on the way out).
void write_png(const std::string& path, int width, int height, int bit_depth, int colour_type, const void* pixels,
               bool interlaced = false);
// components 1 (grey), 3 (RGB) or 4 (CMYK).
void write_jpeg(const std::string& path, int width, int height, int components, const std::uint8_t* pixels,
                int quality = 95);
void write_tiff(const std::string& path, int width, int height, int bits, int photometric, int samples,
                const void* pixels, int sample_format = 1);
// The pixels of the data window [x0, x0 + width) x [y0, y0 + height), rows top-down.
void write_exr(const std::string& path, int x0, int y0, int width, int height, const std::vector<Imf::Rgba>& pixels,
               int display_width = 0, int display_height = 0);

}  // namespace image_io::testing
