// The plugs that the sun and sun-sky environments share, declared once.
#pragma once

#include <cstdint>

#include "core/framework/node.h"

namespace quorvel {

// A spectrum plug taking both the path-wavelength and the quadrature readings, white by default.
plug_declaration_t sun_spectrum_plug(std::int32_t index, const char* name, const char* ui_name, const char* desc,
                                     float min, float max, float slider_min, float slider_max);
// "sun_direction": a Float3 pointing to the sun, (0, 1, 0) by default.
plug_declaration_t sun_direction_plug(std::int32_t index);
// "turbidity": a Float, 1.9 by default.
plug_declaration_t turbidity_plug(std::int32_t index);
// "sun_cone_angle": a Float in degrees, 0.3 by default; the deprecated sun-sky's slider is linear over
// 0.2 to 2 degrees.
plug_declaration_t sun_cone_angle_plug(std::int32_t index, bool deprecated_slider);
// "transform": the environment's orientation, a RotationTransform by default.
plug_declaration_t environment_transform_plug(std::int32_t index);

} // namespace quorvel
