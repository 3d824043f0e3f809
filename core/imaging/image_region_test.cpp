// Regions: tile grid, the rectangle checks, the eighteen conversions and the gamma power, and the update
// callback table.
#include "core/imaging/image_region.h"

#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/imaging/imaging_testing.h"
#include "core/imaging/linear_tone_mapping.h"

namespace {

using namespace imaging_testing;
using ::testing::ElementsAre;

// A region side that is not a multiple of 16 ends in a cut tile: 20 pixels take two tiles, 0 to 15
// and 16 to 19. Both corners are inclusive, so a width is last minus first plus one.
TEST(TileGrid, CutsRegionsIntoSixteenPixelTilesRowAfterRow)
{
    const region_tile_grid_t grid(sml::int2{{20, 20}});
    EXPECT_EQ(grid.count, 4);
    const std::vector<std::array<int, 4>> expected = {{0, 0, 15, 15}, {16, 0, 19, 15}, {0, 16, 15, 19}, {16, 16, 19, 19}};
    for (int t = 0; t < 4; ++t) {
        sml::int2 first, last;
        grid.bounds(t, first, last);
        EXPECT_EQ((std::array<int, 4>{first[0], first[1], last[0], last[1]}), expected[t]) << t;
    }
    // 100 / 16 rounds up to 7 tiles a side, hence 49. Tile 48 is the bottom right corner and
    // covers pixels 96 to 99, four in each direction.
    const region_tile_grid_t film(sml::int2{{100, 100}});
    EXPECT_EQ(film.count, 49);
    sml::int2 first, last;
    film.bounds(48, first, last);
    EXPECT_EQ(last[0] - first[0] + 1, 4);
    // An empty region has no tiles, so a fill of it has nothing to claim.
    EXPECT_EQ(region_tile_grid_t(sml::int2{{0, 0}}).count, 0);
}

TEST(RegionRectangle, RefusesWhatDoesNotFitTheImage)
{
    struct row_t {
        sml::int2 origin, image, size;
        bool accepted;
    };
    // The accepted offset row ends exactly on the image edge (8 + 56 = 64), while one more column
    // (8 + 57 = 65) is refused. The 40000 x 40000 row shows that an image can be refused for its
    // area, with a rectangle of one pixel. In the last row 2147483000 + 2000 exceeds the 32-bit
    // range, so a sum taken in 32 bits could wrap to a negative number and seem to fit.
    const row_t rows[] = {
        {{{0, 0}}, {{64, 32}}, {{64, 32}}, true},       {{{0, 0}}, {{0, 0}}, {{0, 0}}, true},
        {{{8, 4}}, {{64, 32}}, {{56, 28}}, true},       {{{8, 4}}, {{64, 32}}, {{57, 28}}, false},
        {{{-1, 0}}, {{64, 32}}, {{8, 8}}, false},       {{{0, 0}}, {{64, 32}}, {{-8, 8}}, false},
        {{{0, 0}}, {{65537, 1}}, {{1, 1}}, false},      {{{0, 0}}, {{40000, 40000}}, {{1, 1}}, false},
        {{{2147483000, 0}}, {{64, 32}}, {{2000, 1}}, false},
    };
    for (const row_t& row : rows) {
        if (row.accepted)
            EXPECT_NO_THROW(check_region_rectangle(row.origin, row.image, row.size));
        else
            EXPECT_THROW(check_region_rectangle(row.origin, row.image, row.size), std::invalid_argument);
    }
}

TEST(Conversion, EightBitValues)
{
    struct row_t {
        float in;
        int out;
    };
    // The scaled value is truncated, not rounded: 0.999 * 255 = 254.7 gives 254 and 0.5 * 255 =
    // 127.5 gives 127. NaN fails the test against 1 and so takes the upper branch, like infinity.
    const row_t rows[] = {{1.0f, 255}, {2.0f, 255}, {-0.5f, 0}, {0.999f, 254}, {0.5f, 127}, {0.0f, 0}, {NAN, 255}, {INFINITY, 255}};
    for (const row_t& row : rows)
        EXPECT_EQ(to_u8(row.in), row.out) << row.in;
}

TEST(Conversion, GammaPowerFollowsStdPowAndKeepsNegativesOutOfNaN)
{
    // The tolerance is relative, two millionths of the expected value, because the results run
    // from far below 1 up to 1000 cubed. Exponents on both sides of 1 are covered.
    for (float gamma : {1.0f / 2.2f, 2.2f, 0.5f, 3.0f})
        for (float x : {1e-6f, 0.001f, 0.18f, 0.5f, 0.999f, 1.0f, 7.5f, 1000.0f})
            EXPECT_NEAR(gamma_power(x, gamma), std::pow(x, gamma), std::pow(x, gamma) * 2e-6f) << x << "^" << gamma;
    EXPECT_EQ(gamma_power(-0.5f, 1.0f / 2.2f), 0.0f);
    EXPECT_EQ(gamma_power(0.0f, 1.0f / 2.2f), 0.0f);
    EXPECT_TRUE(std::isnan(gamma_power(NAN, 1.0f / 2.2f)));
    EXPECT_EQ(gamma_power(INFINITY, 0.5f), INFINITY);
    // exponent 1 leaves every value as it is, negatives included
    EXPECT_EQ(gamma_power(-0.5f, 1.0f), -0.5f);
}

// The eighteen conversions of one pixel (0.25, 0.5, 1.5, 0.75) (gray sources read 0.25), exponent 0.5.
TEST(Conversion, EveryLayoutChannelTypeAndSource)
{
    // The exponent applies only to colour written from an RGB or RGBA source to an RGB or RGBA
    // request. Gray sources stay at 0.25, gray output is the plain luminance and alpha stays 0.75,
    // so none of these appear in the table as a power.
    const float g = 0.5f;
    // With exponent 0.5 these are square roots: 0.5, about 0.707 and about 1.225. The last is
    // above 1, which is why 8-bit blue is 255 while float blue keeps its value.
    const float r = std::pow(0.25f, g), gg = std::pow(0.5f, g), b = std::pow(1.5f, g);
    const float y = luminance(0.25f, 0.5f, 1.5f);
    struct row_t {
        std::int32_t source, layout, channel;
        std::vector<float> expected; // 8-bit outputs as their integer values
    };
    // A source without alpha yields an opaque pixel, 1.0 or 255. The literal 8-bit values are
    // truncated products: 0.25 * 255 = 63.75 gives 63 and 0.75 * 255 = 191.25 gives 191.
    const std::vector<row_t> rows = {
        {api::layout_rgba, api::layout_gray, api::channel_float32, {y}},
        {api::layout_rgb, api::layout_gray, api::channel_float32, {y}},
        {api::layout_gray, api::layout_gray, api::channel_float32, {0.25f}},
        {api::layout_rgba, api::layout_gray, api::channel_uint8, {float(to_u8(y))}},
        {api::layout_rgb, api::layout_gray, api::channel_uint8, {float(to_u8(y))}},
        {api::layout_gray, api::layout_gray, api::channel_uint8, {63}},
        {api::layout_rgba, api::layout_rgb, api::channel_float32, {r, gg, b}},
        {api::layout_rgb, api::layout_rgb, api::channel_float32, {r, gg, b}},
        {api::layout_gray, api::layout_rgb, api::channel_float32, {0.25f, 0.25f, 0.25f}},
        {api::layout_rgba, api::layout_rgb, api::channel_uint8, {float(to_u8(r)), float(to_u8(gg)), 255}},
        {api::layout_rgb, api::layout_rgb, api::channel_uint8, {float(to_u8(r)), float(to_u8(gg)), 255}},
        {api::layout_gray, api::layout_rgb, api::channel_uint8, {63, 63, 63}},
        {api::layout_rgba, api::layout_rgba, api::channel_float32, {r, gg, b, 0.75f}},
        {api::layout_rgb, api::layout_rgba, api::channel_float32, {r, gg, b, 1.0f}},
        {api::layout_gray, api::layout_rgba, api::channel_float32, {0.25f, 0.25f, 0.25f, 1.0f}},
        {api::layout_rgba, api::layout_rgba, api::channel_uint8, {float(to_u8(r)), float(to_u8(gg)), 255, 191}},
        {api::layout_rgb, api::layout_rgba, api::channel_uint8, {float(to_u8(r)), float(to_u8(gg)), 255, 255}},
        {api::layout_gray, api::layout_rgba, api::channel_uint8, {63, 63, 63, 255}},
    };
    for (const row_t& row : rows) {
        auto node = make_image(3, 2, row.source, constant(0.25f, 0.5f, 1.5f, 0.75f));
        auto region = iface::query<api::i_output_image_t>(node)->create_region({{0, 0}}, {{3, 2}}, {{3, 2}});
        const std::size_t channels = row.expected.size();
        const std::size_t bytes = row.channel == api::channel_float32 ? 4 : 1;
        // rows of 3 pixels plus 5 bytes that the fill must not touch
        const std::int32_t stride = static_cast<std::int32_t>(3 * channels * bytes + 5);
        // The filler byte makes a write into the row padding visible; the loop over k below checks
        // all five padding bytes of both rows.
        std::vector<unsigned char> buffer(2 * stride, 0xAB);
        region->get_pixels(row.channel, row.layout, stride, buffer.data(), g);
        for (int py = 0; py < 2; ++py) {
            for (int px = 0; px < 3; ++px)
                for (std::size_t c = 0; c < channels; ++c) {
                    // The stride counts bytes and need not be a multiple of four. Float RGBA has 3
                    // * 4 * 4 + 5 = 53, so the second row starts at an odd offset, and the float
                    // is copied out with memcpy instead of being read through a float pointer.
                    const unsigned char* at = buffer.data() + py * stride + (px * channels + c) * bytes;
                    float value;
                    if (bytes == 4)
                        std::memcpy(&value, at, 4);
                    else
                        value = *at;
                    // Float results may differ by rounding, but for 8-bit output, which is whole
                    // numbers, this tolerance amounts to equality.
                    EXPECT_NEAR(value, row.expected[c], 1e-5f)
                        << "source " << row.source << " layout " << row.layout << " type " << row.channel << " c " << c;
                }
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(buffer[py * stride + 3 * channels * bytes + k], 0xAB);
        }
    }
}

// What a render view shows of one pixel: 8-bit RGBA at the display gamma 1/2.2, alpha without the power.
TEST(Conversion, OnePixelForTheDisplay)
{
    // Red 2.0 stays above 1 after the power and gives 255. Green is 0.25^(1/2.2), about 0.5325,
    // times 255 = 135.8, giving 135. Alpha skips the power: 0.5 * 255 = 127.5 gives 127.
    auto node = make_image(1, 1, api::layout_rgba, constant(2.0f, 0.25f, 0.0f, 0.5f));
    auto region = iface::query<api::i_output_image_t>(node)->create_region({{0, 0}}, {{1, 1}}, {{1, 1}});
    // The starting bytes differ from the expected ones, so a channel that the fill skipped would
    // show.
    std::uint8_t pixel[4] = {1, 2, 3, 4};
    region->get_pixels(api::channel_uint8, api::layout_rgba, 4, pixel, 1.0f / 2.2f);
    EXPECT_THAT(pixel, ElementsAre(255, 135, 0, 127));
}

TEST(Fill, UnknownCodesWriteNothingButStillBeginAndEnd)
{
    auto node = make_image(20, 20, api::layout_rgba, constant(1, 1, 1, 1));
    auto& image = imp_of<test_image_imp_t>(node);
    auto region = iface::query<api::i_output_image_t>(node)->create_region({{0, 0}}, {{20, 20}}, {{20, 20}});
    std::vector<float> buffer(20 * 20 * 4, -1.0f);
    // Layout 3 is one past the last known layout, and the next call uses channel type 2, one past
    // the last type. Each call has one bad code and one good one, so both halves of the check are
    // exercised.
    region->get_pixels(api::channel_float32, 3, 20 * 16, buffer.data(), 1.0f);
    region->get_pixels(2, api::layout_rgba, 20 * 16, buffer.data(), 1.0f);
    for (float v : buffer)
        ASSERT_EQ(v, -1.0f);
    // One begin and one end for each call: the codes do not decide whether the source region is
    // begun, only whether pixels are written.
    EXPECT_EQ(image.begins, 2);
    EXPECT_EQ(image.ends, 2);
}

TEST(Fill, EveryPixelOfALargeRegionOnceInParallel)
{
    // The size gives 21 x 8 = 168 tiles for the tasks to share, with a last tile of 13 x 9 pixels.
    // Each pixel carries its own coordinates, so a tile that was missed or written to the wrong
    // place is found; whole numbers this small are exact in a float.
    auto node = make_image(333, 121, api::layout_rgba, [](std::int32_t x, std::int32_t y) {
        return std::array<float, 4>{float(x), float(y), 0.0f, 1.0f};
    });
    const auto pixels = fill_floats(node, api::layout_rgba);
    for (int y = 0; y < 121; ++y)
        for (int x = 0; x < 333; ++x) {
            ASSERT_EQ(pixels[(y * 333 + x) * 4 + 0], float(x));
            ASSERT_EQ(pixels[(y * 333 + x) * 4 + 1], float(y));
        }
}

TEST(Fill, AReadThatThrowsStillEndsWhatBegan)
{
    // Pixel (40, 40) lies in the third tile of the third row, index 10 of 16, so the failure comes
    // from inside a tile task and not from the begin.
    auto source = make_image(64, 64, api::layout_rgb, [](std::int32_t x, std::int32_t y) -> std::array<float, 4> {
        if (x == 40 && y == 40)
            throw std::runtime_error("read failed");
        return {1, 1, 1, 1};
    });
    auto linear = make<linear_tone_mapping_t>();
    connect(linear, "input image", source);
    linear->update(nullptr, false);
    auto region = iface::query<api::i_output_image_t>(linear)->create_region({{0, 0}}, {{64, 64}}, {{64, 64}});
    std::vector<float> pixels(64 * 64 * 3);
    // The exception has to cross from the task to the caller of get_pixels with its type kept.
    EXPECT_THROW(region->get_pixels(api::channel_float32, api::layout_rgb, 64 * 12, pixels.data(), 1.0f),
                 std::runtime_error);
    auto& image = imp_of<test_image_imp_t>(source);
    EXPECT_EQ(image.begins, 1);
    EXPECT_EQ(image.ends, 1);
    // the region can be filled again: it was not left begun
    image.pixel = constant(0.5f, 0.5f, 0.5f, 1);
    // The same region object is used again, now with a source that does not throw, so the counts
    // rise to two only if the failed fill left nothing begun.
    region->get_pixels(api::channel_float32, api::layout_rgb, 64 * 12, pixels.data(), 1.0f);
    EXPECT_EQ(image.begins, 2);
    EXPECT_EQ(image.ends, 2);
}

TEST(UpdateCallbacks, SmallestFreeIdAndRemovals)
{
    update_callback_table_t table;
    auto nothing = [](api::i_output_t::UpdateType, const boost::posix_time::ptime&) {};
    EXPECT_EQ(table.add(nothing), 0);
    EXPECT_EQ(table.add(nothing), 1);
    EXPECT_EQ(table.add(nothing), 2);
    // Only id 1 is in the table; -3 and 17 name no entry, and removing them must neither throw nor
    // disturb the rest. The next add then fills the gap at 1 instead of taking 3.
    table.remove(1);
    table.remove(-3);
    table.remove(17);
    EXPECT_EQ(table.add(nothing), 1);
    table.remove(0);
    EXPECT_EQ(table.add(nothing), 0);
    EXPECT_EQ(table.size(), 3u);
}

TEST(UpdateCallbacks, DeliveryRunsFromACopyInIdOrder)
{
    update_callback_table_t table;
    std::vector<std::string> log;
    const auto t = boost::posix_time::ptime(boost::gregorian::date(2026, 12, 17));
    table.add([&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) {
        log.push_back("0");
        // added during a delivery: first called by the next one; removed during it: still called from the copy
        table.add([&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) { log.push_back("new"); });
        table.remove(1);
    });
    table.add([&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) { log.push_back("1"); });
    // The copy holds ids 0 and 1. Callback 0 adds an entry under id 2 and removes id 1, yet "1" is
    // still logged and "new" is not.
    table.deliver(api::i_output_t::pass_finished, t);
    EXPECT_THAT(log, ElementsAre("0", "1"));
    // An empty function is accepted by add and throws only when delivery calls it; deliver lets
    // that exception reach its caller.
    table.add(api::i_output_t::update_callback_t());
    EXPECT_THROW(table.deliver(api::i_output_t::pass_finished, t), boost::bad_function_call);
}

TEST(UpdateCallbacks, ARemovalFromAnotherThreadWaitsForTheDelivery)
{
    update_callback_table_t table;
    std::atomic<bool> removed{false};
    std::atomic<int> calls_after_removal{0};
    std::atomic<bool> inside{false};
    const std::int32_t id = table.add([&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The sleep keeps the callback running while the main thread calls remove. Had remove
        // returned early, the flag would be set by the time the callback wakes, and the call would
        // be counted.
        if (removed)
            ++calls_after_removal;
    });
    std::thread delivery([&] {
        for (int i = 0; i < 5; ++i)
            table.deliver(api::i_output_t::pass_finished, boost::posix_time::microsec_clock::local_time());
    });
    // Without this wait the removal could come before the first delivery, and the case would pass
    // without testing anything.
    while (!inside)
        std::this_thread::yield();
    table.remove(id);
    // The flag is set only after remove has returned, so it marks the moment from which no
    // callback may still be running.
    removed = true;
    delivery.join();
    EXPECT_EQ(calls_after_removal, 0);
}

// The application's callback posts an event to its toolkit's queue under the toolkit's lock, on the render
// thread, and its interface thread changes the table under toolkit locks of its own. Were the table's lock
// held through the callback, the two orders would close a cycle (the thread sanitizer reports it), and a
// change of the table on another thread would wait for the running callback.
TEST(UpdateCallbacks, ACallbackRunsWithTheTableUnlocked)
{
    using namespace std::chrono_literals;
    update_callback_table_t table;
    std::mutex toolkit;
    std::promise<void> entered, changed;
    // Plain variables are enough: the render thread writes them and this thread reads them only
    // after join, which orders the two.
    bool saw_change = false, posted = false;
    table.add([&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) {
        entered.set_value();
        // The callback stays inside the delivery until the other thread has changed the table. If
        // the table were locked meanwhile, the add would block, this wait would run out after five
        // seconds and saw_change would stay false.
        saw_change = changed.get_future().wait_for(5s) == std::future_status::ready;
        // the post: bounded, so that a held table lock fails the case instead of hanging it (tried in turns:
        // the sanitizer does not see a timed lock)
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        while (!(posted = toolkit.try_lock()) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(1ms);
        if (posted)
            toolkit.unlock();
    });
    std::thread render([&] { table.deliver(api::i_output_t::pass_finished, boost::posix_time::microsec_clock::local_time()); });
    entered.get_future().wait();
    {
        // This is the opposite order to the render thread's: toolkit lock first, then the table.
        // The callback is already running, since entered has been waited for.
        std::lock_guard<std::mutex> hold(toolkit);
        table.add([](api::i_output_t::UpdateType, const boost::posix_time::ptime&) {});
        EXPECT_EQ(table.size(), 2u);
    }
    // Signalled after the toolkit lock is released, so the callback's attempt to take that lock
    // can succeed.
    changed.set_value();
    render.join();
    EXPECT_TRUE(saw_change) << "a change of the table on another thread waited for the running callback";
    EXPECT_TRUE(posted);
}

} // namespace
