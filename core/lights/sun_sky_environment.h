// SunSkyEnvironment: daylight, the Preetham sky over the sphere of directions down to a cut-off and the
// sun inside it, each with a spectral scale of its own and both with an overall scale.
#pragma once

#include "core/lights/sun_sky_environment_base.h"

namespace quorvel {

class sun_sky_environment_imp_t final : public sun_sky_environment_node_t<sun_sky_environment_imp_t> {
public:
    using sun_sky_environment_node_t::sun_sky_environment_node_t;
    static const node_class_data_t& class_data();
};

class sun_sky_environment_t final : public node_object_t<sun_sky_environment_imp_t> {
public:
    using sun_sky_environment_imp_t = quorvel::sun_sky_environment_imp_t;
    using core_object_t::core_object_t;
};

// The plugs both sun-sky classes declare; the deprecated one's cone slider is linear over 0.2 to 2.
std::vector<plug_declaration_t> sun_sky_plugs(bool deprecated_slider);

} // namespace quorvel
