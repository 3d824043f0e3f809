// The render thread: waits while the renderer is paused, edited or told to stop, and otherwise refines
// the image pass after pass, each sized to about 1/20 s, then tells the outputs, the nodes it feeds and
// the progress callbacks.
#include <pmmintrin.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <tbb/task_group.h>

#include "core/framework/core.h"
#include "core/framework/core_log.h"
#include "core/imaging/output.h"
#include "core/renderer/direct_shader.h"
#include "core/renderer/float_control.h"
#include "core/renderer/worker_instances.h"
#include "core/renderer/integrator_renderer.h"
#include "core/renderer/quick_shader.h"

namespace quorvel {

namespace {

// One step below normal priority for the calling thread only.
void lower_thread_priority()
{
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, now + 1);
}

boost::posix_time::ptime now()
{
    return boost::posix_time::microsec_clock::local_time();
}

} // namespace

void integrator_renderer_imp_t::render_loop()
{
    lower_thread_priority();
    std::unique_lock<lock_order::ranked_mutex_t> lock(lock_);
    for (;;) {
        if (state_.load() == 2)
            return;
        if (state_.load() == 1 || edit_depth_ != 0 || stop_.load() != 0 || setting_up()) {
            wake_.wait_for(lock, std::chrono::seconds(20));
            continue;
        }
        // The pass runs without the lock, so that a pause, an edit or a stop need not wait for it: they
        // change the state or the stop flag, which the pass reads between tiles, and wait for its end.
        in_pass_ = true;
        lock.unlock();
        std::string failure;
        // A failure inside a pass must not end the process: it is reported and the renderer paused, so that
        // the application can change the scene and resume.
        try {
            const pass_scope_t in_pass(engine_face_);
            run_pass();
        } catch (const std::exception& e) {
            failure = std::string("IntegratorRenderer: the render failed: ") + e.what() + "; the renderer is paused";
        } catch (...) {
            failure = "IntegratorRenderer: the render failed; the renderer is paused";
        }
        lock.lock();
        in_pass_ = false;
        if (!failure.empty() && state_.load() != 2)
            state_.store(1);
        pass_ended_.notify_all();
        if (!failure.empty()) {
            lock.unlock();
            core_log(failure);
            lock.lock();
        }
    }
}

bool integrator_renderer_imp_t::run_pass()
{
    if (!set_up_done_.load() || !scene_ || !camera_factory_ || !integrator_factory_ || !sampler_factory_ ||
        pools_.empty() || !quick_shader_ || !direct_shader_)
        throw std::logic_error("the renderer was resumed without a render set-up");
    set_flush_to_zero();
    const std::int32_t pass = pass_index_.load();
    // The pass whose splat an edit cut short is finished, unless the edit changed what it rendered (which
    // took its index back to 0) or the set-up ran again since.
    const cut_splat_t cut = cut_splat_;
    cut_splat_ = cut_splat_t{};
    if (cut.pass == pass && cut.set_up == set_ups_) {
        const boost::posix_time::ptime resumed = now();
        if (film_->finish_splat(&stop_)) {
            announce_pass(pass, cut.start, cut.drawn, cut.cumulative, cut.taken + (now() - resumed));
            return true;
        }
        if (stop_.load() != 0) {
            cut_splat_ = cut;
            cut_splat_.taken += now() - resumed;
            return false;
        }
        // the film has nothing left of the pass: the render starts again
        pass_index_.store(0);
        return false;
    }
    pass_rays_->store(0);
    const boost::posix_time::ptime start = now();
    film_->begin_pass(pass);
    camera_factory_->begin_pass(pass);
    const float fraction = pass_fraction(stats_.msamples_per_second, width_, height_);

    // the splat weight is that of the samples the mode drew
    const std::int64_t drawn = render_mode_ == render_standard ? run_standard_pass(fraction) : run_shader_pass(fraction);
    // A pass cut short leaves the image as it was: its samples are dropped (the film's next pass begins
    // by dropping what this one filed) and the next pass has its index again.
    if (cut_requested())
        return false;
    const std::int64_t cumulative = (pass == 0 ? 0 : announced_samples_) + drawn;
    const float weight = cumulative > 0 ? 1.0f / static_cast<float>(cumulative) : 0.0f;
    film_->splat(thread_count_, weight, &stop_);
    // an edit or a stop may have cut the splat short (pass 0, which clears the image, always ends): the
    // image then holds part of this pass, whose rest is splatted when the render goes on
    if (!film_->finish_splat(&stop_)) {
        cut_splat_ = cut_splat_t{pass, set_ups_, drawn, cumulative, start, now() - start};
        return false;
    }
    announce_pass(pass, start, drawn, cumulative, now() - start);
    return true;
}

void integrator_renderer_imp_t::announce_pass(std::int32_t pass, const boost::posix_time::ptime& start,
                                              std::int64_t drawn, std::int64_t cumulative,
                                              const boost::posix_time::time_duration& taken)
{
    pass_index_.store(pass + 1);
    const boost::posix_time::ptime end = now();
    if (pass == 0) {
        stats_.total_samples = 0;
        stats_.total_rays = 0;
        stats_.start_time = start;
    }
    announced_samples_ = cumulative;
    stats_.last_pass_duration = taken;
    stats_.last_pass_rays = pass_rays_->load();
    stats_.last_pass_samples = static_cast<std::uint64_t>(drawn);
    stats_.total_samples = static_cast<std::uint64_t>(cumulative);
    stats_.total_rays += stats_.last_pass_rays;
    notify(end);
    stats_.msamples_per_second =
        smoothed_rate(stats_.msamples_per_second, stats_.last_pass_samples, stats_.last_pass_duration);
}

std::int64_t integrator_renderer_imp_t::run_standard_pass(float fraction)
{
    const std::int32_t pass = pass_index_.load();
    sampler_factory_->clear_requests();
    integrator_factory_->request_sample_arrays();
    // the factory counts the samples of every pass it prepared, a pass prepared again included
    const std::int64_t before = sampler_factory_->total_samples();
    sampler_factory_->prepare_pass(pass, fraction);
    const std::int64_t after = sampler_factory_->total_samples();
    integrator_factory_->begin_pass(pass);
    // one task a thread the renderer may use, each taking tiles until none is left; the pools and the
    // film's buffers are made for the most threads there can be
    const std::size_t tasks = std::min(static_cast<std::size_t>(std::max(thread_count_, 1)), pools_.size());
    tbb::task_group group;
    for (std::size_t task = 0; task < tasks; ++task)
        group.run([this, task] { run_worker(task); });
    group.wait();
    return pass == 0 ? after : after - before;
}

std::int64_t integrator_renderer_imp_t::run_shader_pass(float fraction)
{
    const std::int32_t pass = pass_index_.load();
    shader_t* shader = direct_shader_.get();
    if (render_mode_ != render_direct_lighting) {
        // render modes 1 to 4 are quick modes 1, 0, 2 and 3
        static constexpr std::int32_t quick_modes[] = {quick_shader_t::shaded, quick_shader_t::wireframe,
                                                       quick_shader_t::wireframe_on_shaded,
                                                       quick_shader_t::ambient_occlusion};
        quick_shader_->set_quick_mode(quick_modes[render_mode_ - render_shaded]);
        shader = quick_shader_.get();
    }
    const std::int64_t before = shader->samples_so_far();
    shader->run_pass(pass, fraction, thread_count_);
    pass_rays_->store(shader->pass_rays());
    return pass == 0 ? shader->samples_so_far() : shader->samples_so_far() - before;
}

void integrator_renderer_imp_t::run_worker(std::uint64_t task)
{
    set_flush_to_zero();
    // Each taken object goes back however the task ends.
    worker_instances_t held(*sampler_factory_, *camera_factory_, *integrator_factory_);
    held.take();
    memory_pool_t& pool = *pools_[task];
    pool.reset();
    render_context_t context(task, scene_, nullptr, &pool, held.camera, held.sampler);
    float position[2];
    while (!cut_requested() && held.sampler->next_tile())
        while (held.sampler->next_sample(position)) {
            context.lane_weight = spectral_value_t(1.0f);
            context.pixel_sample = &held.sampler->sample;
            film_sample_list_t samples;
            held.integrator->trace_sample(samples, context);
            held.sampler->add_sample(*film_, &samples.head, context);
            pool.reset();
        }
    pass_rays_->fetch_add(static_cast<std::int64_t>(context.ray_count));
}

void integrator_renderer_imp_t::notify(const boost::posix_time::ptime& pass_end)
{
    // every render thread has ended, or ends the process, by then: a fault, told to whoever reads the log
    if (core().ended())
        core_log("IntegratorRenderer: a pass was announced after the process's end");
    for (const auto& image : output_images_)
        image->notify_update(api::i_output_t::pass_finished, pass_end);
    const dependents_t dependents = this->dependents();
    for (const auto& plug : dependents) {
        const iface::iptr<api::i_node1_t> owner = plug->owner();
        if (const iface::iptr<quorvel::i_output_t> output = iface::query<quorvel::i_output_t>(owner))
            output->update(api::i_output_t::pass_finished, pass_end);
    }
    const std::lock_guard<lock_order::ranked_recursive_mutex_t> hold(callbacks_lock_);
    // a callback may add or remove callbacks, itself included, while it runs
    for (auto it = progress_callbacks_.begin(); it != progress_callbacks_.end();) {
        const std::int32_t id = it->first;
        const progress_callback_t callback = it->second;
        callback(stats_);
        it = progress_callbacks_.upper_bound(id);
    }
}

} // namespace quorvel
