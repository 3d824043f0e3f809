// The bidirectional integrator's render-time factory and per-thread instance: each camera sample walks a
// light subpath and an eye subpath, then joins every pair of their vertices, weighing each join by the
// power heuristic over all the ways the same path could have been made.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/integrators/integrator_factory.h"
#include "core/scene/hit.h"

namespace quorvel {

class bsdf_t;
struct camera_sample_t;

// The node's settings in the order the factory takes them.
struct bidirectional_settings_t {
    std::int32_t max_eye_length = 8;
    std::int32_t max_light_length = 8;
    std::int32_t max_combined_length = 8;
    std::int32_t eye_roulette_start = 2;
    std::int32_t light_roulette_start = 2;
    float epsilon = 1.52587890625e-05f; // 2^-16
    std::int32_t light_samples = 1;
    float specular_clamping = 1.0f;
    float secondary_clamping = 1.0f;
};

// The twelve sample arrays, as request indices; -1 until requested.
struct bidirectional_arrays_t {
    std::int32_t eye_direction_2d = -1;   // 1: eye sampling j >= 1
    std::int32_t eye_lobe_1d = -1;        // 2
    std::int32_t eye_roulette_1d = -1;    // 3
    std::int32_t eye_evaluation_1d = -1;  // 4: one number per eye vertex for the joins
    std::int32_t light_start_2d = -1;     // 5: second coordinate starts the light point
    std::int32_t light_start_1d = -1;     // 6: picks the emitter
    std::int32_t light_direction_2d = -1; // 7: light sampling j
    std::int32_t light_lobe_1d = -1;      // 8
    std::int32_t light_roulette_1d = -1;  // 9
    std::int32_t light_evaluation_1d = -1; // 10: one number per light vertex for the joins
    std::int32_t light_pick_2d = -1;      // 11: the pass's light picks
    std::int32_t light_pick_1d = -1;      // 12
};

// A material-table flag: the vertex is never joined to the other subpath. No geometry sets it yet.
constexpr std::uint32_t no_connection_flag = 8;

// One stored vertex of a subpath.
struct alignas(32) path_vertex_t {
    // start weight times every forward weight before this vertex; not this vertex's own scattering
    spectral_value_t throughput;
    surface_hit_t hit;
    const bsdf_t* bsdf = nullptr;
    // cumulative forward density of the subpath up to and including this vertex, in area measure
    float pdf_fwd = 0.0f;
    // towards the previous vertex; the geometric normal for vertex 0
    vector4_t wo;
    bool all_specular = true;
    // eye side: the smallest direction density of the samplings before this vertex
    float min_pdf = 3.4028235e38f;
    // position_error_bound(hit.P), made once as the vertex is stored: every join at it asks it (the
    // deprecated kernel leaves it unset)
    float position_error = 0.0f;
};

// Vertex k's record of the edge from vertex k-1 and of the sampling made at vertex k.
struct path_event_t {
    float pdf_rev = 0.0f;        // area density of vertex k-1 when made from vertex k
    float rr_rev = 0.0f;         // the reverse roulette factors at vertex k and the pass-throughs before it
    float g_prev = 0.0f;         // |cos| at vertex k-1 over the squared edge length
    std::int32_t flags_prev = 0; // lobe flags of the sampling at vertex k-1
    std::int32_t label_slot = 0; // index into the subpath's labels
};

// One side's records for one camera sample; storage of the instance, sized once for the longest subpath.
struct subpath_t {
    std::int32_t count = 0;
    line_vector<path_vertex_t> vertices;
    line_vector<path_event_t> events;
    line_vector<label_t> labels; // one per sampling, pass-throughs included
    void reserve(std::int32_t max_length);
};

class bidirectional_integrator_factory_t final : public integrator_factory_base_t {
public:
    // The lengths are held to 1..1024, the light samples to 0..1024 and the clamps to their ranges.
    bidirectional_integrator_factory_t(iface::i_unknown_t* controller, const bidirectional_settings_t& settings);

    // "eye" (weight-normalised), then "light" (splats).
    void declare_film_layers(std::vector<film_layer_t>& layers) override;
    void request_sample_arrays() override;
    // Throws std::logic_error before `prepare`.
    i_integrator_instance_t* create_instance() override;

    const bidirectional_settings_t& settings() const { return settings_; }
    const bidirectional_arrays_t& arrays() const { return arrays_; }

private:
    std::int32_t light_sample_count() const override { return settings_.light_samples; }

    bidirectional_settings_t settings_;
    bidirectional_arrays_t arrays_;
};

class bidirectional_integrator_instance_t final : public integrator_instance_base_t {
public:
    explicit bidirectional_integrator_instance_t(const bidirectional_integrator_factory_t& factory);

    void trace_sample(film_sample_list_t& samples, render_context_t& context) override;

    // The two halves of trace_sample; false when the light start failed and the sample adds nothing.
    bool trace_light_subpath(render_context_t& context);
    void trace_eye_subpath(render_context_t& context);
    // The density with which sampling the light from light vertex 1 makes light vertex 0.
    float light_start_pdf(const subpath_t& light, render_context_t& context) const;
    void connect_subpaths(film_sample_list_t& samples, render_context_t& context);

    const subpath_t& eye_path() const { return eye_; }
    const subpath_t& light_path() const { return light_; }
    float light_start_density() const { return light_start_pdf_; }

private:
    struct walk_t;
    void walk(subpath_t& path, const walk_t& walk, render_context_t& context);
    void prepare_walk(render_context_t& context) const;

    // The strategies: a join of eye vertex s and light vertex t (t = -1: none, t = 0: the light start).
    void add_emitted(std::int32_t s, render_context_t& context);
    void connect_light_start(std::int32_t s, render_context_t& context);
    void sample_lights(std::int32_t s, render_context_t& context);
    void connect_vertices(std::int32_t s, std::int32_t t, render_context_t& context);
    void connect_to_camera(std::int32_t t, film_sample_list_t& samples, render_context_t& context);

    // Transmittance of the join from `a` to `b` (in `join_direction`) through straight pass-through surfaces,
    // each fed to the accumulator; `roulette` gathers their roulette factors. All lanes zero when blocked.
    // The errors are the ends' position error bounds, 0 for an end that is no surface.
    spectral_value_t shadow_transmittance(const surface_hit_t& a, float a_error, const surface_hit_t& b,
                                          float b_error, const vector4_t& join_direction, float& roulette,
                                          render_context_t& context);
    // The accumulator moves of light vertices t-1 .. 0 and the pass-throughs between them.
    void move_light_events(std::int32_t t);
    // The pick probability of an emitter point times what `position_pdf` gives for its emitter; 0 without one.
    float emitter_point_pdf(const surface_hit_t& point, const surface_hit_t* receiver, render_context_t& context) const;
    float eye_number(std::int32_t s, const render_context_t& context) const;
    float light_number(std::int32_t t, const render_context_t& context) const;

    // The weights, summed in double precision.
    struct join_t;
    // The light side takes over eye vertices first, first-1, ... 0; `depth` is the first one's depth on
    // the light side; a vertex is handed only at a depth below `limit`; r_first (and r_second, when given)
    // the densities of the first two handed vertices.
    double light_side_walk(double sum, double h, bool prev, std::int32_t first, std::int32_t depth, std::int32_t limit,
                           double r_first, const double* r_second) const;
    // The eye side takes over light vertices first, first-1, ... 0.
    double eye_side_walk(double sum, double h, std::int32_t first, std::int32_t depth, double r_first,
                         double r_second) const;
    // The density with which the light side, arriving from the join, makes eye vertex s-1 from s.
    // The term of the eye subpath going on from the join's eye end to hit the light point; 0 past its limit.
    double eye_continuation(const join_t& join, double py) const;
    double reverse_at_eye_end(const join_t& join, std::int32_t depth, render_context_t& context) const;
    double reverse_at_light_end(const join_t& join, std::int32_t depth, render_context_t& context) const;
    float emitted_weight(std::int32_t s, float e, float o, float rho_light, render_context_t& context) const;
    float light_start_weight(const join_t& join, float direct_density, render_context_t& context) const;
    float light_sample_weight(const join_t& join, float area_density, float start_density,
                              render_context_t& context) const;
    float vertex_weight(const join_t& join, render_context_t& context) const;
    float camera_weight(const join_t& join, render_context_t& context) const;

    bidirectional_settings_t settings_;
    bidirectional_arrays_t arrays_;
    float secondary_bound_;
    std::int32_t pixel_count_;
    // the factory's `shadows_blocked` for the pass
    bool shadows_blocked_;
    subpath_t eye_;
    subpath_t light_;
    float light_start_pdf_ = 0.0f;
    bool straight_camera_ray_ = true;
};

// The distance to the float 128 steps above |x|, held to [1e-9, 0.1]: how far a computed coordinate may be off.
// Inline: every connection and every walk step asks it for several points.
inline float step_error_128(float x)
{
    std::uint32_t bits = 0;
    const float a = std::fabs(x);
    std::memcpy(&bits, &a, sizeof bits);
    bits += 128;
    float above = 0.0f;
    std::memcpy(&above, &bits, sizeof above);
    const float error = std::fabs(above - a);
    // not a number (or the step past the largest float) counts as the largest error
    return error >= 1e-9f ? (error <= 0.1f ? error : 0.1f) : (std::isnan(error) ? 0.1f : 1e-9f);
}

// The largest step_error_128 of a position's three coordinates.
inline float position_error_bound(const vector4_t& point)
{
    return std::max(step_error_128(point.x), std::max(step_error_128(point.y), step_error_128(point.z)));
}

} // namespace quorvel
