// The light-picking table of one render: every light element of every emitting instance of a render-time
// scene, weighted by power times area (environments balanced against surface lights), drawn in proportion
// to those weights and asked for the probability of a given element.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/lights/distribution.h"
#include "core/lights/emission.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

// Built on the thread that sets up a render, then only read by every render thread. It keeps plain
// pointers into the scene it was built from and must not outlive that build of the scene.
class emission_sampler_t {
public:
    struct element_t {
        std::int32_t instance; // index into the scene's instances
        std::int32_t element;  // the id the emitter's sampling operations take
    };
    struct pick_t {
        std::int32_t position; // into elements()
        float probability;     // 0: nothing was drawn
        float remapped;        // the number's place inside the element's share, in [0, 1)
    };

    // Throws std::bad_alloc (or memory_allocation_failed) when the tables cannot be had.
    explicit emission_sampler_t(const i_scene_t& scene);

    pick_t pick(float u) const
    {
        if (elements_.empty())
            return pick_t{0, 0.0f, 0.0f};
        const distribution_sample_1d_t s = sample_distribution_1d(distribution_, u);
        return pick_t{s.cell, distribution_.cell_mass(s.cell), s.offset};
    }
    // 0 for an instance that does not emit or an element it does not list.
    float element_probability(std::int32_t instance, std::int32_t element) const;
    // Null for an instance that does not emit (or an index outside the scene).
    i_emission_t* emitter_of_instance(std::int32_t instance) const
    {
        if (instance < 0 || static_cast<std::size_t>(instance) >= instance_emitter_.size())
            return nullptr;
        const std::int32_t k = instance_emitter_[static_cast<std::size_t>(instance)];
        return k < 0 ? nullptr : emitters_[static_cast<std::size_t>(k)];
    }
    const line_vector<element_t>& elements() const { return elements_; }
    // The emitter of the element at `position`.
    i_emission_t* emitter_of(std::int32_t position) const
    {
        return emitter_of_instance(elements_[static_cast<std::size_t>(position)].instance);
    }
    const emitter_list_t& emitters() const { return emitters_; }
    const std::vector<std::int32_t>& emitter_instances() const { return emitter_instances_; }

private:
    static std::uint64_t key(std::int32_t instance, std::int32_t element)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(instance)) << 32 |
               static_cast<std::uint32_t>(element);
    }

    // what every light sample reads lies on lines of its own, where no write lands during a pass
    emitter_list_t emitters_;
    line_vector<element_t> elements_;
    std::unordered_map<std::uint64_t, std::int32_t> element_index_;
    regular_distribution_1d distribution_;
    std::vector<std::int32_t> emitter_instances_;
    line_vector<std::int32_t> instance_emitter_;
};

} // namespace quorvel
