#include "app/LibraryPanel/browser_preview.h"

#include <algorithm>
#include <cmath>

namespace dorevezuvi {

std::vector<unsigned char> preview_to_rgb(const std::int32_t* size, const float* pixels)
{
    if (!size || !pixels)
        return {};
    const std::int32_t width = size[0], height = size[1];
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return {};
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    for (std::int32_t y = 0; y < height; ++y) {
        const float* row = pixels + std::size_t(height - 1 - y) * width * 3;
        unsigned char* out = rgb.data() + std::size_t(y) * width * 3;
        for (std::int32_t i = 0; i < width * 3; ++i) {
            const float v = row[i];
            // NaN counts as dark
            const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
            out[i] = static_cast<unsigned char>(clamped * 255.0f);
        }
    }
    return rgb;
}

} // namespace dorevezuvi
