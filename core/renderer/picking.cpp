// Picking and the selection mask: camera rays of the last set-up through the scene to the first visible
// surface (in the wireframe mode, only where a wire is), without touching the film.
#include <algorithm>
#include <atomic>
#include <unordered_set>

#include <tbb/task_group.h>

#include "core/framework/core.h"
#include "core/renderer/integrator_renderer.h"
#include "core/renderer/visible_surface.h"

namespace quorvel {

namespace {

// Edge widths matter in the wireframe mode alone. A pick takes the wider one, so a point near a
// wire still meets it, while the mask keeps to thinner lines.
constexpr float pick_edge_width = 0.05f;
constexpr float mask_edge_width = 0.01f;
constexpr std::int32_t mask_tile = 16;
// a surface instance's first material plug follows "geometry" and "transform", and in the older class also
// "medium precedence"
constexpr std::int32_t first_material_plug = 2;

// The trace of one camera ray: the wireframe mode sees a surface only on a wire.
trace_end_t trace_camera_ray(const i_scene_t& scene, std::int32_t render_mode, float edge_width, ray_t& ray,
                             surface_hit_t& hit, const render_context_t& context)
{
    // Any mode other than wireframe ignores edge_width and accepts whatever the visible-surface
    // trace does.
    if (render_mode == render_wireframe)
        return trace_to_visible_surface(scene, ray, hit, context, on_edge_t{edge_width});
    return trace_to_visible_surface(scene, ray, hit, context, any_visible_t{});
}

} // namespace

bool integrator_renderer_imp_t::pick(const sml::float2& point, api::screen_hit_t& out)
{
    // Reset first, and filled only after the last check: a false return leaves a default hit, not
    // the previous pick's.
    out = api::screen_hit_t{};
    // Declared before the camera and the context, so it is destroyed after them, on the early
    // returns too.
    trace_hold_t hold(*this);
    if (!scene_ || !camera_factory_ || !hold.may_trace())
        return false;
    hold.hold_hierarchy(*scene_);
    scoped_camera_instance_t camera(camera_factory_);
    if (!camera.get())
        return false;
    render_context_t context(0, scene_, nullptr, nullptr, camera.get(), nullptr);
    ray_t ray;
    camera->generate_ray(sml::float2{{point[0] * inverse_width_, point[1] * inverse_height_}},
                         sml::float2{{0.5f, 0.5f}}, &ray);
    surface_hit_t hit;
    if (trace_camera_ray(*scene_, render_mode_, pick_edge_width, ray, hit, context) != trace_end_t::surface)
        return false;
    const instance_list_t& instances = scene_->instances();
    // The id indexes the scene's instance list, so one outside it counts as a miss.
    if (hit.instance_id < 0 || static_cast<std::size_t>(hit.instance_id) >= instances.size())
        return false;
    iface::iptr<api::i_node1_t> object;
    if (!instances[std::size_t(hit.instance_id)]->query_interface(api::i_node1_t::iid, object.slot()) || !object)
        return false;
    out.object = object;
    // Face group 1 gives plug 2 + 1 = 3, or 4 on an instance that has "medium precedence", whose
    // plug shifts the materials by one.
    out.material_plug = first_material_plug + hit.face_group + (object->find_plug("medium precedence") ? 1 : 0);
    const vector4_t position = ray.origin + hit.t * ray.direction;
    out.position[0] = position.x;
    out.position[1] = position.y;
    out.position[2] = position.z;
    out.t = hit.t;
    out.u = hit.u;
    out.v = hit.v;
    return true;
}

void integrator_renderer_imp_t::get_selection_mask(const api::selection_t& selection, const sml::int2& start,
                                                   const sml::int2& end, const sml::int2& size,
                                                   std::int32_t row_stride, std::uint8_t* mask)
{
    // Also keeps the divisions by size below from dividing by zero; the mask is left untouched.
    if (!mask || size[0] <= 0 || size[1] <= 0)
        return;
    trace_hold_t hold(*this);
    // Rounded up so that partial tiles count: 40 x 20 pixels make 3 across and 2 down, 6 tiles.
    const std::int32_t across = (size[0] + mask_tile - 1) / mask_tile;
    const std::int64_t tiles = static_cast<std::int64_t>(across) * ((size[1] + mask_tile - 1) / mask_tile);
    if (!scene_ || !camera_factory_ || !hold.may_trace()) {
        // nothing rendered yet, or nothing to be read now: nothing is shown, so nothing selected
        for (std::int32_t y = 0; y < size[1]; ++y)
            std::fill_n(mask + static_cast<std::ptrdiff_t>(y) * row_stride, size[0], std::uint8_t(0));
        return;
    }
    // held by this thread while the tasks trace
    hold.hold_hierarchy(*scene_);
    // Filled before the tasks start and only read by them, so lookups need no lock. Objects that
    // are not materials are skipped; with none left, the mask comes out all 0.
    std::unordered_set<const i_material_t*> materials;
    for (iface::i_unknown_t* object : selection) {
        iface::iptr<i_material_t> material;
        if (object && object->query_interface(i_material_t::iid, material.slot()) && material)
            materials.insert(material.get());
    }
    // Image units per mask pixel: start 100, end 300 and 50 pixels give 4, so pixel 0 samples at
    // 100 + 0.5 * 4 = 102, its centre.
    const float scale_x = static_cast<float>(end[0] - start[0]) / static_cast<float>(size[0]);
    const float scale_y = static_cast<float>(end[1] - start[1]) / static_cast<float>(size[1]);
    // Each fetch_add hands out a different tile, so tasks share the work without a lock, and a
    // task ends once its number reaches the tile count.
    std::atomic<std::int64_t> next_tile{0};
    const auto task = [&](std::uint64_t thread_index) {
        // Camera and context belong to one task and serve all its tiles.
        scoped_camera_instance_t camera(camera_factory_);
        // Task group wait rethrows this to the caller, and the mask may then be only partly
        // written.
        if (!camera.get())
            throw std::bad_alloc();
        render_context_t context(thread_index, scene_, nullptr, nullptr, camera.get(), nullptr);
        for (std::int64_t tile = next_tile.fetch_add(1); tile < tiles; tile = next_tile.fetch_add(1)) {
            const std::int32_t x0 = static_cast<std::int32_t>(tile % across) * mask_tile;
            const std::int32_t y0 = static_cast<std::int32_t>(tile / across) * mask_tile;
            // Clipped at the border: in a 40 x 20 mask, tile 5 starts at (32, 16) and covers 8 x 4
            // pixels.
            const std::int32_t x1 = std::min(x0 + mask_tile, size[0]);
            const std::int32_t y1 = std::min(y0 + mask_tile, size[1]);
            for (std::int32_t y = y0; y < y1; ++y)
                for (std::int32_t x = x0; x < x1; ++x) {
                    const float image_x = static_cast<float>(start[0]) + (static_cast<float>(x) + 0.5f) * scale_x;
                    const float image_y = static_cast<float>(start[1]) + (static_cast<float>(y) + 0.5f) * scale_y;
                    ray_t ray;
                    camera->generate_ray(sml::float2{{image_x * inverse_width_, image_y * inverse_height_}},
                                         sml::float2{{0.5f, 0.5f}}, &ray);
                    surface_hit_t hit;
                    // The hit's material is looked up only after the trace ended on a surface.
                    const bool selected =
                        trace_camera_ray(*scene_, render_mode_, mask_edge_width, ray, hit, context) ==
                            trace_end_t::surface &&
                        materials.count(hit_material(hit)) != 0;
                    // Tiles do not overlap, so no two tasks write the same byte. Bytes of a row
                    // past the width stay as they were.
                    mask[static_cast<std::ptrdiff_t>(y) * row_stride + x] = selected ? 255 : 0;
                }
        }
    };
    // At least one task, or no pixel would be written.
    const std::int32_t threads = std::max(core().default_thread_count(), 1);
    tbb::task_group group;
    // The index is captured by value, since the loop changes it, and gives each task's context its
    // own number.
    for (std::int32_t i = 0; i < threads; ++i)
        group.run([&task, i] { task(static_cast<std::uint64_t>(i)); });
    // The tasks refer to locals of this function, so it must not return before they end.
    group.wait();
}

} // namespace quorvel
