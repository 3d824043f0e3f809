// The older bidirectional integrators that stored projects still name, "BidirectionalIntegrator-Deprecated"
// and "BidirectionalIntegrator11-Deprecated": one kernel for both. Each camera sample walks a light subpath
// from one picked emitter and an eye subpath from the camera, joins them by every strategy up to the
// combined length, splits each join's ends into diffuse and glossy parts for the light-path outputs and
// weighs each by the power heuristic. Paths whose events are "C<.>*SDS<.>*L" add nothing.
#pragma once

#include <cstdint>

#include "core/integrators/bidirectional_factory.h"
#include "core/integrators/integrator_factory.h"
#include "core/integrators/integrator_node.h"
#include "core/values/bool.h"
#include "core/values/float.h"
#include "core/values/int.h"

namespace quorvel {

// The settings in the order the factory takes them.
struct bidirectional1_settings_t {
    std::int32_t max_eye_length = 8;   // bounces; the eye subpath holds one vertex more
    std::int32_t max_light_length = 8; // vertices, the emitter point included
    std::int32_t max_combined_length = 8;
    std::int32_t eye_roulette_start = 2;
    std::int32_t light_roulette_start = 2;
    float epsilon = 1.52587890625e-05f; // 2^-16
    bool use_direct_lighting = true;
};

// The settings as a factory holds them: the eye length to 0..1024, the light and combined lengths to
// 1..1024, so that no subpath outgrows what the instance reserves.
bidirectional1_settings_t held_settings(bidirectional1_settings_t settings);

// The node base of both classes: the factory they make from their settings. `Class` supplies
// `class_data()` and `settings()`, its inputs read as it reads them (the initial settings for an input not
// yet cached). Both list the application's integrator marker but do not answer it, as they always have.
template <class Class>
class bidirectional_integrator1_imp_t : public node_t<Class, i_integrator_t> {
public:
    using node_t<Class, i_integrator_t>::node_t;
    iface::iptr<i_integrator_factory_t> create_factory() override;
};

// BidirectionalIntegrator-Deprecated: the three lengths, "use direct lighting" and "epsilon".
class bidirectional_integrator10_imp_t final : public bidirectional_integrator1_imp_t<bidirectional_integrator10_imp_t> {
public:
    using bidirectional_integrator1_imp_t::bidirectional_integrator1_imp_t;
    static const node_class_data_t& class_data();
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    bidirectional1_settings_t settings() const;

private:
    // No references: the plugs' connections keep the sources alive.
    const i_int_t* max_eye_length_ = nullptr;
    const i_int_t* max_light_length_ = nullptr;
    const i_int_t* max_combined_length_ = nullptr;
    const i_bool_t* use_direct_lighting_ = nullptr;
    const i_float_t* epsilon_ = nullptr;
};

class bidirectional_integrator10_t final : public node_object_t<bidirectional_integrator10_imp_t> {
public:
    using bidirectional_integrator10_imp_t = quorvel::bidirectional_integrator10_imp_t;
    using node_object_t::node_object_t;
};

// BidirectionalIntegrator11-Deprecated: one "max path length" for all three lengths.
class bidirectional_integrator11_imp_t final : public bidirectional_integrator1_imp_t<bidirectional_integrator11_imp_t> {
public:
    using bidirectional_integrator1_imp_t::bidirectional_integrator1_imp_t;
    static const node_class_data_t& class_data();
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    bidirectional1_settings_t settings() const;

private:
    const i_int_t* max_path_length_ = nullptr;
};

class bidirectional_integrator11_t final : public node_object_t<bidirectional_integrator11_imp_t> {
public:
    using bidirectional_integrator11_imp_t = quorvel::bidirectional_integrator11_imp_t;
    using node_object_t::node_object_t;
};

// The ten sample arrays, as request indices; -1 until requested.
struct bidirectional1_arrays_t {
    std::int32_t eye_direction_2d = -1;   // eye vertex k >= 1 at element k - 1
    std::int32_t eye_lobe_1d = -1;        // eye vertex k >= 1 at element k - 1
    std::int32_t eye_roulette_1d = -1;    // eye vertex k at element k
    std::int32_t light_start_2d = -1;     // its second number starts the light point
    std::int32_t light_start_1d = -1;     // picks the emitter of the light subpath
    std::int32_t light_direction_2d = -1; // light vertex k at element k
    std::int32_t light_lobe_1d = -1;
    std::int32_t light_roulette_1d = -1;
    std::int32_t direct_pick_2d = -1; // the emitter sampled directly from eye vertices
    std::int32_t direct_pick_1d = -1;
};

class bidirectional_integrator1_factory_t final : public integrator_factory_base_t {
public:
    bidirectional_integrator1_factory_t(iface::i_unknown_t* controller, const bidirectional1_settings_t& settings);

    // "eye" (weight-normalised), then "light" (splats).
    void declare_film_layers(std::vector<film_layer_t>& layers) override;
    void request_sample_arrays() override;
    i_integrator_instance_t* create_instance() override;

    const bidirectional1_settings_t& settings() const { return settings_; }
    const bidirectional1_arrays_t& arrays() const { return arrays_; }

private:
    void add_own_rules(AccumAutomata& automaton) override;
    std::int32_t light_sample_count() const override { return 1; }

    bidirectional1_settings_t settings_;
    bidirectional1_arrays_t arrays_;
};

class bidirectional_integrator1_instance_t final : public integrator_instance_base_t {
public:
    explicit bidirectional_integrator1_instance_t(const bidirectional_integrator1_factory_t& factory);

    void trace_sample(film_sample_list_t& samples, render_context_t& context) override;

    const subpath_t& eye_path() const { return eye_; }
    const subpath_t& light_path() const { return light_; }
    bool direct_mode() const { return direct_mode_; }
    float light_start_density() const { return light_start_pdf_; }

private:
    struct walk_t;
    struct end_t;
    // The light subpath; false when no emitter could start it.
    bool trace_light_subpath(render_context_t& context);
    void trace_eye_subpath(render_context_t& context);
    void walk(subpath_t& path, const walk_t& walk, render_context_t& context);
    float light_start_pdf(render_context_t& context) const;
    void connect_subpaths(film_sample_list_t& samples, render_context_t& context);

    void add_emitted(std::int32_t s, render_context_t& context);
    void connect_light_start(std::int32_t s, render_context_t& context);
    void sample_light_start(std::int32_t s, render_context_t& context);
    void connect_vertices(std::int32_t s, std::int32_t t, render_context_t& context);
    void connect_to_camera(std::int32_t t, film_sample_list_t& samples, render_context_t& context);

    // The four diffuse and glossy pairs of a join's two ends, each times `scale`, into output set `set`;
    // the events of light vertices t-1 .. 0 follow the light end's when `lower_light_events` is set.
    void accumulate_split(const end_t& eye, const end_t& light, float scale, std::int32_t set, std::int32_t t,
                          bool lower_light_events);
    void move_light_events(std::int32_t t);
    // True when nothing blocks the segment from a to b.
    bool unoccluded(const surface_hit_t& a, const surface_hit_t& b, const vector4_t& direction, float distance,
                    render_context_t& context) const;
    // The pick probability of an emitter point's element times `density`; 0 without an emitter.
    float element_pick(const surface_hit_t& point) const;
    // The power heuristic over every strategy that makes the path of join (s, t); `dir` is unit, from the
    // light end toward the eye end; `light_density` is the density of the light end as this join made it,
    // `start_scale` what light vertex t's own forward density is scaled by. The light end's scattering
    // function is tested for a lobe that can be joined unless it is null (a light point sampled afresh).
    float mis_weight(std::int32_t s, std::int32_t t, const vector4_t& dir, float cos_eye, float rr_eye,
                     float pdf_eye, float cos_light, float rr_light, float pdf_light, float d2, float start_scale,
                     float light_density, const bsdf_t* light_bsdf, render_context_t& context) const;

    bidirectional1_settings_t settings_;
    bidirectional1_arrays_t arrays_;
    std::int32_t pixel_count_;
    subpath_t eye_;
    subpath_t light_;
    bool direct_mode_ = false;
    float light_start_pdf_ = 0.0f;
    light_pick_t fresh_pick_{};
    const light_pick_t* pick_ = nullptr;
};

template <class Class>
iface::iptr<i_integrator_factory_t> bidirectional_integrator1_imp_t<Class>::create_factory()
{
    return make_integrator_factory<bidirectional_integrator1_factory_t>(static_cast<const Class*>(this)->settings());
}

} // namespace quorvel
