// HeterogeneousMedium: class data, the cached inputs and the medium operations over the grid's sums.
#include "core/media/heterogeneous_medium.h"

#include <cmath>
#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/media/dielectric_medium.h"
#include "core/media/medium_math.h"
#include "core/media/medium_plugs.h"
#include "core/volumes/grid_interfaces.h"
#include "core/values/float.h"
#include "core/values/int.h"
#include "core/values/rgb_color.h"

namespace quorvel {

namespace {

// Makes a new float VDB grid node on each call; the density plug below names this function as its
// default source, so a medium that nobody connected still has a grid to read.
iface::iptr<api::i_node1_t> default_grid()
{
    iface::iptr<api::i_node1_t> node;
    make_vdb_grid_float_node(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

// A density from a grid: negative, NaN and infinite values read as 0 and the largest float.
float held_density(float density) { return held_coefficient(density); }

} // namespace

// Each plug entry carries its plug_index_t value, the same number on_plug_update switches on, so
// an entry and its case must change together.
const node_class_data_t& heterogeneous_medium_imp_t::class_data()
{
    // Built once, on the first call, and shared by reference after that.
    static const node_class_data_t data([] {
        iface::any_map scale_info = density_scale_plug_info("Convenience scale factor applied to density.");
        return node_class_description_t{
            api::clsids::HeterogeneousMedium,
            node_class_info(api::clsids::HeterogeneousMedium, answered_interfaces()),
            "Heterogeneous medium whose properties change in space. It can be used to render, among others, "
            "clouds, smoke, etc.",
            {},
            {
                {density_plug, "density", {iids::i_line_integrable_3d_t, iids::i_3d_numeric_t}, false, &default_grid,
                 medium_plug_info("Density", "The spacially varying desity of the medium.")},
                {albedo_plug, "albedo", {iids::i_3d_spectrum_t}, false,
                 rgb_spectrum_t::default_source_scaled(1.0f, sml::float3{1.0f, 1.0f, 1.0f}),
                 medium_plug_info("Albedo",
                           "The albedo of the medium: sigma_s / sigma_t, i.e the probability that light is scattered "
                           "divided by the probability that light is transmitted while traveling through the "
                           "medium. In practice, it is the color of the medium.")},
                {density_scale_plug, "density scale", {iids::i_float_t}, false, float_t::default_source(1.0f),
                 std::move(scale_info)},
                {eta_plug, "eta", {iids::i_spectrum_t}, false, float_t::default_source(1.0f),
                 medium_plug_info("Index", "Index of refraction of the medium.")},
                {phase_function_plug, "phase function", {iids::i_phase_function_t}, false, &default_phase_function,
                 medium_plug_info("Phase Function", "Function used to compute the direction of light when it is scattered "
                                             "by a particle in the medium.")},
                {precedence_plug, "precedence", {iids::i_int_t}, false, int_t::default_source(10),
                 precedence_plug_info()},
            }};
    }());
    return data;
}

// Copies what the rendering methods need out of the plug's source, so they can stay const and
// never walk the plugs. The cached interfaces are plain pointers that hold no reference: a source
// must outlive its use here, and a changed connection needs an update before the next query.
void heterogeneous_medium_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                                api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    // Both views come from the one plug and are refreshed together, so the line sums and the point
    // lookups describe the same grid.
    case density_plug:
        sums_ = source_as<i_line_integrable_3d_t>(density_plug);
        lookup_ = source_as<i_3d_numeric_t>(density_plug);
        break;
    case albedo_plug:
        albedo_ = source_as<i_3d_spectrum_t>(albedo_plug);
        break;
    // The value is copied, so a change in the source shows only after an update, and without a
    // source the former scale stays. The scale is also a divisor in segment_transmittance and
    // sample_distance, hence the lower limit above zero.
    case density_scale_plug:
        if (const i_float_t* source = source_as<i_float_t>(density_scale_plug))
            density_scale_ = held_value(source->value(), 1e-6f, 1e9f, 1.0f);
        break;
    case eta_plug:
        eta_ = source_as<i_spectrum_t>(eta_plug);
        break;
    case phase_function_plug:
        phase_ = source_as<i_phase_function_t>(phase_function_plug);
        break;
    // The member starts at 1; the plug's default source replaces that with 10 at the update.
    case precedence_plug:
        if (const i_int_t* source = source_as<i_int_t>(precedence_plug))
            precedence_ = source->value();
        break;
    default:
        break;
    }
}

spectral_value_t heterogeneous_medium_imp_t::index_of_refraction(const render_context_t& context) const
{
    return eta_ ? held_index(eta_->evaluate_reflectance(context)) : spectral_value_t(1.0f);
}

// The result is unscaled: callers multiply it by density_scale_ themselves.
float heterogeneous_medium_imp_t::density_at(const vector4_t& p, const render_context_t& context) const
{
    return lookup_ ? held_density(lookup_->value(point_3d_t{p.x, p.y, p.z}, context)) : 0.0f;
}

float heterogeneous_medium_imp_t::segment_transmittance(const ray_t& segment, const render_context_t& context) const
{
    if (!sums_)
        return 1.0f;
    // The grid sums raw density, so the opaque limit is divided by the scale to match. At scale 4
    // the cutoff is about 2.30, and a sum of 2.5 (optical depth 10) is already opaque.
    const float sum = sums_->integrate(segment, opaque_optical_depth / density_scale_, context);
    // a NaN sum (a grid fed bad values) is opaque rather than NaN at the film
    return std::isnan(sum) ? 0.0f : attenuation(density_scale_, std::fmax(0.0f, sum));
}

spectral_value_t heterogeneous_medium_imp_t::transmittance(const ray_t& segment, const render_context_t& context) const
{
    return spectral_value_t(segment_transmittance(segment, context));
}

// Inverts the transmittance: u gives an optical depth -ln(1 - u), the grid finds the distance at
// which its running sum reaches that depth, and the event is placed there.
spectral_value_t heterogeneous_medium_imp_t::sample_distance(const ray_t& segment, float u, float& t, bsdf_t*& phase,
                                                             float& pdf_scatter, float& pdf_scatter_reverse,
                                                             float& pdf_pass, const render_context_t& context) const
{
    // All outputs are set before the first return; t at the far end with no phase is the answer
    // for a segment that passes.
    phase = nullptr;
    pdf_scatter = pdf_scatter_reverse = pdf_pass = 0.0f;
    t = segment.t_far;
    if (!sums_) {
        pdf_pass = 1.0f;
        return spectral_value_t(1.0f);
    }
    // the optical depth to reach, in density units; NaN or u outside [0, 1) never scatters
    const float depth = u >= 0.0f && u < 1.0f ? -std::log1p(-u) : INFINITY;
    // At scale 0.5, u = 0.5 asks for depth 0.693 and so for a density sum of 1.386.
    const float target = depth / density_scale_;
    float sum = 0.0f, start_density = 0.0f, end_density = 0.0f;
    const float reached = sums_->integrate_to(segment, target, sum, start_density, end_density, context);
    // The NaN test has to come before fmax: fmax(0, NaN) is 0, which would turn a broken sum into
    // a perfectly clear segment.
    sum = std::isnan(sum) ? INFINITY : std::fmax(0.0f, sum);
    const float T = attenuation(density_scale_, sum);
    pdf_pass = T;
    // A return of 0 means the target was not reached. NaN fails both comparisons and infinity the
    // second, so they too are handled as no event.
    if (reached > 0.0f && reached <= FLT_MAX) {
        t = reached;
        const vector4_t p = segment.origin + segment.direction * reached;
        // the transmittance to the event itself: the density integrated to the target
        const float T_event = attenuation(density_scale_, target);
        // T_event equals 1 - u, so u = 0.5 at scale 1 and density 0.5 gives 0.25. It is not T,
        // whose sum may stop at the step before the event. The cap keeps a huge density from
        // making the value infinite.
        pdf_scatter = std::fmin(T_event * density_scale_ * held_density(end_density), FLT_MAX);
        pdf_scatter_reverse = std::fmin(T_event * density_scale_ * held_density(start_density), FLT_MAX);
        phase = phase_ && pdf_scatter > 0.0f ? phase_->create_bsdf(p, context) : nullptr;
        // An event without a phase function carries weight 0 and no scatter density, though t
        // stays at the place reached.
        if (!phase) {
            pdf_scatter = pdf_scatter_reverse = 0.0f;
            return spectral_value_t(0.0f);
        }
        const point_3d_t point{p.x, p.y, p.z};
        return albedo_ ? held_coefficients(albedo_->evaluate_reflectance(point, context)) : spectral_value_t(1.0f);
    }
    // T is 0 when the sum was infinite or NaN; such a segment lets nothing through, so its weight
    // is 0 rather than 1.
    return spectral_value_t(T > 0.0f ? 1.0f : 0.0f);
}

spectral_value_t heterogeneous_medium_imp_t::evaluate_segment(const ray_t& segment, float& pdf_scatter_end,
                                                              float& pdf_scatter_end_reverse, float& pdf_pass,
                                                              const render_context_t& context) const
{
    const float T = segment_transmittance(segment, context);
    // The end densities are point lookups, whereas sample_distance reports the density that
    // integrate_to hands back.
    const auto end_density = [&](float t) {
        return std::fmin(T * density_scale_ * density_at(segment.origin + segment.direction * t, context), FLT_MAX);
    };
    // An infinite end has no point to look up: a zero direction component times infinity would be
    // NaN.
    pdf_scatter_end = std::isfinite(segment.t_far) ? end_density(segment.t_far) : 0.0f;
    pdf_scatter_end_reverse = end_density(segment.t_near);
    pdf_pass = T;
    return spectral_value_t(T);
}

QUORVEL_NODE_CLASS(node_class_of<heterogeneous_medium_t>());

} // namespace quorvel
