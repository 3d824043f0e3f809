// The integrator interfaces: the node's render face, the render-time factory that a renderer prepares once
// per render and once per pass, and the per-thread instance that traces camera samples.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/cameras/film.h"
#include "core/framework/ids.h"
#include "core/framework/wavelengths.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel {

struct i_sampler_factory_t;
struct i_camera_factory_t;
struct i_scene_t;
struct i_2d_spectrum_t;
struct i_2d_numeric_t;
struct i_integrator_factory_t;
class emission_sampler_t;

// The film samples one camera sample produces: head and tail, both null when handed over.
struct film_sample_list_t {
    film_sample_t* head = nullptr;
    film_sample_t* tail = nullptr;
};

// One output's light-path expressions, in ascending text order.
using lpe_rule_set_t = std::set<std::string>;

struct i_integrator_instance_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_integrator_instance_t;

    // Renders the context's current sample and appends its film samples to `samples`.
    virtual void trace_sample(film_sample_list_t& samples, render_context_t& context) = 0;
};

// Every operation but create_instance and delete_instance runs on the render thread while no worker runs.
struct i_integrator_factory_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_integrator_factory_t;

    // For a new render: replaces the pool, the context and the automaton (one rule set per output, in
    // output order) and keeps the other arguments without a reference. The emission sampler may be null
    // (no emitters).
    virtual void prepare(const sml::int2& resolution, const std::vector<lpe_rule_set_t>& rules,
                         i_sampler_factory_t* sampler_factory, i_camera_factory_t* camera_factory, i_scene_t* scene,
                         i_2d_spectrum_t* background_image, i_2d_numeric_t* background_opacity,
                         const emission_sampler_t* emission_sampler) = 0;
    // Appends the integrator's film layers.
    virtual void declare_film_layers(std::vector<film_layer_t>& layers) = 0;
    // Asks the sampler factory, whose requests were just cleared, for the pass's random arrays.
    virtual void request_sample_arrays() = 0;
    // After the sampler factory built the pass's records: the pass's light picks.
    virtual void begin_pass(std::int32_t pass_index) = 0;
    // An instance for one worker, valid within the current pass only; null when no memory could be had.
    virtual i_integrator_instance_t* create_instance() = 0;
    // Destroys an instance of this factory; null is ignored.
    virtual void delete_instance(i_integrator_instance_t* instance) = 0;
};

// The node's render face.
struct i_integrator_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_integrator_t;

    // A factory with the node's settings of this moment, holding one reference for the caller.
    virtual iface::iptr<i_integrator_factory_t> create_factory() = 0;
};

namespace api {
// Marks a node as an integrator for the application; no operations.
struct i_integrator_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_integrator_t;
};
} // namespace api

} // namespace quorvel
