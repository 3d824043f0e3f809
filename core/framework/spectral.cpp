// Filling wavelength sets from the shared tables, and the render context.
#include "core/framework/spectral.h"

namespace quorvel {

namespace {

// Turns uniform numbers into a set of wavelengths in ascending order, with their inverse
// densities, one selected lane, and the basis and CIE tables evaluated at each lane. The
// wavelengths must be sorted into the set before the tables are read, because table values are
// stored lane by lane beside them. The quadrature set takes the same path with evenly spaced
// numbers in place of random ones. The render context's constructor stands apart and starts each
// context on one shared all-zero pixel sample.
std::int32_t selected_lane_for(float s, int n)
{
    const float t = static_cast<float>(n) * s;
    // Written as a negation so that NaN also lands in lane 0; converting NaN to an integer would
    // be undefined.
    if (!(t >= 1.0f))
        return 0;
    // Catches s = 1, and larger values before the cast. With n = 4, s = 0.6 gives t = 2.4 and lane
    // 2, while s = 1 gives t = 4 and lane 3.
    if (t >= static_cast<float>(n - 1))
        return n - 1;
    return static_cast<std::int32_t>(t);
}

// Evaluates `count` consecutive shared tables that share one grid (the basis tables, the CIE tables) at
// the lanes' wavelengths, times weight: each lane's cell is found once for all of them. Gives exactly
// weight x value_at.
template <int N>
void shared_tables_eval(basic_spectral_value_t<N>* rows, int first, int count,
                        const basic_spectral_value_t<N>& wavelengths, float weight)
{
    // Only the first table locates the cells, so all `count` tables must have the same grid or the
    // later rows would be read at wrong positions.
    const regular_spectrum_table_t& grid = shared_spectral_table(first);
    std::int32_t cells[N];
    float offsets[N];
    bool inside[N];
    for (int i = 0; i < N; ++i) {
        inside[i] = grid.locate(wavelengths.lane[i], cells[i], offsets[i]);
        // A lane outside the grid still goes through interpolate below, so it gets a definite
        // cell; its result is then replaced by 0.
        if (!inside[i])
            cells[i] = 0, offsets[i] = 0.0f;
    }
    for (int row = 0; row < count; ++row) {
        const regular_spectrum_table_t& table = shared_spectral_table(first + row);
        for (int i = 0; i < N; ++i) {
            const float value = weight * table.interpolate(cells[i], offsets[i]);
            rows[row].lane[i] = inside[i] ? value : 0.0f;
        }
    }
}

} // namespace

template <int N>
void basis_tables_eval(wavelength_set_t<N>& set, const basic_spectral_value_t<N>& wavelengths)
{
    shared_tables_eval(set.basis, reflectance_basis_first, 2 * basis_color_count, wavelengths, 1.0f);
}

template <int N>
void fill_wavelength_set(wavelength_set_t<N>& set, const basic_spectral_value_t<N>& u, float s)
{
    const basic_spectral_value_t<N> lambda = sample_wavelength(u);
    const basic_spectral_value_t<N> inv_pdf = wavelength_inv_pdf(lambda);
    // This index refers to the order in which the lanes were drawn, so it has to be translated
    // once they are sorted.
    const std::int32_t selected = selected_lane_for(s, N);

    std::int32_t order[N];
    for (int i = 0; i < N; ++i)
        order[i] = i;
    // Sorting indices rather than values lets one permutation move both wavelength and inverse
    // density. Wavelengths {600, 450, 700, 500} give order {1, 3, 0, 2}, so a selected lane 0
    // becomes lane 2.
    sort_indices_by_value(order, order + N, lambda.lane);
    for (int i = 0; i < N; ++i) {
        set.lambda.lane[i] = lambda.lane[order[i]];
        set.inv_pdf.lane[i] = inv_pdf.lane[order[i]];
        if (order[i] == selected)
            set.selected_lane = i;
    }

    basis_tables_eval(set, set.lambda);
    // Dividing by N makes a sum over the lanes an average. The inverse density is not included in
    // these weights.
    shared_tables_eval(set.cmf_weight, cie_first, cie_row_count, set.lambda, 683.0f / N);
}

void spectral_table_eval(wavelength_quadrature_t& set)
{
    basic_spectral_value_t<quadrature_lanes> u;
    // Midpoints of equal strata: four lanes would give 0.125, 0.375, 0.625 and 0.875.
    for (int i = 0; i < quadrature_lanes; ++i)
        u.lane[i] = (static_cast<float>(i) + 0.5f) / quadrature_lanes;
    fill_wavelength_set(set, u, 0.0f);
}

// Insertion sort of the indices in [first, last); `values` is only read. The strict comparison
// leaves equal values in their incoming order.
void sort_indices_by_value(std::int32_t* first, std::int32_t* last, const float* values)
{
    // Also keeps first + 1 from stepping past the end of an empty range.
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

// The template bodies are in this source file, so other sources can link only against the lane
// counts instantiated here; a new count needs its own lines.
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

// The zero sample gives pixel_sample a readable target from the start. The medium stack begins
// with one value-initialised entry, not empty.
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
      medium_stack{memory_pool, std::vector<medium_stack_entry_t>(1), 0},
      ray_count(0)
{
}

} // namespace quorvel
