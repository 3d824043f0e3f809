// The material thumbnail on the built-in scene: its delivery schedule, pauses, cancels, odd sizes and pixels.
#include "core/renderer/preview_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/renderer/renderer_testing.h"

using namespace quorvel;
using namespace quorvel::renderer_testing;

namespace {

class PreviewRender : public ::testing::Test {
protected:
    std::shared_ptr<preview_render_t> make(std::int32_t width, std::int32_t height)
    {
        image = make_preview_buffer(width, height);
        return std::make_shared<preview_render_t>(material.get(), width, height, image, &pause_flag);
    }

    public_entry_t entry;
    iface::iptr<api::i_node1_t> material = entry.make(api::clsids::GenericMaterial);
    preview_pause_flag_t pause_flag{0};
    std::shared_ptr<float> image;
};

} // namespace

TEST_F(PreviewRender, DeliversAfterPassesOneFiveTenAndSoOnAndIsDoneAfterForty)
{
    // 20 x 12 is no multiple of the tile size: partial tiles along two edges
    const std::shared_ptr<preview_render_t> task = make(20, 12);
    std::vector<std::int32_t> delivered;
    for (std::int32_t pass = 1; pass <= preview_render_t::pass_count; ++pass) {
        ASSERT_FALSE(task->is_done());
        task->run_pass(4);
        task->advance();
        EXPECT_FLOAT_EQ(task->progress(), pass / 40.0f);
        if (task->should_deliver())
            delivered.push_back(pass);
    }
    EXPECT_TRUE(task->is_done());
    EXPECT_EQ(delivered, (std::vector<std::int32_t>{1, 5, 10, 15, 20, 25, 30, 35, 40}));
    double sum = 0.0;
    for (std::int32_t k = 0; k < 20 * 12 * 3; ++k) {
        ASSERT_TRUE(std::isfinite(image.get()[k]) && image.get()[k] >= 0.0f) << k;
        sum += image.get()[k];
    }
    EXPECT_GT(sum, 0.0) << "the lit sphere and backdrop show";
}

TEST_F(PreviewRender, PausedOrCancelledPassIsNotCountedAndLeavesTheImage)
{
    const std::shared_ptr<preview_render_t> task = make(16, 16);
    for (std::int32_t k = 0; k < 16 * 16 * 3; ++k)
        image.get()[k] = -1.0f;
    pause_flag = 1;
    task->run_pass(2);
    EXPECT_EQ(task->passes_done(), 0);
    EXPECT_EQ(image.get()[0], -1.0f);
    pause_flag = 0;
    // the same pass index again, now counted; a budget above the pool count is held to the pools
    task->run_pass(100000);
    EXPECT_EQ(task->passes_done(), 1);
    EXPECT_GE(image.get()[0], 0.0f);
    task->cancel();
    task->run_pass(2);
    EXPECT_EQ(task->passes_done(), 1);
}

TEST_F(PreviewRender, RefusesANodeThatIsNoMaterial)
{
    const iface::iptr<api::i_node1_t> not_material = entry.make(api::clsids::Float);
    EXPECT_THROW(make_preview_material(not_material.get()), std::invalid_argument);
}
