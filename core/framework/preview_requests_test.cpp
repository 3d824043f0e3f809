// A previewable node class forwards its thumbnail calls, with its identity, to the engine core's manager.
#include "core/framework/preview_requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/values/evaluation.h"

using namespace quorvel;
using namespace iface::literals;

namespace {

class thumbnail_node_imp_t : public previewable_node_t<thumbnail_node_imp_t> {
public:
    using previewable_node_t::previewable_node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            "{2B1D8F0E-5C1A-4E8B-9E43-7A0C54C1D0F1}"_guid,
            iface::make_class_info("ThumbnailTestNode", answered_interfaces()), "", {}, {}});
        return data;
    }
};
using thumbnail_node_t = node_object_t<thumbnail_node_imp_t>;

// A flat texture whose thumbnail waits until the test lets it go, and which says on which thread it died.
struct held_texture_state_t {
    std::atomic<bool> let_go{false};
    std::atomic<bool> dying{false};
    std::thread::id died_on;
};
held_texture_state_t held_texture_state;

class held_texture_imp_t : public previewable_node_t<held_texture_imp_t, i_2d_rgb_color_t> {
public:
    using previewable_node_t::previewable_node_t;
    ~held_texture_imp_t() override
    {
        held_texture_state.died_on = std::this_thread::get_id();
        // relaxed: the test must not learn of the death through an ordering that would also order the
        // node's farewell to the core before the core's shutdown
        held_texture_state.dying.store(true, std::memory_order_relaxed);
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
        while (!held_texture_state.let_go.load(std::memory_order_acquire))
            std::this_thread::yield();
        return vector4_t{0.5f, 0.5f, 0.5f, 1.0f};
    }
};
using held_texture_t = node_object_t<held_texture_imp_t>;

class PreviewForwarding : public ::testing::Test {
protected:
    void SetUp() override { core().init(); }
    void TearDown() override { core().exit(); }
};

} // namespace

TEST_F(PreviewForwarding, NodeAnswersThePreviewInterfaceAndForwardsRequests)
{
    iface::iptr<api::i_image_preview_t> preview;
    ASSERT_TRUE(create_node<thumbnail_node_t>(nullptr, api::i_image_preview_t::iid, preview.slot()));
    const std::int32_t size[2] = {8, 4};
    const std::uint32_t first = preview->request_preview(size, [](const std::int32_t*, const float*) {});
    const std::uint32_t second = preview->request_preview(size, [](const std::int32_t*, const float*) {});
    EXPECT_EQ(second, first + 1);
    preview->cancel_preview(first);
    preview->cancel_preview(first);
}

TEST_F(PreviewForwarding, IdleBudgetIsClamped)
{
    const iface::iptr<i_preview_manager_t>& manager = core().preview_manager();
    ASSERT_TRUE(manager);
    const std::uint64_t cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {100, 100}, {101, 100}, {1000, 100}};
    for (const auto& c : cases) {
        manager->set_num_threads(c[0]);
        EXPECT_EQ(manager->get_num_threads(), c[1]) << c[0];
    }
}

TEST(PreviewForwardingWithoutCore, RequestIsRefusedAndTheRestIgnored)
{
    if (core().preview_manager())
        GTEST_SKIP() << "another test left the engine core initialised";
    const std::int32_t size[2] = {4, 4};
    EXPECT_THROW(preview_forwarding::request_preview(nullptr, size, {}), std::runtime_error);
    preview_forwarding::cancel_preview(3);
    preview_forwarding::node_changed(nullptr);
}

// The last exit of the core while a thumbnail is in flight: the finished task drops the last reference to
// its node on the manager's thread, so the node says farewell to the core there, while the test's thread
// closes the core and releases the manager.
TEST(PreviewForwardingShutdown, ExitWhileTheManagersThreadDropsTheLastNode)
{
    if (core().preview_manager())
        GTEST_SKIP() << "another test left the engine core initialised";
    core().init();
    ASSERT_TRUE(core().preview_manager());
    {
        iface::iptr<api::i_image_preview_t> preview;
        ASSERT_TRUE(create_node<held_texture_t>(nullptr, api::i_image_preview_t::iid, preview.slot()));
        const std::int32_t size[2] = {1, 1};
        preview->request_preview(size, [](const std::int32_t*, const float*) {});
    }
    // the queued task holds the node now; its pass ends once let go
    held_texture_state.let_go.store(true, std::memory_order_release);
    while (!held_texture_state.dying.load(std::memory_order_relaxed))
        std::this_thread::yield();
    core().exit();
    EXPECT_FALSE(core().preview_manager());
    EXPECT_NE(held_texture_state.died_on, std::this_thread::get_id());
    // a new initialisation makes a working manager again
    core().init();
    EXPECT_TRUE(core().preview_manager());
    core().exit();
}
