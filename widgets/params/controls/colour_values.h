// The values of the colour and choice controls and their guards, free of the toolkit: a value of another
// type becomes the descriptor's "default" of the right type, else a fixed fallback.
#pragma once

#include <utility>

#include "widgets/kx/vec.h"
#include "widgets/params/param_descriptors.h"

namespace OstrandWidgets {

using gained_colour = std::pair<kx::math::vec4<float>, float>;  // (colour, gain)
using temperature_and_gain = std::pair<float, float>;           // (kelvin, gain)

// Fallback ((0, 0, 0, 0), 1).
void ensure_gained_colour_value(boost::any& value, const parameter_map& descriptor);
// Fallback (6500, 1).
void ensure_temperature_gain_value(boost::any& value, const parameter_map& descriptor);
// A narrow key text; "default" (narrow or wide) or the empty text.
void ensure_choice_value(boost::any& value, const parameter_map& descriptor);

} // namespace OstrandWidgets
