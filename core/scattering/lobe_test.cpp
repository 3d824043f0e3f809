// The clamp pair that says where a NaN ends, for single numbers and for every lane.
#include "core/scattering/lobe.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace quorvel;

// Sends eight numbers through the scalar clamps and then through one lane of the spectral clamps,
// with bounds 0 and 1, so that both forms must end each number at the same place.
TEST(NanClamps, EachFormSendsNaNToItsOwnBound)
{
    struct case_t {
        float v, nan_high, nan_low;
    };
    const case_t cases[] = {
        {NAN, 1.0f, 0.0f},       {0.5f, 0.5f, 0.5f},      {-3.0f, 0.0f, 0.0f}, {7.0f, 1.0f, 1.0f},
        {INFINITY, 1.0f, 1.0f},  {-INFINITY, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},  {1.0f, 1.0f, 1.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(clamp_nan_high(c.v, 0.0f, 1.0f), c.nan_high);
        EXPECT_EQ(clamp_nan_low(c.v, 0.0f, 1.0f), c.nan_low);
        spectral_value_t v(0.25f);
        // Only the last lane takes the case's number: a loop that stopped one lane short would
        // show up here, as would a NaN that disturbed the neighbours' 0.25.
        v.lane[lanes - 1] = c.v;
        const spectral_value_t high = lane_clamp_nan_high(v, 0.0f, 1.0f);
        const spectral_value_t low = lane_clamp_nan_low(v, 0.0f, 1.0f);
        for (int i = 0; i + 1 < lanes; ++i) {
            EXPECT_EQ(high[i], 0.25f);
            EXPECT_EQ(low[i], 0.25f);
        }
        EXPECT_EQ(high[lanes - 1], c.nan_high);
        EXPECT_EQ(low[lanes - 1], c.nan_low);
    }
}

} // namespace
