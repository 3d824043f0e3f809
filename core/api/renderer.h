// The application's view of a renderer: render control, progress statistics and callbacks, camera rays and
// scene bounds for the render view, picking and the selection mask.
#pragma once

#include <cstdint>
#include <unordered_set>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/function.hpp>

#include "core/api/ids.h"
#include "core/api/node.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_renderer_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_renderer_t;

    // Progress of the render in progress; reset at the start of every pass 0 except the smoothed rate.
    struct stats_t {
        std::uint64_t total_samples = 0;
        std::int64_t total_rays = 0;
        boost::posix_time::ptime start_time;
        boost::posix_time::time_duration last_pass_duration;
        std::int64_t last_pass_rays = 0;
        std::uint64_t last_pass_samples = 0;
        float msamples_per_second = 0.1f;
    };
    using progress_callback_t = boost::function<void(const stats_t&)>;

    // A camera ray: origin, direction, near distance 0, two floats left as they were, far distance.
    struct camera_ray_t {
        float origin[3];
        float direction[3];
        float t_near;
        float unused[2];
        float t_far;
    };
    // Minimum x, y, z, then maximum x, y, z.
    struct bounds_t {
        float min[3];
        float max[3];
    };

    // None of these throws. A render set-up that fails (a film too large, a scene that cannot be built) is
    // written to the core log and leaves the renderer paused; the next resume or end of an edit tries it
    // again. A pass is never waited for whole: pause, an edit and a stop end it between tiles, and a pass
    // cut short leaves the image as the last announced pass left it.
    //
    // Threads and locks. Each renderer has a lock of its own, over its state; it is held neither through a pass
    // nor through a set-up. set_max_pixels, pause and resume take it; set_max_pixels, pause and a resume that
    // needs a set-up wait for the running pass (or set-up) to end. The callbacks' calls take a lock of the
    // table's own, which each delivery holds. get_camera_ray, pick and get_selection_mask take the engine
    // root's edit gate (they wait while another thread's bracket is open, as a begin_edit does), except on a
    // render thread inside its pass, where they take none: every edit waits for that pass. Inside a thumbnail's
    // delivery they wait for no gate either: another thread's thumbnail request or withdrawal holds it while it
    // waits for that delivery, and while another thread holds it they find nothing (image_preview.h). Through another
    // renderer than the pass's they wait for nothing either: while an edit's end sets the renderers up, or that
    // renderer is being set up, they find nothing there (a zero ray, no object, a mask of zeros), and that
    // renderer's next set-up waits for those under way. get_scene_bounds and get_outputs take nothing.
    //
    // A progress callback runs on the render thread inside its pass, after the image of the pass is whole and
    // the output images' update callbacks have run. It may call, of its own renderer: is_paused, pause (which
    // returns at once: the pass in hand is the last), resume (which changes nothing the pass reads: a set-up it
    // needs waits for a call from another thread), get_camera_ray, get_scene_bounds, add_progress_callback and
    // remove_progress_callback (itself included), get_outputs, pick and get_selection_mask, and read its
    // outputs' regions (output.h); of another renderer, get_camera_ray, pick and get_selection_mask (above);
    // and it may end the process (std::exit), as a host that has rendered enough does. It must not open an edit
    // bracket, ask for or withdraw a thumbnail, set_max_pixels or wait for another renderer (its pause, resume
    // or set_max_pixels): each waits for whatever waits for this pass. An output's update callback may do the
    // same (output.h). A node's observer (node.h) runs on the thread that updates the node: inside the end of a
    // bracket, in a renderer's set-up, it may do what that thread may, and may end the process. Of the renderer
    // whose set-up it runs in, a resume is what that set-up does (the render goes on once the set-up ends,
    // unless the set-up fails), a pause holds once the set-up ends, and set_max_pixels is applied by that
    // set-up, which runs once more for it when it had read the cap already; none of them waits for the set-up.

    // Applies the cap through the set-up at once, or at the end of the open edit; below 1 it is 1 (logged).
    // While the take-in of the scene's hierarchy (or another thread's cap) holds the renderer paused, that
    // resume sets it up and the call waits for it, except inside a set-up, a pass or a delivery.
    // Inside the renderer's own set-up, the cap in force changes nothing. The render starts again at its first
    // pass; a cap that leaves the image's size as it is keeps the outputs, one that changes it replaces them
    // (output.h).
    virtual void set_max_pixels(std::int32_t pixels) = 0;
    // True while the renderer does not render: paused, never resumed, paused by a failure, or stopped.
    virtual bool is_paused() = 0;
    // Returns once the running pass has ended; no progress callback runs after it (called from a progress
    // callback, it returns at once and the pass in hand is the last).
    virtual void pause() = 0;
    // Runs the set-up where something changed (or the last one failed), then renders; a stopped renderer
    // stays stopped.
    virtual void resume() = 0;
    virtual camera_ray_t get_camera_ray(const sml::float2& pixel) = 0;
    virtual bounds_t get_scene_bounds() = 0;
    // Callbacks run on the render thread after each announced pass; a callback may add and remove
    // callbacks, itself included. Once remove returns, that callback does not run again.
    virtual std::int32_t add_progress_callback(const progress_callback_t& callback) = 0;
    virtual void remove_progress_callback(std::int32_t id) = 0;
};

// What `pick` found under an image point.
struct screen_hit_t {
    iface::iptr<i_node1_t> object;
    std::int32_t material_plug = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float t = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

struct i_screen_interceptor_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_screen_interceptor_t;
    virtual bool pick(const sml::float2& point, screen_hit_t& hit) = 0;
};

using selection_t = std::unordered_set<iface::i_unknown_t*>;

struct i_selection_mask_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_selection_mask_t;
    // Fills size.x bytes in each of size.y rows, `row_stride` bytes apart: 255 where a selected material
    // shows, else 0.
    virtual void get_selection_mask(const selection_t& selection, const sml::int2& start, const sml::int2& end,
                                    const sml::int2& size, std::int32_t row_stride, std::uint8_t* mask) = 0;
};

} // namespace quorvel::api
