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
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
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
#include "core/framework/joined_thread.h"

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

// The most pixels the tasks of thumbnails let go before they were finished keep between them; beyond it,
// those let go longest ago are dropped.
constexpr std::int64_t parked_pixel_budget = 64 * 128 * 128;
// The finished thumbnails whose last request was withdrawn, kept for a request that comes again at that size
// before the node changes: a few, within a budget of pixels; beyond either, those let go longest ago go.
constexpr std::size_t cached_entry_budget = 8;
constexpr std::int64_t cached_pixel_budget = 16 * 128 * 128;

struct entry_t {
    bool pending = true;
    // shared with the deliveries that copy them, which call them with no lock held
    std::map<std::uint32_t, std::shared_ptr<const preview_callback_t>> callbacks;
    // the buffer the entry's task renders into, written by its pass without a lock
    std::shared_ptr<float> image;
    // What a request that joins the entry is handed at once: the picture of its last delivery (black before
    // the first), a stored thumbnail or the finished image. Made whole under the data lock and written by no
    // pass while the entry holds it, so that it is never the buffer of a pass in progress.
    std::shared_ptr<float> last_whole_picture;
    // The task's buffer holds a picture drawn since it was last made the entry's whole picture.
    bool task_drew_since = false;
    // The task of a thumbnail still rendering whose last request was withdrawn: out of the queue, with the
    // passes it made, until a request joins again.
    std::shared_ptr<preview_task_t> parked;
    // the last request went while a pass of the entry's task ran: the task is parked when the pass ends
    bool park_after_pass = false;
    // a finished picture that nobody asks for now, among those kept for a request that comes again
    bool cached = false;
};
using size_table_t = std::map<size_key_t, entry_t>;

struct request_t {
    iface::i_unknown_t* node;
    std::int32_t width;
    std::int32_t height;
};

// The picture of a pass for the callbacks of its entry, kept whole while they read it, and the callbacks
// that were waiting for it when it was stored: a request that joins later is handed it at once instead.
struct pass_picture_t {
    iface::i_unknown_t* node;
    size_key_t key;
    std::shared_ptr<float> picture;
    std::vector<std::pair<std::uint32_t, std::shared_ptr<const preview_callback_t>>> callbacks;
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
        last_activity_ = options_.clock();
        {
            // A manager made inside nested brackets starts paused once, and is resumed by the outermost one's
            // end. It joins under the edit gate, so that no other thread's bracket begins or ends between the depth
            // read and the joining.
            const edit_hold_t hold;
            const bool started = worker_.start_if(
                [this] {
                    const std::optional<std::int64_t> depth = core().add_engine(this);
                    if (depth)
                        pause_depth_ = std::min<std::int64_t>(*depth, 1);
                    return depth.has_value();
                },
                [this] { worker_loop(); });
            // made once the process's end has begun: stopped from the start, with no worker
            if (!started)
                stopped_ = true;
        }
    }

    ~preview_manager_imp_t() override
    {
        shut_down();
        join();
        core().remove_engine(this);
        // tasks release their nodes, whose destruction calls remove_node: empty the queue outside the tables
        queue_t queue;
        std::vector<std::shared_ptr<preview_task_t>> parked;
        {
            const std::lock_guard<data_lock_t> lock(data_);
            queue.swap(queue_);
            for (auto& node : nodes_)
                for (auto& entry : node.second)
                    if (entry.second.parked)
                        parked.push_back(std::move(entry.second.parked));
            parked_order_.clear();
            parked_pixels_ = 0;
            cached_order_.clear();
            cached_pixels_ = 0;
        }
    }

    void set_num_threads(std::uint64_t n) override
    {
        const std::lock_guard<data_lock_t> lock(data_);
        idle_budget_ = clamp_budget(n);
    }
    std::uint64_t get_num_threads() override
    {
        const std::lock_guard<data_lock_t> lock(data_);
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
        // The request walks the node's graph (its update, the scene built for it and the renderers' set-ups
        // at that scene's end): no other thread's edit is open meanwhile.
        const edit_hold_t hold;
        std::uint32_t id = 0;
        std::shared_ptr<float> image;
        bool joined_parked = false;
        {
            // the turn first: the worker's next delivery reaches the new callback after its first picture
            const delivery_turn_t turn(*this);
            // no turn: the process ends, and the request that waited for it does nothing more (an id of none)
            if (!turn)
                return std::numeric_limits<std::uint32_t>::max();
            const auto stored = std::make_shared<const preview_callback_t>(callback);
            std::shared_ptr<float> picture;
            {
                const std::lock_guard<data_lock_t> lock(data_);
                last_activity_ = options_.clock();
                id = next_id_++;
                requests_[id] = request_t{node, size[0], size[1]};
                size_table_t& sizes = nodes_[node];
                auto found = sizes.find(key);
                if (found != sizes.end()) {
                    uncache(node, key, found->second);
                    found->second.callbacks[id] = stored;
                    picture = found->second.last_whole_picture;
                    // a thumbnail let go before it was finished goes on from its last pass
                    joined_parked = unpark(node, key, found->second);
                } else {
                    entry_t& entry = sizes[key];
                    entry.callbacks[id] = stored;
                    image = renew_buffer(key, entry);
                }
            }
            if (turn && picture) {
                const delivery_scope_t delivering(*this, lock_order::thumbnail_delivery);
                deliver(*stored, key, picture.get());
            }
        }
        if (!image) {
            if (joined_parked)
                wake();
            return id;
        }
        // The task is built with the data lock free. Its scene is built inside an edit, which pauses the
        // renderers under their own locks, while the end of an edit sets a renderer up under its lock and a node
        // that the set-up drops comes here through remove_node: the renderer's lock is always taken first.
        std::shared_ptr<preview_task_t> task;
        try {
            task = build_task(node, key, image);
        } catch (const process_ends_t&) {
            // the task's bracket waited for a pass that ended the process: nothing more is done
            return id;
        } catch (...) {
            // nothing of a refused request stays behind
            const std::lock_guard<data_lock_t> lock(data_);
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
            const std::lock_guard<data_lock_t> lock(data_);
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
        const std::lock_guard<data_lock_t> lock(data_);
        auto found = nodes_.find(node);
        if (found == nodes_.end())
            return;
        for (auto& entry : found->second) {
            for (const auto& callback : entry.second.callbacks)
                requests_.erase(callback.first);
            uncache(node, entry.first, entry.second);
        }
        take_tasks(node, nullptr, dropped);
        forget_parked(found, dropped);
        nodes_.erase(node);
    }

    void cancel_preview(const std::uint32_t& id) override
    {
        // a dropped task may hold the last reference on its node, whose destruction changes the graph
        const edit_hold_t hold;
        {
            std::vector<std::shared_ptr<preview_task_t>> dropped;
            const std::lock_guard<data_lock_t> lock(data_);
            forget_request(id, dropped);
        }
        // a delivery that read the callbacks before this one went may be calling it
        wait_for_delivery_elsewhere();
    }

    void pause() override
    {
        {
            std::unique_lock<state_lock_t> lock(state_);
            // the run gate: no pass starts from here to the resume, and a running one is waited for. Held before
            // the flag tells the running pass to stop, so that no pass starts after the flag (taking the lock,
            // which the check follows, may take longer than a small thumbnail's pass)
            ++gate_holds_;
            pause_flag_.store(1);
            if (pass_running_)
                lock_order::waiting_for_pass(&state_);
            gate_idle_.wait(lock, [this] { return !pass_running_; });
            if (stopped_)
                return;
            ++pause_depth_;
        }
        {
            const std::lock_guard<data_lock_t> lock(data_);
            changed_.clear();
        }
        wake();
    }

    void resume() override
    {
        std::vector<std::shared_ptr<preview_task_t>> dropped;
        bool last = false;
        {
            const std::lock_guard<state_lock_t> lock(state_);
            // an unbalanced resume changes nothing
            if (gate_holds_ == 0 && pause_depth_ <= 0)
                return;
            if (!stopped_ && pause_depth_ > 0)
                last = --pause_depth_ == 0;
        }
        std::exception_ptr error;
        if (last) {
            try {
                renew_changed(dropped);
            } catch (...) {
                // the gate is given back all the same, so that the manager is not left paused for good
                error = std::current_exception();
            }
            pause_flag_.store(0);
        }
        {
            const std::lock_guard<state_lock_t> lock(state_);
            if (gate_holds_ > 0)
                --gate_holds_;
        }
        gate_idle_.notify_all();
        wake();
        if (error)
            std::rethrow_exception(error);
    }

    void stop() override { shut_down(); }
    // thumbnails render scenes of their own
    bool reads_scene(const void*) override { return false; }
    // The worker ends after the pass that the stop waited for: its delivery, and the release of its task,
    // which may hold the last reference of a node, come first.
    void join() override
    {
        worker_.join();
    }
    // A thumbnail's callback ends the process: its delivery never goes on, and no other begins, so that
    // neither the worker nor a withdrawal waits for it.
    void end_in_pass() override
    {
        {
            const std::lock_guard<state_lock_t> lock(state_);
            deliveries_over_ = true;
            delivering_ = std::thread::id();
            delivery_depth_ = 0;
        }
        delivery_ended_.notify_all();
    }

    void node_changed(iface::i_unknown_t* node) override
    {
        const std::lock_guard<data_lock_t> lock(data_);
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
        const std::lock_guard<data_lock_t> lock(data_);
        size_table_t& sizes = nodes_[node];
        for (const preview_image_t& image : images) {
            entry_t entry;
            entry.pending = false;
            entry.image = image.image;
            entry.last_whole_picture = image.image;
            sizes.emplace(size_key_t(image.width, image.height), std::move(entry));
        }
        if (sizes.empty())
            nodes_.erase(node);
    }

    void get_previews(iface::i_unknown_t* node, std::vector<preview_image_t>& out) override
    {
        const std::lock_guard<data_lock_t> lock(data_);
        auto found = nodes_.find(node);
        if (found == nodes_.end())
            return;
        for (const auto& entry : found->second)
            if (!entry.second.pending && entry.second.image)
                out.push_back(preview_image_t{entry.first.first, entry.first.second, entry.second.image});
    }

private:
    // Forgets a withdrawn request; data lock held, the tasks that leave go into `dropped`.
    void forget_request(const std::uint32_t& id, std::vector<std::shared_ptr<preview_task_t>>& dropped)
    {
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
        // a thumbnail still rendering keeps what its passes made, for a request that joins later
        if (entry->second.pending && park(record.node, key, entry->second, dropped))
            return;
        take_tasks(record.node, &key, dropped);
        if (entry->second.pending) {
            node->second.erase(entry);
            if (node->second.empty())
                nodes_.erase(node);
            return;
        }
        keep_cached(record.node, key, entry->second);
    }

    // Keeps the finished picture of an entry whose last request went, for a request that comes again, and lets
    // go of those kept longest beyond the budgets. Data lock held.
    void keep_cached(iface::i_unknown_t* node, const size_key_t& key, entry_t& entry)
    {
        entry.cached = true;
        cached_order_.emplace_back(node, key);
        cached_pixels_ += std::int64_t(key.first) * key.second;
        while (cached_order_.size() > cached_entry_budget || cached_pixels_ > cached_pixel_budget) {
            const auto [oldest, size] = cached_order_.front();
            auto sizes = nodes_.find(oldest);
            uncache(oldest, size, sizes->second.find(size)->second);
            sizes->second.erase(size);
            if (sizes->second.empty())
                nodes_.erase(sizes);
        }
    }

    // Takes an entry out of the cache, if it is there: a request joins it, or it goes. Data lock held.
    void uncache(iface::i_unknown_t* node, const size_key_t& key, entry_t& entry)
    {
        if (!entry.cached)
            return;
        entry.cached = false;
        cached_order_.erase(std::find(cached_order_.begin(), cached_order_.end(), std::make_pair(node, key)));
        cached_pixels_ -= std::int64_t(key.first) * key.second;
    }

    // At the outermost edit's end: the thumbnails of the nodes that changed meanwhile render again for their
    // requests, from a new buffer; what else those nodes' entries kept (a picture nobody asks for, a stored
    // one, the task of one let go) is out of date and goes. The tasks are built with no lock of the manager
    // held: a build updates the node, which runs the host's observers of it, and an observer may do what its
    // thread may, ask for or withdraw a thumbnail (waiting for another thread's delivery) among it.
    void renew_changed(std::vector<std::shared_ptr<preview_task_t>>& dropped)
    {
        struct wanted_t {
            iface::i_unknown_t* node;
            size_key_t key;
            std::shared_ptr<float> image;
        };
        std::vector<wanted_t> wanted;
        {
            const std::lock_guard<data_lock_t> lock(data_);
            for (iface::i_unknown_t* node : changed_) {
                take_tasks(node, nullptr, dropped);
                auto found = nodes_.find(node);
                if (found == nodes_.end() || forget_parked(found, dropped))
                    continue;
                size_table_t& sizes = found->second;
                for (auto entry = sizes.begin(); entry != sizes.end();) {
                    if (entry->second.callbacks.empty()) {
                        uncache(node, entry->first, entry->second);
                        entry = sizes.erase(entry);
                        continue;
                    }
                    if (entry->second.pending)
                        wanted.push_back(wanted_t{node, entry->first, renew_buffer(entry->first, entry->second)});
                    ++entry;
                }
                if (sizes.empty())
                    nodes_.erase(found);
            }
        }
        // An observer's request or withdrawal, or a node that a build drops, may change the tables meanwhile:
        // an entry is built for while it still waits for that buffer (a scene built for a task may also pause
        // and resume the manager again, which empties the set of changed nodes).
        const auto still_wanted = [this](const wanted_t& w) {
            const auto sizes = nodes_.find(w.node);
            if (sizes == nodes_.end())
                return false;
            const auto entry = sizes->second.find(w.key);
            return entry != sizes->second.end() && entry->second.image == w.image;
        };
        for (const wanted_t& w : wanted) {
            {
                const std::lock_guard<data_lock_t> lock(data_);
                if (!still_wanted(w))
                    continue;
            }
            std::shared_ptr<preview_task_t> task = build_task(w.node, w.key, w.image);
            if (!task)
                continue;
            const std::lock_guard<data_lock_t> lock(data_);
            if (still_wanted(w))
                enqueue(std::move(task));
            else
                dropped.push_back(std::move(task));
        }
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
        entry.task_drew_since = false;
        entry.park_after_pass = false;
        // a node that changed keeps showing its last picture until the new one is delivered
        if (!entry.last_whole_picture)
            entry.last_whole_picture = make_preview_buffer(key.first, key.second);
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

    // Keeps the task of an entry whose last request went, when its passes have made something: out of the
    // queue, uncancelled (or, while its pass runs, once the pass ends). False when there is nothing to keep.
    // Data lock held; a task dropped to stay within the budget goes into `out`, and may be this one.
    bool park(iface::i_unknown_t* node, const size_key_t& key, entry_t& entry,
              std::vector<std::shared_ptr<preview_task_t>>& out)
    {
        const auto renders = [&](const preview_task_t& task) {
            return task.width() == key.first && task.height() == key.second && !task.is_cancelled();
        };
        for (const auto& running : running_)
            if (running->node() == node && renders(*running)) {
                entry.park_after_pass = true;
                return true;
            }
        auto& by_node_index = queue_.get<by_node>();
        const auto range = by_node_index.equal_range(node);
        const auto queued = std::find_if(range.first, range.second, [&](const queued_t& q) { return renders(*q.task); });
        if (queued == range.second || queued->progress <= 0.0f)
            return false;
        std::shared_ptr<preview_task_t> task = queued->task;
        by_node_index.erase(queued);
        queued_count_.store(queue_.size());
        keep_parked(node, key, entry, std::move(task), out);
        return true;
    }

    void keep_parked(iface::i_unknown_t* node, const size_key_t& key, entry_t& entry, std::shared_ptr<preview_task_t> task,
                     std::vector<std::shared_ptr<preview_task_t>>& out)
    {
        entry.parked = std::move(task);
        entry.park_after_pass = false;
        parked_order_.emplace_back(node, key);
        parked_pixels_ += std::int64_t(key.first) * key.second;
        while (parked_pixels_ > parked_pixel_budget && !parked_order_.empty()) {
            const auto [oldest, size] = parked_order_.front();
            parked_order_.pop_front();
            parked_pixels_ -= std::int64_t(size.first) * size.second;
            auto sizes = nodes_.find(oldest);
            auto dropped = sizes->second.find(size);
            dropped->second.parked->cancel();
            out.push_back(std::move(dropped->second.parked));
            sizes->second.erase(dropped);
            if (sizes->second.empty())
                nodes_.erase(sizes);
        }
    }

    // Queues again the parked task of an entry that a request joins; true when there was one.
    bool unpark(iface::i_unknown_t* node, const size_key_t& key, entry_t& entry)
    {
        entry.park_after_pass = false;
        if (!entry.parked)
            return false;
        parked_order_.erase(std::find(parked_order_.begin(), parked_order_.end(), std::make_pair(node, key)));
        parked_pixels_ -= std::int64_t(key.first) * key.second;
        enqueue(std::move(entry.parked));
        return true;
    }

    // Forgets the entries of a node that keep a parked task, or that would park one after a pass: the node
    // changed or goes, and what they kept is of no use. True when the node has no entries left, and is
    // erased from the table.
    bool forget_parked(std::map<iface::i_unknown_t*, size_table_t>::iterator node,
                       std::vector<std::shared_ptr<preview_task_t>>& out)
    {
        size_table_t& sizes = node->second;
        for (auto entry = sizes.begin(); entry != sizes.end();) {
            if (!entry->second.parked && !entry->second.park_after_pass) {
                ++entry;
                continue;
            }
            if (entry->second.parked) {
                parked_order_.erase(std::find(parked_order_.begin(), parked_order_.end(), std::make_pair(node->first, entry->first)));
                parked_pixels_ -= std::int64_t(entry->first.first) * entry->first.second;
                entry->second.parked->cancel();
                out.push_back(std::move(entry->second.parked));
            }
            entry = entry->second.callbacks.empty() ? sizes.erase(entry) : std::next(entry);
        }
        if (!sizes.empty())
            return false;
        nodes_.erase(node);
        return true;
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
            const std::lock_guard<state_lock_t> lock(state_);
        }
        wake_.notify_one();
    }

    void shut_down()
    {
        pause_flag_.store(1);
        {
            std::unique_lock<state_lock_t> lock(state_);
            if (pass_running_)
                lock_order::waiting_for_pass(&state_);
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
                std::unique_lock<state_lock_t> lock(state_);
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
                const std::lock_guard<data_lock_t> lock(data_);
                if (queue_.empty())
                    continue;
                age = options_.clock() - last_activity_;
                task = queue_.get<by_progress>().begin()->task;
                running_.insert(task.get());
            }
            const std::uint64_t count = age < busy_period_us ? options_.busy_thread_count : get_num_threads();
            if (!enter_gate()) {
                const std::lock_guard<data_lock_t> lock(data_);
                running_.erase(task.get());
                return;
            }
            std::exception_ptr error;
            try {
                const lock_order::held_t in_pass(lock_order::pass, &gate_idle_);
                task->run_pass(count);
            } catch (...) {
                error = std::current_exception();
            }
            leave_gate();
            std::vector<std::shared_ptr<preview_task_t>> released;
            std::optional<pass_picture_t> picture;
            finish_pass(task, error, released, picture);
            if (picture) {
                if (options_.before_delivery)
                    options_.before_delivery();
                deliver_pass(*picture);
            }
            released.push_back(std::move(task));
            release(released);
        }
    }

    // Drops tasks on the worker's thread. One may hold the last reference on a node of the user's graph,
    // whose destruction changes the nodes it is connected to: the edit gate is held meanwhile, unless the
    // manager stops (its destruction joins this thread, perhaps from a thread that holds the gate).
    void release(std::vector<std::shared_ptr<preview_task_t>>& tasks)
    {
        bool held = false;
        while (!(held = core().try_hold_edits_for(std::chrono::milliseconds(50)))) {
            const std::lock_guard<state_lock_t> lock(state_);
            if (stopped_)
                break;
        }
        tasks.clear();
        if (held)
            core().release_edits();
    }

    // Waits for the run gate; false when the manager stopped meanwhile.
    bool enter_gate()
    {
        std::unique_lock<state_lock_t> lock(state_);
        gate_idle_.wait(lock, [this] { return stopped_ || (gate_holds_ == 0 && pause_depth_ == 0); });
        if (stopped_)
            return false;
        pass_running_ = true;
        return true;
    }

    void leave_gate()
    {
        {
            const std::lock_guard<state_lock_t> lock(state_);
            pass_running_ = false;
        }
        gate_idle_.notify_all();
    }

    // One thread hands pictures to the callbacks at a time, with no lock of the manager held: a callback may end
    // the process, whose end waits for the worker, and the worker for those locks. The turn is taken before the
    // callbacks to call are read, so that a withdrawal that comes later waits for the delivery to end (once
    // cancel_preview has returned, its callback is not called again) and a request's first picture comes
    // before the worker's next delivery to it. False when no delivery may begin (the process ends from one).
    class delivery_turn_t {
    public:
        explicit delivery_turn_t(preview_manager_imp_t& manager) : manager_(manager), taken_(manager.take_turn()) {}
        ~delivery_turn_t()
        {
            if (taken_)
                manager_.give_turn();
        }
        delivery_turn_t(const delivery_turn_t&) = delete;
        delivery_turn_t& operator=(const delivery_turn_t&) = delete;
        explicit operator bool() const { return taken_; }

    private:
        preview_manager_imp_t& manager_;
        const bool taken_;
    };

    bool take_turn()
    {
        std::unique_lock<state_lock_t> lock(state_);
        const std::thread::id self = std::this_thread::get_id();
        if (delivering_ != std::thread::id() && delivering_ != self) {
            lock_order::waiting_for_delivery(lock_order::thumbnail_delivery, &state_);
            delivery_ended_.wait(lock, [this] { return delivering_ == std::thread::id() || deliveries_over_; });
        }
        // a turn that the process's end let go, or that comes once it has begun: no delivery begins
        if (deliveries_over_ || core().ending())
            return false;
        if (delivery_depth_++ == 0) {
            delivering_ = self;
            ++deliveries_;
        }
        return true;
    }

    void give_turn()
    {
        {
            const std::lock_guard<state_lock_t> lock(state_);
            if (delivering_ != std::this_thread::get_id() || --delivery_depth_ > 0)
                return;
            delivering_ = std::thread::id();
        }
        delivery_ended_.notify_all();
    }

    // Returns once a delivery that another thread runs now has ended.
    void wait_for_delivery_elsewhere()
    {
        std::unique_lock<state_lock_t> lock(state_);
        if (delivering_ == std::thread::id() || delivering_ == std::this_thread::get_id())
            return;
        const std::uint64_t running = deliveries_;
        lock_order::waiting_for_delivery(lock_order::thumbnail_delivery, &state_);
        delivery_ended_.wait(lock, [&] {
            return delivering_ == std::thread::id() || deliveries_ != running || deliveries_over_;
        });
    }

    // Hands the picture of a pass to the callbacks of its entry as they are once the turn is taken.
    void deliver_pass(const pass_picture_t& pass)
    {
        const delivery_turn_t turn(*this);
        if (!turn)
            return;
        // those that waited for the picture when it was stored, but for the ones withdrawn since
        std::vector<std::shared_ptr<const preview_callback_t>> callbacks;
        {
            const std::lock_guard<data_lock_t> lock(data_);
            const auto node = nodes_.find(pass.node);
            if (node == nodes_.end())
                return;
            const auto entry = node->second.find(pass.key);
            if (entry == node->second.end())
                return;
            for (const auto& [id, callback] : pass.callbacks) {
                const auto still = entry->second.callbacks.find(id);
                if (still != entry->second.callbacks.end() && still->second == callback)
                    callbacks.push_back(callback);
            }
        }
        // a callback that throws must not keep the others from their picture
        const delivery_scope_t delivering(*this, lock_order::thumbnail_delivery);
        for (const auto& callback : callbacks) {
            try {
                deliver(*callback, pass.key, pass.picture.get());
            } catch (...) {
                core_log("thumbnail callback failed: " + what_of(std::current_exception()));
            }
        }
    }

    // The bookkeeping after a pass; the tasks that leave the tables go into `dropped`, released by the caller,
    // and the picture to deliver, if any, into `picture`.
    void finish_pass(const std::shared_ptr<preview_task_t>& task, std::exception_ptr error,
                     std::vector<std::shared_ptr<preview_task_t>>& dropped, std::optional<pass_picture_t>& picture)
    {
        const std::lock_guard<data_lock_t> lock(data_);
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
            // a pass that moved the task on drew a whole picture; a paused one left the buffer as it was
            const float progress = task->progress();
            task->advance();
            entry_t& state = entry->second;
            state.task_drew_since = state.task_drew_since || task->progress() != progress;
            if (task->should_deliver()) {
                // What joins from now on: the pass's picture, taken from the task, which renders its next pass
                // into the picture this replaces when nothing else holds it, as a pass writes every pixel.
                if (state.task_drew_since) {
                    std::shared_ptr<float> next = state.last_whole_picture.use_count() == 1
                                                      ? std::move(state.last_whole_picture)
                                                      : make_preview_buffer(entry->first.first, entry->first.second);
                    state.last_whole_picture = task->exchange_image(std::move(next));
                    state.image = task->image();
                    state.task_drew_since = false;
                }
                // delivered once the data lock is let go, to the requests that wait for it now
                picture = pass_picture_t{task->node(), entry->first, state.last_whole_picture, {}};
                picture->callbacks.assign(state.callbacks.begin(), state.callbacks.end());
            }
            if (task->is_done()) {
                // the finished image is the last picture the task drew
                if (state.task_drew_since)
                    state.last_whole_picture = task->image();
                state.image = state.last_whole_picture;
                state.pending = false;
                state.park_after_pass = false;
            } else if (state.park_after_pass && state.callbacks.empty()) {
                keep_parked(task->node(), entry->first, state, task, dropped);
            } else {
                state.park_after_pass = false;
                enqueue(task);
            }
        } catch (...) {
            core_log("thumbnail render failed: " + what_of(std::current_exception()));
        }
    }

    preview_manager_options_t options_;
    // the process's end and the destruction may both join the worker
    joined_thread_t worker_;

    using data_lock_t = lock_order::ranked_recursive_mutex_t;
    data_lock_t data_{lock_order::previews};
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
    // the entries that keep a parked task, the longest kept first, and the pixels of their sizes in all
    std::list<std::pair<iface::i_unknown_t*, size_key_t>> parked_order_;
    std::int64_t parked_pixels_ = 0;
    // the entries kept for a request that comes again, the longest kept first, and the pixels of their sizes
    std::list<std::pair<iface::i_unknown_t*, size_key_t>> cached_order_;
    std::int64_t cached_pixels_ = 0;
    // the queue's size as the worker sees it while it waits under the state lock
    std::atomic<std::size_t> queued_count_{0};

    using state_lock_t = lock_order::ranked_mutex_t;
    state_lock_t state_{lock_order::preview_state};
    std::condition_variable_any wake_;
    std::condition_variable_any gate_idle_;
    // the delivery turn: the thread that delivers now (none: no delivery), how deep its deliveries nest, how
    // many began, and whether a delivery ended the process, after which none begins
    std::condition_variable_any delivery_ended_;
    std::thread::id delivering_;
    int delivery_depth_ = 0;
    std::uint64_t deliveries_ = 0;
    bool deliveries_over_ = false;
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
