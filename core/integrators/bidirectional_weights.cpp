// The bidirectional weights: the power heuristic over every strategy that could have made a joined path,
// summed in double precision by handing the path's vertices from one side to the other one at a time.
#include <cmath>

#include "core/integrators/bidirectional_factory.h"
#include "core/integrators/bidirectional_helpers.h"
#include "core/scattering/bsdf.h"

namespace quorvel {

namespace {

// An event holds the flags drawn at the vertex before it, so whether vertex k is singular is read
// from event k + 1.
bool singular(const path_event_t& event) { return (event.flags_prev & lobe_flags::singular) != 0; }

double squared(double x) { return x * x; }

// The quotient as a float; 0 where it is not a finite number.
float quotient(double own, double sum)
{
    // Two zero densities give a NaN, which would spoil the pixel's sum; such a path gets weight 0.
    const double w = own / sum;
    return std::isfinite(w) ? static_cast<float>(w) : 0.0f;
}

} // namespace

// Moves the join towards the camera, handing eye vertex k to the light subpath and adding the
// squared density of that strategy to the sum. Here h is the density of the grown light side, prev
// tells whether the vertex last handed over is singular, and depth is the light side's index for
// the vertex first handed over.
double bidirectional_integrator_instance_t::light_side_walk(double sum, double h, bool prev, std::int32_t first,
                                                            std::int32_t depth, std::int32_t limit, double r_first,
                                                            const double* r_second) const
{
    // a vertex is handed only at a depth its side's subpath can hold: any other term would count a
    // strategy that never runs and darken the weights of paths near the length limits
    for (std::int32_t k = first; depth + (first - k) < limit;) {
        double r = 0.0;
        if (k == first) {
            // The first two factors depend on the join's own directions, so the caller supplies
            // them; from there on the densities stored by walk() hold. Without r_second the stored
            // ones begin one vertex earlier.
            r = r_first;
        } else if (k == first - 1 && r_second) {
            r = *r_second;
        } else {
            const path_event_t& event = eye_.events[static_cast<std::size_t>(k + 1)];
            // Light-side index of vertex k + 1, from which k would be reached. With depth 1, first
            // 3 and k = 1 it is 2, so roulette counts if it starts at 2 or before.
            const std::int32_t depth_after = depth + (first - (k + 1));
            r = event.pdf_rev * (depth_after >= settings_.light_roulette_start ? event.rr_rev : 1.0f);
        }
        h *= r;
        --k;
        // The light subpath has taken the camera vertex too. No eye vertex is left to multiply by,
        // and no join has to be possible.
        if (k < 0)
            return sum + squared(h);
        const bool c = singular(eye_.events[static_cast<std::size_t>(k + 1)]);
        // A join needs both its ends to scatter into more than a single direction, so one singular
        // end drops the term; h is still carried on for later ones.
        if (!c && !prev)
            sum += squared(h * eye_.vertices[static_cast<std::size_t>(k)].pdf_fwd);
        prev = c;
    }
    return sum;
}

// The mirror of light_side_walk: light vertices go to the eye subpath until it reaches the light
// by itself. It begins with prev false, as the vertex that ends a join is not treated as singular.
double bidirectional_integrator_instance_t::eye_side_walk(double sum, double h, std::int32_t first, std::int32_t depth,
                                                          double r_first, double r_second) const
{
    const double n = static_cast<double>(settings_.light_samples);
    bool prev = false;
    for (std::int32_t k = first; depth + (first - k) < settings_.max_eye_length;) {
        double r = 0.0;
        if (k == first) {
            r = r_first;
        } else if (k == first - 1) {
            r = r_second;
        } else {
            const path_event_t& event = light_.events[static_cast<std::size_t>(k + 1)];
            const std::int32_t depth_after = depth + (first - (k + 1));
            r = event.pdf_rev * (depth_after >= settings_.eye_roulette_start ? event.rr_rev : 1.0f);
        }
        h *= r;
        --k;
        if (k < 0)
            return sum + squared(h);
        const bool c = singular(light_.events[static_cast<std::size_t>(k + 1)]);
        if (!c && !prev) {
            // Two strategies join at the light's start: the start as drawn, and the light samples.
            // Each sample counts as a strategy of its own, so n multiplies the square: densities
            // 0.5 and 1 with n = 2 and h = 2 give (0.25 + 2) * 4 = 9.
            if (k == 0)
                sum += (squared(light_.vertices[0].pdf_fwd) + n * squared(light_start_pdf_)) * squared(h);
            else
                sum += squared(h * light_.vertices[static_cast<std::size_t>(k)].pdf_fwd);
        }
        prev = c;
    }
    return sum;
}

// Density per area with which a light subpath arriving at y would go on to the eye vertex before
// it. The depth is the index y would have in that subpath. A point camera's zeroed g_prev makes
// the result 0 at s = 1.
double bidirectional_integrator_instance_t::reverse_at_eye_end(const join_t& join, std::int32_t depth,
                                                               render_context_t& context) const
{
    float pdf = 0.0f;
    const spectral_value_t value =
        join.y->bsdf->eval_adjoint_pdf(join.to_light, join.y->wo, lobe_flags::all, pdf, context);
    double r = static_cast<double>(pdf) * eye_.events[static_cast<std::size_t>(join.s)].g_prev;
    if (depth >= settings_.light_roulette_start)
        r *= roulette_factor(value, pdf, context);
    return r;
}

// The same from the other side: an eye subpath arriving at z goes on to the light vertex before
// it, so the direction is turned round and the forward evaluation is used.
double bidirectional_integrator_instance_t::reverse_at_light_end(const join_t& join, std::int32_t depth,
                                                                 render_context_t& context) const
{
    float pdf = 0.0f;
    const spectral_value_t value = join.z->bsdf->eval_pdf(-join.to_light, join.z->wo, lobe_flags::all, pdf, context);
    double r = static_cast<double>(pdf) * light_.events[static_cast<std::size_t>(join.t)].g_prev;
    if (depth >= settings_.eye_roulette_start)
        r *= roulette_factor(value, pdf, context);
    return r;
}

double bidirectional_integrator_instance_t::eye_continuation(const join_t& join, double py) const
{
    // the eye subpath going on from y to the light point, as eye vertex s + 1
    if (join.s + 1 >= settings_.max_eye_length)
        return 0.0;
    const double rho0 = join.s >= settings_.eye_roulette_start ? static_cast<double>(join.rho_eye) * join.roulette : 1.0;
    return squared(static_cast<double>(join.cos_light) * join.pdf_eye * py * rho0 / join.d2);
}

// Weight of an eye subpath that hit the light at vertex s. In the sum, e stands where a light
// start's density goes, and o is turned into an area density by g_prev.
float bidirectional_integrator_instance_t::emitted_weight(std::int32_t s, float e, float o, float rho_light,
                                                          render_context_t& context) const
{
    if (s == 1)
        return 1.0f;
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    const path_vertex_t& before = eye_.vertices[static_cast<std::size_t>(s - 1)];
    const path_event_t& event = eye_.events[static_cast<std::size_t>(s)];
    const double own = squared(y.pdf_fwd);
    double sum = own;
    const bool c = singular(event);
    // If the vertex before the light is singular, neither a light sample nor a drawn start could
    // have been joined to it, so both terms are left out.
    if (!c) {
        const double direct = emitter_point_pdf(y.hit, &before.hit, context);
        sum += settings_.light_samples * squared(before.pdf_fwd * direct);
    }
    if (settings_.max_light_length > 0) {
        if (!c)
            sum += squared(static_cast<double>(e) * before.pdf_fwd);
        double r = static_cast<double>(o) * event.g_prev;
        if (settings_.light_roulette_start <= 0)
            r *= rho_light;
        sum = light_side_walk(sum, e, c, s - 1, 1, settings_.max_light_length, r, nullptr);
    }
    return quotient(own, sum);
}

// Weight of joining eye vertex y to the light start as drawn. With e = 2, a direct density of 1,
// one light sample and py = 3, own is 36 and the sum begins at (1 + 4) * 9 = 45, so the weight is
// at most 0.8.
float bidirectional_integrator_instance_t::light_start_weight(const join_t& join, float direct_density,
                                                              render_context_t& context) const
{
    const double e = join.z->pdf_fwd;
    const double py = join.y->pdf_fwd;
    const double own = squared(e * py);
    double sum = (settings_.light_samples * squared(direct_density) + squared(e)) * squared(py);
    double r = static_cast<double>(join.cos_eye) * join.pdf_light / join.d2;
    if (settings_.light_roulette_start <= 0)
        r *= static_cast<double>(join.rho_light) * join.roulette;
    const double second = reverse_at_eye_end(join, 1, context);
    sum = light_side_walk(sum, e, false, join.s, 1, settings_.max_light_length, r, &second);
    sum += eye_continuation(join, py);
    return quotient(own, sum);
}

float bidirectional_integrator_instance_t::light_sample_weight(const join_t& join, float area_density,
                                                               float start_density, render_context_t& context) const
{
    const double py = join.y->pdf_fwd;
    const double own = squared(static_cast<double>(area_density) * py);
    // The same strategies as in light_start_weight, only with the light sample as the one being
    // weighed; own is one of the light_samples equal terms.
    double sum = (settings_.light_samples * squared(area_density) + squared(start_density)) * squared(py);
    double r = static_cast<double>(join.cos_eye) * join.pdf_light / join.d2;
    if (settings_.light_roulette_start <= 0)
        r *= join.roulette;
    const double second = reverse_at_eye_end(join, 1, context);
    sum = light_side_walk(sum, start_density, false, join.s, 1, settings_.max_light_length, r, &second);
    sum += eye_continuation(join, py);
    return quotient(own, sum);
}

// Weight of a join between two inner vertices. One sum runs through both walks: first y and the
// eye vertices before it go to the light side, then z and the light vertices before it go to the
// eye side.
float bidirectional_integrator_instance_t::vertex_weight(const join_t& join, render_context_t& context) const
{
    const double pz = join.z->pdf_fwd;
    const double py = join.y->pdf_fwd;
    const double own = squared(pz * py);
    double sum = own;
    double r = static_cast<double>(join.cos_eye) * join.pdf_light / join.d2;
    // The step from z to y has the depth of z, so roulette applies from t; in the other direction
    // it applies from s.
    if (join.t >= settings_.light_roulette_start)
        r *= static_cast<double>(join.rho_light) * join.roulette;
    const double second = reverse_at_eye_end(join, join.t + 1, context);
    sum = light_side_walk(sum, pz, false, join.s, join.t + 1, settings_.max_light_length, r, &second);
    double q = static_cast<double>(join.cos_light) * join.pdf_eye / join.d2;
    if (join.s >= settings_.eye_roulette_start)
        q *= static_cast<double>(join.rho_eye) * join.roulette;
    sum = eye_side_walk(sum, py, join.t, join.s + 1, q, reverse_at_light_end(join, join.s + 1, context));
    return quotient(own, sum);
}

// Here y is the camera itself, so apart from the light reaching the lens there is nothing to hand
// to the light side, and light vertices alone move over to the eye.
float bidirectional_integrator_instance_t::camera_weight(const join_t& join, render_context_t& context) const
{
    const double pz = join.z->pdf_fwd;
    const double py = join.y->pdf_fwd;
    const double own = squared(pz * py);
    double sum = own;
    if (join.t + 1 < settings_.max_light_length) {
        // the light subpath continuing from the light end onto the lens, which a point lens never allows
        const double reach = record_flags(join.y->hit) & shading_record_t::point_flag ? 0.0 : join.pdf_light;
        const double rho = join.t >= settings_.light_roulette_start ? static_cast<double>(join.rho_light) * join.roulette : 1.0;
        sum += squared(pz * join.cos_eye * reach * rho / join.d2);
    }
    double q = static_cast<double>(join.cos_light) * join.pdf_eye / join.d2;
    if (settings_.eye_roulette_start <= 0)
        q *= static_cast<double>(join.rho_eye) * join.roulette;
    sum = eye_side_walk(sum, py, join.t, 1, q, reverse_at_light_end(join, 1, context));
    return quotient(own, sum);
}

} // namespace quorvel
