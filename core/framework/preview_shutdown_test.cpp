// The engine core's last exit while its preview manager's thread drops the last reference to a node. A program
// of its own: its one case needs the core uninitialised when it begins and the preview manager to itself.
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

// What the manager's thread and the test's thread share.
struct shutdown_state_t {
    // the pause flag of the manager that renders the texture, which its destruction raises first
    std::atomic<const preview_pause_flag_t*> pause_flag{nullptr};
    std::atomic<bool> let_pass_end{false};
    std::atomic<std::thread::id> passed_on{};
    std::atomic<bool> dying{false};
    std::atomic<std::thread::id> died_on{};
};
shutdown_state_t shutdown_state;

// A flat texture whose pass waits until the test lets it end, and whose destruction on the thread of its pass
// waits until the core's last exit is releasing the manager: the node's farewell to the core (the node base's
// destructor, after this one) then meets that exit by construction.
class held_texture_imp_t : public previewable_node_t<held_texture_imp_t, i_2d_rgb_color_t> {
public:
    using previewable_node_t::previewable_node_t;
    ~held_texture_imp_t() override
    {
        const std::thread::id here = std::this_thread::get_id();
        shutdown_state.died_on.store(here);
        shutdown_state.dying.store(true);
        if (here != shutdown_state.passed_on.load())
            return; // died elsewhere: the case fails on where, without a wait that nothing would end
        // Relaxed: nothing but the core's own locking may order the exit's release of its manager before
        // the farewell, or an unguarded read of the manager there would go unseen by the thread sanitizer.
        const preview_pause_flag_t* flag = shutdown_state.pause_flag.load();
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
        shutdown_state.passed_on.store(std::this_thread::get_id());
        while (!shutdown_state.let_pass_end.load())
            std::this_thread::yield();
        return vector4_t{0.5f, 0.5f, 0.5f, 1.0f};
    }
};
using held_texture_t = node_object_t<held_texture_imp_t>;

// The core's manager as it makes it, but telling the test where its pause flag lies.
iface::iptr<i_preview_manager_t> make_watched_manager(std::uint64_t idle_thread_budget)
{
    preview_manager_options_t options;
    options.idle_thread_budget = idle_thread_budget;
    options.make_task = [](iface::i_unknown_t* node, std::int32_t width, std::int32_t height,
                           std::shared_ptr<float> image, const preview_pause_flag_t* pause_flag) {
        shutdown_state.pause_flag.store(pause_flag);
        return make_standard_preview_task(node, width, height, std::move(image), pause_flag);
    };
    return make_preview_manager(std::move(options));
}

} // namespace

// The finished task drops the last reference to its node on the manager's thread; the node's destruction
// there is held until the test's thread, in the core's last exit, has taken the manager away and begun to
// release it (joining its thread), and only then says farewell to the core.
TEST(PreviewShutdown, ExitWhileTheManagersThreadDropsTheLastNode)
{
    ASSERT_FALSE(core().preview_manager()) << "the case runs in a process of its own, before any initialisation";
    const preview_manager_announcement_t watched(make_watched_manager);
    core().init();
    ASSERT_TRUE(core().preview_manager());
    {
        iface::iptr<api::i_image_preview_t> preview;
        ASSERT_TRUE(create_node<held_texture_t>(nullptr, api::i_image_preview_t::iid, preview.slot()));
        const std::int32_t size[2] = {1, 1};
        preview->request_preview(size, [](const std::int32_t*, const float*) {});
    }
    ASSERT_TRUE(shutdown_state.pause_flag.load()) << "the texture got no task";
    // only the queued task holds the node now
    shutdown_state.let_pass_end.store(true);
    while (!shutdown_state.dying.load())
        std::this_thread::yield();
    core().exit();
    EXPECT_FALSE(core().preview_manager());
    EXPECT_EQ(shutdown_state.died_on.load(), shutdown_state.passed_on.load());
    EXPECT_NE(shutdown_state.died_on.load(), std::this_thread::get_id());
    // a new initialisation makes a working manager again
    core().init();
    EXPECT_TRUE(core().preview_manager());
    core().exit();
}
