// Film samples from the per-thread pool.
#include "core/integrators/film_samples.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include <boost/math/quadrature/gauss.hpp>
#include <xmmintrin.h>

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

// x - x is 0 for a finite x and NaN for an infinite or NaN one: the three tests in one vector.
bool all_finite(const std::array<float, 3>& xyz)
{
    const __m128 v = _mm_setr_ps(xyz[0], xyz[1], xyz[2], 0.0f);
    const __m128 d = _mm_sub_ps(v, v);
    return _mm_movemask_ps(_mm_cmpeq_ps(d, d)) == 0xF;
}

// 683 x the integrals over the sampled wavelengths of the illuminant white times the CIE x, y and z
// functions, as the tables define them: between the knots of both tables the product of two linear
// pieces is a quadratic, which the two-point Gauss rule integrates exactly (the CIE tables share one grid).
std::array<double, 3> white_integrals()
{
    const regular_spectrum_table_t& white = illuminant_basis(basis_white);
    std::vector<double> knots{wavelength_min, wavelength_max};
    for (const regular_spectrum_table_t* table : {&white, &cie_x()})
        for (std::int32_t i = 0; i < table->count(); ++i) {
            const double lambda = table->lambda_min() + static_cast<double>(i) * table->step();
            if (lambda > wavelength_min && lambda < wavelength_max)
                knots.push_back(lambda);
        }
    std::sort(knots.begin(), knots.end());
    std::array<double, 3> sums{};
    for (std::size_t i = 0; i + 1 < knots.size(); ++i)
        for (int row = 0; row < cie_row_count; ++row)
            sums[static_cast<std::size_t>(row)] += boost::math::quadrature::gauss<double, 2>::integrate(
                [&](double lambda) {
                    const float l = static_cast<float>(lambda);
                    return static_cast<double>(white.value_at(l)) * cie_table(static_cast<cie_row_t>(row)).value_at(l);
                },
                knots[i], knots[i + 1]);
    for (double& sum : sums)
        sum *= 683.0;
    return sums;
}

// Output k's entry: the colour of `value` times the context's path weight, plus the white's known X, Y, Z
// as many times as the met background set `backgrounds_seen_directly` (null: none) counts for k; black
// when that light is not finite or its luminance is negative (false).
[[gnu::always_inline]] inline bool output_entry(const spectral_value_t& value,
                                                const spectral_value_t* backgrounds_seen_directly, std::int32_t k,
                                                const render_context_t& context, film_contribution_t& entry)
{
    // the colour conversion reads a NaN lane as 0: such a value is dropped whole, not darkened
    const spectral_value_t weighted = value * context.lane_weight;
    std::array<float, 3> xyz = cie_weighted_sums(weighted, context.wavelengths());
    const bool usable = all_lanes_finite(value) && all_lanes_finite(weighted) && all_finite(xyz) && xyz[1] >= 0.0f;
    if (!usable) {
        entry = {0.0f, 0.0f, 0.0f, k};
        return false;
    }
    if (backgrounds_seen_directly) {
        const std::array<float, 3>& white = background_white_xyz();
        const float count = backgrounds_seen_directly[k][0];
        for (std::size_t i = 0; i < 3; ++i)
            xyz[i] += count * white[i];
    }
    entry = {xyz[0], xyz[1], xyz[2], k};
    return true;
}

} // namespace

const std::array<float, 3>& background_white_xyz()
{
    // the tables give the white a luminance of 1 to within a few parts in a million; at exactly 1 the
    // coverage over the background is exactly 0
    static const std::array<float, 3> xyz = [] {
        const std::array<double, 3> sums = white_integrals();
        return std::array<float, 3>{static_cast<float>(sums[0] / sums[1]), 1.0f, static_cast<float>(sums[2] / sums[1])};
    }();
    return xyz;
}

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
    const spectral_value_t* backgrounds_seen_directly = accumulator.met_background_set(set);
    for (std::int32_t k = 0; k < outputs; ++k)
        if (!output_entry(values[k], backgrounds_seen_directly, k, context, entries[k]))
            ++dropped;
    append(samples, *context.memory_pool, film_sample_t{film_x, film_y, distance_value, weight, layer, outputs, entries, nullptr});
    return dropped;
}

std::int32_t append_light_film_sample(const spectral_value_t& value, std::int32_t output,
                                      const path_accumulator_t& accumulator, int set, float film_x, float film_y,
                                      float distance_value, film_sample_list_t& samples, render_context_t& context)
{
    const std::int32_t outputs = accumulator.output_count();
    // the light joins its output's entry, so that no output counts one sample's weight twice; it has an
    // entry of its own only where no rule set gives that output
    const bool output_listed = output >= 0 && output < outputs;
    const std::int32_t count = outputs + (output_listed ? 0 : 1);
    film_contribution_t* entries = pool_array<film_contribution_t>(*context.memory_pool, static_cast<std::size_t>(count));
    std::int32_t dropped = 0;
    // every output has its entry, also where it holds nothing: the film weighs each output by the samples
    // that reached it, so a sample that meets the object brings its weight to the coverage and the colour
    // alike, and both fall off together over the object's edge
    const spectral_value_t* values = accumulator.set(set);
    const spectral_value_t* backgrounds_seen_directly = accumulator.met_background_set(set);
    for (std::int32_t k = 0; k < outputs; ++k)
        if (!output_entry(values[k], backgrounds_seen_directly, k, context, entries[k]))
            ++dropped;
    film_contribution_t& light = output_listed ? entries[output] : entries[outputs];
    if (!output_listed)
        light = {0.0f, 0.0f, 0.0f, output};
    const std::array<float, 3> xyz = spectral_xyz(value, context);
    if (all_lanes_finite(value) && std::isfinite(xyz[0] + xyz[1] + xyz[2]) && xyz[0] >= 0.0f && xyz[1] >= 0.0f &&
        xyz[2] >= 0.0f) {
        light.x += xyz[0];
        light.y += xyz[1];
        light.z += xyz[2];
    } else {
        ++dropped;
    }
    append(samples, *context.memory_pool,
           film_sample_t{film_x, film_y, distance_value, 1.0f, eye_layer, count, entries, nullptr});
    return dropped;
}

} // namespace quorvel
