// The preview manager: entries per node and size, the request index, the task queue and the worker thread.
#include "core/renderer/preview_manager.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/multi_index/composite_key.hpp>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>
#include <tbb/info.h>

#include "core/api/node.h"
#include "core/framework/core.h"
#include "core/framework/core_log.h"
#include "core/framework/core_object.h"

namespace quorvel {

namespace {

namespace bmi = boost::multi_index;

// Requests younger than this get every hardware thread.
constexpr std::int64_t busy_period_us = 5'000'000;

std::int64_t wall_clock_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One step below normal priority for the calling thread only.
void lower_thread_priority()
{
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, now + 1);
}

std::uint64_t clamp_budget(std::uint64_t n) { return std::min<std::uint64_t>(std::max<std::uint64_t>(n, 1), 100); }

std::string what_of(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

using size_key_t = std::pair<std::int32_t, std::int32_t>;

std::shared_ptr<const float> copy_of(const std::shared_ptr<float>& image, const size_key_t& size)
{
    std::shared_ptr<float> copy = make_preview_buffer(size.first, size.second);
    std::copy_n(image.get(), std::size_t(size.first) * std::size_t(size.second) * 3, copy.get());
    return copy;
}

struct entry_t {
    bool pending = true;
    std::map<std::uint32_t, preview_callback_t> callbacks;
    // the buffer the entry's task renders into, written by its pass without a lock
    std::shared_ptr<float> image;
    // What a request that joins the entry is handed at once: the picture of its last delivery (black before
    // the first), a stored thumbnail or the finished image. Made whole under the data lock and never written
    // again, so that it is never the buffer of a pass in progress.
    std::shared_ptr<const float> shown;
};
using size_table_t = std::map<size_key_t, entry_t>;

struct request_t {
    iface::i_unknown_t* node;
    std::int32_t width;
    std::int32_t height;
};

// A queued task with its ordering keys, fixed while it is queued: the task's progress changes only while
// it is out of the queue, and `order` keeps ties in insertion order.
struct queued_t {
    std::shared_ptr<preview_task_t> task;
    preview_task_t* identity;
    float progress;
    std::uint64_t order;
    iface::i_unknown_t* node;
};

struct by_identity {};
struct by_progress {};
struct by_node {};

using queue_t = bmi::multi_index_container<
    queued_t,
    bmi::indexed_by<
        bmi::hashed_unique<bmi::tag<by_identity>, bmi::member<queued_t, preview_task_t*, &queued_t::identity>>,
        bmi::ordered_unique<bmi::tag<by_progress>,
                            bmi::composite_key<queued_t, bmi::member<queued_t, float, &queued_t::progress>,
                                               bmi::member<queued_t, std::uint64_t, &queued_t::order>>>,
        bmi::ordered_non_unique<bmi::tag<by_node>, bmi::member<queued_t, iface::i_unknown_t*, &queued_t::node>>>>;

class preview_manager_imp_t : public iface::inner_t<i_preview_manager_t, i_engine_t> {
public:
    preview_manager_imp_t(iface::i_unknown_t* controller, preview_manager_options_t options)
        : inner_t(controller), options_(std::move(options))
    {
        if (!options_.clock)
            options_.clock = wall_clock_us;
        if (!options_.make_task)
            options_.make_task = make_standard_preview_task;
        if (options_.busy_thread_count == 0)
            options_.busy_thread_count = static_cast<std::uint64_t>(std::max(1, tbb::info::default_concurrency()));
        idle_budget_ = clamp_budget(options_.idle_thread_budget);
        pause_depth_ = core().edit_depth();
        last_activity_ = options_.clock();
        worker_ = std::thread([this] { worker_loop(); });
        core().add_engine(this);
    }

    ~preview_manager_imp_t() override
    {
        shut_down();
        worker_.join();
        core().remove_engine(this);
        // tasks release their nodes, whose destruction calls remove_node: empty the queue outside the tables
        queue_t queue;
        {
            std::lock_guard<std::recursive_mutex> lock(data_);
            queue.swap(queue_);
        }
    }

    void set_num_threads(std::uint64_t n) override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        idle_budget_ = clamp_budget(n);
    }
    std::uint64_t get_num_threads() override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        return idle_budget_;
    }

    std::uint32_t request_preview(iface::i_unknown_t* node, const std::int32_t* size,
                                  const preview_callback_t& callback) override
    {
        if (!size || !is_preview_size(size[0], size[1]))
            throw std::invalid_argument(
                size ? "thumbnail size " + std::to_string(size[0]) + " x " + std::to_string(size[1]) +
                           " outside the bounds of a thumbnail"
                     : std::string("a thumbnail request needs a size"));
        const size_key_t key(size[0], size[1]);
        std::uint32_t id = 0;
        std::shared_ptr<float> image;
        {
            std::lock_guard<std::recursive_mutex> lock(data_);
            last_activity_ = options_.clock();
            id = next_id_++;
            requests_[id] = request_t{node, size[0], size[1]};
            size_table_t& sizes = nodes_[node];
            auto found = sizes.find(key);
            if (found != sizes.end()) {
                found->second.callbacks[id] = callback;
                deliver(callback, key, found->second.shown.get());
                return id;
            }
            entry_t& entry = sizes[key];
            entry.callbacks[id] = callback;
            image = renew_buffer(key, entry);
        }
        // The task is built with the data lock free. Its scene is built inside an edit, which pauses the
        // renderers under their own locks, while the end of an edit sets a renderer up under its lock and a node
        // that the set-up drops comes here through remove_node: the renderer's lock is always taken first.
        std::shared_ptr<preview_task_t> task;
        try {
            task = build_task(node, key, image);
        } catch (...) {
            // nothing of a refused request stays behind
            std::lock_guard<std::recursive_mutex> lock(data_);
            requests_.erase(id);
            if (next_id_ == id + 1)
                next_id_ = id;
            auto sizes = nodes_.find(node);
            if (sizes != nodes_.end()) {
                auto entry = sizes->second.find(key);
                if (entry != sizes->second.end()) {
                    entry->second.callbacks.erase(id);
                    if (entry->second.callbacks.empty() && entry->second.image == image)
                        sizes->second.erase(entry);
                }
                if (sizes->second.empty())
                    nodes_.erase(sizes);
            }
            throw;
        }
        bool queued = false;
        if (task) {
            std::lock_guard<std::recursive_mutex> lock(data_);
            // the entry may have gone meanwhile (a cancel, the node's removal) or have a newer task
            auto sizes = nodes_.find(node);
            if (sizes != nodes_.end()) {
                auto entry = sizes->second.find(key);
                queued = entry != sizes->second.end() && entry->second.image == image;
            }
            if (queued)
                enqueue(std::move(task));
        }
        // a task left out goes at the return, outside the tables: it may hold the last reference on its node
        if (queued)
            wake();
        return id;
    }

    void remove_node(iface::i_unknown_t* node) override
    {
        std::vector<std::shared_ptr<preview_task_t>> dropped;
        std::lock_guard<std::recursive_mutex> lock(data_);
        auto found = nodes_.find(node);
        if (found == nodes_.end())
            return;
        for (const auto& entry : found->second)
            for (const auto& callback : entry.second.callbacks)
                requests_.erase(callback.first);
        take_tasks(node, nullptr, dropped);
        nodes_.erase(found);
    }

    void cancel_preview(const std::uint32_t& id) override
    {
        std::vector<std::shared_ptr<preview_task_t>> dropped;
        std::lock_guard<std::recursive_mutex> lock(data_);
        auto request = requests_.find(id);
        if (request == requests_.end())
            return;
        const request_t record = request->second;
        requests_.erase(request);
        auto node = nodes_.find(record.node);
        if (node == nodes_.end())
            return;
        const size_key_t key(record.width, record.height);
        auto entry = node->second.find(key);
        if (entry == node->second.end())
            return;
        entry->second.callbacks.erase(id);
        if (!entry->second.callbacks.empty())
            return;
        take_tasks(record.node, &key, dropped);
        if (entry->second.pending) {
            node->second.erase(entry);
            if (node->second.empty())
                nodes_.erase(node);
        }
    }

    void pause() override
    {
        pause_flag_.store(1);
        {
            std::unique_lock<std::mutex> lock(state_);
            // the run gate: no pass starts from here to the resume, and a running one is waited for
            ++gate_holds_;
            gate_idle_.wait(lock, [this] { return !pass_running_; });
            if (stopped_)
                return;
            ++pause_depth_;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(data_);
            changed_.clear();
        }
        wake();
    }

    void resume() override
    {
        std::vector<std::shared_ptr<preview_task_t>> dropped;
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(state_);
            // an unbalanced resume changes nothing
            if (gate_holds_ == 0 && pause_depth_ <= 0)
                return;
            if (!stopped_ && pause_depth_ > 0)
                last = --pause_depth_ == 0;
        }
        std::exception_ptr error;
        if (last) {
            std::lock_guard<std::recursive_mutex> lock(data_);
            try {
                // a scene built for a new task may pause and resume the manager again: walk a copy
                const std::vector<iface::i_unknown_t*> changed(changed_.begin(), changed_.end());
                for (iface::i_unknown_t* node : changed) {
                    take_tasks(node, nullptr, dropped);
                    auto found = nodes_.find(node);
                    if (found == nodes_.end())
                        continue;
                    for (auto& entry : found->second)
                        if (entry.second.pending)
                            schedule_preview(node, entry.first, entry.second);
                }
            } catch (...) {
                // the gate is given back all the same, so that the manager is not left paused for good
                error = std::current_exception();
            }
            pause_flag_.store(0);
        }
        {
            std::lock_guard<std::mutex> lock(state_);
            if (gate_holds_ > 0)
                --gate_holds_;
        }
        gate_idle_.notify_all();
        wake();
        if (error)
            std::rethrow_exception(error);
    }

    void stop() override { shut_down(); }

    void node_changed(iface::i_unknown_t* node) override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        last_activity_ = options_.clock();
        auto found = nodes_.find(node);
        if (found == nodes_.end())
            return;
        changed_.insert(node);
        for (auto& entry : found->second)
            entry.second.pending = true;
    }

    void set_previews(iface::i_unknown_t* node, const std::vector<preview_image_t>& images) override
    {
        for (const preview_image_t& image : images)
            if (!is_preview_size(image.width, image.height) || !image.image)
                throw std::invalid_argument("a stored thumbnail of size " + std::to_string(image.width) + " x " +
                                            std::to_string(image.height) + " without valid pixels");
        std::lock_guard<std::recursive_mutex> lock(data_);
        size_table_t& sizes = nodes_[node];
        for (const preview_image_t& image : images) {
            entry_t entry;
            entry.pending = false;
            entry.image = image.image;
            entry.shown = image.image;
            sizes.emplace(size_key_t(image.width, image.height), std::move(entry));
        }
        if (sizes.empty())
            nodes_.erase(node);
    }

    void get_previews(iface::i_unknown_t* node, std::vector<preview_image_t>& out) override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        auto found = nodes_.find(node);
        if (found == nodes_.end())
            return;
        for (const auto& entry : found->second)
            if (!entry.second.pending && entry.second.image)
                out.push_back(preview_image_t{entry.first.first, entry.first.second, entry.second.image});
    }

private:
    // Gives the entry a new buffer and queues a task for it; true when a task was queued. Data lock held.
    bool schedule_preview(iface::i_unknown_t* node, const size_key_t& key, entry_t& entry)
    {
        std::shared_ptr<preview_task_t> task = build_task(node, key, renew_buffer(key, entry));
        if (!task)
            return false;
        enqueue(std::move(task));
        return true;
    }

    // Updates the node and makes its task, null for none.
    std::shared_ptr<preview_task_t> build_task(iface::i_unknown_t* node, const size_key_t& key,
                                               std::shared_ptr<float> image)
    {
        iface::iptr<api::i_node1_t> as_node;
        if (node && node->query_interface(api::i_node1_t::iid, as_node.slot())) {
            api::i_node1_t::update_context_t context = nullptr;
            as_node->update(context, false);
        }
        return options_.make_task(node, key.first, key.second, std::move(image), &pause_flag_);
    }

    // Gives the entry a new buffer to render into and returns it. Data lock held.
    std::shared_ptr<float> renew_buffer(const size_key_t& key, entry_t& entry)
    {
        entry.image = make_preview_buffer(key.first, key.second);
        // a node that changed keeps showing its last picture until the new one is delivered
        if (!entry.shown)
            entry.shown = make_preview_buffer(key.first, key.second);
        return entry.image;
    }

    void enqueue(std::shared_ptr<preview_task_t> task)
    {
        preview_task_t* identity = task.get();
        const float progress = task->progress();
        iface::i_unknown_t* node = task->node();
        queue_.insert(queued_t{std::move(task), identity, progress, next_order_++, node});
        queued_count_.store(queue_.size());
    }

    // Cancels and moves into `out` every task of `node` (of one size when `key` is given). Data lock held;
    // the caller releases them after its walk, since a task may hold the last reference on its node.
    void take_tasks(iface::i_unknown_t* node, const size_key_t* key, std::vector<std::shared_ptr<preview_task_t>>& out)
    {
        auto& by_node_index = queue_.get<by_node>();
        auto range = by_node_index.equal_range(node);
        for (auto it = range.first; it != range.second;) {
            if (key && (it->task->width() != key->first || it->task->height() != key->second)) {
                ++it;
                continue;
            }
            it->task->cancel();
            out.push_back(it->task);
            it = by_node_index.erase(it);
        }
        // the task whose pass runs is not in the queue: the worker drops it after the pass
        for (const auto& running : running_)
            if (running->node() == node &&
                (!key || (running->width() == key->first && running->height() == key->second)))
                running->cancel();
        queued_count_.store(queue_.size());
    }

    void deliver(const preview_callback_t& callback, const size_key_t& key, const float* image)
    {
        if (!callback || !image)
            return;
        const std::int32_t size[2] = {key.first, key.second};
        callback(size, image);
    }

    void wake()
    {
        {
            std::lock_guard<std::mutex> lock(state_);
        }
        wake_.notify_one();
    }

    void shut_down()
    {
        pause_flag_.store(1);
        {
            std::unique_lock<std::mutex> lock(state_);
            gate_idle_.wait(lock, [this] { return !pass_running_; });
            stopped_ = true;
        }
        wake_.notify_all();
        gate_idle_.notify_all();
    }

    void worker_loop()
    {
        lower_thread_priority();
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(state_);
                if (stopped_)
                    return;
                while (queued_count_.load() == 0 || pause_depth_ != 0) {
                    wake_.wait_for(lock, std::chrono::seconds(20));
                    if (stopped_)
                        return;
                }
            }
            std::shared_ptr<preview_task_t> task;
            std::int64_t age = 0;
            {
                std::lock_guard<std::recursive_mutex> lock(data_);
                if (queue_.empty())
                    continue;
                age = options_.clock() - last_activity_;
                task = queue_.get<by_progress>().begin()->task;
                running_.insert(task.get());
            }
            const std::uint64_t count = age < busy_period_us ? options_.busy_thread_count : get_num_threads();
            if (!enter_gate()) {
                std::lock_guard<std::recursive_mutex> lock(data_);
                running_.erase(task.get());
                return;
            }
            std::exception_ptr error;
            try {
                task->run_pass(count);
            } catch (...) {
                error = std::current_exception();
            }
            leave_gate();
            finish_pass(task, error);
            task.reset();
        }
    }

    // Waits for the run gate; false when the manager stopped meanwhile.
    bool enter_gate()
    {
        std::unique_lock<std::mutex> lock(state_);
        gate_idle_.wait(lock, [this] { return stopped_ || (gate_holds_ == 0 && pause_depth_ == 0); });
        if (stopped_)
            return false;
        pass_running_ = true;
        return true;
    }

    void leave_gate()
    {
        {
            std::lock_guard<std::mutex> lock(state_);
            pass_running_ = false;
        }
        gate_idle_.notify_all();
    }

    void finish_pass(const std::shared_ptr<preview_task_t>& task, std::exception_ptr error)
    {
        std::vector<std::shared_ptr<preview_task_t>> dropped;
        std::lock_guard<std::recursive_mutex> lock(data_);
        running_.erase(task.get());
        auto& identities = queue_.get<by_identity>();
        auto queued = identities.find(task.get());
        if (queued != identities.end()) {
            dropped.push_back(queued->task);
            identities.erase(queued);
            queued_count_.store(queue_.size());
        }
        if (error) {
            // a failing task is dropped, its entry left pending; the worker lives on
            core_log("thumbnail render failed: " + what_of(error));
            return;
        }
        auto node = nodes_.find(task->node());
        if (node == nodes_.end() || task->is_cancelled())
            return;
        auto entry = node->second.find(size_key_t(task->width(), task->height()));
        if (entry == node->second.end())
            return;
        try {
            task->advance();
            if (task->should_deliver()) {
                // What joins from now on: a pass's picture is copied, as the next pass writes the task's buffer
                // while requests join; a finished image, which is not written again, is shown as it is below.
                if (!task->is_done())
                    entry->second.shown = copy_of(task->image(), entry->first);
                // a callback may not call the manager, but copy the table all the same: a callback that
                // throws must not keep the others from their image
                for (const auto& callback : entry->second.callbacks) {
                    try {
                        deliver(callback.second, entry->first, task->image().get());
                    } catch (...) {
                        core_log("thumbnail callback failed: " + what_of(std::current_exception()));
                    }
                }
            }
            if (task->is_done()) {
                entry->second.pending = false;
                entry->second.shown = task->image();
            } else {
                enqueue(task);
            }
        } catch (...) {
            core_log("thumbnail render failed: " + what_of(std::current_exception()));
        }
    }

    preview_manager_options_t options_;
    std::thread worker_;

    std::recursive_mutex data_;
    queue_t queue_;
    std::uint64_t next_order_ = 0;
    std::set<iface::i_unknown_t*> changed_;
    std::uint64_t idle_budget_ = 1;
    std::map<iface::i_unknown_t*, size_table_t> nodes_;
    std::map<std::uint32_t, request_t> requests_;
    std::uint32_t next_id_ = 0;
    std::int64_t last_activity_ = 0;
    // tasks whose pass runs outside the queue, so that a cancel reaches them too
    std::set<preview_task_t*> running_;
    // the queue's size as the worker sees it while it waits under the state lock
    std::atomic<std::size_t> queued_count_{0};

    std::mutex state_;
    std::condition_variable wake_;
    std::condition_variable gate_idle_;
    bool stopped_ = false;
    std::int64_t pause_depth_ = 0;
    // pauses holding the run gate, and whether a pass runs: the gate is a state, not a mutex, so that a
    // resume need not come from the pausing thread and a stop never waits on a pause
    std::int64_t gate_holds_ = 0;
    bool pass_running_ = false;
    preview_pause_flag_t pause_flag_{0};
};

using preview_manager_t = core_object_t<preview_manager_imp_t>;

} // namespace

iface::iptr<i_preview_manager_t> make_preview_manager(preview_manager_options_t options)
{
    auto* manager = new preview_manager_t(nullptr, std::move(options));
    iface::iptr<iface::i_unknown_t> hold(manager);
    return iface::iptr<i_preview_manager_t>(manager->imp().as<i_preview_manager_t>());
}

namespace {

iface::iptr<i_preview_manager_t> make_core_preview_manager(std::uint64_t idle_thread_budget)
{
    preview_manager_options_t options;
    options.idle_thread_budget = idle_thread_budget;
    return make_preview_manager(std::move(options));
}

// the engine core makes its one manager with this at its first initialisation
const preview_manager_announcement_t core_preview_manager(make_core_preview_manager);

} // namespace

} // namespace quorvel
