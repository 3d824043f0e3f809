// HeterogeneousMedium: a volume whose density changes from point to point (clouds, smoke), read from a
// volume-grid node, with an albedo that may vary in space. Distances are sampled from the density along
// the ray itself, so a scattering event weighs the albedo and a passing event 1.
#pragma once

#include <cstdint>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/media/density_grid.h"
#include "core/media/medium.h"
#include "core/media/phase_function.h"
#include "core/values/evaluation.h"

namespace quorvel {

// ln(10 000): an optical depth beyond it counts as opaque.
constexpr float opaque_optical_depth = 9.2103405f;

class heterogeneous_medium_imp_t final : public node_t<heterogeneous_medium_imp_t, i_medium_t, api::i_medium_t> {
public:
    enum plug_index_t : std::int32_t {
        density_plug,
        albedo_plug,
        density_scale_plug,
        eta_plug,
        phase_function_plug,
        precedence_plug
    };

    explicit heterogeneous_medium_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;

    spectral_value_t index_of_refraction(const render_context_t& context) const override;
    std::int32_t get_precedence() const override { return precedence_; }
    spectral_value_t transmittance(const ray_t& segment, const render_context_t& context) const override;
    spectral_value_t sample_distance(const ray_t& segment, float u, float& t, bsdf_t*& phase, float& pdf_scatter,
                                     float& pdf_scatter_reverse, float& pdf_pass,
                                     const render_context_t& context) const override;
    spectral_value_t evaluate_segment(const ray_t& segment, float& pdf_scatter_end, float& pdf_scatter_end_reverse,
                                      float& pdf_pass, const render_context_t& context) const override;

    float density_scale() const { return density_scale_; }

private:
    // The segment's transmittance: 0 once its optical depth passes the opaque limit.
    float segment_transmittance(const ray_t& segment, const render_context_t& context) const;
    float density_at(const vector4_t& p, const render_context_t& context) const;

    const i_line_integrable_3d_t* sums_ = nullptr;
    const i_3d_numeric_t* lookup_ = nullptr;
    const i_3d_spectrum_t* albedo_ = nullptr;
    const i_spectrum_t* eta_ = nullptr;
    const i_phase_function_t* phase_ = nullptr;
    float density_scale_ = 1.0f;
    std::int32_t precedence_ = 1;
};

class heterogeneous_medium_t final : public node_object_t<heterogeneous_medium_imp_t> {
public:
    using heterogeneous_medium_imp_t = quorvel::heterogeneous_medium_imp_t;
    using node_object_t<heterogeneous_medium_imp_t>::node_object_t;
};

} // namespace quorvel
