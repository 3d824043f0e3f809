// The base of the preview shaders that stand in for the integrator in render modes 1 to 5: the image, its
// tiles and what a pass leaves for the render thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/framework/allocation.h"
#include "object_model/sml.h"

namespace quorvel {

struct i_scene_t;
struct i_camera_factory_t;
struct i_film_t;
struct i_filter_t;

class shader_t {
public:
    shader_t(i_scene_t* scene, i_camera_factory_t* camera_factory, i_film_t* film, i_filter_t* filter,
             const sml::int2& size, const sml::int2& tile_size, float tile_sample_factor);
    virtual ~shader_t() = default;
    shader_t(const shader_t&) = delete;
    shader_t& operator=(const shader_t&) = delete;

    // Renders one pass over about `fraction` of the image in `thread_count` tasks; returns when all ended.
    virtual void run_pass(std::int32_t pass_index, float fraction, std::int32_t thread_count) = 0;

    // Asked between tiles: true ends the pass early (a pause, an edit or a stop of the renderer).
    void set_cut_request(std::function<bool()> cut) { cut_ = std::move(cut); }

    // What the render thread reads after a pass.
    std::int64_t samples_so_far() const { return samples_so_far_; }
    std::int64_t pass_rays() const { return pass_rays_->load(); }
    std::int32_t samples_per_tile() const { return samples_per_tile_; }
    std::int32_t tile_count() const { return tile_count_; }

    // The smallest power of two not below `n`; 0 for 0.
    static std::int32_t power_of_two_at_least(std::int32_t n);

    // What every task of a pass writes, each on lines of its own.
    std::vector<member_place_t> own_line_members() const
    {
        return {place_of("a shader's tile counter", tile_counter_), place_of("a shader's pass ray count", pass_rays_)};
    }

protected:
    // The body of one task of a pass.
    virtual void run_thread(std::uint64_t thread_index) = 0;
    bool cut_requested() const { return cut_ && cut_(); }

    i_scene_t* scene_;
    i_camera_factory_t* camera_factory_;
    i_film_t* film_;
    i_filter_t* filter_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t tile_width_;
    std::int32_t tile_height_;
    float tile_sample_factor_;
    std::int32_t tiles_across_;
    std::int32_t tiles_down_;
    std::int32_t tile_count_;
    std::int32_t samples_per_tile_;
    std::int64_t samples_so_far_ = 0;
    float inverse_width_;
    float inverse_height_;
    // claimed by every task tile after tile, and added to by each as it ends: lines of their own, apart
    // from the fields that every sample reads
    own_lines_t<std::atomic<std::int64_t>> tile_counter_{0};
    own_lines_t<std::atomic<std::int64_t>> pass_rays_{0};
    std::int32_t pass_index_ = 0;
    std::function<bool()> cut_;
};

} // namespace quorvel
