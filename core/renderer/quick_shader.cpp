// The quick shader: pass sizing, the per-pass sample tables and the tile loop of each preview mode.
#include "core/renderer/quick_shader.h"

#include <algorithm>
#include <cmath>

#include <tbb/task_group.h>

#include "core/cameras/camera.h"
#include "core/cameras/film.h"
#include "core/renderer/float_control.h"
#include "core/framework/memory_pool.h"
#include "core/framework/wavelengths.h"
#include "core/renderer/visible_surface.h"
#include "core/values/color_space_record.h"

namespace quorvel {

namespace {

constexpr float two_pi = 6.28318530717958647692f;
// Length limit of an occlusion ray in scene units: geometry farther away than this does not darken
// a point.
constexpr float occlusion_far = 100000.0f;
constexpr std::int32_t min_samples_per_tile = 16;

// The film's CIE XYZ of the grey (g, g, g) in the film's colour space.
film_contribution_t grey_contribution(float g, std::int32_t output)
{
    // A function-local static is initialised once even when several tasks arrive here together,
    // and is only read afterwards.
    static const color_space_record_t srgb = [] {
        color_space_record_t record;
        srgb_color_space_init(record);
        return record;
    }();
    const sml::float3x4& m = srgb.rgb_to_xyz;
    // The sums run over the first index, which treats (g, g, g) as a row vector times the matrix.
    // The grey therefore scales one fixed XYZ triple, and 0 gives exactly 0 in all three channels.
    return {g * (m(0, 0) + m(1, 0) + m(2, 0)), g * (m(0, 1) + m(1, 1) + m(2, 1)), g * (m(0, 2) + m(1, 2) + m(2, 2)),
            output};
}

// The unoccluded share of the occlusion rays of one sample: cosine-distributed about the normal turned
// against the ray.
float unoccluded_share(const i_scene_t& scene, const ray_t& ray, const surface_hit_t& hit, const sample_pair_t* pairs,
                       std::int32_t count)
{
    const vector4_t d = normalize(ray.direction);
    // Surfaces seen from behind have their normal flipped, so the hemisphere that is sampled lies
    // on the side the ray came from.
    const vector4_t n = dot3(hit.Ns, d) < 0.0f ? hit.Ns : -hit.Ns;
    // Builds a tangent from whichever axis gives the longer cross product. A normal along x makes
    // c1 zero, but c2 then has length 1; no normal is parallel to both axes, so the normalize
    // never divides by zero.
    const vector4_t c1 = cross(vector4_t{1.0f, 0.0f, 0.0f, 0.0f}, n);
    const vector4_t c2 = cross(vector4_t{0.0f, 1.0f, 0.0f, 0.0f}, n);
    const vector4_t t = normalize(length_squared3(c1) > length_squared3(c2) ? c1 : c2);
    const vector4_t b = normalize(cross(n, t));
    std::int32_t open = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        // Taking the square root of a uniform number as the cosine gives directions a density
        // proportional to that cosine, so the plain share of open rays needs no further weight. A
        // second value of 0.25 gives a cosine of 0.5 and a sine of about 0.866. Values above 1
        // would make the sine NaN.
        const float cos_theta = std::sqrt(pairs[k].second);
        const float sin_theta = std::sqrt(1.0f - pairs[k].second);
        const float phi = two_pi * pairs[k].first;
        const vector4_t direction =
            (std::cos(phi) * sin_theta) * t + (std::sin(phi) * sin_theta) * b + cos_theta * n;
        // The start offset grows with the hit's epsilon scale and keeps the ray from meeting the
        // surface it leaves.
        const ray_t occlusion = make_ray(hit.P, direction, continue_offset * hit.epsilon_scale, occlusion_far);
        if (!scene.occluded(occlusion))
            ++open;
    }
    // The result lies in 0..1, with 1 for a fully open point. The count must be above zero, or
    // this is 0 / 0.
    return static_cast<float>(open) / static_cast<float>(count);
}

} // namespace

quick_shader_t::quick_shader_t(i_scene_t* scene, i_camera_factory_t* camera_factory, i_film_t* film,
                               i_filter_t* filter, const sml::int2& size, const sml::int2& tile_size,
                               float tile_sample_factor, std::int32_t beauty_color_slot,
                               std::int32_t beauty_alpha_slot)
    : shader_t(scene, camera_factory, film, filter, size, tile_size, tile_sample_factor),
      beauty_color_slot_(beauty_color_slot),
      beauty_alpha_slot_(beauty_alpha_slot)
{
}

// Early passes take their sample count from the fraction, later ones from tile_sample_factor_.
// With 16 x 16 tiles and a fraction of 0.3 the threshold is 33; passes 0 to 32 start from 76
// samples, which rounds up to 128.
std::int32_t quick_shader_t::pass_samples_per_tile(std::int32_t pass_index, float fraction) const
{
    const std::int32_t tile_pixels = tile_width_ * tile_height_;
    // the render thread passes 0.05..1; anything smaller is held there so that 10 / fraction stays an int
    fraction = std::clamp(fraction, 0.05f, 1.0f);
    // A smaller fraction stretches the early phase, since each of its passes adds fewer samples;
    // from a fraction of 0.5 upwards it stays at 20 passes.
    const std::int32_t threshold = std::max(20, static_cast<std::int32_t>(10.0f / fraction));
    std::int32_t s = pass_index < threshold ? static_cast<std::int32_t>(fraction * static_cast<float>(tile_pixels))
                                            : static_cast<std::int32_t>(static_cast<float>(tile_pixels) * tile_sample_factor_);
    // The (0,2) tables are evenly stratified over the square when their length is a power of two,
    // hence the rounding up. The minimum also catches a fraction or factor that truncates to 0.
    return power_of_two_at_least(std::max(s, min_samples_per_tile));
}

void quick_shader_t::run_pass(std::int32_t pass_index, float fraction, std::int32_t thread_count)
{
    pass_index_ = pass_index;
    // The counter and the sample tables have to be ready before the first task starts, because the
    // tasks share them without a lock and only read the tables.
    tile_counter_->store(0);
    samples_per_tile_ = pass_samples_per_tile(pass_index, fraction);
    // Widened before the multiplication, so that many tiles times many samples cannot overflow 32
    // bits.
    const std::int64_t rays = static_cast<std::int64_t>(tile_count_) * samples_per_tile_;
    pass_rays_->store(rays);
    // Pass 0 starts the running total afresh; each later pass adds its planned rays to it.
    samples_so_far_ = pass_index == 0 ? rays : samples_so_far_ + rays;

    // One table serves all tiles of the pass, and each pass draws new ones. random_ is used here,
    // on the calling thread, so the tasks never compete for it.
    pixel_samples_ = scrambled_02_pairs(samples_per_tile_, random_);
    lens_samples_ = scrambled_02_pairs(samples_per_tile_, random_);
    if (quick_mode_ == ambient_occlusion)
        occlusion_directions_ = scrambled_02_groups(samples_per_tile_, occlusion_rays, random_);

    tbb::task_group group;
    // The index is captured by value because the loop variable moves on before a task may run. It
    // also identifies the task to the film and the render context.
    for (std::int32_t i = 0; i < thread_count; ++i)
        group.run([this, i] { run_thread(static_cast<std::uint64_t>(i)); });
    // Blocks until all tasks have ended, which keeps the shared tables alive for them, and
    // rethrows an exception such as the bad_alloc from run_thread.
    group.wait();
}

void quick_shader_t::run_thread(std::uint64_t thread_index)
{
    // Floating-point control state belongs to a thread, so each task sets it for the worker it
    // runs on.
    set_flush_to_zero();
    // The range test relies on wireframe being the first and ambient_occlusion the last of the
    // drawable modes in the enumeration.
    if (quick_mode_ < wireframe || quick_mode_ > ambient_occlusion)
        return;
    // Pool, camera instance and context are local to the task, so the tile loop needs no lock for
    // them.
    memory_pool_t pool;
    const scoped_camera_instance_t camera{iface::iptr<i_camera_factory_t>(camera_factory_)};
    if (!camera.get())
        throw std::bad_alloc();
    render_context_t context(thread_index, scene_, nullptr, &pool, camera.get(), nullptr);
    // Shuffles which group of occlusion directions goes with which pixel sample, with a different
    // argument per task, so that tiles drawn by different tasks need not repeat the same pairing.
    const std::vector<std::int32_t> groups =
        quick_mode_ == ambient_occlusion ? random_permutation(samples_per_tile_, static_cast<std::int32_t>(thread_index) + 1)
                                         : std::vector<std::int32_t>();

    // A cut is noticed only between tiles; a tile once begun gets all its samples.
    while (!cut_requested()) {
        // The atomic increment hands each tile to exactly one task, and faster tasks simply take
        // more. Numbers past the end are claimed too, which is what ends each task's loop.
        const std::int64_t tile = tile_counter_->fetch_add(1);
        if (tile >= tile_count_)
            break;
        // Tiles are numbered row by row: with 3 tiles across, tile 5 is column 2 of row 1.
        const std::int32_t x0 = static_cast<std::int32_t>(tile % tiles_across_) * tile_width_;
        const std::int32_t y0 = static_cast<std::int32_t>(tile / tiles_across_) * tile_height_;
        // Tiles at the right and bottom edges are cut to the image. At width 20 with tiles 16
        // wide, the second tile starts at 16 and spans 4, so its samples are squeezed into those 4
        // pixels instead of falling outside.
        const float span_x = static_cast<float>(std::min(x0 + tile_width_, width_) - x0);
        const float span_y = static_cast<float>(std::min(y0 + tile_height_, height_) - y0);
        for (std::int32_t j = 0; j < samples_per_tile_; ++j) {
            const sample_pair_t& p = pixel_samples_[std::size_t(j)];
            const float px = static_cast<float>(x0) + p.first * span_x;
            const float py = static_cast<float>(y0) + p.second * span_y;
            ray_t ray;
            camera->generate_ray(sml::float2{{px * inverse_width_, py * inverse_height_}},
                                 sml::float2{{lens_samples_[std::size_t(j)].first, lens_samples_[std::size_t(j)].second}},
                                 &ray);
            surface_hit_t hit;
            float grey = 0.0f;
            // A ray that ends on no surface keeps grey 0 and coverage 1; a hit sets coverage to 0.
            float coverage = 1.0f;
            if (quick_mode_ == wireframe) {
                if (trace_to_visible_surface(*scene_, ray, hit, context, on_edge_t{edge_width}) == trace_end_t::surface) {
                    grey = 1.0f;
                    coverage = 0.0f;
                }
            } else if (trace_to_visible_surface(*scene_, ray, hit, context, any_visible_t{}) == trace_end_t::surface) {
                coverage = 0.0f;
                // The absolute value shades both sides of a surface alike: 1 when seen head-on,
                // falling to 0 at grazing angles.
                const float facing = std::fabs(dot3(hit.Ns, normalize(ray.direction)));
                if (quick_mode_ == shaded)
                    grey = 0.7f * facing;
                else if (quick_mode_ == wireframe_on_shaded)
                    grey = (on_edge_t{edge_width}(ray, hit) ? 0.1f : 0.7f) * facing;
                else
                    grey = unoccluded_share(*scene_, ray, hit,
                                            &occlusion_directions_[std::size_t(groups[std::size_t(j)]) * occlusion_rays],
                                            occlusion_rays);
            }
            // Both blocks come from the task's pool and stay valid only until the reset at the end
            // of this sample, so the film has to be finished with them when add_samples returns.
            auto* values = static_cast<film_contribution_t*>(pool.allocate(2 * sizeof(film_contribution_t)));
            auto* sample = static_cast<film_sample_t*>(pool.allocate(sizeof(film_sample_t)));
            if (!values || !sample)
                throw std::bad_alloc();
            values[0] = grey_contribution(grey, beauty_color_slot_);
            values[1] = grey_contribution(coverage, beauty_alpha_slot_);
            *sample = film_sample_t{px, py, 1.0f, 1.0f, 0, 2, values, nullptr};
            film_->add_samples(thread_index, &sample, &context, 1.0f);
            // Resetting after each sample keeps the pool's use bounded by one sample, however many
            // tiles the task draws.
            pool.reset();
        }
    }
}

} // namespace quorvel
