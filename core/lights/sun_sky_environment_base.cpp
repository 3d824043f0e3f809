// The sun-sky environments' shared state: cached sources, the table build in three parallel phases, the
// three per-direction primitives, the emission operations and the light scattering function.
#include "core/lights/sun_sky_environment_base.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "core/values/text.h"

namespace quorvel {

using namespace light_constants;

namespace {

// Turns the plugs' sources into a light that can be evaluated and drawn from. set_source() caches
// raw interface pointers, and rebuild() reads them to set the daylight model, fill and blur the
// importance table, and derive the power. After that radiance(), direction_pdf() and
// draw_direction() only read this state, and the two emission operations at the end combine them
// with the environment's transform. rebuild() changes the distribution in place without a lock, so
// nothing may sample the light while it runs, and a changed source takes full effect only after
// the next rebuild.
constexpr float table_floor = 0.0001f;
// A cell's weight at most: 2^19 such cells still sum to a finite float.
constexpr float table_ceiling = 1e30f;

// The result holds no reference of its own, so the source has to be kept alive elsewhere for as
// long as the pointer is cached. A null source gives null, which the readers test for.
template <class I>
I* query_raw(api::i_node1_t* source)
{
    return source ? iface::query<I>(source).get() : nullptr;
}

} // namespace

sun_sky_light_t::sun_sky_light_t()
{
    // Four equal weights at a width of 2 make the 2 x 2 table, so draws and densities have
    // something valid to read before the first rebuild().
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    build_distribution_2d(distribution_, ones, ones + 4, 2);
}

void sun_sky_light_t::set_source(std::int32_t index, const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t* source)
{
    // Spectral plugs are cached through two interfaces: i_spectrum_t is evaluated per path in
    // radiance(), i_pspectrum_t on the fixed quadrature in rebuild(). Both must be replaced
    // together, or the table would follow a different source than the light. A plug without
    // connections arrives here with a null source.
    switch (index) {
    case scale_plug:
        scale_ = query_raw<i_spectrum_t>(source);
        scale_quadrature_ = query_raw<i_pspectrum_t>(source);
        break;
    case sun_direction_plug_index:
        direction_ = query_raw<i_float3_t>(source);
        break;
    case turbidity_plug_index:
        turbidity_ = query_raw<i_float_t>(source);
        break;
    case cone_plug:
        cone_angle_ = query_raw<i_float_t>(source);
        break;
    case sun_scale_plug:
        sun_scale_ = query_raw<i_spectrum_t>(source);
        sun_scale_quadrature_ = query_raw<i_pspectrum_t>(source);
        break;
    case sky_scale_plug:
        sky_scale_ = query_raw<i_spectrum_t>(source);
        sky_scale_quadrature_ = query_raw<i_pspectrum_t>(source);
        break;
    case theta_max_plug:
        theta_max_ = query_raw<i_float_t>(source);
        break;
    case transform_plug:
        transform_.set(query_raw<i_transform_t>(source));
        break;
    case label_plug_index:
        label_ = label_of_source(plug);
        break;
    default:
        break;
    }
}

void sun_sky_light_t::rebuild(std::int32_t tasks)
{
    wavelength_quadrature_t quadrature;
    spectral_table_eval(quadrature);
    const vector4_t direction = direction_ ? direction_->value() : vector4_t{0.0f, 1.0f, 0.0f, 0.0f};
    const float turbidity = turbidity_ ? turbidity_->value() : 1.9f;
    float cut_off = theta_max_ ? theta_max_->value() : 180.0f;
    // A NaN would make every test against the cut-off false, so it is replaced by the full sphere.
    if (std::isnan(cut_off))
        cut_off = 180.0f;
    set_sun(direction, turbidity, cone_angle_ ? cone_angle_->value() : 0.3f);
    set_sky(direction, turbidity, cut_off * radians_per_degree);

    // A scale without a source counts as black, as it does in radiance(). With no sky scale, for
    // example, w_sky is all zero and only the sun shapes the table.
    const spectral_value16_t zero(0.0f);
    const spectral_value16_t scale = scale_quadrature_ ? scale_quadrature_->evaluate_illuminant(quadrature) : zero;
    const spectral_value16_t sun = sun_scale_quadrature_ ? sun_scale_quadrature_->evaluate_reflectance(quadrature) : zero;
    const spectral_value16_t sky = sky_scale_quadrature_ ? sky_scale_quadrature_->evaluate_reflectance(quadrature) : zero;
    float w_sky[16], w_sun[16];
    for (int k = 0; k < 16; ++k) {
        w_sky[k] = scale.lane[k] * sky.lane[k];
        w_sun[k] = scale.lane[k] * sun.lane[k];
    }
    // Folding the 16 wavelengths into three sums here leaves each of the 524288 cells a short
    // weighted sum instead of a loop over wavelengths.
    sky_sums_ = daylight_sums(w_sky, quadrature);
    sun_luminance_ = sun_luminance(w_sun, quadrature);

    const std::int32_t n = tasks > 0 ? tasks : std::max(1, tbb::this_task_arena::max_concurrency());
    const std::size_t cells = static_cast<std::size_t>(table_width) * table_height;
    // every cell is written by its phase: no time goes to clearing them first
    const std::unique_ptr<float[]> intensity(new float[cells]), filtered(new float[cells]);
    std::vector<float> totals(table_height, 0.0f);
    // One slot per task, so that the tasks can report their sums without locking.
    std::vector<float> partial_sums(static_cast<std::size_t>(n), 0.0f);
    tbb::task_group group;

    phase_t intensity_phase;
    // t is captured by value because the loop goes on changing it; what is captured by reference
    // lives until the wait below.
    for (std::int32_t t = 0; t < n; ++t)
        group.run([&, t] { compute_intensity(static_cast<std::uint64_t>(t), intensity_phase, intensity.get(),
                                             partial_sums.data()); });
    // The filter reads rows above and below its own block, which another task may have written, so
    // the whole intensity table must be finished first.
    group.wait();
    float sum = 0.0f;
    for (float s : partial_sums)
        sum += s;
    // The factor is 1 / (1024 x 512), which makes this a plain mean over cells, not weighted by
    // solid angle. It has to change with the table's size.
    mean_sky_ = sum * 1.9073486e-6f;

    // Each phase needs a fresh counter, since the previous one has already run past the last
    // block.
    phase_t filter_phase;
    for (std::int32_t t = 0; t < n; ++t)
        group.run([&] { filter_intensity(filter_phase, intensity.get(), filtered.get()); });
    group.wait();

    // The rows are sized before the tasks start, because these write to them by index at the same
    // time.
    resize_distribution_rows(distribution_, table_height);
    phase_t row_phase;
    for (std::int32_t t = 0; t < n; ++t)
        group.run([&] { build_row_distributions(row_phase, filtered.get(), totals.data()); });
    group.wait();
    // The marginal picks the row, so it needs the totals of all rows.
    build_distribution_1d(distribution_.marginal, totals.data(), table_height);
    distribution_.width = table_width;
    distribution_.height = table_height;

    // Rounding can take the squared cosine slightly above 1; the max keeps the root from giving
    // NaN.
    const float sin_alpha = std::sqrt(std::max(0.0f, 1.0f - cos_sun_cone_angle * cos_sun_cone_angle));
    power_ = emitted_power_value(78.95684f * mean_sky_ + sin_alpha * two_pi_squared * sun_luminance_);
}

// Tasks take blocks of rows from the shared counter until none are left, so `task` selects only
// the slot for the partial sum, not the rows.
void sun_sky_light_t::compute_intensity(std::uint64_t task, phase_t& phase, float* table, float* partial_sums) const
{
    constexpr std::uint64_t blocks = (table_height + rows_per_block - 1) / rows_per_block;
    float sum = 0.0f;
    // fetch_add hands each block to exactly one task. With 512 rows in fours there are 128 blocks,
    // and a task stops when it draws 128 or more.
    for (std::uint64_t b = phase.next_block.fetch_add(1); b < blocks; b = phase.next_block.fetch_add(1)) {
        const std::int32_t last = std::min(static_cast<std::int32_t>((b + 1) * rows_per_block), table_height);
        for (std::int32_t i = static_cast<std::int32_t>(b * rows_per_block); i < last; ++i) {
            // Angles are taken at cell centres, so the first row lies at 0.5 / 512 x pi = 0.003
            // and the sine is not zero in any row.
            const float theta = (static_cast<float>(i) + 0.5f) / table_height * pi;
            const float s = std::sin(theta), c = std::cos(theta);
            const bool lit = theta <= theta_max;
            // the Perez factors that depend on the row alone
            const float cos_limited = std::cos(std::min(theta, 1.5697963f));
            const float row_Y = 1.0f + perez_Y[0] * std::exp(perez_Y[1] / cos_limited);
            const float row_x = 1.0f + perez_x[0] * std::exp(perez_x[1] / cos_limited);
            const float row_y = 1.0f + perez_y[0] * std::exp(perez_y[1] / cos_limited);
            float* row = table + static_cast<std::size_t>(i) * table_width;
            for (std::int32_t j = 0; j < table_width; ++j) {
                const float phi = (static_cast<float>(j) + 0.5f) / table_width * two_pi;
                const vector4_t l{s * std::cos(phi), c, s * std::sin(phi), 0.0f};
                // Rounding can push the dot product just past 1, where acos gives NaN.
                const float cos_gamma = std::clamp(dot3(sun_direction, l), -1.0f, 1.0f);
                float y_sky = 0.0f;
                if (lit) {
                    const float gamma = std::acos(cos_gamma);
                    const float c2 = cos_gamma * cos_gamma;
                    const sky_weights_t w = sky_weights_from_perez(
                        row_Y * (1.0f + perez_Y[2] * std::exp(perez_Y[3] * gamma) + perez_Y[4] * c2),
                        row_x * (1.0f + perez_x[2] * std::exp(perez_x[3] * gamma) + perez_x[4] * c2),
                        row_y * (1.0f + perez_y[2] * std::exp(perez_y[3] * gamma) + perez_y[4] * c2));
                    y_sky = w.f * (sky_sums_.s0 + w.m1 * sky_sums_.s1 + w.m2 * sky_sums_.s2);
                    // NaN fails the first comparison and so becomes 0, as do negative values and
                    // those above the ceiling.
                    y_sky = y_sky > 0.0f && y_sky <= table_ceiling ? y_sky : 0.0f;
                }
                // The same strict test as in radiance(), and like there the sky's cut-off does not
                // apply to the sun. Cells are 180 / 512 = 0.35 degrees high and no wider, so some
                // centre lies within about 0.25 degrees of any direction, and even a cone of 0.3
                // degrees half-angle catches one.
                const float y_sun = dot3(l, sun_direction) > cos_sun_cone_angle ? sun_luminance_ : 0.0f;
                // Cells are equal in angle, not in area: their solid angle shrinks with the sine
                // towards the poles, and so must their weight.
                const float v = s * (y_sky + y_sun);
                // The floor leaves every cell drawable, even a black one, and also catches NaN.
                // The ceiling still leaves room for the filter's factor of 16: 2^19 x 16 x 1e30 is
                // about 8.4e36, within a float's range.
                row[j] = v > table_floor ? std::min(v, table_ceiling) : table_floor;
                sum += y_sky;
            }
        }
    }
    partial_sums[task] = sum;
}

// Blurs the table with a 3 x 3 kernel, so cells just outside the sun's edge, which the sun may
// partly cover, get some of its weight. Source and target must be different tables, or cells would
// mix in neighbours already blurred.
void sun_sky_light_t::filter_intensity(phase_t& phase, const float* source, float* target) const
{
    constexpr std::uint64_t blocks = (table_height + rows_per_block - 1) / rows_per_block;
    constexpr float kernel[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (std::uint64_t b = phase.next_block.fetch_add(1); b < blocks; b = phase.next_block.fetch_add(1)) {
        const std::int32_t last = std::min(static_cast<std::int32_t>((b + 1) * rows_per_block), table_height);
        for (std::int32_t i = static_cast<std::int32_t>(b * rows_per_block); i < last; ++i)
            for (std::int32_t j = 0; j < table_width; ++j) {
                float sum = 0.0f;
                for (int r = -1; r <= 1; ++r) {
                    // Rows stop at the poles, where the edge row is repeated, while columns wrap
                    // around with the azimuth: column 0 has 1023 as its left neighbour.
                    const std::int32_t row = std::clamp(i + r, 0, table_height - 1);
                    const float* cells = source + static_cast<std::size_t>(row) * table_width;
                    const std::int32_t left = j == 0 ? table_width - 1 : j - 1;
                    const std::int32_t right = j == table_width - 1 ? 0 : j + 1;
                    sum += kernel[r + 1][0] * cells[left] + kernel[r + 1][1] * cells[j] + kernel[r + 1][2] * cells[right];
                }
                // The kernel adds up to 16 and is not divided out, as a factor common to all cells
                // leaves their proportions unchanged.
                target[static_cast<std::size_t>(i) * table_width + j] = sum;
            }
    }
}

// Tasks touch separate rows and totals and so need no lock, provided rebuild() has already sized
// the rows.
void sun_sky_light_t::build_row_distributions(phase_t& phase, const float* filtered, float* totals)
{
    constexpr std::uint64_t blocks = (table_height + rows_per_block - 1) / rows_per_block;
    for (std::uint64_t b = phase.next_block.fetch_add(1); b < blocks; b = phase.next_block.fetch_add(1)) {
        const std::int32_t last = std::min(static_cast<std::int32_t>((b + 1) * rows_per_block), table_height);
        for (std::int32_t i = static_cast<std::int32_t>(b * rows_per_block); i < last; ++i) {
            regular_distribution_1d& row = distribution_.rows[static_cast<std::size_t>(i)];
            build_distribution_1d(row, filtered + static_cast<std::size_t>(i) * table_width, table_width);
            totals[i] = row.total;
        }
    }
}

spectral_value_t sun_sky_light_t::radiance(const vector4_t& local, const render_context_t& context) const
{
    if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z) || !scale_)
        return spectral_value_t(0.0f);
    // atan2 of the horizontal length and the height stays accurate near the poles, where acos of
    // the height would lose digits.
    const float theta = std::atan2(std::sqrt(local.x * local.x + local.z * local.z), local.y);
    const float cos_gamma = std::clamp(dot3(local, sun_direction), -1.0f, 1.0f);
    const spectral_value_t& lambda = context.wavelengths().lambda;
    spectral_value_t light(0.0f);
    if (sky_scale_) {
        const spectral_value_t sky = sky_radiance(sky_weights(theta, std::acos(cos_gamma)), lambda) *
                                     sky_scale_->evaluate_reflectance(context);
        // sky_radiance() does not clamp, so each wavelength is tested by itself; negative values
        // and NaN become 0.
        for (int i = 0; i < lanes; ++i)
            light.lane[i] = sky.lane[i] > 0.0f ? sky.lane[i] : 0.0f;
    }
    if (sun_scale_ && dot3(local, sun_direction) > cos_sun_cone_angle)
        light += sun_radiance(lambda) * sun_scale_->evaluate_reflectance(context);
    return emitted_light(light * scale_->evaluate_illuminant(context));
}

// Inverts the mapping of draw_direction(), and must keep doing so for both to report the same
// density for a direction.
float sun_sky_light_t::direction_pdf(const vector4_t& local) const
{
    const float theta = std::atan2(std::sqrt(local.x * local.x + local.z * local.z), local.y);
    float phi = std::atan2(local.z, local.x);
    // atan2 gives -pi to pi while the table runs from 0 to 2 pi: -pi / 2 becomes 3 pi / 2, which
    // is u = 0.75.
    if (phi < 0.0f)
        phi += two_pi;
    const float s = std::sin(theta);
    if (!(s > 0.0f))
        return 0.0f;
    // The table's density is per unit of (u, v). A step there covers 2 pi^2 sin(theta) steradians,
    // hence the divisor; a table density of 1 at the horizon gives about 0.051 per steradian.
    return pdf_distribution_2d(distribution_, phi / two_pi, theta / pi) / (s * two_pi_squared);
}

bool sun_sky_light_t::draw_direction(float u0, float u1, vector4_t& local, float& pdf) const
{
    // A failed draw returns with pdf at 0 and leaves `local` as the caller set it.
    pdf = 0.0f;
    const distribution_sample_2d_t drawn = sample_distribution_2d(distribution_, u0, u1);
    const float theta = drawn.v * pi, phi = drawn.u * two_pi;
    const float s = std::sin(theta);
    if (!(s > 0.0f) || !(drawn.pdf > 0.0f))
        return false;
    local = vector4_t{s * std::cos(phi), std::cos(theta), s * std::sin(phi), 0.0f};
    pdf = drawn.pdf / (s * two_pi_squared);
    return true;
}

void sun_sky_emission_t::emission_at_hit(const sun_sky_light_t& light, const surface_hit_t& from,
                                         const surface_hit_t& light_hit, float scale, float& weight_sum,
                                         emission_record_t**& tail, render_context_t& context)
{
    *tail = nullptr;
    const vector4_t local = light.orientation().to_local(normalize(light_hit.P - from.P));
    const float pdf = light.direction_pdf(local);
    // Directions that the table cannot draw add no record, and the list stays ended by the null
    // written above.
    if (!(pdf > 0.0f))
        return;
    append_emission(light.radiance(local, context) * scale, pdf, light_front_lobe, light.label(), weight_sum, tail,
                    context);
}

light_sample_t* sun_sky_emission_t::prepare_light_sample(const sun_sky_light_t& light, const float uv[2],
                                                         render_context_t& context)
{
    auto* sample = make_in_context<direction_light_sample_t>(context);
    if (!sample)
        return nullptr;
    // Starting from the zenith gives the sample a usable direction even when the draw fails.
    vector4_t local{0.0f, 1.0f, 0.0f, 0.0f};
    float pdf = 0.0f;
    const bool drawn = light.draw_direction(uv[0], uv[1], local, pdf);
    sample->direction = normalize(light.orientation().to_world(local));
    sample->pdf = drawn ? pdf : 0.0f;
    // The value is stored already divided by the density, and sample_toward() hands it out
    // unchanged. With a density of 0 the division is skipped and the sample is black.
    sample->value = drawn && pdf > 0.0f ? light.radiance(local, context) * (1.0f / pdf) : spectral_value_t(0.0f);
    return sample;
}

} // namespace quorvel
