// The engine core's last exit while a node's farewell to the core runs on its preview manager's thread, in both
// orders: the farewell begins once the exit is releasing the manager, or the exit begins while the farewell is
// handing the node to the manager. A program of its own: each case needs the core uninitialised when it begins
// and the preview manager to itself.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "core/framework/core.h"
#include "core/framework/core_object.h"
#include "core/framework/preview_requests.h"
#include "core/renderer/preview_manager.h"
#include "core/values/evaluation.h"

using namespace quorvel;
using namespace iface::literals;

namespace {

// Where the case holds the node's farewell on the manager's thread.
enum class hold_t {
    // in the node's destruction, until the exit is releasing the manager (the farewell then finds none)
    until_release,
    // in the manager's remove_node, until the exit has taken the manager away (the exit then waits for it)
    inside_farewell,
};

// What the manager's thread and the test's thread share; made afresh for each case.
struct shutdown_state_t {
    hold_t hold = hold_t::until_release;
    // the pause flag of the manager that renders the texture, which its destruction raises first
    std::atomic<const preview_pause_flag_t*> pause_flag{nullptr};
    std::atomic<bool> let_pass_end{false};
    std::atomic<std::thread::id> passed_on{};
    std::atomic<bool> dying{false};
    std::atomic<std::thread::id> died_on{};
    // the farewell is inside the manager's remove_node; it reached the manager; it found the manager gone
    std::atomic<bool> inside_farewell{false};
    std::atomic<bool> handed_over{false};
    std::atomic<bool> found_released{false};
};
std::unique_ptr<shutdown_state_t> shutdown_state;

// A flat texture whose pass waits until the test lets it end; held as the case asks when it goes on the thread
// of its pass. Held in its destruction, the node's farewell to the core (the node base's destructor, after this
// one) meets the core's exit by construction.
class held_texture_imp_t : public previewable_node_t<held_texture_imp_t, i_2d_rgb_color_t> {
public:
    using previewable_node_t::previewable_node_t;
    ~held_texture_imp_t() override
    {
        shutdown_state_t& state = *shutdown_state;
        const std::thread::id here = std::this_thread::get_id();
        state.died_on.store(here);
        state.dying.store(true);
        if (here != state.passed_on.load() || state.hold != hold_t::until_release)
            return; // died elsewhere: the case fails on where, without a wait that nothing would end
        // Relaxed: nothing but the core's own locking may order the exit's release of its manager before
        // the farewell, or an unguarded read of the manager there would go unseen by the thread sanitizer.
        const preview_pause_flag_t* flag = state.pause_flag.load();
        while (flag->load(std::memory_order_relaxed) == 0)
            std::this_thread::yield();
    }
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            "{6C0E94A3-2F7B-4D18-8A56-0B9D3E71C2A4}"_guid,
            iface::make_class_info("HeldTextureTestNode", answered_interfaces()), "", {}, {}});
        return data;
    }
    vector4_t color(const point_2d_t&) const override
    {
        shutdown_state->passed_on.store(std::this_thread::get_id());
        while (!shutdown_state->let_pass_end.load())
            std::this_thread::yield();
        return vector4_t{0.5f, 0.5f, 0.5f, 1.0f};
    }
};
using held_texture_t = node_object_t<held_texture_imp_t>;

// The core's manager behind a stand-in that hands every call on. Asked to, it holds the first farewell it is
// handed until the core hands it no more calls, which it learns under the core's own lock by handing the core
// a probe: the core's exit has then taken the manager away and must wait for the farewell in progress.
class watched_manager_t final : public i_preview_manager_t {
public:
    explicit watched_manager_t(iface::iptr<i_preview_manager_t> manager) : manager_(manager.get())
    {
        manager_->add_ref();
    }
    ~watched_manager_t()
    {
        // Taken away before it is released, as the core's exit does with its own pointer: a farewell still in
        // here reads this pointer unordered with the write unless the exit waited for it.
        i_preview_manager_t* manager = manager_;
        manager_ = nullptr;
        manager->release();
    }

    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return count_.fetch_add(1) + 1; }
    std::int32_t release() override
    {
        const std::int32_t left = count_.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    void remove_node(iface::i_unknown_t* node) override
    {
        if (node == probe()) {
            probe_reached_ = true;
            return;
        }
        if (shutdown_state->hold == hold_t::inside_farewell && !held_one_) {
            held_one_ = true;
            probe_reached_ = false;
            core().node_removed(probe());
            if (!probe_reached_) {
                ADD_FAILURE() << "the core's manager was gone before its exit began";
                return;
            }
            // relaxed, for the same reason as the hold in the node's destruction
            shutdown_state->inside_farewell.store(true, std::memory_order_relaxed);
            do {
                std::this_thread::yield();
                probe_reached_ = false;
                core().node_removed(probe());
            } while (probe_reached_);
        }
        i_preview_manager_t* manager = manager_;
        if (!manager) {
            shutdown_state->found_released.store(true);
            return;
        }
        manager->remove_node(node);
        shutdown_state->handed_over.store(true);
    }

    void set_num_threads(std::uint64_t n) override { manager_->set_num_threads(n); }
    std::uint64_t get_num_threads() override { return manager_->get_num_threads(); }
    std::uint32_t request_preview(iface::i_unknown_t* node, const std::int32_t* size,
                                  const preview_callback_t& callback) override
    {
        return manager_->request_preview(node, size, callback);
    }
    void cancel_preview(const std::uint32_t& id) override { manager_->cancel_preview(id); }
    void pause() override { manager_->pause(); }
    void resume() override { manager_->resume(); }
    void node_changed(iface::i_unknown_t* node) override { manager_->node_changed(node); }
    void set_previews(iface::i_unknown_t* node, const std::vector<preview_image_t>& images) override
    {
        manager_->set_previews(node, images);
    }
    void get_previews(iface::i_unknown_t* node, std::vector<preview_image_t>& out) override
    {
        manager_->get_previews(node, out);
    }

private:
    // an identity that no node has: the core hands it on only while it still has its manager
    static iface::i_unknown_t* probe()
    {
        static char marker;
        return reinterpret_cast<iface::i_unknown_t*>(&marker);
    }

    i_preview_manager_t* manager_;
    std::atomic<std::int32_t> count_{0};
    // only the thread of the farewell reads and writes these
    bool held_one_ = false;
    bool probe_reached_ = false;
};

// The core's manager as it makes it, behind the stand-in, and telling the test where its pause flag lies.
iface::iptr<i_preview_manager_t> make_watched_manager(std::uint64_t idle_thread_budget)
{
    preview_manager_options_t options;
    options.idle_thread_budget = idle_thread_budget;
    options.make_task = [](iface::i_unknown_t* node, std::int32_t width, std::int32_t height,
                           std::shared_ptr<float> image, const preview_pause_flag_t* pause_flag) {
        shutdown_state->pause_flag.store(pause_flag);
        return make_standard_preview_task(node, width, height, std::move(image), pause_flag);
    };
    return iface::iptr<i_preview_manager_t>(new watched_manager_t(make_preview_manager(std::move(options))));
}

class PreviewShutdown : public ::testing::Test {
protected:
    void SetUp() override { shutdown_state = std::make_unique<shutdown_state_t>(); }

    // Starts the core with the watched manager and a held texture whose task holds the only reference to it.
    void start_with_a_held_texture()
    {
        ASSERT_FALSE(core().preview_manager()) << "the engine core is initialised before the case begins";
        const preview_manager_announcement_t watched(make_watched_manager);
        core().init();
        ASSERT_TRUE(core().preview_manager());
        iface::iptr<api::i_image_preview_t> preview;
        ASSERT_TRUE(create_node<held_texture_t>(nullptr, api::i_image_preview_t::iid, preview.slot()));
        const std::int32_t size[2] = {1, 1};
        preview->request_preview(size, [](const std::int32_t*, const float*) {});
        ASSERT_TRUE(shutdown_state->pause_flag.load()) << "the texture got no task";
    }

    // After the exit: the node died on the thread of its pass, and a new initialisation works again.
    void expect_the_farewell_on_the_managers_thread_and_a_new_start()
    {
        EXPECT_FALSE(core().preview_manager());
        EXPECT_EQ(shutdown_state->died_on.load(), shutdown_state->passed_on.load())
            << "the node did not die on the manager's thread";
        EXPECT_NE(shutdown_state->died_on.load(), std::this_thread::get_id());
        core().init();
        EXPECT_TRUE(core().preview_manager());
        core().exit();
    }
};

} // namespace

// The finished task drops the last reference to its node on the manager's thread; the node's destruction
// there is held until the test's thread, in the core's last exit, has taken the manager away and begun to
// release it (joining its thread), and only then says farewell to the core.
TEST_F(PreviewShutdown, ExitWhileTheManagersThreadDropsTheLastNode)
{
    start_with_a_held_texture();
    if (HasFatalFailure())
        return;
    shutdown_state->let_pass_end.store(true);
    while (!shutdown_state->dying.load())
        std::this_thread::yield();
    core().exit();
    EXPECT_FALSE(shutdown_state->handed_over.load()) << "the farewell after the exit reached a manager";
    expect_the_farewell_on_the_managers_thread_and_a_new_start();
}

// The other order: the node's farewell is inside the manager's remove_node when the exit begins. The exit takes
// the manager away under the core's lock and releases it only once the farewell has returned; taking it away
// outside the lock, or releasing it at once, meets the farewell's reads unordered.
TEST_F(PreviewShutdown, ExitWhileANodesFarewellIsInsideTheManager)
{
    shutdown_state->hold = hold_t::inside_farewell;
    start_with_a_held_texture();
    if (HasFatalFailure())
        return;
    shutdown_state->let_pass_end.store(true);
    while (!shutdown_state->inside_farewell.load(std::memory_order_relaxed))
        std::this_thread::yield();
    core().exit();
    EXPECT_TRUE(shutdown_state->handed_over.load()) << "the farewell did not reach the manager";
    EXPECT_FALSE(shutdown_state->found_released.load())
        << "the core's exit released its preview manager while a node's farewell was still inside it";
    expect_the_farewell_on_the_managers_thread_and_a_new_start();
}
