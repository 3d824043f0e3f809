// What the host's code may call while the preview manager works for it, through the core's public entry and with
// the lock-order check on: observers of a material that a bracket's end updates to build its thumbnail's task,
// which ask for or withdraw thumbnails while another delivery runs, and a pick from a thumbnail's delivery on
// the manager's thread while another thread asks for a thumbnail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/api/image_preview.h"
#include "core/api/renderer.h"
#include "core/framework/testing/watchdog.h"
#include "core/renderer/renderer_testing.h"

using namespace quorvel;
using namespace quorvel::renderer_testing;

namespace {

constexpr std::int32_t thumbnail_size[2] = {8, 8};

// Waits up to `limit` for `done`.
template <class Done>
bool within(std::chrono::milliseconds limit, const Done& done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

const preview_callback_t ignore_pictures = [](const std::int32_t*, const float*) {};

// What a delivery that waits for another thread shares with it; held by the callbacks, which the manager may
// call after the case ends.
struct meeting_t {
    std::atomic<bool> asked{false};      // the request of the delivery that waits has returned
    std::atomic<bool> held{false};       // the delivery that waits has begun
    std::atomic<bool> arrived{false};    // the other thread is about to make its call
    std::atomic<bool> delivered{false};  // the delivery that waited has returned
    std::atomic<bool> found{false};      // what its pick found
};

} // namespace

// An observer of a material runs when the node updates: at a bracket's end that changed the material, inside
// the build of its thumbnail's task. It may ask for or withdraw a thumbnail there, which waits for the delivery
// that the manager's thread makes meanwhile; the manager holds none of its locks through the build.
TEST(ThumbnailCalls, AnObserverAtABracketsEndAsksForOrWithdrawsAThumbnailWhileAnotherIsDelivered)
{
    const struct {
        const char* what;
        bool withdraws;
    } cases[] = {{"the observer asks for a thumbnail", false}, {"the observer withdraws a thumbnail", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto meeting = std::make_shared<meeting_t>();
        public_entry_t entry;
        const iface::iptr<api::i_node1_t> material = entry.make(api::clsids::GenericMaterial);
        const iface::iptr<api::i_node1_t> other = entry.make(api::clsids::GenericMaterial);
        const auto preview = iface::query<api::i_image_preview_t>(material);
        const auto other_preview = iface::query<api::i_image_preview_t>(other);
        ASSERT_TRUE(preview && other_preview);
        std::uint32_t other_id = c.withdraws ? other_preview->request_preview(thumbnail_size, ignore_pictures) : 0;

        // the material's first picture on the manager's thread is held until the observer has made its call
        const std::uint32_t id = preview->request_preview(thumbnail_size, [meeting](const std::int32_t*, const float*) {
            if (meeting->held.exchange(true))
                return;
            within(std::chrono::seconds(10), [&] { return meeting->arrived.load(); });
            // the observer's call waits for this delivery meanwhile
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            meeting->delivered = true;
        });
        ASSERT_TRUE(within(std::chrono::seconds(60), [&] { return meeting->held.load(); })) << "no picture came";

        std::atomic<bool> armed{true};
        {
            const scoped_observer_t observer(material, [&] {
                if (!armed.exchange(false))
                    return;
                meeting->arrived = true;
                if (c.withdraws)
                    other_preview->cancel_preview(other_id);
                else
                    other_id = other_preview->request_preview(thumbnail_size, ignore_pictures);
            });
            entry.root->begin_edit();
            material->invalidate();
            entry.root->end_edit();
        }
        EXPECT_FALSE(armed.load()) << "the observer did not run at the bracket's end";
        EXPECT_TRUE(meeting->delivered.load()) << "the observer's call did not wait for the delivery";
        preview->cancel_preview(id);
        if (!c.withdraws)
            other_preview->cancel_preview(other_id);
    }
}

// A thumbnail's delivery may pick through a renderer. Another thread's request, which holds the edit gate while
// it waits for that delivery to end, is not waited for: the pick finds nothing then, and what it finds
// otherwise.
TEST(ThumbnailCalls, APickFromADeliveryWaitsForNoRequestThatWaitsForTheDelivery)
{
    const struct {
        const char* what;
        bool beside_a_request;
        bool finds_the_ball;
    } cases[] = {{"while another thread's request waits for the delivery", true, false},
                 {"while no other thread holds the edit gate", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto meeting = std::make_shared<meeting_t>();
        public_entry_t entry;
        small_scene_t scene(entry);
        const iface::iptr<api::i_renderer_t> renderer = iface::query<api::i_renderer_t>(scene.renderer);
        const iface::iptr<api::i_screen_interceptor_t> picker = iface::query<api::i_screen_interceptor_t>(scene.renderer);
        ASSERT_TRUE(renderer && picker);
        progress_recorder_t progress(renderer);
        renderer->resume();
        ASSERT_TRUE(progress.wait_for(1)) << "the renderer renders";

        const iface::iptr<api::i_node1_t> material = entry.make(api::clsids::GenericMaterial);
        const iface::iptr<api::i_node1_t> other = entry.make(api::clsids::GenericMaterial);
        const auto preview = iface::query<api::i_image_preview_t>(material);
        const auto other_preview = iface::query<api::i_image_preview_t>(other);
        ASSERT_TRUE(preview && other_preview);
        const iface::iptr<api::i_node1_t> ball = scene.ball;
        const bool beside = c.beside_a_request;
        const std::uint32_t id =
            preview->request_preview(thumbnail_size, [meeting, picker, ball, beside](const std::int32_t*, const float*) {
                if (meeting->held.exchange(true))
                    return;
                // the request held the edit gate until it returned
                within(std::chrono::seconds(10), [&] { return meeting->asked.load(); });
                if (beside) {
                    within(std::chrono::seconds(10), [&] { return meeting->arrived.load(); });
                    // the request takes the edit gate, then waits for this delivery's end
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                api::screen_hit_t hit;
                meeting->found = picker->pick(sml::float2{{16.0f, 12.0f}}, hit) && hit.object == ball;
                meeting->delivered = true;
            });
        meeting->asked = true;
        {
            const quorvel::testing::progress_watchdog_t watchdog(
                std::chrono::seconds(30), "the pick from a thumbnail's delivery, or the request beside it, did not return");
            std::uint32_t other_id = 0;
            std::thread requester([&] {
                if (!beside)
                    return;
                if (!within(std::chrono::seconds(60), [&] { return meeting->held.load(); }))
                    return;
                meeting->arrived = true;
                other_id = other_preview->request_preview(thumbnail_size, ignore_pictures);
            });
            requester.join();
            EXPECT_TRUE(within(std::chrono::seconds(60), [&] { return meeting->delivered.load(); }))
                << "the delivery did not pick";
            if (beside)
                other_preview->cancel_preview(other_id);
        }
        EXPECT_EQ(meeting->found.load(), c.finds_the_ball);
        preview->cancel_preview(id);
        renderer->pause();
    }
}
