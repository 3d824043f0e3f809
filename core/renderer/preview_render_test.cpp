// The material thumbnail on the built-in scene: its delivery schedule, pauses, cancels, odd sizes and pixels.
#include "core/renderer/preview_render.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/api/image_preview.h"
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

// A thumbnail request builds its scene inside an edit, which pauses the renderer under the renderer's lock;
// the end of an edit sets the renderer up under that lock, and a node the set-up drops leaves the preview
// manager's tables under the manager's lock. Only the thread sanitizer sees the fault this case is for
// (scripts/tsan.sh, label "threads"): both orders in one process, a hang only when the two happen to run
// at once on two threads, are reported there as a lock-order inversion, which fails the case. In any other
// tree the case passes with the two orders put back and checks no more than that both go on rendering.
TEST_F(PreviewRender, RequestsAndEditEndsTakeTheRendererAndManagerLocksInOneOrder)
{
    // declared before the scene: the manager's thread calls back until the core is closed
    std::mutex lock;
    std::condition_variable arrived;
    int deliveries = 0;
    small_scene_t scene(entry);
    const iface::iptr<api::i_renderer_t> renderer = iface::query<api::i_renderer_t>(scene.renderer);
    progress_recorder_t progress(renderer);
    renderer->resume();
    ASSERT_TRUE(progress.wait_for(1)) << "the renderer renders";

    const iface::iptr<api::i_image_preview_t> preview = iface::query<api::i_image_preview_t>(material);
    ASSERT_TRUE(preview);
    const std::int32_t size[2] = {8, 8};
    const std::uint32_t id = preview->request_preview(size, [&](const std::int32_t*, const float*) {
        {
            std::lock_guard<std::mutex> hold(lock);
            ++deliveries;
        }
        arrived.notify_all();
    });

    // the camera replaced inside an edit goes with the camera factory, at the set-up that ends the edit
    entry.root->begin_edit();
    const iface::iptr<api::i_node1_t> camera = entry.make(api::clsids::PinholeCamera);
    const iface::iptr<api::i_node1_t> look = entry.make(api::clsids::LookAtTransform);
    attach(look, "eye", entry.float3(0.0f, 0.0f, 6.0f));
    attach(look, "target", entry.float3(0.0f, 0.0f, 0.0f));
    attach(look, "up", entry.float3(0.0f, 1.0f, 0.0f));
    attach(camera, "transform", look);
    attach(scene.renderer, "camera", camera);
    scene.camera.reset();
    entry.root->end_edit();

    const std::size_t before = progress.count();
    EXPECT_TRUE(progress.wait_for(before + 1)) << "the renderer renders after the edit";
    {
        std::unique_lock<std::mutex> hold(lock);
        EXPECT_TRUE(arrived.wait_for(hold, std::chrono::seconds(60), [&] { return deliveries >= 9; }))
            << "deliveries after passes 1, 5, 10 ... 40: " << deliveries;
    }
    preview->cancel_preview(id);
}
