// Film samples from the per-thread pool.
#include "core/integrators/film_samples.h"

#include <cmath>
#include <new>

#include "core/framework/memory_pool.h"
#include "core/integrators/kernel_helpers.h"

namespace quorvel {

namespace {

template <class T>
T* pool_array(memory_pool_t& pool, std::size_t count)
{
    void* memory = pool.allocate(sizeof(T) * count);
    if (!memory)
        throw std::bad_alloc();
    return static_cast<T*>(memory);
}

void append(film_sample_list_t& samples, memory_pool_t& pool, const film_sample_t& record)
{
    film_sample_t* sample = pool_array<film_sample_t>(pool, 1);
    *sample = record;
    if (!samples.head)
        samples.head = sample;
    else
        samples.tail->next = sample;
    samples.tail = sample;
}

} // namespace

std::int32_t append_film_sample(const path_accumulator_t& accumulator, int set, float film_x, float film_y,
                                float distance_value, float weight, std::int32_t layer,
                                film_sample_list_t& samples, render_context_t& context)
{
    const std::int32_t outputs = accumulator.output_count();
    if (outputs == 0)
        return 0;
    film_contribution_t* entries = pool_array<film_contribution_t>(*context.memory_pool, static_cast<std::size_t>(outputs));
    std::int32_t dropped = 0;
    const spectral_value_t* values = accumulator.set(set);
    const spectral_value_t* backgrounds = accumulator.background_set(set);
    const path_wavelength_set_t& wavelengths = context.wavelengths();
    const spectral_value_t& white = wavelengths.illuminant_basis()[basis_white];
    float white_luminance = -1.0f; // worked out for the first output that saw the background
    for (std::int32_t k = 0; k < outputs; ++k) {
        // the colour conversion reads a NaN lane as 0: such a value is dropped whole, not darkened
        const spectral_value_t weighted = values[k] * context.lane_weight;
        bool finite = all_lanes_finite(values[k]) && all_lanes_finite(weighted) && all_lanes_finite(backgrounds[k]);
        std::array<float, 3> xyz = cie_weighted_sums(weighted, wavelengths);
        if (finite && !all_lanes_zero(backgrounds[k])) {
            // The background is the white of luminance 1, which the sample's few wavelengths estimate
            // only on average: measured against the same estimate of that white, a path that meets it
            // with throughput 1 adds luminance exactly 1, so that coverage (1 - Y) is exactly 0 there.
            if (white_luminance < 0.0f)
                white_luminance = cie_weighted_sums(white, wavelengths)[1];
            const spectral_value_t seen = backgrounds[k] * white * context.lane_weight;
            finite = all_lanes_finite(seen);
            if (white_luminance > 0.0f) {
                const std::array<float, 3> background = cie_weighted_sums(seen, wavelengths);
                for (int i = 0; i < 3; ++i)
                    xyz[i] += background[i] / white_luminance;
            }
        }
        if (finite && std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]) && xyz[1] >= 0.0f) {
            entries[k] = {xyz[0], xyz[1], xyz[2], k};
        } else {
            entries[k] = {0.0f, 0.0f, 0.0f, k};
            ++dropped;
        }
    }
    append(samples, *context.memory_pool, film_sample_t{film_x, film_y, distance_value, weight, layer, outputs, entries, nullptr});
    return dropped;
}

bool append_single_film_sample(const spectral_value_t& value, std::int32_t output, float film_x, float film_y,
                               float distance_value, film_sample_list_t& samples, render_context_t& context)
{
    film_contribution_t* entry = pool_array<film_contribution_t>(*context.memory_pool, 1);
    const std::array<float, 3> xyz = spectral_xyz(value, context);
    const bool usable = all_lanes_finite(value) && std::isfinite(xyz[0] + xyz[1] + xyz[2]) && xyz[0] >= 0.0f &&
                        xyz[1] >= 0.0f && xyz[2] >= 0.0f;
    *entry = usable ? film_contribution_t{xyz[0], xyz[1], xyz[2], output} : film_contribution_t{0.0f, 0.0f, 0.0f, output};
    append(samples, *context.memory_pool, film_sample_t{film_x, film_y, distance_value, 1.0f, eye_layer, 1, entry, nullptr});
    return !usable;
}

} // namespace quorvel
