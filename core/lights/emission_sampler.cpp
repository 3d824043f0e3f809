// The emission sampler's construction: elements in instance order, their weights, the balance between
// environments and surface lights, and the table over the weights.
#include "core/lights/emission_sampler.h"

#include <algorithm>
#include <cmath>

#include "core/scene/scene_interfaces.h"

namespace quorvel {

namespace {

// A weight a distribution can hold: negative, NaN and infinite powers (a broken light) weigh nothing,
// so that they cannot take every other light's probability with them.
double usable_weight(double w) { return w > 0.0 && std::isfinite(w) ? w : 0.0; }

} // namespace

emission_sampler_t::emission_sampler_t(const i_scene_t& scene)
{
    const instance_list_t& instances = scene.instances();
    instance_emitter_.assign(instances.size(), -1);

    const float r = scene.bounding_sphere().radius;
    const double environment_scale = r != 0.0f && std::isfinite(r) ? static_cast<double>(r) * r : 1.0;

    std::vector<double> weights;
    std::vector<bool> is_environment_element;
    double environment_sum = 0.0, other_sum = 0.0;
    for (std::size_t k = 0; k < instances.size(); ++k) {
        i_instance_t* instance = instances[k];
        if (!instance || !instance->is_emissive())
            continue;
        iface::iptr<i_emission_t> emission = iface::query<i_emission_t>(instance);
        if (!emission)
            continue;
        const bool is_environment = static_cast<bool>(iface::query<i_environment_emission_t>(instance));
        const auto k32 = static_cast<std::int32_t>(k);
        instance_emitter_[k] = static_cast<std::int32_t>(emitters_.size());
        emitter_instances_.push_back(k32);
        // no reference is kept: the scene keeps its instances alive
        emitters_.push_back(emission.get());
        for (const light_element_t& e : emission->light_elements()) {
            elements_.push_back(element_t{k32, e.element});
            element_index_.emplace(key(k32, e.element), static_cast<std::int32_t>(weights.size()));
            const double w = usable_weight((is_environment ? environment_scale : 1.0) * e.power * e.area);
            (is_environment ? environment_sum : other_sum) += w;
            weights.push_back(w);
            is_environment_element.push_back(is_environment);
        }
    }

    // hold the environments' share between 1/3 and 2/3 when both kinds of light exist
    if (environment_sum > 0.0 && other_sum > 0.0) {
        const double q = environment_sum / other_sum;
        const double t = std::max(std::min(q, 2.0), 0.5) / q;
        for (std::size_t i = 0; i < weights.size(); ++i)
            if (is_environment_element[i])
                weights[i] *= t;
    }

    // scaled by the largest weight, so that the running sums stay finite floats whatever the powers
    const double largest = weights.empty() ? 0.0 : *std::max_element(weights.begin(), weights.end());
    std::vector<float> table(weights.size(), 0.0f);
    if (largest > 0.0)
        for (std::size_t i = 0; i < weights.size(); ++i)
            table[i] = static_cast<float>(weights[i] / largest);
    build_distribution_1d(distribution_, table.data(), static_cast<std::int32_t>(table.size()));
}

float emission_sampler_t::element_probability(std::int32_t instance, std::int32_t element) const
{
    if (instance < 0 || static_cast<std::size_t>(instance) >= instance_emitter_.size() ||
        instance_emitter_[static_cast<std::size_t>(instance)] < 0 || elements_.empty())
        return 0.0f;
    const auto found = element_index_.find(key(instance, element));
    if (found == element_index_.end())
        return 0.0f;
    return distribution_.cell_mass(found->second);
}

} // namespace quorvel
