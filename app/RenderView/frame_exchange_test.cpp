// The hand-over of frames between a render thread and the painter.
#include "app/RenderView/frame_exchange.h"

#include <gtest/gtest.h>

#include <thread>

namespace dorevezuvi {
namespace {

TEST(FrameExchange, TheNewestFrameWinsAndOneRepaintIsAskedUntilThePainterStarts)
{
    frame_exchange_t frames;
    frame_exchange_t::buffer_t out;
    int w = 0, h = 0;
    EXPECT_FALSE(frames.take(out, w, h)); // nothing published yet

    frame_exchange_t::buffer_t spare(4, 1u);
    EXPECT_TRUE(frames.publish(spare, 2, 2));
    spare.assign(6, 2u);
    EXPECT_FALSE(frames.publish(spare, 3, 2)); // a repaint is already pending
    frames.repaint_started();
    ASSERT_TRUE(frames.take(out, w, h));
    EXPECT_EQ(out, frame_exchange_t::buffer_t(6, 2u));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(frames.take(out, w, h)); // taken once
    spare.assign(1, 3u);
    EXPECT_TRUE(frames.publish(spare, 1, 1)); // the painter started: the next frame asks again
}

TEST(FrameExchange, APainterNeverSeesAHalfWrittenFrame)
{
    frame_exchange_t frames;
    constexpr int frames_sent = 2000, width = 64, height = 32;
    std::thread render([&] {
        frame_exchange_t::buffer_t spare;
        for (int n = 1; n <= frames_sent; ++n) {
            spare.resize(std::size_t(width) * height);
            for (auto& pixel : spare)
                pixel = std::uint32_t(n); // every pixel of a frame holds its number
            frames.publish(spare, width, height);
        }
    });
    frame_exchange_t::buffer_t shown;
    int w = 0, h = 0, last = 0;
    while (last < frames_sent) {
        frames.repaint_started();
        if (!frames.take(shown, w, h))
            continue;
        ASSERT_EQ(shown.size(), std::size_t(width) * height);
        const std::uint32_t number = shown.front();
        for (std::uint32_t pixel : shown)
            ASSERT_EQ(pixel, number);
        ASSERT_GT(int(number), last); // frames only move forward
        last = int(number);
    }
    render.join();
}

} // namespace
} // namespace dorevezuvi
