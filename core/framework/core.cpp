// The engine core: initialisation and shutdown, the engine set and edit nesting.
#include "core/framework/core.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include <openvdb/openvdb.h>
#include <tbb/cache_aligned_allocator.h>
#include <tbb/info.h>

#include "core/framework/core_log.h"
#include "core/framework/embree_device.h"
#include "core/framework/joined_thread.h"
#include "core/framework/legacy_block_pool.h"
#include "core/framework/object_factory.h"
#include "core/framework/preview_requests.h"

namespace quorvel {

namespace {

// constant-initialised: an announcement made while the library loads finds it whatever the order
preview_manager_maker_t announced_preview_manager_maker = nullptr;

} // namespace

preview_manager_announcement_t::preview_manager_announcement_t(preview_manager_maker_t maker)
{
    announced_preview_manager_maker = maker;
}

core_t& core()
{
    alignas(core_t) static unsigned char storage[sizeof(core_t)];
    static core_t* const the_core = new (storage) core_t;
    return *the_core;
}

namespace {

void stop_engines_at_end() { core().end_of_process(); }

// Lets go of a set's lock whole for a wait, and takes it back as it was: the engines' lock at every depth
// its thread holds it, the background lock once.
std::int64_t let_go(std::unique_lock<lock_order::ranked_mutex_t>& lock)
{
    lock.unlock();
    return 1;
}
void take_back(std::unique_lock<lock_order::ranked_mutex_t>& lock, std::int64_t) { lock.lock(); }
std::int64_t let_go(std::unique_lock<reentrant_lock_t>& lock) { return lock.mutex()->release_all(); }
void take_back(std::unique_lock<reentrant_lock_t>& lock, std::int64_t depth) { lock.mutex()->restore(depth); }

// Runs `end` once for each member of `members`, one at a time with `lock` let go whole (what a thread does at
// its end may take it, or make and drop others), the member in `ending` meanwhile: its removal waits
// (wait_while_ending) until the end is done with it. A member is known by its registration's serial, so that
// one registered at the address of one already ended is ended too.
template <class Lock, class Member, class End>
void end_each(std::unique_lock<Lock>& lock, const std::map<Member*, std::uint64_t>& members,
              core_t::ending_t<Member>& ending, End end)
{
    std::set<std::uint64_t> done;
    for (;;) {
        const auto next =
            std::find_if(members.begin(), members.end(), [&](const auto& member) { return !done.count(member.second); });
        if (next == members.end())
            return;
        Member* const member = next->first;
        done.insert(next->second);
        {
            const lock_order::held_t order(lock_order::end_member, &ending.lock);
            const std::lock_guard<std::mutex> hold(ending.lock);
            ending.member = member;
        }
        const std::int64_t depth = let_go(lock);
        try {
            end(*member);
        } catch (...) {
            // an exit handler must not fail: what could not end is left to the process's end
        }
        // done with before the set's lock is taken back: a removal that waits for it may hold that lock
        {
            const lock_order::held_t order(lock_order::end_member, &ending.lock);
            const std::lock_guard<std::mutex> hold(ending.lock);
            ending.member = nullptr;
        }
        ending.ended.notify_all();
        take_back(lock, depth);
    }
}

// Returns, `lock` held as it was, once the end no longer works on `member`; `lock` is let go whole meanwhile.
template <class Lock, class Member>
void wait_while_ending(std::unique_lock<Lock>& lock, core_t::ending_t<Member>& ending, const Member* member)
{
    for (;;) {
        lock_order::taken(lock_order::end_member, &ending.lock);
        std::unique_lock<std::mutex> hold(ending.lock);
        if (ending.member != member) {
            hold.unlock();
            lock_order::released(lock_order::end_member, &ending.lock);
            return;
        }
        const std::int64_t depth = let_go(lock);
        lock_order::waiting_for_end(&ending.lock);
        ending.ended.wait(hold, [&] { return ending.member != member; });
        hold.unlock();
        lock_order::released(lock_order::end_member, &ending.lock);
        take_back(lock, depth);
    }
}

thread_local i_engine_t* current_pass = nullptr;
thread_local i_engine_t* current_delivery = nullptr;
thread_local set_up_scope_t* current_set_up = nullptr;

// The releases this thread put off while it held the engines' lock, in the order they came.
struct put_off_t {
    iface::i_unknown_t* object;
    void (*release)(iface::i_unknown_t*);
};
thread_local std::vector<put_off_t> put_off;

} // namespace

// Holds the engines' lock for a scope; once the thread holds it no more, makes the releases it put off under it.
class engines_hold_t {
public:
    explicit engines_hold_t(core_t& core) : core_(core) { core_.engines_lock_.lock(); }
    ~engines_hold_t()
    {
        core_.engines_lock_.unlock();
        core_.release_put_off();
    }
    engines_hold_t(const engines_hold_t&) = delete;
    engines_hold_t& operator=(const engines_hold_t&) = delete;

private:
    core_t& core_;
};

bool core_t::release_later(iface::i_unknown_t* object, void (*release)(iface::i_unknown_t*))
{
    if (!engines_lock_.held_by_this_thread())
        return false;
    put_off.push_back(put_off_t{object, release});
    return true;
}

void core_t::release_put_off()
{
    if (put_off.empty() || engines_lock_.held_by_this_thread())
        return;
    // a release may put off others (a destruction that brackets its changes): they come next
    while (!put_off.empty()) {
        const put_off_t first = put_off.front();
        put_off.erase(put_off.begin());
        first.release(first.object);
    }
}

void core_t::init()
{
    if (ending_.load())
        throw std::runtime_error("the engine core cannot start while the process ends");
    if (initialisations_ > 0) {
        ++initialisations_;
        return;
    }
    embree::init_device();
    try {
        openvdb::initialize();
        default_threads_ = std::max(1, tbb::info::default_concurrency());

        if (announced_preview_manager_maker) {
            auto manager =
                announced_preview_manager_maker(static_cast<std::uint64_t>(std::max(1, default_threads_ / 4)));
            const lock_order::held_t order(lock_order::preview_pointer, &preview_manager_lock_);
            const std::lock_guard<std::mutex> lock(preview_manager_lock_);
            preview_manager_ = std::move(manager);
        }

        iface::iptr<iface::i_object_factory_t> factory;
        if (!object_factory_t::create(nullptr, iface::i_object_factory_t::iid, factory.slot()))
            throw std::runtime_error("the class registry could not be made");
        object_factory_ = factory;

        // The task scheduler loads its memory allocator at its first allocation, which a render would make
        // after the registration below; made here, the allocator's statics go after the stop too.
        tbb::cache_aligned_allocator<char> allocator;
        allocator.deallocate(allocator.allocate(1), 1);

        // Exit handlers run last registered first. Registered here, after the statics of the library and of
        // Embree, OpenVDB and the task scheduler that the lines above made, the stop runs before any of them
        // goes; at the library's unload as at the process's end (atexit registers for the calling library).
        static bool end_registered = false;
        if (!end_registered && std::atexit(&stop_engines_at_end) == 0)
            end_registered = true;
    } catch (...) {
        release_preview_manager();
        embree::release_device();
        throw;
    }
    initialisations_ = 1;
}

void core_t::exit()
{
    if (initialisations_ == 0 || --initialisations_ > 0 || ending_.load())
        return;
    release_preview_manager();
    object_factory_.reset();
    legacy_block_pool::clear();
    embree::release_device();
}

std::optional<std::int64_t> core_t::add_engine(i_engine_t* engine)
{
    const std::lock_guard<reentrant_lock_t> lock(engines_lock_);
    // the end stops the engines registered before it began; it reads `ending_` after it set it, under this lock
    if (ending_.load())
        return std::nullopt;
    engines_.emplace(engine, next_serial_.fetch_add(1));
    return edit_depth();
}

void core_t::remove_engine(i_engine_t* engine)
{
    std::unique_lock<reentrant_lock_t> lock(engines_lock_);
    wait_while_ending(lock, joining_engine_, engine);
    engines_.erase(engine);
}

bool core_t::add_background_work(i_background_work_t* work)
{
    const std::lock_guard<lock_order::ranked_mutex_t> lock(background_lock_);
    if (ending_.load())
        return false;
    background_.emplace(work, next_serial_.fetch_add(1));
    return true;
}

void core_t::remove_background_work(i_background_work_t* work)
{
    std::unique_lock<lock_order::ranked_mutex_t> lock(background_lock_);
    wait_while_ending(lock, stopping_background_, work);
    background_.erase(work);
}

bool core_t::take_gate(std::unique_lock<std::mutex>& lock, const std::chrono::steady_clock::time_point* deadline)
{
    const std::thread::id self = std::this_thread::get_id();
    // A try whose deadline has already passed (a poll that would not wait, try_hold_edits_for(0)) is told once it
    // has the gate, as a take that did not wait; any other take before any wait, so that a take out of order is
    // reported rather than only hanging.
    const bool poll = deadline && *deadline <= std::chrono::steady_clock::now();
    if (!poll)
        lock_order::taken(lock_order::edit_gate, &gate_lock_);
    if (gate_holds_ > 0 && gate_owner_ == self) {
        if (poll)
            lock_order::polled(lock_order::edit_gate, &gate_lock_);
        ++gate_holds_;
        return true;
    }
    // a thread that came after the last hand-over waits while the gate is kept for those before it
    const std::uint64_t round = gate_round_;
    const auto free = [&] { return gate_holds_ == 0 && (gate_reserved_ == 0 || round != gate_round_); };
    // A poll returns without counting as a waiter: counted, it made the background build, which gives way to
    // every waiter, cancel its work for a thread that never waited, and a thread polling the gate so held the
    // build back for its whole patience.
    if (poll) {
        if (!free())
            return false;
        lock_order::polled(lock_order::edit_gate, &gate_lock_);
    }
    if (!free()) {
        ++gate_waiters_;
        const auto start = std::chrono::steady_clock::now();
        gate_wait_starts_.push_back(start);
        bool taken = true;
        if (deadline)
            taken = gate_free_.wait_until(lock, *deadline, free);
        else
            gate_free_.wait(lock, free);
        --gate_waiters_;
        gate_wait_starts_.erase(std::find(gate_wait_starts_.begin(), gate_wait_starts_.end(), start));
        if (!taken) {
            // one the gate was kept for gives up its place; once none is left, anyone may take it
            if (round != gate_round_ && gate_reserved_ > 0 && --gate_reserved_ == 0 && gate_holds_ == 0)
                gate_free_.notify_all();
            lock_order::released(lock_order::edit_gate, &gate_lock_);
            return false;
        }
    }
    gate_reserved_ = 0;
    gate_owner_ = self;
    ++gate_holds_;
    return true;
}

void core_t::hold_edits()
{
    std::unique_lock<std::mutex> lock(gate_lock_);
    take_gate(lock, nullptr);
}

bool core_t::try_hold_edits_for(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(gate_lock_);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    return take_gate(lock, &deadline);
}

void core_t::release_edits()
{
    {
        const std::lock_guard<std::mutex> lock(gate_lock_);
        if (gate_holds_ > 0)
            lock_order::released(lock_order::edit_gate, &gate_lock_);
        if (gate_holds_ == 0 || --gate_holds_ > 0)
            return;
        gate_owner_ = std::thread::id();
        if (gate_wait_starts_.empty())
            return;
        const auto long_since = std::chrono::steady_clock::now() - gate_hand_over_after;
        if (std::any_of(gate_wait_starts_.begin(), gate_wait_starts_.end(),
                        [&](auto start) { return start <= long_since; })) {
            ++gate_round_;
            gate_reserved_ = static_cast<int>(gate_wait_starts_.size());
        }
    }
    gate_free_.notify_all();
}

void core_t::begin_edit()
{
    hold_edits();
    const engines_hold_t lock(*this);
    // the bracket that raises the depth from 0 pauses the engines; one that a set-up opens while the
    // outermost end resumes them nests in that end. A pause that the end let go (it waited for the ending
    // pass) is the last: the bracket returns.
    if (edit_depth_.fetch_add(1) == 0 && !resuming_.load())
        for (const auto& [engine, serial] : engines_) {
            if (ending_.load())
                return;
            engine->pause();
        }
}

void core_t::end_edit()
{
    {
        const std::lock_guard<std::mutex> lock(gate_lock_);
        if (gate_holds_ == 0 || edit_depth_.load() == 0) {
            core_log("an edit bracket was closed that was not open; ignored");
            return;
        }
        // a bracket closed on another thread than its own passes to that thread, with what it holds
        const std::thread::id self = std::this_thread::get_id();
        if (gate_owner_ != self) {
            lock_order::handed_over(lock_order::edit_gate, &gate_lock_, gate_owner_, gate_holds_);
            gate_owner_ = self;
        }
    }
    const edit_hold_t gate_release(edit_hold_t::adopt);
    const engines_hold_t lock(*this);
    // once the end has begun, nothing is resumed: the engines stop
    if (edit_depth_.fetch_sub(1) != 1 || resuming_.load() || ending_.load())
        return;
    // The depth reads 1 again while the engines resume. Each engine is resumed whatever an earlier one
    // threw; the first failure is passed on afterwards.
    resuming_.store(true);
    std::exception_ptr failure;
    for (const auto& [engine, serial] : engines_) {
        if (ending_.load())
            break;
        try {
            engine->resume();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    resuming_.store(false);
    // a resume that failed because the process ends (a thumbnail's scene that was not built) is no fault
    if (failure && !ending_.load())
        std::rethrow_exception(failure);
}

void core_t::change_scene_paused(const void* scene, const std::function<void()>& change)
{
    const engines_hold_t lock(*this);
    std::vector<i_engine_t*> readers;
    for (const auto& [engine, serial] : engines_)
        if (engine->reads_scene(scene))
            readers.push_back(engine);
    for (i_engine_t* engine : readers)
        engine->pause();
    // a pause that the end let go (it waited for the ending pass or set-up): the engines stop, the change is
    // of no use
    if (ending_.load())
        return;
    change();
    for (i_engine_t* engine : readers) {
        try {
            engine->resume();
        } catch (const std::exception& e) {
            core_log(std::string("an engine failed to go on after its scene changed: ") + e.what());
        }
    }
}

void core_t::stop_engines()
{
    const engines_hold_t lock(*this);
    for (const auto& [engine, serial] : engines_)
        engine->stop();
}

void core_t::end_of_process()
{
    {
        // under the lock, so that no work is registered after the stops below began
        const std::lock_guard<lock_order::ranked_mutex_t> lock(background_lock_);
        if (ending_.exchange(true))
            return;
    }
    // A pass of the ending thread's own (a callback that ends the process) never goes on: whoever waits for
    // it, an edit's pause or a take-in, goes on, and the end below does not wait for them in vain. Nor do the
    // frames the end was called from, whose locks are held for good.
    lock_order::forget_held();
    lock_order::end_begins();
    if (i_engine_t* engine = pass_scope_t::current())
        engine->end_in_pass();
    else if (i_engine_t* delivering = delivery_scope_t::current())
        delivering->end_in_pass();
    set_up_scope_t::end_all();
    // the background builds first: the take-in of one pauses and resumes the engines
    {
        std::unique_lock<lock_order::ranked_mutex_t> lock(background_lock_);
        end_each(lock, background_, stopping_background_, [](i_background_work_t& work) { work.stop_and_join(); });
    }
    try {
        stop_engines();
    } catch (...) {
        // an engine's stop throws nothing; an exit handler must not fail all the same
    }
    // every engine was registered before the end began, so stopped above; joined with the engines' lock let
    // go whole, since what a thread releases at its end may take it
    std::unique_lock<reentrant_lock_t> lock(engines_lock_);
    end_each(lock, engines_, joining_engine_, [](i_engine_t& engine) { engine.join(); });
    lock.unlock();
    // What goes on from here races the statics' destruction: a fault, told to whoever reads the log.
    ended_.store(true);
    const int left = unjoined_core_threads().load() - (on_core_thread() ? 1 : 0);
    if (left > 0)
        core_log("threads of the core may run on after the process's end: " + std::to_string(left) + " not joined");
}

pass_scope_t::pass_scope_t(i_engine_t& engine) : outer_(current_pass)
{
    current_pass = &engine;
    lock_order::taken(lock_order::pass, &engine);
}

pass_scope_t::~pass_scope_t()
{
    lock_order::released(lock_order::pass, current_pass);
    current_pass = outer_;
}

i_engine_t* pass_scope_t::current() { return current_pass; }

delivery_scope_t::delivery_scope_t(i_engine_t& engine, lock_order::rank_t rank) : outer_(current_delivery), rank_(rank)
{
    lock_order::taken(rank_, &engine);
    current_delivery = &engine;
}

delivery_scope_t::~delivery_scope_t()
{
    lock_order::released(rank_, current_delivery);
    current_delivery = outer_;
}

i_engine_t* delivery_scope_t::current() { return current_delivery; }

set_up_scope_t::set_up_scope_t(i_engine_t& engine) : engine_(engine), outer_(current_set_up) { current_set_up = this; }

set_up_scope_t::~set_up_scope_t() { current_set_up = outer_; }

bool set_up_scope_t::any() { return current_set_up != nullptr; }

void set_up_scope_t::end_all()
{
    for (set_up_scope_t* scope = current_set_up; scope; scope = scope->outer_)
        scope->engine_.end_in_pass();
}

void core_t::release_preview_manager()
{
    iface::iptr<i_preview_manager_t> manager;
    {
        const lock_order::held_t order(lock_order::preview_pointer, &preview_manager_lock_);
        std::unique_lock<std::mutex> lock(preview_manager_lock_);
        manager = std::move(preview_manager_);
        // a node dropped from here on finds no manager; one already handing its node over finishes first
        if (preview_calls_ != 0)
            lock_order::waiting_for_node_removals(&preview_manager_lock_);
        preview_calls_ended_.wait(lock, [this] { return preview_calls_ == 0; });
    }
    // joins the manager's thread; nodes that its tasks still hold find no manager when they go
    manager.reset();
}

void core_t::node_removed(iface::i_unknown_t* node)
{
    i_preview_manager_t* manager = nullptr;
    {
        const lock_order::held_t order(lock_order::preview_pointer, &preview_manager_lock_);
        const std::lock_guard<std::mutex> lock(preview_manager_lock_);
        manager = preview_manager_.get();
        if (!manager)
            return;
        ++preview_calls_;
    }
    // the lock is not held through the call: removing a node may drop the last reference to another
    struct call_end_t {
        core_t& core;
        ~call_end_t()
        {
            {
                const lock_order::held_t order(lock_order::preview_pointer, &core.preview_manager_lock_);
                const std::lock_guard<std::mutex> lock(core.preview_manager_lock_);
                --core.preview_calls_;
            }
            core.preview_calls_ended_.notify_all();
        }
    } call_end{*this};
    manager->remove_node(node);
}

} // namespace quorvel
