// Sampling the emitter distribution and the per-pass light-pick table.
#include "core/integrators/light_pick.h"

#include <algorithm>
#include <new>

#include "core/framework/memory_pool.h"
#include "core/lights/emission.h"
#include "core/samplers/sampler.h"

namespace quorvel {

distribution_sample_t sample_distribution_1d(const float* cdf, std::int32_t n, float inv_n, float u)
{
    const std::int32_t first = static_cast<std::int32_t>(std::lower_bound(cdf, cdf + n + 1, u) - cdf);
    const std::int32_t k = std::min(std::max(first - 1, 0), n - 1);
    const float d = cdf[k + 1] - cdf[k];
    if (d == 0.0f)
        return {k, static_cast<float>(k) * inv_n, 0.0f};
    return {k, (static_cast<float>(k) + (u - cdf[k]) / d) * inv_n, static_cast<float>(n) * d};
}

void build_light_picks(light_pick_table_t& table, const std::vector<camera_sample_t>& records,
                       std::int32_t light_samples, std::int32_t array_2d, std::int32_t array_1d,
                       const light_picker_t* lights, render_context_t& context)
{
    table.resize(records.size());
    const bool any = lights && lights->element_count() > 0 && light_samples > 0;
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
            const light_choice_t choice = lights->pick(uv[j][0]);
            if (!(choice.probability > 0.0f) || !choice.emitter)
                continue;
            const float point[2] = {choice.remapped_u, uv[j][1]};
            const light_sample_t* sample =
                choice.emitter->prepare_light_sample(point, third[j], choice.element, context);
            if (!sample)
                continue;
            void* memory = context.memory_pool->allocate(sizeof(light_pick_t));
            if (!memory)
                throw std::bad_alloc();
            list[static_cast<std::size_t>(j)] =
                new (memory) light_pick_t{sample, choice.emitter, choice.index, choice.probability};
        }
    }
}

} // namespace quorvel
