// The path tracer's settings as its node hands them to each factory, in the order the factory takes them.
#pragma once

#include <cstdint>

namespace quorvel {

struct path_trace_settings_t {
    // The values before any input has been read.
    std::int32_t max_path_length = 10;
    std::int32_t roulette_start = 2;
    std::int32_t light_samples = 1;
    float ray_epsilon = 1.52587890625e-05f; // 2^-16
    bool use_mis = true;
    bool caustics = false;
    float specular_clamping = 1.0f;
    float secondary_clamping = 1.0f;
};

// Every path length is held to this, so that a path's records fit the per-thread pool's blocks.
constexpr std::int32_t max_path_length_limit = 1024;

// The node's inputs as they are read: a path length to 1..1024, light samples to 0 or more (at most
// 1024), the clamps to [0, 1e10] and [1e-4, 1e10] (not a number gives the upper bound).
std::int32_t held_path_length(std::int32_t length);
std::int32_t held_light_samples(std::int32_t count);
float held_clamp(float value, float low, float high);

} // namespace quorvel
