// DielectricMedium-Deprecated: the older dielectric medium whose absorption is given as a transmission
// per unit length; kept so that stored projects load and render as they did.
#pragma once

#include "core/media/dielectric_medium.h"

namespace quorvel {

class dielectric_medium2_imp_t final : public absorbing_medium_t<dielectric_medium2_imp_t> {
public:
    using absorbing_medium_t::absorbing_medium_t;
    static const node_class_data_t& class_data();
    // 1 - transmission serves as the absorption coefficient. Transmissions are held to [0, 1]: one above 1
    // would add light on every unit of length, without bound on an infinite segment.
    static spectral_value_t absorption(const spectral_value_t& transmission)
    {
        spectral_value_t sigma;
        for (int i = 0; i < lanes; ++i)
            sigma.lane[i] = 1.0f - held_value(transmission.lane[i], 0.0f, 1.0f, 1.0f);
        return sigma;
    }
};

class dielectric_medium2_t final : public node_object_t<dielectric_medium2_imp_t> {
public:
    using dielectric_medium2_imp_t = quorvel::dielectric_medium2_imp_t;
    using node_object_t<dielectric_medium2_imp_t>::node_object_t;
};

} // namespace quorvel
