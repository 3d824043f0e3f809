// The quick shader of render modes 1 to 4: one camera ray per sample, a grey value from the first visible
// surface (shaded, wireframe, wireframe on shaded or ambient occlusion) and a coverage value, written to
// the film's two beauty outputs.
#pragma once

#include <vector>

#include "core/renderer/preview_random.h"
#include "core/renderer/shader.h"

namespace quorvel {

class quick_shader_t final : public shader_t {
public:
    enum quick_mode_t : std::int32_t { wireframe = 0, shaded = 1, wireframe_on_shaded = 2, ambient_occlusion = 3 };
    static constexpr std::int32_t occlusion_rays = 16;
    static constexpr std::int32_t seed = 27;
    static constexpr float edge_width = 0.01f;

    quick_shader_t(i_scene_t* scene, i_camera_factory_t* camera_factory, i_film_t* film, i_filter_t* filter,
                   const sml::int2& size, const sml::int2& tile_size, float tile_sample_factor,
                   std::int32_t beauty_color_slot, std::int32_t beauty_alpha_slot);

    void set_quick_mode(std::int32_t mode) { quick_mode_ = mode; }
    std::int32_t quick_mode() const { return quick_mode_; }
    void run_pass(std::int32_t pass_index, float fraction, std::int32_t thread_count) override;

    // Samples per tile of a pass: the fraction's share of a tile in the early passes, the tile-sample
    // factor's from the threshold max(20, 10 / fraction) on; at least 16, a power of two.
    std::int32_t pass_samples_per_tile(std::int32_t pass_index, float fraction) const;

    const std::vector<sample_pair_t>& pixel_samples() const { return pixel_samples_; }
    const std::vector<sample_pair_t>& lens_samples() const { return lens_samples_; }
    const std::vector<sample_pair_t>& occlusion_directions() const { return occlusion_directions_; }

protected:
    void run_thread(std::uint64_t thread_index) override;

private:
    std::int32_t beauty_color_slot_;
    std::int32_t beauty_alpha_slot_;
    std::int32_t quick_mode_ = shaded;
    shuffled_minimal_random_t random_{seed};
    std::vector<sample_pair_t> pixel_samples_;
    std::vector<sample_pair_t> lens_samples_;
    std::vector<sample_pair_t> occlusion_directions_;
};

} // namespace quorvel
