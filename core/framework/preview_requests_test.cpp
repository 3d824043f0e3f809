// A previewable node class forwards its thumbnail calls, with its identity, to the engine core's manager.
#include "core/framework/preview_requests.h"

#include <gtest/gtest.h>

#include "core/framework/core_object.h"
#include "core/framework/node.h"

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

