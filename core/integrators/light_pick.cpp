// Sampling the emitter distribution and the per-pass light-pick table.
#include "core/integrators/light_pick.h"

#include <algorithm>
#include <new>

#include "core/framework/memory_pool.h"
#include "core/lights/emission_sampler.h"
#include "core/samplers/sampler.h"

namespace quorvel {

void build_light_picks(light_pick_table_t& table, const std::vector<camera_sample_t>& records,
                       std::int32_t light_samples, std::int32_t array_2d, std::int32_t array_1d,
                       const emission_sampler_t* lights, render_context_t& context)
{
    table.resize(records.size());
    const bool any = lights && !lights->elements().empty() && light_samples > 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::vector<const light_pick_t*>& list = table[i];
        list.assign(static_cast<std::size_t>(std::max(light_samples, 0)), nullptr);
        if (!any)
            continue;
        const camera_sample_t& record = records[i];
        context.lane_weight = spectral_value_t(1.0f);
        context.pixel_sample = &record;
        const sml::float2* uv = record.arrays_2d.at(static_cast<std::size_t>(array_2d));
        const float* third = record.arrays_1d.at(static_cast<std::size_t>(array_1d));
        for (std::int32_t j = 0; j < light_samples; ++j) {
            const emission_sampler_t::pick_t choice = lights->pick(uv[j][0]);
            if (!(choice.probability > 0.0f))
                continue;
            const i_emission_t* emitter = lights->emitter_of(choice.position);
            if (!emitter)
                continue;
            const float point[2] = {choice.remapped, uv[j][1]};
            const std::int32_t element = lights->elements()[static_cast<std::size_t>(choice.position)].element;
            const light_sample_t* sample = emitter->prepare_light_sample(point, third[j], element, context);
            if (!sample)
                continue;
            void* memory = context.memory_pool->allocate(sizeof(light_pick_t));
            if (!memory)
                throw std::bad_alloc();
            list[static_cast<std::size_t>(j)] =
                new (memory) light_pick_t{sample, emitter, choice.position, choice.probability};
        }
    }
}

} // namespace quorvel
