// The CIE 1931 2-degree standard observer's colour-matching functions, 360-830 nm at 1 nm.
#pragma once

namespace quorvel::cie1931 {

constexpr int sample_count = 471;
constexpr float lambda_min = 360.0f;
constexpr float lambda_max = 830.0f;

extern const float x_bar[sample_count];
extern const float y_bar[sample_count];
extern const float z_bar[sample_count];

} // namespace quorvel::cie1931
