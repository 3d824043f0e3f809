// Spectra tabulated at regularly spaced wavelengths, and the built-in tables every render thread shares:
// the RGB basis spectra (reflectance and illuminant) and the CIE 1931 colour-matching functions.
#pragma once

#include <cstdint>

namespace quorvel {

// A spectrum sampled at `count` regularly spaced wavelengths from `lambda_min` to `lambda_max` (nm),
// interpolated linearly between samples and 0 outside. Either empty (count 0, no values, every field 0)
// or at least two samples; the values are one 64-byte aligned block owned by the table.
class regular_spectrum_table_t {
public:
    regular_spectrum_table_t() = default;
    regular_spectrum_table_t(std::int32_t count, float lambda_min, float lambda_max, const float* data,
                             float scale = 1.0f);
    ~regular_spectrum_table_t();
    regular_spectrum_table_t(regular_spectrum_table_t&& other) noexcept;
    regular_spectrum_table_t& operator=(regular_spectrum_table_t&& other) noexcept;
    regular_spectrum_table_t(const regular_spectrum_table_t&) = delete;
    regular_spectrum_table_t& operator=(const regular_spectrum_table_t&) = delete;

    // Replaces the table by data[i] x scale (a plain copy when scale is exactly 1). Fewer than two
    // samples, or no data, leave it empty. On allocation failure the table is unchanged.
    void assign(std::int32_t count, float lambda_min, float lambda_max, const float* data, float scale = 1.0f);
    // Replaces the table by `count` zeroed values on the given range and returns them for the caller to
    // fill; the count is kept as given (a stored table of one sample reads back as it was written) and
    // only count < 1 leaves the table empty. With fewer than two samples step and inv_step are 0.
    float* allocate(std::int32_t count, float lambda_min, float lambda_max);
    void clear() noexcept;

    // Linear interpolation; 0 for an empty table, for NaN and outside [lambda_min, lambda_max].
    float value_at(float lambda) const
    {
        std::int32_t cell;
        float offset;
        return locate(lambda, cell, offset) ? interpolate(cell, offset) : 0.0f;
    }
    // value_at in two steps, for tables that share one grid: the cell lambda falls in and the offset
    // within it (false where value_at gives 0), then the interpolation in that cell.
    bool locate(float lambda, std::int32_t& cell, float& offset) const;
    float interpolate(std::int32_t cell, float offset) const
    {
        return values_[cell] + offset * (values_[cell + 1] - values_[cell]);
    }

    const float* values() const { return values_; }
    std::int32_t count() const { return count_; }
    float lambda_min() const { return lambda_min_; }
    float lambda_max() const { return lambda_max_; }
    float step() const { return step_; }
    float inv_step() const { return inv_step_; }

private:
    void adopt(float* values, std::int32_t count, float lambda_min, float lambda_max) noexcept;

    float* values_ = nullptr;
    std::int32_t count_ = 0;
    float lambda_min_ = 0.0f;
    float lambda_max_ = 0.0f;
    float step_ = 0.0f;
    float inv_step_ = 0.0f;
};

// The rows of a basis set, in the order the tables and the wavelength sets keep them.
enum basis_color_t : int {
    basis_red,
    basis_green,
    basis_blue,
    basis_white,
    basis_cyan,
    basis_magenta,
    basis_yellow,
    basis_color_count
};

enum cie_row_t : int { cie_row_x, cie_row_y, cie_row_z, cie_row_count };

// The shared tables, in their fixed order: reflectance basis (red ... yellow), illuminant basis
// (red ... yellow), CIE x, y, z.
constexpr int reflectance_basis_first = 0;
constexpr int illuminant_basis_first = reflectance_basis_first + basis_color_count;
constexpr int cie_first = illuminant_basis_first + basis_color_count;
constexpr int shared_spectral_table_count = cie_first + cie_row_count;

// Scale factors applied when the basis tables are built: 1 / 1.0625539 (the largest stored reflectance
// white value), and 1 / (683 x the integral of the CIE y function times the stored illuminant white).
constexpr float reflectance_basis_scale = 0.9411287f;
constexpr float illuminant_basis_scale = 1.2866290E-5f;

// Consecutive shared tables on one grid, interleaved by grid cell: cell k holds the rows' values at sample
// k, then their differences to sample k + 1, each run padded to a multiple of four rows and 16-byte
// aligned, so that one lane's lookup of every row reads one short run. The wavelength sets' fill reads
// them with the arithmetic of regular_spectrum_table_t::locate and interpolate, so it gives exactly the
// rows' value_at.
struct interleaved_tables_t {
    const float* cells = nullptr;
    std::int32_t count = 0;
    std::int32_t rows = 0;
    std::int32_t padded_rows = 0;
    float lambda_min = 0.0f;
    float lambda_max = 0.0f;
    float inv_step = 0.0f;

    // The values of cell `cell`; its differences follow `padded_rows` floats further on.
    const float* cell_values(std::int32_t cell) const
    {
        return cells + static_cast<std::ptrdiff_t>(cell) * 2 * padded_rows;
    }
};

namespace detail {
extern regular_spectrum_table_t* shared_spectral_tables[shared_spectral_table_count];
// the two basis sets, then the CIE tables
extern interleaved_tables_t interleaved_basis_tables;
extern interleaved_tables_t interleaved_cie_tables;
} // namespace detail

inline const interleaved_tables_t& interleaved_basis_tables() { return detail::interleaved_basis_tables; }
inline const interleaved_tables_t& interleaved_cie_tables() { return detail::interleaved_cie_tables; }

// Shared table by its index in the order above; the tables exist from module load to unload.
inline const regular_spectrum_table_t& shared_spectral_table(int index)
{
    return *detail::shared_spectral_tables[index];
}
inline const regular_spectrum_table_t& reflectance_basis(basis_color_t color)
{
    return shared_spectral_table(reflectance_basis_first + color);
}
inline const regular_spectrum_table_t& illuminant_basis(basis_color_t color)
{
    return shared_spectral_table(illuminant_basis_first + color);
}
inline const regular_spectrum_table_t& cie_table(cie_row_t row) { return shared_spectral_table(cie_first + row); }
inline const regular_spectrum_table_t& cie_x() { return cie_table(cie_row_x); }
inline const regular_spectrum_table_t& cie_y() { return cie_table(cie_row_y); }
inline const regular_spectrum_table_t& cie_z() { return cie_table(cie_row_z); }

// 683 x a Riemann sum of table x CIE y over 360-830 nm with n points (both ends carry a full step);
// 0 for n < 2.
float regular_spd_luminance(const regular_spectrum_table_t& table, std::int32_t n);

// Build and free the shared tables; called through the users' counter below, not directly.
void spectral_tables_init();
void spectral_tables_release();

// Every unit that includes this header counts as a user: the first user's static initialisation builds
// the tables, the last user's static destruction frees them, so they outlive every static that reads them.
struct spectral_tables_user_t {
    spectral_tables_user_t();
    ~spectral_tables_user_t();
};
static const spectral_tables_user_t spectral_tables_user;

} // namespace quorvel
