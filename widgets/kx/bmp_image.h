// A small picture of bytes as a parameter value (an "image" column of a result grid holds one).
#pragma once

#include <cstdint>
#include <vector>

namespace kx {
namespace image {

struct bmp_image {
    enum : std::int32_t { rgb = 1, rgba = 2, gray = 3 };

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t format = 0; // rgb, rgba or gray; 0 until set
    std::int32_t type = 0;   // 1: one unsigned byte per channel; 0 until set
    std::vector<unsigned char> pixels; // rows from the top, channels interleaved
};

} // namespace image
} // namespace kx
