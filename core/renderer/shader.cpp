// The preview shaders' base: tile grid and the default samples per tile.
#include "core/renderer/shader.h"

#include <algorithm>

namespace quorvel {

// Doubles from 1 until `n` is reached, so 5 gives 8 and 8 stays 8. Zero and negative `n` give 0.
std::int32_t shader_t::power_of_two_at_least(std::int32_t n)
{
    if (n <= 0)
        return 0;
    std::int32_t p = 1;
    // Stops at 2^30, as one more doubling would overflow the 32-bit signed range; a larger `n`
    // gets 2^30.
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

// Sizes are raised to at least 1 first, which keeps the divisions below defined. Tile counts round
// up: width 100 with tiles of 32 makes 4 across, the last 4 pixels wide. Samples per tile
// truncate, then round up: 32x32 at factor 0.1 gives 102, then 128.
shader_t::shader_t(i_scene_t* scene, i_camera_factory_t* camera_factory, i_film_t* film, i_filter_t* filter,
                   const sml::int2& size, const sml::int2& tile_size, float tile_sample_factor)
    : scene_(scene),
      camera_factory_(camera_factory),
      film_(film),
      filter_(filter),
      width_(std::max(size[0], 1)),
      height_(std::max(size[1], 1)),
      tile_width_(std::max(tile_size[0], 1)),
      tile_height_(std::max(tile_size[1], 1)),
      tile_sample_factor_(tile_sample_factor),
      tiles_across_((width_ + tile_width_ - 1) / tile_width_),
      tiles_down_((height_ + tile_height_ - 1) / tile_height_),
      tile_count_(tiles_across_ * tiles_down_),
      samples_per_tile_(power_of_two_at_least(
          static_cast<std::int32_t>(tile_sample_factor * static_cast<float>(tile_width_ * tile_height_)))),
      inverse_width_(1.0f / static_cast<float>(width_)),
      inverse_height_(1.0f / static_cast<float>(height_))
{
}

} // namespace quorvel
