// Inline forms of the float functions that the kernels call per sample and that would otherwise be calls
// into the C library: a NaN-aware maximum and a sine-cosine pair.
#pragma once

#include <cmath>

namespace quorvel {

// The larger of a and b; a NaN argument yields the other one, as std::fmax does.
inline float max_number(float a, float b) { return (b > a || a != a) ? b : a; }

// sin(x) and cos(x) to within 2 units in the last place for |x| up to 8192 (beyond that through the C
// library): a reduction by pi/2 in three parts and polynomials on [-pi/4, pi/4].
inline void sin_cos(float x, float& s, float& c)
{
    if (!(std::fabs(x) <= 8192.0f)) {
        ::sincosf(x, &s, &c);
        return;
    }
    const int quadrant = static_cast<int>(x * 0.63661977f + (x < 0.0f ? -0.5f : 0.5f));
    const float k = static_cast<float>(quadrant);
    const float r = ((x - k * 1.5703125f) - k * 4.8375129699707031e-4f) - k * 7.5497899548918822e-8f;
    const float r2 = r * r;
    const float sr = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const float cr =
        1.0f - 0.5f * r2 + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    switch (quadrant & 3) {
    case 0:
        s = sr, c = cr;
        break;
    case 1:
        s = cr, c = -sr;
        break;
    case 2:
        s = -sr, c = -cr;
        break;
    default:
        s = -cr, c = sr;
        break;
    }
}

} // namespace quorvel
