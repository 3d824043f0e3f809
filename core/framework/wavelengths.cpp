// Filling wavelength sets from the shared tables, and the render context.
#include "core/framework/wavelengths.h"

#include <cstring>

#include <immintrin.h>

namespace quorvel {

namespace {

std::int32_t selected_lane_for(float s, int n)
{
    const float t = static_cast<float>(n) * s;
    if (!(t >= 1.0f))
        return 0;
    if (t >= static_cast<float>(n - 1))
        return n - 1;
    return static_cast<std::int32_t>(t);
}

// Evaluates `Rows` interleaved tables at the lanes' wavelengths, times weight: exactly weight x value_at
// of each row (regular_spectrum_table_t's locate and interpolate, four lanes at a time), 0 where a lane
// lies outside the grid. Each lane's run of rows is read in blocks of four rows, and four lanes' blocks
// are turned into four rows of four lanes in registers.
template <int Rows, int N>
inline void interleaved_eval(basic_spectral_value_t<N>* rows, const interleaved_tables_t& tables,
                             const basic_spectral_value_t<N>& wavelengths, float weight)
{
    static_assert(N % 4 == 0, "lanes come in blocks of four");
    constexpr int padded = (Rows + 3) & ~3;
    alignas(32) std::int32_t cells[N];
    alignas(32) float offsets[N];
    alignas(32) float inside[N];
    {
        const __m128 lambda_min = _mm_set1_ps(tables.lambda_min), lambda_max = _mm_set1_ps(tables.lambda_max);
        const __m128 inv_step = _mm_set1_ps(tables.inv_step);
        const __m128 last = _mm_set1_ps(static_cast<float>(tables.count - 2));
        const __m128 usable = tables.count >= 2 ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
#pragma GCC unroll 4
        for (int i = 0; i < N; i += 4) {
            const __m128 lambda = _mm_loadu_ps(wavelengths.lane + i);
            // NaN fails both comparisons
            const __m128 in = _mm_and_ps(usable, _mm_and_ps(_mm_cmpge_ps(lambda, lambda_min), _mm_cmple_ps(lambda, lambda_max)));
            // below 0 or NaN (a zero-width range) gives 0
            const __m128 t = _mm_max_ps(_mm_mul_ps(_mm_sub_ps(lambda, lambda_min), inv_step), _mm_setzero_ps());
            // t >= 0 inside: truncation is the floor; the last cell takes the end of the range
            const __m128i cell = _mm_cvttps_epi32(_mm_min_ps(t, last));
            const __m128 cell_start = _mm_cvtepi32_ps(cell);
            _mm_store_si128(reinterpret_cast<__m128i*>(cells + i), _mm_and_si128(cell, _mm_castps_si128(in)));
            _mm_store_ps(offsets + i, _mm_and_ps(_mm_sub_ps(t, cell_start), in));
            _mm_store_ps(inside + i, in);
        }
    }
#if defined(__AVX__)
    if constexpr (N == 8) {
        // lanes j and j + 4 side by side in one register: a row of all eight lanes comes out whole
        const __m256 scale = _mm256_set1_ps(weight);
        const __m256 mask = _mm256_load_ps(inside);
        const float* runs[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            runs[j] = tables.cells + static_cast<std::ptrdiff_t>(cells[j]) * 2 * padded;
        __m256 lane_offsets[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            lane_offsets[j] = _mm256_set_m128(_mm_set1_ps(offsets[j + 4]), _mm_set1_ps(offsets[j]));
#pragma GCC unroll 4
        for (int first_row = 0; first_row < Rows; first_row += 4) {
            __m256 block[4];
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                const __m256 values =
                    _mm256_set_m128(_mm_load_ps(runs[j + 4] + first_row), _mm_load_ps(runs[j] + first_row));
                const __m256 differences = _mm256_set_m128(_mm_load_ps(runs[j + 4] + padded + first_row),
                                                           _mm_load_ps(runs[j] + padded + first_row));
                block[j] = _mm256_add_ps(values, _mm256_mul_ps(lane_offsets[j], differences));
            }
            // the four-by-four transpose in each half
            const __m256 t0 = _mm256_unpacklo_ps(block[0], block[1]), t1 = _mm256_unpackhi_ps(block[0], block[1]);
            const __m256 t2 = _mm256_unpacklo_ps(block[2], block[3]), t3 = _mm256_unpackhi_ps(block[2], block[3]);
            const __m256 out[4] = {_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)),
                                   _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
                                   _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)),
                                   _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2))};
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
                if (first_row + k < Rows)
                    _mm256_storeu_ps(rows[first_row + k].lane, _mm256_and_ps(_mm256_mul_ps(scale, out[k]), mask));
        }
        return;
    }
#endif
    const __m128 scale = _mm_set1_ps(weight);
#pragma GCC unroll 4
    for (int first_lane = 0; first_lane < N; first_lane += 4) {
        const __m128 mask = _mm_load_ps(inside + first_lane);
        const float* runs[4];
        __m128 lane_offsets[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            runs[j] = tables.cells + static_cast<std::ptrdiff_t>(cells[first_lane + j]) * 2 * padded;
            lane_offsets[j] = _mm_set1_ps(offsets[first_lane + j]);
        }
#pragma GCC unroll 4
        for (int first_row = 0; first_row < Rows; first_row += 4) {
            __m128 block[4];
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j)
                block[j] = _mm_add_ps(_mm_load_ps(runs[j] + first_row),
                                      _mm_mul_ps(lane_offsets[j], _mm_load_ps(runs[j] + padded + first_row)));
            _MM_TRANSPOSE4_PS(block[0], block[1], block[2], block[3]);
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
                if (first_row + k < Rows)
                    _mm_storeu_ps(rows[first_row + k].lane + first_lane, _mm_and_ps(_mm_mul_ps(scale, block[k]), mask));
        }
    }
}

// Compare-exchange of two sort keys, without a branch.
inline void order_pair(std::uint64_t& a, std::uint64_t& b)
{
    const std::uint64_t low = a < b ? a : b;
    const std::uint64_t high = a < b ? b : a;
    a = low;
    b = high;
}

// Ascending order of the keys by a fixed sorting network where one exists for N, else by insertion.
template <int N>
inline void sort_keys(std::uint64_t* keys)
{
    if constexpr (N == 4) {
        constexpr int pairs[][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}};
#pragma GCC unroll 19
        for (const auto& p : pairs)
            order_pair(keys[p[0]], keys[p[1]]);
    } else if constexpr (N == 8) {
        constexpr int pairs[][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {2, 3},
                                    {4, 5}, {6, 7}, {2, 4}, {3, 5}, {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6}};
#pragma GCC unroll 19
        for (const auto& p : pairs)
            order_pair(keys[p[0]], keys[p[1]]);
    } else {
        for (int next = 1; next < N; ++next) {
            const std::uint64_t key = keys[next];
            int hole = next;
            for (; hole > 0 && key < keys[hole - 1]; --hole)
                keys[hole] = keys[hole - 1];
            keys[hole] = key;
        }
    }
}

// The float's bits as an unsigned number in the order of the values (NaN aside): sign flipped for
// positive numbers, every bit flipped for negative ones.
inline std::uint32_t ordered_bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t flip = (bits >> 31) ? ~0u : 0x80000000u;
    return bits ^ flip;
}
} // namespace

template <int N>
void basis_tables_eval(wavelength_set_t<N>& set, const basic_spectral_value_t<N>& wavelengths)
{
    interleaved_eval<2 * basis_color_count>(set.basis, interleaved_basis_tables(), wavelengths, 1.0f);
}

template <int N>
void fill_wavelength_set(wavelength_set_t<N>& set, const basic_spectral_value_t<N>& u, float s)
{
    const basic_spectral_value_t<N> lambda = sample_wavelength(u);
    const basic_spectral_value_t<N> inv_pdf = wavelength_inv_pdf(lambda);
    const std::int32_t selected = selected_lane_for(s, N);

    // the wavelength in the high half and the lane in the low half: ties keep their lane order
    std::uint64_t keys[N];
    for (int i = 0; i < N; ++i)
        keys[i] = std::uint64_t{ordered_bits(lambda.lane[i])} << 32 | static_cast<std::uint32_t>(i);
    sort_keys<N>(keys);
    for (int i = 0; i < N; ++i) {
        const auto lane = static_cast<std::int32_t>(keys[i] & 0xffffffffu);
        set.lambda.lane[i] = lambda.lane[lane];
        set.inv_pdf.lane[i] = inv_pdf.lane[lane];
        if (lane == selected)
            set.selected_lane = i;
    }

    interleaved_eval<2 * basis_color_count>(set.basis, interleaved_basis_tables(), set.lambda, 1.0f);
    interleaved_eval<cie_row_count>(set.cmf_weight, interleaved_cie_tables(), set.lambda, 683.0f / N);
}

void spectral_table_eval(wavelength_quadrature_t& set)
{
    basic_spectral_value_t<quadrature_lanes> u;
    for (int i = 0; i < quadrature_lanes; ++i)
        u.lane[i] = (static_cast<float>(i) + 0.5f) / quadrature_lanes;
    fill_wavelength_set(set, u, 0.0f);
}

void sort_indices_by_value(std::int32_t* first, std::int32_t* last, const float* values)
{
    if (last - first < 2)
        return;
    for (std::int32_t* next = first + 1; next != last; ++next) {
        const std::int32_t index = *next;
        const float key = values[index];
        std::int32_t* hole = next;
        for (; hole != first && key < values[*(hole - 1)]; --hole)
            *hole = *(hole - 1);
        *hole = index;
    }
}

template void fill_wavelength_set(wavelength_set_t<lanes>&, const basic_spectral_value_t<lanes>&, float);
template void fill_wavelength_set(wavelength_set_t<quadrature_lanes>&,
                                  const basic_spectral_value_t<quadrature_lanes>&, float);
template void basis_tables_eval(wavelength_set_t<lanes>&, const basic_spectral_value_t<lanes>&);
template void basis_tables_eval(wavelength_set_t<quadrature_lanes>&, const basic_spectral_value_t<quadrature_lanes>&);

const pixel_sample_head_t& zero_pixel_sample()
{
    // constant-initialised, so it is all zero before any static initialisation runs
    static const pixel_sample_head_t zero{};
    return zero;
}

render_context_t::render_context_t(std::uint64_t thread_index, i_scene_t* scene, render_handle_t* render_handle,
                                   memory_pool_t* memory_pool, i_camera_instance_t* camera_instance,
                                   sampler_t* sampler)
    : lane_weight(1.0f),
      pixel_sample(&zero_pixel_sample()),
      memory_pool(memory_pool),
      thread_index(thread_index),
      scene(scene),
      camera_instance(camera_instance),
      sampler(sampler),
      render_handle(render_handle),
      medium_stack{memory_pool, line_vector<medium_stack_entry_t>(1), 0},
      ray_count(0)
{
}

} // namespace quorvel
