// Sampling the emitter distribution and the per-pass light-pick table.
#include "core/integrators/light_pick.h"

#include <algorithm>

#include "core/lights/emission_sampler.h"
#include "core/samplers/sampler.h"

namespace quorvel {

// Turns sample numbers into prepared light samples, one at a time or for a whole pass.
// `pick_light` chooses an element with uv[0], reuses the remapped remainder with uv[1] and `u3`
// for the light point, and writes `pick` only after every step has succeeded. `build_light_picks`
// calls it per record and light sample, and entries that fail stay as `reset` left them.
bool pick_light(const emission_sampler_t& lights, const sml::float2& uv, float u3, light_pick_t& pick,
                render_context_t& context)
{
    if (lights.elements().empty())
        return false;
    const emission_sampler_t::pick_t choice = lights.pick(uv[0]);
    // Written as a negated comparison so that a NaN probability is refused along with zero.
    if (!(choice.probability > 0.0f))
        return false;
    const i_emission_t* emitter = lights.emitter_of(choice.position);
    if (!emitter)
        return false;
    const float point[2] = {choice.remapped, uv[1]};
    const emission_sampler_t::element_t& element = lights.elements()[static_cast<std::size_t>(choice.position)];
    const light_sample_t* sample = emitter->prepare_light_sample(point, u3, element.element, context);
    if (!sample)
        return false;
    pick = light_pick_t{sample, emitter, choice.position, choice.probability, element.instance, element.element};
    return true;
}

void build_light_picks(light_pick_table_t& table, const std::vector<camera_sample_t>& records,
                       std::int32_t light_samples, std::int32_t array_2d, std::int32_t array_1d,
                       const emission_sampler_t* lights, render_context_t& context)
{
    const bool any = lights && !lights->elements().empty() && light_samples > 0;
    // Resetting before the early return drops the rows of the previous pass even when there are no
    // lights. The clamp matters because a count of -1 cast to size_t would be huge.
    table.reset(records.size(), static_cast<std::size_t>(std::max(light_samples, 0)));
    if (!any)
        return;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const camera_sample_t& record = records[i];
        context.lane_weight = spectral_value_t(1.0f);
        context.pixel_sample = &record;
        // Both arrays are read up to `light_samples` entries, so each must hold at least that
        // many.
        const sml::float2* uv = record.arrays_2d.at(static_cast<std::size_t>(array_2d));
        const float* third = record.arrays_1d.at(static_cast<std::size_t>(array_1d));
        for (std::int32_t j = 0; j < light_samples; ++j) {
            light_pick_t pick;
            if (pick_light(*lights, uv[j], third[j], pick, context))
                table.entry(i, static_cast<std::size_t>(j)) = pick;
        }
    }
}

} // namespace quorvel
