// IntegratorRenderer: the node that renders a scene pass after pass on its own thread. It is an engine that
// the core pauses around edits, the application's handle on the render (progress, camera rays, bounds) and
// the list of its output images.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api/output.h"
#include "core/api/renderer.h"
#include "core/cameras/camera.h"
#include "core/cameras/film.h"
#include "core/cameras/filter.h"
#include "core/framework/core.h"
#include "core/framework/engine.h"
#include "core/framework/joined_thread.h"
#include "core/framework/lock_order.h"
#include "core/framework/memory_pool.h"
#include "core/framework/node.h"
#include "core/framework/wavelengths.h"
#include "core/imaging/renderer_output_image.h"
#include "core/integrators/integrator.h"
#include "core/samplers/sampler.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

class emission_sampler_t;
class quick_shader_t;
class direct_shader_t;
struct i_output_desc_t;
struct i_scene_t;
struct i_2d_spectrum_t;
struct i_2d_numeric_t;

// Marks the render core's renderers; no operations.
struct i_renderer_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_renderer_t;
};

// The render modes of the "render mode" plug.
enum render_mode_t : std::int32_t {
    render_standard = 0,
    render_shaded = 1,
    render_wireframe = 2,
    render_wireframe_on_shaded = 3,
    render_ambient_occlusion = 4,
    render_direct_lighting = 5,
};

// The renderer's limits and the numbers of its pass sizing.
struct render_limits {
    static constexpr std::int32_t max_side = 32000;
    static constexpr std::int32_t tile_size = 16;
    static constexpr float initial_rate = 0.1f;
    static constexpr float rate_weight = 0.9f;
    static constexpr float min_fraction = 0.05f;
};

// The fraction of the image one pass samples so that it takes about 1/20 s at `rate` million samples
// per second: 1e6 rate / (w h 20), held to 0.05..1.
float pass_fraction(float rate, std::int32_t width, std::int32_t height);
// The smoothed rate after an announced pass of `samples` samples that took `duration`.
float smoothed_rate(float rate, std::uint64_t samples, const boost::posix_time::time_duration& duration);
// The image size under a pixel cap: the aspect ratio kept to within two pixels, both sides even where the
// cap cuts, never below 1 x 1.
sml::int2 capped_resolution(const sml::int2& resolution, std::int32_t cap);
// The smallest id 0, 1, 2, ... that is not a key of `table`.
template <class Value>
std::int32_t free_callback_id(const std::map<std::int32_t, Value>& table)
{
    std::int32_t id = 0;
    while (table.count(id) != 0)
        ++id;
    return id;
}

// The render driver and the current renderer node. The older renderer classes derive from it with plug
// lists of their own; the plug constants below name each plug's role, which is its index in the current
// class.
class integrator_renderer_imp_t
    : public node_t<integrator_renderer_imp_t, i_renderer_t, api::i_renderer_t, api::i_screen_interceptor_t,
                    api::i_output_list_t, api::i_selection_mask_t> {
public:
    static constexpr std::int32_t scene_plug = 0;
    static constexpr std::int32_t camera_plug = 1;
    static constexpr std::int32_t resolution_plug = 2;
    static constexpr std::int32_t integrator_plug = 3;
    static constexpr std::int32_t sampler_plug = 4;
    static constexpr std::int32_t filter_plug = 5;
    static constexpr std::int32_t background_image_plug = 6;
    static constexpr std::int32_t background_opacity_plug = 7;
    static constexpr std::int32_t render_mode_plug = 8;
    static constexpr std::int32_t num_threads_plug = 9;
    static constexpr std::int32_t outputs_plug = 10;
    static constexpr std::int32_t plug_roles = 11;

    // What a renderer class changes of the driver: its plugs, by role (-1 where the class has none), and
    // whether a filter source that is no filter gives way to a MitchellFilter of the node's own.
    struct plug_layout_t {
        std::int32_t index_of_role[plug_roles];
        bool own_filter_fallback;
    };

    explicit integrator_renderer_imp_t(iface::i_unknown_t* controller);
    ~integrator_renderer_imp_t() override;

    static const node_class_data_t& class_data();
    // The class data of a renderer class: the current one's names, texts and defaults over `layout`.
    static node_class_description_t describe(const iface::guid_t& clsid, const plug_layout_t& layout);
    // Forwards the frame-buffer debug interface to the film; otherwise the node's own interfaces.
    void* find_interface(const iface::guid_t& iid) noexcept;

    // api::i_renderer_t
    void set_max_pixels(std::int32_t pixels) override;
    bool is_paused() override;
    void pause() override;
    void resume() override;
    camera_ray_t get_camera_ray(const sml::float2& pixel) override;
    bounds_t get_scene_bounds() override;
    std::int32_t add_progress_callback(const progress_callback_t& callback) override;
    void remove_progress_callback(std::int32_t id) override;

    // api::i_output_list_t
    output_list_t get_outputs() override;

    // api::i_screen_interceptor_t: the object under an image point of the last set-up's camera and scene.
    bool pick(const sml::float2& point, api::screen_hit_t& hit) override;
    // api::i_selection_mask_t
    void get_selection_mask(const api::selection_t& selection, const sml::int2& start, const sml::int2& end,
                            const sml::int2& size, std::int32_t row_stride, std::uint8_t* mask) override;

    // node hooks
    void on_input_changed(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) override;
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    // The render set-up.
    void on_update(update_context_t context) override;

    // The engine face that the core pauses and resumes around edits.
    void engine_pause();
    void engine_resume();
    void engine_stop();
    // After the stop: returns once the render thread has ended (on any thread but that one).
    void engine_join();
    // The process ends inside this renderer's pass, on its render thread (a progress callback).
    void engine_end_in_pass();

    // What tests read of the render-time state.
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t render_mode() const { return render_mode_; }
    std::int32_t thread_count() const { return thread_count_; }
    std::int32_t pass_index() const { return pass_index_.load(); }
    bool rebuild_pending() const { return rebuild_; }
    const std::vector<lpe_rule_set_t>& rule_sets() const { return rule_sets_; }
    const std::vector<i_filter_t*>& filters() const { return filters_; }
    i_filter_t* filter() const { return filter_; }
    i_2d_numeric_t* background_opacity() const { return background_opacity_; }
    i_2d_spectrum_t* background_image() const { return background_image_; }
    std::int32_t beauty_color_slot() const { return beauty_color_slot_; }
    std::int32_t beauty_alpha_slot() const { return beauty_alpha_slot_; }
    const iface::iptr<i_film_t>& film() const { return film_; }
    const std::shared_ptr<quick_shader_t>& quick_shader() const { return quick_shader_; }
    const std::shared_ptr<direct_shader_t>& direct_shader() const { return direct_shader_; }
    i_integrator_factory_t* integrator_factory() const { return integrator_factory_.get(); }
    i_sampler_factory_t* sampler_factory() const { return sampler_factory_.get(); }
    i_camera_factory_t* camera_factory() const { return camera_factory_.get(); }
    i_scene_t* scene() const { return scene_; }
    const std::vector<std::shared_ptr<memory_pool_t>>& memory_pools() const { return pools_; }
    // 0 running, 1 paused, 2 stopped
    std::int32_t state() const { return state_.load(); }
    bool set_up_done() const { return set_up_done_.load(); }
    // whether the running pass was asked to end (read between its tiles)
    bool pass_cut_requested() const { return cut_requested(); }
    // the traces through this renderer from another engine's pass now, which its next set-up waits for
    std::int32_t traces_from_other_passes()
    {
        const std::lock_guard<lock_order::ranked_mutex_t> hold(lock_);
        return foreign_traces_;
    }
    // what every task of a pass writes, each on lines of its own
    std::vector<member_place_t> own_line_members() const
    {
        return {place_of("the renderer's pass ray count", pass_rays_)};
    }

protected:
    // The node base keeps the current class's metadata; a deriving class answers with its own.
    integrator_renderer_imp_t(iface::i_unknown_t* controller, const plug_layout_t& layout);
    // Stops the render thread and leaves the engine list; a class deriving from the driver calls it
    // before its own members go, the driver's destructor again (it does nothing the second time).
    void shut_down();
    // The background opacity of a class without that plug: a node the class keeps for its whole life.
    void fix_background_opacity(i_2d_numeric_t* opacity) { background_opacity_ = opacity; }

private:
    // What a query that traces this renderer's scene beside the renders holds while it traces (a pick, a
    // selection mask, a camera ray), from before it reads the scene and camera (which the set-up replaces):
    // - off any pass, the edit gate, so that no other thread's edit and no background build changes what it
    //   reads; inside a thumbnail's delivery only while no other thread holds the gate, and else no trace at
    //   all: another thread's thumbnail request or withdrawal holds the gate while it waits for that delivery;
    // - inside this renderer's own pass (its progress and update callbacks) nothing more: every edit and
    //   every take-in of a scene that the pass renders waits for that pass, while the callback would wait for
    //   them, and no set-up of this renderer runs beside its pass;
    // - inside another engine's pass, not the gate either, for the same reason, but a count of this
    //   renderer's that its set-up waits for; and no trace at all while an edit's end sets the renderers up
    //   or this one is being set up, when it finds nothing rather than wait for a set-up that may wait for
    //   that pass;
    // then the hierarchy of the scene, which the take-in of a scene that the pass does not render exchanges.
    class trace_hold_t {
    public:
        explicit trace_hold_t(integrator_renderer_imp_t& renderer);
        ~trace_hold_t();
        trace_hold_t(const trace_hold_t&) = delete;
        trace_hold_t& operator=(const trace_hold_t&) = delete;
        // False when the trace must find nothing.
        bool may_trace() const { return may_trace_; }
        void hold_hierarchy(const i_scene_t& scene);

    private:
        integrator_renderer_imp_t& renderer_;
        bool counted_ = false;
        bool may_trace_ = true;
        std::optional<edit_hold_t> gate_;
        std::optional<lock_order::shared_hold_t> hierarchy_;
    };

    std::int32_t role_of(std::int32_t index) const;
    std::int32_t index_of(std::int32_t role) const { return layout_.index_of_role[role]; }

    struct engine_face_t final : i_engine_t {
        explicit engine_face_t(integrator_renderer_imp_t& owner) : owner(owner) {}
        bool query_interface(const iface::guid_t& iid, void* out) override;
        std::int32_t add_ref() override { return 1; }
        std::int32_t release() override { return 1; }
        void pause() override { owner.engine_pause(); }
        void resume() override { owner.engine_resume(); }
        void stop() override { owner.engine_stop(); }
        void join() override { owner.engine_join(); }
        bool reads_scene(const void* scene) override { return scene == owner.scene_; }
        void end_in_pass() override { owner.engine_end_in_pass(); }
        integrator_renderer_imp_t& owner;
    };

    void render_loop();
    // One pass, run without the lock: false when a pause, an edit or a stop cut it short, in which case
    // the next pass has its index again. Cut before its splat, nothing of it reaches the image; cut during
    // its splat (an edit or a stop), the next run goes on with that splat unless the pass's index went
    // back to 0 or the set-up ran since.
    bool run_pass();
    // Announces a pass whose splat is whole: the statistics, the next pass's index and the callbacks.
    void announce_pass(std::int32_t pass, const boost::posix_time::ptime& start, std::int64_t drawn,
                       std::int64_t cumulative, const boost::posix_time::time_duration& taken);
    // The samples this pass drew.
    std::int64_t run_standard_pass(float fraction);
    std::int64_t run_shader_pass(float fraction);
    void run_worker(std::uint64_t task);
    void notify(const boost::posix_time::ptime& pass_end);
    // Read by the pass between tiles: a pause, an edit or a stop asks the running pass to end.
    bool cut_requested() const
    {
        return stop_.load(std::memory_order_relaxed) != 0 || state_.load(std::memory_order_relaxed) != 0;
    }
    // Waits, with `lock` held on entry and on return, until no pass runs; on the render thread itself (a
    // progress callback) it returns at once.
    void wait_for_pass_end(std::unique_lock<lock_order::ranked_mutex_t>& lock);
    // The node update with no pass running, `lock` held on entry and on return and let go meanwhile: false,
    // logged, when the set-up failed. The state may have changed meanwhile (a stop).
    bool set_up(std::unique_lock<lock_order::ranked_mutex_t>& lock, const char* what);
    void rebuild_outputs();

    // from the plugs
    iface::iptr<i_camera_factory_t> camera_factory_;
    i_scene_t* scene_ = nullptr;
    iface::iptr<i_integrator_factory_t> integrator_factory_;
    iface::iptr<i_sampler_factory_t> sampler_factory_;
    iface::iptr<i_film_t> film_;
    i_filter_t* filter_ = nullptr;
    i_2d_spectrum_t* background_image_ = nullptr;
    i_2d_numeric_t* background_opacity_ = nullptr;
    // not counted: the "outputs" plug's connections keep them
    std::vector<i_output_desc_t*> output_descriptions_;
    bool rebuild_ = true;

    // Guards the state, the edit depth and whether a pass or a set-up runs; never held across either.
    lock_order::ranked_mutex_t lock_{lock_order::renderer};
    std::condition_variable_any wake_;
    std::condition_variable_any pass_ended_;
    bool in_pass_ = false;
    std::atomic<std::int32_t> state_{1};
    std::int64_t edit_depth_ = 0;
    // whether the last set-up ran to its end: a pass needs one
    std::atomic<bool> set_up_done_{false};
    // the thread that runs a set-up now, which no pass overlaps; none between set-ups (changed under the lock)
    std::atomic<std::thread::id> setting_up_on_{};
    bool setting_up() const { return setting_up_on_.load() != std::thread::id(); }
    // whether the calling thread runs this renderer's set-up now (an observer of a node it updates calls)
    bool in_own_set_up() const;
    // counts the calls of pause and resume, so that a resume tells one that came during its set-up
    std::uint64_t controls_ = 0;
    // traces through this renderer from another engine's pass now, which a set-up waits for
    std::int32_t foreign_traces_ = 0;
    api::i_renderer_t::stats_t stats_;
    // the samples of the announced passes since pass 0
    std::int64_t announced_samples_ = 0;
    // The pass whose splat an edit cut short, to be finished when the render goes on with nothing changed:
    // its index (-1: none), the set-up it was rendered with, its samples and what it took before the cut.
    struct cut_splat_t {
        std::int32_t pass = -1;
        std::uint64_t set_up = 0;
        std::int64_t drawn = 0;
        std::int64_t cumulative = 0;
        boost::posix_time::ptime start;
        boost::posix_time::time_duration taken;
    };
    cut_splat_t cut_splat_;
    // counts the set-ups that ran to their end
    std::uint64_t set_ups_ = 0;
    // held through every change of the table and every delivery, so that a callback may remove itself
    lock_order::ranked_recursive_mutex_t callbacks_lock_{lock_order::callbacks};
    std::map<std::int32_t, progress_callback_t> progress_callbacks_;
    output_list_t outputs_;
    // the output images in the order the set-up made them, which is the order they are told of a pass
    std::vector<iface::iptr<renderer_output_image_t>> output_images_;

    std::int32_t width_ = 512;
    std::int32_t height_ = 512;
    float inverse_width_ = 1.0f / 512.0f;
    float inverse_height_ = 1.0f / 512.0f;
    std::int32_t render_mode_ = render_standard;
    std::int32_t thread_count_;
    std::atomic<std::int32_t> pass_index_{0};
    // every task of a pass adds its rays here as it ends: a line of its own, apart from what they read
    own_lines_t<std::atomic<std::int64_t>> pass_rays_{0};
    std::atomic<std::int64_t> stop_{0};
    std::int32_t pixel_cap_ = 2147483647;
    // the cap that the last run of the set-up's hook applied
    std::int32_t applied_cap_ = 2147483647;

    // from the set-up
    std::vector<lpe_rule_set_t> rule_sets_;
    std::vector<i_filter_t*> filters_;
    std::int32_t beauty_color_slot_ = 0;
    std::int32_t beauty_alpha_slot_ = 1;
    std::shared_ptr<emission_sampler_t> emission_sampler_;
    std::vector<std::shared_ptr<memory_pool_t>> pools_;
    std::shared_ptr<quick_shader_t> quick_shader_;
    std::shared_ptr<direct_shader_t> direct_shader_;

    plug_layout_t layout_;
    iface::iptr<i_filter_t> own_filter_;
    bool shut_down_ = false;
    engine_face_t engine_face_{*this};
    // the process's end and the destruction may both join the render thread
    joined_thread_t thread_;
};

class integrator_renderer_t final : public node_object_t<integrator_renderer_imp_t> {
public:
    using integrator_renderer_imp_t = quorvel::integrator_renderer_imp_t;
    using node_object_t::node_object_t;
    // the last release joins the render thread: never under the engines' lock
    std::int32_t release() override { return release_outside_engines_lock<node_object_t>(*this); }
};

} // namespace quorvel
