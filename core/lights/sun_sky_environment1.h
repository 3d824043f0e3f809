// The deprecated SunSkyEnvironment, under the all-zero class id under which older files name it: the
// current sun-sky environment's light with its plugs (a narrower cone slider); older bodies without a
// "label" plug get one when read.
#pragma once

#include "core/lights/sun_sky_environment_base.h"

namespace quorvel {

class sun_sky_environment1_imp_t final : public sun_sky_environment_node_t<sun_sky_environment1_imp_t> {
public:
    using sun_sky_environment_node_t::sun_sky_environment_node_t;
    static const node_class_data_t& class_data();
};

class sun_sky_environment1_t final : public node_object_t<sun_sky_environment1_imp_t> {
public:
    using sun_sky_environment1_imp_t = quorvel::sun_sky_environment1_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
