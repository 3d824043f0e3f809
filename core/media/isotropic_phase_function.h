// IsotropicPhaseFunction: light scattered with equal probability into every direction; the default phase
// function of the scattering media.
#pragma once

#include <cmath>

#include "core/framework/float_math.h"

#include "core/media/phase_function.h"

namespace quorvel {

class isotropic_phase_bsdf_t final : public phase_bsdf_t<isotropic_phase_bsdf_t> {
public:
    explicit isotropic_phase_bsdf_t(label_t label) : phase_bsdf_t(label) {}

    float value(float) const { return inverse_four_pi; }
    // In the world's own axes: the polar cosine from the second number, the azimuth from the first.
    float draw(const vector4_t&, const sml::float2& u, vector4_t& wi) const
    {
        const float cos_theta = 1.0f - 2.0f * u[1];
        const float sin_theta = 2.0f * std::sqrt(lane_fmax(0.0f, u[1] * (1.0f - u[1])));
        float s, c;
        sin_cos(two_pi_float * u[0], s, c);
        wi = vector4_t{sin_theta * c, sin_theta * s, cos_theta, 0.0f};
        return inverse_four_pi;
    }
};

class isotropic_phase_function_imp_t final : public phase_function_node_t<isotropic_phase_function_imp_t> {
public:
    enum plug_index_t : std::int32_t { label_plug };

    using phase_function_node_t::phase_function_node_t;
    static const node_class_data_t& class_data();

    bsdf_t* make_bsdf(memory_pool_t& pool, label_t label) const
    {
        return make_in_pool<isotropic_phase_bsdf_t>(pool, label);
    }
};

class isotropic_phase_function_t final : public node_object_t<isotropic_phase_function_imp_t> {
public:
    using isotropic_phase_function_imp_t = quorvel::isotropic_phase_function_imp_t;
    using node_object_t<isotropic_phase_function_imp_t>::node_object_t;
};

// A new IsotropicPhaseFunction made without the class registry: the default of the media's
// phase-function plugs. With an outer object only i_unknown_t may be asked for.
bool make_isotropic_phase_function_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid,
                                        void* out);


} // namespace quorvel
