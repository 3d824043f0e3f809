// A previewable node class forwards its thumbnail calls, with its identity, to the engine core's manager.
#include "core/framework/preview_requests.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/values/evaluation.h"

using namespace quorvel;
using namespace iface::literals;

namespace {

// Passes no interfaces of its own and overrides nothing, so whatever the tests see it answer comes
// from previewable_node_t and its bases.
class thumbnail_node_imp_t : public previewable_node_t<thumbnail_node_imp_t> {
public:
    using previewable_node_t::previewable_node_t;
    static const node_class_data_t& class_data()
    {
        // Built on the first call and then shared by later ones. The unqualified
        // answered_interfaces() finds previewable_node_t's, which takes i_preview_finished_t out
        // of the set.
        static const node_class_data_t data(node_class_description_t{
            "{2B1D8F0E-5C1A-4E8B-9E43-7A0C54C1D0F1}"_guid,
            iface::make_class_info("ThumbnailTestNode", answered_interfaces()), "", {}, {}});
        return data;
    }
};
using thumbnail_node_t = node_object_t<thumbnail_node_imp_t>;

// A flat grey texture: one pass, one delivery.
class flat_texture_imp_t : public previewable_node_t<flat_texture_imp_t, i_2d_rgb_color_t> {
public:
    using previewable_node_t::previewable_node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            "{9A4F1C2E-7B3D-4E6A-8C15-2D0E6F7A9B31}"_guid,
            iface::make_class_info("FlatTextureTestNode", answered_interfaces()), "", {}, {}});
        return data;
    }
    // Ignores the point, so the colour is the same wherever it is sampled.
    vector4_t color(const point_2d_t&) const override { return vector4_t{0.5f, 0.5f, 0.5f, 1.0f}; }
};
using flat_texture_t = node_object_t<flat_texture_imp_t>;

class PreviewForwarding : public ::testing::Test {
protected:
    // The init here is paired with the exit in TearDown, so each test body runs with a preview
    // manager to forward to.
    void SetUp() override { core().init(); }
    void TearDown() override { core().exit(); }
};

} // namespace

TEST_F(PreviewForwarding, NodeAnswersThePreviewInterfaceAndForwardsRequests)
{
    iface::iptr<api::i_image_preview_t> preview;
    ASSERT_TRUE(create_node<thumbnail_node_t>(nullptr, api::i_image_preview_t::iid, preview.slot()));
    // the finishing query is an interface of its own beside it, answered and not listed among the class's
    EXPECT_TRUE(iface::query<api::i_preview_finished_t>(preview));
    const iface::guid_set listed{api::iids::i_image_preview_t, api::iids::i_node1_t, iface::i_serializable_t::iid};
    EXPECT_EQ(iface::query<api::i_node1_t>(preview)->supported_interfaces(), listed);
    // Width first, then height: 8 by 4 is 32 pixels, well inside the bounds of is_preview_size.
    const std::int32_t size[2] = {8, 4};
    const std::uint32_t first = preview->request_preview(size, [](const std::int32_t*, const float*) {});
    const std::uint32_t second = preview->request_preview(size, [](const std::int32_t*, const float*) {});
    // Ids count up by one per request, even for the same node and size; this holds because nothing
    // else asks this manager in between.
    EXPECT_EQ(second, first + 1);
    preview->cancel_preview(first);
    // Withdrawing an id a second time must do no harm.
    preview->cancel_preview(first);
}

// Finished once the delivery of its last pass has returned, for that size only, and no longer once the node
// has changed.
TEST_F(PreviewForwarding, ThumbnailIsFinishedOnceItsLastPassIsDelivered)
{
    // what the callback reaches outlives the node that calls it
    std::mutex lock;
    std::condition_variable delivered;
    int deliveries = 0;
    iface::iptr<api::i_image_preview_t> preview;
    ASSERT_TRUE(create_node<flat_texture_t>(nullptr, api::i_image_preview_t::iid, preview.slot()));
    const iface::iptr<api::i_preview_finished_t> finished = iface::query<api::i_preview_finished_t>(preview);
    ASSERT_TRUE(finished);
    const std::int32_t size[2] = {2, 2}, other[2] = {4, 4};
    // Nothing has been requested yet, so the manager has no finished thumbnail of this size to
    // list.
    EXPECT_FALSE(finished->preview_finished(size));
    const std::uint32_t id = preview->request_preview(size, [&](const std::int32_t*, const float*) {
        {
            // The count changes under the lock that the waiting thread tests it under, so the
            // wake-up cannot fall between its test and its sleep.
            const std::lock_guard<std::mutex> hold(lock);
            ++deliveries;
        }
        delivered.notify_all();
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate also covers a delivery made before the wait begins, and a spurious
        // wake-up.
        delivered.wait(hold, [&] { return deliveries > 0; });
    }
    EXPECT_TRUE(finished->preview_finished(size));
    EXPECT_FALSE(finished->preview_finished(other));
    // previewable_node_t's invalidate tells the manager of the change before it runs the base's
    // own.
    iface::query<api::i_node1_t>(preview)->invalidate();
    EXPECT_FALSE(finished->preview_finished(size));
    preview->cancel_preview(id);
}

TEST_F(PreviewForwarding, IdleBudgetIsClamped)
{
    const iface::iptr<i_preview_manager_t>& manager = core().preview_manager();
    ASSERT_TRUE(manager);
    // Pairs of the number asked for and the number kept, in the range 1 to 100: 0 is raised to 1,
    // while 101 and 1000 come down to 100.
    const std::uint64_t cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {100, 100}, {101, 100}, {1000, 100}};
    for (const auto& c : cases) {
        manager->set_num_threads(c[0]);
        EXPECT_EQ(manager->get_num_threads(), c[1]) << c[0];
    }
}

// A plain TEST without the fixture, so nothing here initialises the core.
TEST(PreviewForwardingWithoutCore, RequestIsRefusedAndTheRestIgnored)
{
    if (core().preview_manager())
        GTEST_SKIP() << "another test left the engine core initialised";
    const std::int32_t size[2] = {4, 4};
    // The null node is never reached: the missing manager throws first.
    EXPECT_THROW(preview_forwarding::request_preview(nullptr, size, {}), std::runtime_error);
    preview_forwarding::cancel_preview(3);
    preview_forwarding::node_changed(nullptr);
    // The size is a real one, so only the missing manager can make the answer false.
    EXPECT_FALSE(preview_forwarding::preview_finished(nullptr, size));
}

