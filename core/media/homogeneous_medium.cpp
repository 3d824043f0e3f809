// HomogeneousMedium: class data, the cached inputs and the medium operations over the shared free-flight
// arithmetic.
#include "core/media/homogeneous_medium.h"

#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/media/medium_math.h"
#include "core/media/medium_plugs.h"
#include "core/values/float.h"
#include "core/values/int.h"
#include "core/values/rgb_color.h"

namespace quorvel {

namespace {

// Shared by the defaults of sigma_s and sigma_a, which scale it by 0.01. Equal defaults give an
// albedo of 0.5.
const sml::float3 white{1.0f, 1.0f, 1.0f};

// The sampling settings' ranges.
constexpr float min_density_scale = 1e-6f, max_density_scale = 1e9f;
// The lower bound has to stay above 0: sample_free_flight treats a rate of 0 as a flight that
// never ends, so a fixed density of 0 would never produce an event.
constexpr float min_sampling_density = 1e-5f;

} // namespace

// For sigma_s = 0.6 and sigma_t = 0.8 in every lane the result is 0.75; for sigma_s = 0.1 and
// sigma_t = 1 the albedo of 0.1 is raised to 0.5.
float automatic_sampling_weight(const spectral_value_t& sigma_s, const spectral_value_t& sigma_t)
{
    // the lanes' albedos divided at once, then the largest; a lane that does not attenuate has albedo 0
    spectral_value_t albedo;
    // The quotient is formed even where sigma_t is 0, and select_lane then drops it, so a 0/0 does
    // not reach the maximum.
    for (int i = 0; i < lanes; ++i)
        albedo.lane[i] = select_lane(sigma_t.lane[i] > 0.0f, sigma_s.lane[i] / sigma_t.lane[i], 0.0f);
    // The floor keeps a strongly absorbing medium trying to scatter at least half the time.
    return lane_fmax(0.5f, largest(albedo));
}

// T has to be the attenuation of c.sigma_t over this same s, since the mixture reads it instead of
// computing it again. Neither density includes c.weight; the callers apply it.
flight_densities_t flight_densities(const homogeneous_coefficients_t& c, float s, const spectral_value_t& T)
{
    // The sampler picks each lane with equal probability, so the density of the mixture is the
    // plain average of the lanes' densities. With sigma_t = 0.8 in every lane and s = 1, pdf is
    // 0.8 e^-0.8, about 0.359, and pass is about 0.449.
    if (c.strategy == 0) {
        float pdf = 0.0f, pass = 0.0f;
        for (int i = 0; i < lanes; ++i) {
            pdf += c.sigma_t.lane[i] * T.lane[i];
            pass += T.lane[i];
        }
        return {pdf * (1.0f / lanes), pass * (1.0f / lanes)};
    }
    // With the fixed density the flight does not depend on the lanes, so T is not used here.
    const float e = attenuation(c.density, s);
    return {c.density * e, e};
}

// For callers that have no transmittance at hand; it computes T and leaves the rest to the
// overload above.
flight_densities_t flight_densities(const homogeneous_coefficients_t& c, float s)
{
    return flight_densities(c, s, attenuation(c.sigma_t, s));
}

// Repeats the density arithmetic of sample_free_flight for a given length. The two have to change
// together, or a path weighted with these densities no longer matches how its distances were
// drawn.
spectral_value_t homogeneous_segment(const homogeneous_coefficients_t& c, float d, float& pdf_scatter_end,
                                     float& pdf_scatter_end_reverse, float& pdf_pass)
{
    const spectral_value_t T = attenuation(c.sigma_t, d);
    const flight_densities_t at = flight_densities(c, d, T);
    pdf_scatter_end = at.pdf;
    pdf_scatter_end_reverse = 0.0f;
    pdf_pass = at.pass;
    // When every lane is this dark the segment counts as opaque. The outputs keep the densities
    // without c.weight and the reverse density stays 0, just as in the early return of
    // sample_free_flight.
    if (largest(T) < 1e-20f)
        return spectral_value_t(0.0f);
    // An event needs a try first, so its density carries the weight. Passing happens either
    // without a try or with a try that flies beyond d: for weight 0.8 and a pass value of 0.449,
    // pdf_pass is 0.2 + 0.359 = 0.559.
    pdf_scatter_end = pdf_scatter_end_reverse = c.weight * at.pdf;
    pdf_pass = (1.0f - c.weight) + c.weight * at.pass;
    return T;
}

const node_class_data_t& homogeneous_medium_imp_t::class_data()
{
    // The lambda runs once, on the first call. It gives scale_info a name so that the finished map
    // can be moved into its plug entry.
    static const node_class_data_t data([] {
        iface::any_map scale_info = density_scale_plug_info("Convenience scale factor applied to sigma_s and sigma_a.");
        return node_class_description_t{
            clsids::HomogeneousMedium,
            node_class_info(clsids::HomogeneousMedium, answered_interfaces()),
            "Homogeneous medium in which all parameters are constant throughout the medium. It can be used to "
            "render, among others, fog, haze, etc.",
            {},
            {
                {sigma_s_plug, "sigma_s", {iids::i_spectrum_t}, false, rgb_spectrum_t::default_source_scaled(0.01f, white),
                 medium_plug_info("Sigma_s", "Probability that light is scattered while traveling through the medium.")},
                {sigma_a_plug, "sigma_a", {iids::i_spectrum_t}, false, rgb_spectrum_t::default_source_scaled(0.01f, white),
                 medium_plug_info("Sigma_a", "Probability that light is absorbed while traveling through the medium.")},
                {density_scale_plug, "density scale", {iids::i_float_t}, false, float_t::default_source(1.0f),
                 std::move(scale_info)},
                {eta_plug, "eta", {iids::i_spectrum_t}, false, float_t::default_source(1.0f),
                 medium_plug_info("Index", "Index of refraction of the medium.")},
                {phase_function_plug, "phase function", {iids::i_phase_function_t}, false, &default_phase_function,
                 medium_plug_info("Phase Function", "Function used to compute the direction of light when it is scattered "
                                             "by a particle in the medium.")},
                {sampling_strategy_plug, "sampling strategy", {iids::i_int_t}, false, int_t::default_source(0),
                 medium_plug_info("Sampling Strategy", "Strategy used to sample a scattering event.")},
                {sampling_weight_plug, "sampling weight", {iids::i_float_t}, false, float_t::default_source(0.0f),
                 medium_plug_info("Sampling Weight", "Probability of light being scattered by the medium versus going "
                                              "through it. Set to zero to make it automatic.")},
                {sampling_density_plug, "sampling density", {iids::i_float_t}, false, float_t::default_source(1.0f),
                 medium_plug_info("Sampling Density", "Density used when sampling a point inside the medium.")},
                {precedence_plug, "precedence", {iids::i_int_t}, false, int_t::default_source(10),
                 precedence_plug_info()},
            }};
    }());
    return data;
}

// Refreshes just the member fed by the updated plug, so the medium operations can read members
// without looking up plugs. Each member holds its initial value until its plug's first update.
void homogeneous_medium_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                              api::i_node1_t::update_context_t)
{
    const std::int32_t index = plug->index();
    // The fallback covers a plug whose source does not provide a float.
    const auto number = [&](float fallback) {
        const i_float_t* source = source_as<i_float_t>(index);
        return source ? source->value() : fallback;
    };
    const auto integer = [&](std::int32_t fallback) {
        const i_int_t* source = source_as<i_int_t>(index);
        return source ? source->value() : fallback;
    };
    switch (index) {
    case sigma_s_plug:
        // The spectrum and phase function pointers may be null after this, and each use checks for
        // that.
        sigma_s_ = source_as<i_spectrum_t>(index);
        break;
    case sigma_a_plug:
        sigma_a_ = source_as<i_spectrum_t>(index);
        break;
    case eta_plug:
        eta_ = source_as<i_spectrum_t>(index);
        break;
    case phase_function_plug:
        phase_ = source_as<i_phase_function_t>(index);
        break;
    case density_scale_plug:
        // Out-of-range scales go to the nearest bound and NaN becomes 1: 1e12 is held to 1e9, and
        // -4 to 1e-6.
        density_scale_ = held_value(number(1.0f), min_density_scale, max_density_scale, 1.0f);
        break;
    case sampling_strategy_plug:
        // Any positive number selects the fixed density; 0 and negative numbers select the
        // mixture.
        strategy_ = integer(0) > 0 ? 1 : 0;
        break;
    case sampling_weight_plug:
        // The value 0 survives the hold because coefficients_here reads it as a request for the
        // automatic weight. NaN falls back to 0 and so becomes automatic too.
        weight_ = held_value(number(0.0f), 0.0f, 1.0f, 0.0f);
        break;
    case sampling_density_plug:
        density_ = held_value(number(1.0f), min_sampling_density, FLT_MAX, 1.0f);
        break;
    case precedence_plug:
        // Without an integer source the previous precedence stays. The value is not clamped, so
        // negative ones are kept.
        precedence_ = integer(precedence_);
        break;
    default:
        break;
    }
}

// Has to give the same sigma_t as coefficients_here, with the holds and the sum in the same order.
// Otherwise transmittance would disagree with sample_distance and evaluate_segment.
spectral_value_t homogeneous_medium_imp_t::extinction_here(const render_context_t& context) const
{
    const spectral_value_t s = sigma_s_ ? sigma_s_->evaluate_reflectance(context) : spectral_value_t(0.0f);
    const spectral_value_t a = sigma_a_ ? sigma_a_->evaluate_reflectance(context) : spectral_value_t(0.0f);
    spectral_value_t t;
    for (int i = 0; i < lanes; ++i)
        t.lane[i] = held_coefficient(held_coefficient(a.lane[i] * density_scale_) +
                                     held_coefficient(s.lane[i] * density_scale_));
    return t;
}

// A missing spectrum counts as 0. With sigma_s = 0.6, sigma_a = 0.2, scale 1 and an automatic
// weight, this gives sigma_t = 0.8 and weight 0.75.
homogeneous_coefficients_t homogeneous_medium_imp_t::coefficients_here(const render_context_t& context) const
{
    homogeneous_coefficients_t c;
    const spectral_value_t s = sigma_s_ ? sigma_s_->evaluate_reflectance(context) : spectral_value_t(0.0f);
    const spectral_value_t a = sigma_a_ ? sigma_a_->evaluate_reflectance(context) : spectral_value_t(0.0f);
    for (int i = 0; i < lanes; ++i) {
        c.sigma_s.lane[i] = held_coefficient(s.lane[i] * density_scale_);
        // The sum uses the sigma_s already held, so the lane's sigma_s and sigma_t stay consistent
        // with each other.
        c.sigma_t.lane[i] = held_coefficient(held_coefficient(a.lane[i] * density_scale_) + c.sigma_s.lane[i]);
    }
    c.weight = weight_ != 0.0f ? weight_ : automatic_sampling_weight(c.sigma_s, c.sigma_t);
    c.strategy = strategy_;
    c.density = density_;
    return c;
}

spectral_value_t homogeneous_medium_imp_t::extinction(const render_context_t& context) const
{
    return extinction_here(context);
}

homogeneous_coefficients_t homogeneous_medium_imp_t::coefficients(const render_context_t& context) const
{
    return coefficients_here(context);
}

spectral_value_t homogeneous_medium_imp_t::index_of_refraction(const render_context_t& context) const
{
    // The density scale does not apply to the index; without a source it is 1.
    return eta_ ? eta_->evaluate_reflectance(context) : spectral_value_t(1.0f);
}

spectral_value_t homogeneous_medium_imp_t::transmittance(const ray_t& segment, const render_context_t& context) const
{
    // Depends on the extinction alone, so the sampling strategy, weight and density have no
    // influence here.
    return attenuation(extinction_here(context), segment_length(segment.t_near, segment.t_far));
}

spectral_value_t homogeneous_medium_imp_t::sample_distance(const ray_t& segment, float u, float& t, bsdf_t*& phase,
                                                           float& pdf_scatter, float& pdf_scatter_reverse,
                                                           float& pdf_pass, const render_context_t& context) const
{
    // Cleared first, so a null phase on return means that the flight did not scatter or that no
    // function could be made.
    phase = nullptr;
    const homogeneous_coefficients_t c = coefficients_here(context);
    const float d = segment_length(segment.t_near, segment.t_far);
    vector4_t p{};
    // Besides answering the test, the lambda leaves the event's position in p for create_bsdf
    // below. The sampler calls it before it can set f.scatter, so p is filled whenever it is read.
    // The comparison is exact: from a coordinate of 1000, a step of 1e-5 is lost in float rounding
    // and the point is still the origin.
    const free_flight_t f = sample_free_flight(c, d, u, [&](float s) {
        p = segment.origin + segment.direction * (segment.t_near + s);
        return p.x == segment.origin.x && p.y == segment.origin.y && p.z == segment.origin.z;
    });
    // A full passage returns t_far itself, not a sum that could round away from it. An event that
    // fell on the origin still returns its own short distance, with no phase function.
    t = f.s < d ? segment.t_near + f.s : segment.t_far;
    if (f.scatter) {
        phase = phase_ ? phase_->create_bsdf(p, context) : nullptr;
        if (!phase) {
            // nothing to scatter with: the event ends the path rather than being counted as passing
            pdf_scatter = pdf_scatter_reverse = pdf_pass = 0.0f;
            return spectral_value_t(0.0f);
        }
    }
    pdf_scatter = f.pdf_scatter;
    pdf_scatter_reverse = f.pdf_scatter_reverse;
    pdf_pass = f.pdf_pass;
    return f.weight;
}

spectral_value_t homogeneous_medium_imp_t::evaluate_segment(const ray_t& segment, float& pdf_scatter_end,
                                                            float& pdf_scatter_end_reverse, float& pdf_pass,
                                                            const render_context_t& context) const
{
    // Uses the same coefficients and segment length as sample_distance, so the reported densities
    // match those of a sampled flight.
    return homogeneous_segment(coefficients_here(context), segment_length(segment.t_near, segment.t_far),
                               pdf_scatter_end, pdf_scatter_end_reverse, pdf_pass);
}

// Registers the class in the table, where nodes are created by class id.
QUORVEL_NODE_CLASS(node_class_of<homogeneous_medium_t>());

} // namespace quorvel
