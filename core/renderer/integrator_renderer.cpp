// IntegratorRenderer: class data, plugs, the state machine of pause, resume and edits, and the render
// operations of the application's interface.
#include "core/renderer/integrator_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/cameras/film_node.h"
#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/framework/core_log.h"
#include "core/lights/emission_sampler.h"
#include "core/renderer/lpe_output.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/float.h"
#include "core/values/int.h"

namespace quorvel {

namespace {

// A default source made by the class registry: a new node of the class with its own defaults.
std::function<iface::iptr<api::i_node1_t>()> class_default(const iface::guid_t& clsid)
{
    return [clsid]() {
        iface::iptr<api::i_node1_t> node;
        node_classes().at(clsid).create(nullptr, nullptr, api::i_node1_t::iid, node.slot());
        return node;
    };
}

iface::any_map plug_text(const char* ui_name, const char* desc)
{
    return iface::any_map{{"ui-name", std::string(ui_name)}, {"desc", std::string(desc)}};
}

} // namespace

float pass_fraction(float rate, std::int32_t width, std::int32_t height)
{
    const float pixels = static_cast<float>(static_cast<std::int64_t>(width) * height);
    float f = 1e6f * rate / (pixels * 20.0f);
    f = std::min(f, 1.0f);
    return std::max(f, render_limits::min_fraction);
}

float smoothed_rate(float rate, std::uint64_t samples, const boost::posix_time::time_duration& duration)
{
    const double seconds = static_cast<double>(duration.total_microseconds()) * 1000.0 * 1e-9;
    const float measured = seconds > 0.0 ? static_cast<float>(static_cast<double>(samples) * 1e-6 / seconds) : 0.0f;
    return measured * render_limits::rate_weight + rate * (1.0f - render_limits::rate_weight);
}

sml::int2 capped_resolution(const sml::int2& resolution, std::int32_t cap)
{
    const std::int64_t pixels = static_cast<std::int64_t>(resolution[0]) * resolution[1];
    if (pixels <= cap)
        return resolution;
    const float r = static_cast<float>(resolution[1]) / static_cast<float>(resolution[0]);
    const float capped = static_cast<float>(std::max(cap, 1));
    std::int32_t width = static_cast<std::int32_t>(std::sqrt(capped / r));
    width -= width % 2;
    std::int32_t height = static_cast<std::int32_t>(r * static_cast<float>(width));
    height -= height % 2;
    // A cap or an aspect ratio so small that a side rounds to nothing still renders one pixel; the other
    // side then gives way so that the product stays within the cap.
    const std::int32_t limit = std::max(cap, 1);
    height = std::max(height, 1);
    width = std::max(1, std::min(std::max(width, 1), limit / height));
    height = std::max(1, std::min(height, limit / width));
    return sml::int2{{width, height}};
}

namespace {

const integrator_renderer_imp_t::plug_layout_t current_layout{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false};

} // namespace

node_class_description_t integrator_renderer_imp_t::describe(const iface::guid_t& clsid, const plug_layout_t& layout)
{
    const plug_declaration_t by_role[plug_roles] = {
        {scene_plug, "scene", {iids::i_scene_t}, false, class_default(api::clsids::Scene),
         plug_text("Scene", "Scene to be rendered.")},
        {camera_plug, "camera", {iids::i_camera_t}, false, class_default(api::clsids::PinholeCamera),
         plug_text("Camera", "Camera used to render the scene.")},
        {resolution_plug, "resolution", {iids::i_int2_t}, false, int2_t::default_source(sml::int2{{512, 512}}),
         plug_text("Resolution", "Resolution of the output images.")},
        {integrator_plug, "integrator", {iids::i_integrator_t}, false, class_default(clsids::BidirectionalIntegrator),
         plug_text("Integrator", "Integration algorithm to be used.")},
        {sampler_plug, "sampler", {iids::i_sampler_t}, false, class_default(clsids::LowDiscrepancySampler),
         plug_text("Sampler", "Sampling algorithm to be used.")},
        {filter_plug, "filter", {iids::i_filter_t}, false, class_default(clsids::MitchellFilter),
         plug_text("Filter", "Pixel antialiasing filter to be used for the default outputs. Custom outputs have "
                             "their own filter.")},
        {background_image_plug, "background image", {iids::i_2d_spectrum_t}, false, {},
         iface::any_map{{"ui-name", std::string("Background Image")},
                        {"desc", std::string("Image to show as background.")},
                        {"slider_scale", std::string("log")},
                        {"min", 1e-7f},
                        {"max", 10000.0f},
                        {"slider_min", 1e-5f},
                        {"slider_max", 1000.0f}}},
        {background_opacity_plug, "background opacity", {iids::i_2d_numeric_t}, false, float_t::default_source(1.0f),
         iface::any_map{{"ui-name", std::string("Background Opacity")},
                        {"desc", std::string("Opacity of the background image.")},
                        {"widget_type", std::string("edit+slider")},
                        {"slider_scale", std::string("linear")},
                        {"min", 0.0f},
                        {"max", 1.0f},
                        {"slider_min", 0.0f},
                        {"slider_max", 1.0f}}},
        {render_mode_plug, "render mode", {iids::i_int_t}, false, int_t::default_source(0),
         plug_text("Render Mode", "Different rendering modes. Set to \"Standard\" to use the output generated by "
                                  "the integrator.")},
        {num_threads_plug, "num threads", {iids::i_int_t}, false, int_t::default_source(-1),
         plug_text("Num Threads", "Number of threads to use for rendering. Set to zero to use all available.")},
        {outputs_plug, "outputs", {iids::i_output_desc_t}, true, {},
         plug_text("Outputs", "Additional custom outputs generated by the renderer, such as those defined by "
                              "Light Path Expressions.")},
    };
    std::vector<plug_declaration_t> plugs;
    for (std::int32_t role = 0; role < plug_roles; ++role)
        if (layout.index_of_role[role] >= 0) {
            plugs.push_back(by_role[role]);
            plugs.back().index = layout.index_of_role[role];
        }
    return node_class_description_t{
        clsid,
        node_class_info(clsid, {api::i_node1_t::iid, api::i_renderer_t::iid, api::i_selection_mask_t::iid,
                                api::i_screen_interceptor_t::iid, iids::i_renderer_t, api::i_output_list_t::iid,
                                iface::i_serializable_t::iid}),
        "Render engine based on Monte Carlo ray tracing.",
        {"https://en.wikipedia.org/wiki/Ray_tracing_(graphics)", "https://en.wikipedia.org/wiki/Global_illumination",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        std::move(plugs)};
}

const node_class_data_t& integrator_renderer_imp_t::class_data()
{
    static const node_class_data_t data(describe(api::clsids::IntegratorRenderer, current_layout));
    return data;
}

integrator_renderer_imp_t::integrator_renderer_imp_t(iface::i_unknown_t* controller)
    : integrator_renderer_imp_t(controller, current_layout)
{
}

integrator_renderer_imp_t::integrator_renderer_imp_t(iface::i_unknown_t* controller, const plug_layout_t& layout)
    : node_t(controller), thread_count_(core().default_thread_count()), layout_(layout)
{
    stats_.start_time = boost::posix_time::microsec_clock::local_time();
    if (!image_film_t::create(nullptr, iids::i_film_t, film_.slot()))
        throw std::runtime_error("IntegratorRenderer: no film");
    // A renderer made inside nested edits is resumed once, when the outermost edit ends. It joins under the
    // edit gate, so that no other thread's edit begins or ends between the depth read and the joining; an end
    // that comes between its registration and its thread's start waits for the start and joins it.
    const edit_hold_t hold;
    const bool started = thread_.start_if(
        [this] {
            const std::optional<std::int64_t> depth = core().add_engine(&engine_face_);
            if (depth)
                edit_depth_ = std::min<std::int64_t>(*depth, 1);
            return depth.has_value();
        },
        [this] { render_loop(); });
    // made once the process's end has begun: stopped from the start, with no thread
    if (!started)
        state_.store(2);
}

integrator_renderer_imp_t::~integrator_renderer_imp_t()
{
    shut_down();
}

void integrator_renderer_imp_t::shut_down()
{
    if (shut_down_)
        return;
    shut_down_ = true;
    stop_.store(1);
    {
        std::lock_guard<lock_order::ranked_mutex_t> hold(lock_);
        state_.store(2);
    }
    wake_.notify_all();
    engine_join();
    core().remove_engine(&engine_face_);
}

std::int32_t integrator_renderer_imp_t::role_of(std::int32_t index) const
{
    for (std::int32_t role = 0; role < plug_roles; ++role)
        if (layout_.index_of_role[role] == index)
            return role;
    return -1;
}

void* integrator_renderer_imp_t::find_interface(const iface::guid_t& iid) noexcept
{
    if (iid == api::i_framebuffer_debug_info_t::iid) {
        // the caller adds the reference it hands out
        iface::iptr<iface::i_unknown_t> answer;
        if (!film_ || !film_->query_interface(iid, answer.slot()))
            return nullptr;
        return answer.get();
    }
    return node_t::find_interface(iid);
}

bool integrator_renderer_imp_t::engine_face_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    if (iid != i_engine_t::iid && iid != iface::i_unknown_t::iid)
        return false;
    *static_cast<void**>(out) = static_cast<i_engine_t*>(this);
    return true;
}

// --- state ---

void integrator_renderer_imp_t::wait_for_pass_end(std::unique_lock<lock_order::ranked_mutex_t>& lock)
{
    // a progress callback, or what the set-up calls on its own thread, would wait for itself
    if (thread_.is_current() || setting_up_on_.load() == std::this_thread::get_id())
        return;
    if (in_pass_ || setting_up())
        lock_order::waiting_for_pass(&lock_);
    pass_ended_.wait(lock, [this] { return !in_pass_ && !setting_up(); });
}

bool integrator_renderer_imp_t::set_up(std::unique_lock<lock_order::ranked_mutex_t>& lock, const char* what)
{
    // With the lock let go, as a pass runs: what the set-up calls (an observer of a node it updates) may
    // pause, resume, cap, stop or end the process on this thread. No pass starts meanwhile, and whoever waits
    // for the end of a pass waits for the set-up's.
    setting_up_on_.store(std::this_thread::get_id());
    // a trace through this renderer from another engine's pass that began before reads what the set-up
    // replaces; none begins now
    if (foreign_traces_ > 0) {
        lock_order::waiting_for_pass(&lock_);
        pass_ended_.wait(lock, [this] { return foreign_traces_ == 0; });
    }
    // a process that ends from inside it ends the set-up too (engine_end_in_pass)
    const set_up_scope_t scope(engine_face_);
    lock.unlock();
    bool done = false;
    try {
        // a renderer whose last set-up failed tries it again even when nothing changed since; one whose cap
        // changed after its hook had read it (an observer's set_max_pixels) runs it once more
        update(nullptr, !set_up_done_.load());
        while (pixel_cap_ != applied_cap_)
            update(nullptr, true);
        done = true;
    } catch (const std::exception& e) {
        core_log(std::string("IntegratorRenderer: the render set-up failed on ") + what + ": " + e.what() +
                 "; the renderer is paused");
    } catch (...) {
        core_log(std::string("IntegratorRenderer: the render set-up failed on ") + what + "; the renderer is paused");
    }
    lock.lock();
    setting_up_on_.store(std::thread::id());
    pass_ended_.notify_all();
    return done;
}

bool integrator_renderer_imp_t::in_own_set_up() const
{
    // only this thread sets its own id, and clears it
    return setting_up_on_.load() == std::this_thread::get_id();
}

void integrator_renderer_imp_t::set_max_pixels(std::int32_t pixels)
{
    if (pixels < 1)
        core_log("IntegratorRenderer: a pixel cap of " + std::to_string(pixels) + " is held to 1 pixel");
    const bool inside_set_up = in_own_set_up();
    // Inside its own set-up (an observer of a node it updates) the set-up in hand applies a new cap, or runs
    // once more when its hook has read the old one; the cap in force changes nothing there.
    if (inside_set_up && pixels == pixel_cap_)
        return;
    if (!inside_set_up)
        engine_pause();
    // the set-up rebuilds the outputs and the film only where the cap changes the image's size
    invalidate();
    pass_index_.store(0);
    pixel_cap_ = pixels;
    if (inside_set_up)
        return;
    engine_resume();
    // Paused by another hand than an edit when this resume came (the take-in of the scene's hierarchy, another
    // thread's cap), the renderer takes the cap in that hand's resume: a host's thread waits for it, so that the
    // cap is applied once the call returns. Inside an open edit it is applied at the edit's end; a thread
    // inside a set-up, a pass or a delivery waits for no other hand (that hand may wait for it).
    if (pass_scope_t::current() || delivery_scope_t::current() || set_up_scope_t::any())
        return;
    std::unique_lock<lock_order::ranked_mutex_t> lock(lock_);
    const auto applied = [this] {
        return state_.load() == 2 || core().ending() || core().edit_depth() > 0 ||
               (edit_depth_ == 0 && !setting_up());
    };
    if (applied())
        return;
    lock_order::waiting_for_pass(&lock_);
    wake_.wait(lock, applied);
}

bool integrator_renderer_imp_t::is_paused()
{
    // a stopped renderer renders no more: whoever waits for it to pause stops waiting
    return state_.load() != 0;
}

void integrator_renderer_imp_t::pause()
{
    std::unique_lock<lock_order::ranked_mutex_t> lock(lock_);
    ++controls_;
    if (state_.load() != 2)
        state_.store(1);
    wake_.notify_all();
    // the pass reads the state between tiles and ends (inside its own set-up there is none to wait for, and
    // the pause holds once the set-up ends)
    wait_for_pass_end(lock);
}

void integrator_renderer_imp_t::resume()
{
    std::unique_lock<lock_order::ranked_mutex_t> lock(lock_);
    if (state_.load() == 2)
        return;
    ++controls_;
    // Inside its own set-up (an observer of a node it updates) the set-up in hand is the one a resume would
    // run: the render goes on once it ends, unless it fails.
    if (in_own_set_up()) {
        state_.store(0);
        return;
    }
    if (is_dirty() || !set_up_done_.load()) {
        if (thread_.is_current()) {
            // a progress callback cannot change what its own pass reads: the set-up waits for the next call
            return;
        }
        // the set-up changes what a pass reads: the running pass is cut short first
        state_.store(1);
        wait_for_pass_end(lock);
        // a wait that the process's end let go: nothing is set up
        if (core().ending())
            return;
        if (edit_depth_ == 0) {
            const std::uint64_t controls = controls_;
            const bool set = set_up(lock, "resume");
            // stopped while the set-up ran
            if (state_.load() == 2)
                return;
            if (!set)
                state_.store(1);
            // a pause or resume while the set-up ran (its own observers' or another thread's) came after this one
            if (!set || controls_ != controls) {
                wake_.notify_all();
                return;
            }
        }
    }
    state_.store(0);
    wake_.notify_all();
}

void integrator_renderer_imp_t::engine_pause()
{
    stop_.store(1);
    std::unique_lock<lock_order::ranked_mutex_t> lock(lock_);
    if (state_.load() != 2)
        ++edit_depth_;
    wake_.notify_all();
    wait_for_pass_end(lock);
}

void integrator_renderer_imp_t::engine_resume()
{
    std::unique_lock<lock_order::ranked_mutex_t> lock(lock_);
    if (state_.load() == 2)
        return;
    wait_for_pass_end(lock);
    // a wait that the process's end let go: nothing is set up, the end stops the renderer
    if (core().ending())
        return;
    // an unbalanced resume is ignored rather than letting the depth go below 0
    if (edit_depth_ > 0)
        --edit_depth_;
    if (edit_depth_ == 0) {
        // The engine core has nobody to hand a failure to: it is logged and the renderer paused. With nothing
        // to set up (the take-in of a scene's hierarchy pauses and resumes its renderers) no set-up runs,
        // which would keep the traces of other passes off for nothing.
        const bool set = !is_dirty() && set_up_done_.load() ? true : set_up(lock, "the end of an edit");
        // unless stopped, or paused by another edit, while the set-up ran
        if (state_.load() != 2 && edit_depth_ == 0) {
            if (!set)
                state_.store(1);
            stop_.store(0);
        }
    }
    wake_.notify_all();
}

void integrator_renderer_imp_t::engine_stop()
{
    stop_.store(1);
    std::unique_lock<lock_order::ranked_mutex_t> lock(lock_);
    state_.store(2);
    wake_.notify_all();
    wait_for_pass_end(lock);
}

void integrator_renderer_imp_t::engine_join()
{
    thread_.join();
}

void integrator_renderer_imp_t::engine_end_in_pass()
{
    stop_.store(1);
    {
        const std::lock_guard<lock_order::ranked_mutex_t> hold(lock_);
        state_.store(2);
        in_pass_ = false;
        // the set-up that the ending thread runs never goes on
        if (in_own_set_up())
            setting_up_on_.store(std::thread::id());
    }
    pass_ended_.notify_all();
    wake_.notify_all();
}

// --- render view queries ---

integrator_renderer_imp_t::trace_hold_t::trace_hold_t(integrator_renderer_imp_t& renderer) : renderer_(renderer)
{
    const i_engine_t* pass = pass_scope_t::current();
    if (!pass && delivery_scope_t::current()) {
        if (core().try_hold_edits_for(std::chrono::milliseconds(0)))
            gate_.emplace(edit_hold_t::adopt);
        else
            may_trace_ = false;
        return;
    }
    if (!pass) {
        gate_.emplace();
        return;
    }
    if (pass == &renderer.engine_face_)
        return;
    const std::lock_guard<lock_order::ranked_mutex_t> hold(renderer.lock_);
    may_trace_ = core().edit_depth() == 0 && renderer.set_up_done_.load() && !renderer.setting_up();
    if (may_trace_) {
        ++renderer.foreign_traces_;
        counted_ = true;
    }
}

integrator_renderer_imp_t::trace_hold_t::~trace_hold_t()
{
    // the hierarchy first: it comes after the renderer's lock
    hierarchy_.reset();
    if (!counted_)
        return;
    {
        const std::lock_guard<lock_order::ranked_mutex_t> hold(renderer_.lock_);
        --renderer_.foreign_traces_;
    }
    renderer_.pass_ended_.notify_all();
}

void integrator_renderer_imp_t::trace_hold_t::hold_hierarchy(const i_scene_t& scene)
{
    std::shared_mutex* const lock = scene.hierarchy_lock();
    if (!lock)
        return;
    hierarchy_.emplace(lock_order::hierarchy, *lock);
}

api::i_renderer_t::camera_ray_t integrator_renderer_imp_t::get_camera_ray(const sml::float2& pixel)
{
    camera_ray_t result{};
    result.t_far = std::numeric_limits<float>::max();
    trace_hold_t hold(*this);
    // nothing to look through before the first update: a zero ray
    if (!camera_factory_ || !hold.may_trace())
        return result;
    // a camera that focuses on what it sees traces the scene
    if (scene_)
        hold.hold_hierarchy(*scene_);
    scoped_camera_instance_t camera(camera_factory_);
    if (!camera.get())
        return result;
    ray_t ray{};
    camera->generate_ray(sml::float2{{pixel[0] * inverse_width_, pixel[1] * inverse_height_}}, sml::float2{{0.5f, 0.5f}},
                         &ray);
    result.origin[0] = ray.origin.x;
    result.origin[1] = ray.origin.y;
    result.origin[2] = ray.origin.z;
    result.direction[0] = ray.direction.x;
    result.direction[1] = ray.direction.y;
    result.direction[2] = ray.direction.z;
    result.t_near = 0.0f;
    return result;
}

api::i_renderer_t::bounds_t integrator_renderer_imp_t::get_scene_bounds()
{
    bounds_t result{};
    if (!scene_)
        return result;
    const bounding_box_t box = scene_->bounds();
    result.min[0] = box.minimum.x;
    result.min[1] = box.minimum.y;
    result.min[2] = box.minimum.z;
    result.max[0] = box.maximum.x;
    result.max[1] = box.maximum.y;
    result.max[2] = box.maximum.z;
    return result;
}

std::int32_t integrator_renderer_imp_t::add_progress_callback(const progress_callback_t& callback)
{
    const std::lock_guard<lock_order::ranked_recursive_mutex_t> hold(callbacks_lock_);
    const std::int32_t id = free_callback_id(progress_callbacks_);
    progress_callbacks_[id] = callback;
    return id;
}

void integrator_renderer_imp_t::remove_progress_callback(std::int32_t id)
{
    const std::lock_guard<lock_order::ranked_recursive_mutex_t> hold(callbacks_lock_);
    if (id >= 0)
        progress_callbacks_.erase(id);
}

api::i_output_list_t::output_list_t integrator_renderer_imp_t::get_outputs()
{
    return outputs_;
}

// --- plugs ---

void integrator_renderer_imp_t::on_input_changed(const iface::iptr<api::i_plug1_t>& plug,
                                                 const iface::iptr<api::i_node1_t>&)
{
    const std::int32_t role = role_of(plug->index());
    if (role == num_threads_plug)
        return;
    pass_index_.store(0);
    if (role == resolution_plug || role == integrator_plug || role == filter_plug || role == outputs_plug)
        rebuild_ = true;
}

void integrator_renderer_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    const std::int32_t index = plug->index();
    switch (role_of(index)) {
    case scene_plug: scene_ = source_as<i_scene_t>(index); break;
    case camera_plug: {
        i_camera_t* camera = source_as<i_camera_t>(index);
        camera_factory_ = camera ? camera->create_factory() : nullptr;
        break;
    }
    case resolution_plug:
        if (const i_int2_t* resolution = source_as<i_int2_t>(index)) {
            const sml::int2 size = resolution->value();
            width_ = std::clamp(size[0], 1, render_limits::max_side);
            height_ = std::clamp(size[1], 1, render_limits::max_side);
            if (width_ != size[0] || height_ != size[1])
                core_log("IntegratorRenderer: the resolution " + std::to_string(size[0]) + " x " +
                         std::to_string(size[1]) + " is held to " + std::to_string(width_) + " x " +
                         std::to_string(height_) + " (each side 1 to " + std::to_string(render_limits::max_side) +
                         ")");
        }
        break;
    case integrator_plug: {
        i_integrator_t* integrator = source_as<i_integrator_t>(index);
        integrator_factory_ = integrator ? integrator->create_factory() : nullptr;
        break;
    }
    case sampler_plug: {
        i_sampler_t* sampler = source_as<i_sampler_t>(index);
        sampler_factory_ = sampler ? sampler->create_factory() : nullptr;
        break;
    }
    case filter_plug:
        filter_ = source_as<i_filter_t>(index);
        if (!filter_ && layout_.own_filter_fallback) {
            if (!own_filter_)
                replace_own_filter(own_filter_);
            filter_ = own_filter_.get();
        }
        break;
    case background_image_plug: background_image_ = source_as<i_2d_spectrum_t>(index); break;
    case background_opacity_plug: background_opacity_ = source_as<i_2d_numeric_t>(index); break;
    case render_mode_plug: {
        const i_int_t* mode = source_as<i_int_t>(index);
        render_mode_ = mode ? std::clamp(mode->value(), 0, 5) : 0;
        break;
    }
    case num_threads_plug: {
        const std::int32_t d = core().default_thread_count();
        const i_int_t* threads = source_as<i_int_t>(index);
        const std::int32_t v = threads ? threads->value() : 0;
        thread_count_ = v > 0 && v < d ? v : d;
        break;
    }
    case outputs_plug:
        output_descriptions_.clear();
        for (const auto& source : plug->connections())
            if (const auto description = iface::query<i_output_desc_t>(source))
                output_descriptions_.push_back(description.get());
        break;
    default: break;
    }
}

QUORVEL_NODE_CLASS(node_class_of<integrator_renderer_t>());

} // namespace quorvel
