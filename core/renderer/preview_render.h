// A material's thumbnail: the material on a sphere before a backdrop, path traced pass by pass on a small
// built-in scene made of the core's own node classes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/cameras/camera.h"
#include "core/cameras/film.h"
#include "core/cameras/filter.h"
#include "core/framework/memory_pool.h"
#include "core/integrators/integrator.h"
#include "core/renderer/preview_task.h"
#include "core/samplers/sampler.h"

namespace quorvel {

class emission_sampler_t;
struct i_scene_t;

class preview_render_t final : public preview_task_t {
public:
    static constexpr std::int32_t pass_count = 40;
    static constexpr std::int32_t tile_size = 16;

    // Builds the scene and every render-time object; `node` must answer i_material_t.
    preview_render_t(iface::i_unknown_t* node, std::int32_t width, std::int32_t height, std::shared_ptr<float> image,
                     const preview_pause_flag_t* pause_flag);
    ~preview_render_t() override;

    // One pass over the whole image with min(task_count, pools) tasks; a pause during it leaves the pass
    // uncounted and the image untouched.
    void run_pass(std::uint64_t task_count) override;
    void advance() override;
    bool should_deliver() override;

    std::int32_t passes_done() const { return passes_done_; }

private:
    void render_tiles(std::size_t task);

    // the nodes, held by the scene graph from the scene node down
    iface::iptr<api::i_node1_t> scene_node_, camera_node_, film_node_, filter_node_, sampler_node_, integrator_node_,
        opacity_node_;
    i_scene_t* scene_ = nullptr;
    std::shared_ptr<emission_sampler_t> emission_sampler_;
    iface::iptr<i_camera_factory_t> camera_factory_;
    iface::iptr<i_film_t> film_;
    i_filter_t* filter_ = nullptr;
    iface::iptr<i_sampler_factory_t> sampler_factory_;
    iface::iptr<i_integrator_factory_t> integrator_factory_;
    std::vector<std::shared_ptr<memory_pool_t>> pools_;
    std::int32_t passes_done_ = 0;
    float delivery_accumulator_ = 0.0f;
};

// A preview material wraps the previewed material so that the built-in scene connects to it instead of
// to the user's node; it forwards the material interface and updates and invalidates the wrapped node.
iface::iptr<api::i_node1_t> make_preview_material(iface::i_unknown_t* material_node);

} // namespace quorvel
