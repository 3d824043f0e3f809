// EnvironmentAreaEmission: the area emission of a backdrop (a ground plane under objects lit by an
// environment). Where the camera sees the surface it shows the environment behind it along the camera's
// line of sight, darkened where one cosine-distributed shadow ray above the surface is blocked.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"

namespace quorvel {

class occluded_environment_area_emission_imp_t final
    : public node_t<occluded_environment_area_emission_imp_t, i_surface_area_emission_t,
                    api::i_surface_area_emission_t> {
public:
    explicit occluded_environment_area_emission_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    bool emits() const override { return true; }
    // 4 pi x the environment's radiance along the camera ray through the hit when the shadow ray drawn from
    // the current sample's numbers after the lens pair is free, else 0. Needs the render's scene, camera
    // and current sample; without them it emits nothing.
    spectral_value_t& eval_emission(spectral_value_t& out, const surface_hit_t& hit,
                                    render_context_t& context) const override;
    float emitted_power(const wavelength_quadrature_t&) const override { return 1.0f; }
};

class occluded_environment_area_emission_t final : public node_object_t<occluded_environment_area_emission_imp_t> {
public:
    using occluded_environment_area_emission_imp_t = quorvel::occluded_environment_area_emission_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
