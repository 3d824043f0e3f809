// Holding the integrators' settings to their limits.
#include "core/integrators/path_trace_settings.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

// Brings each setting into its range with nested min and max, so a value outside lands on the
// nearest bound: a path length of 0 becomes 1, and 5000 becomes 1024.
std::int32_t held_path_length(std::int32_t length)
{
    return std::min(std::max(length, 1), max_path_length_limit);
}

std::int32_t held_light_samples(std::int32_t count)
{
    return std::min(std::max(count, 0), max_path_length_limit);
}

float held_clamp(float value, float low, float high)
{
    // Comparisons with NaN are false, so the min and max below would pass it straight through.
    if (std::isnan(value))
        return high;
    return std::max(std::min(value, high), low);
}

} // namespace quorvel
