// The renderer's output images over a film: the read each request takes, alpha, the film lock, callbacks
// without a time check, and the counted references that keep film and image alive.
#include "core/imaging/renderer_output_image.h"

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/cameras/film_testing.h"
#include "core/framework/class_table.h"
#include "core/imaging/image_region.h"

namespace {

using namespace quorvel;
using namespace quorvel::testing;
using iface::iptr;

// A 20 x 3 film with a colour output (slot 0) and an alpha output (slot 1), every pixel sampled once.
class RendererOutputFixture : public ::testing::Test {
protected:
    // Fills both slots with values that differ enough to show a wrong read: the first component
    // grows with x and the second with y, so a shifted or swapped pixel does not compare equal.
    void SetUp() override
    {
        box_ = make_filter(clsids::BoxFilter, {{1, 1}});
        film_ = make_film();
        film_->init({{20, 3}}, {{16, 16}}, 1, {box_.get(), box_.get()}, {eye_layer});
        film_->begin_pass(0);
        sample_list_t samples;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 20; ++x) {
                // The half offsets put each sample at its pixel's centre. The second component is
                // what a grey read returns: 0.1 in row 0, 0.3 in row 1 and 0.5 in row 2.
                samples.add(x + 0.5f, y + 0.5f, 1.0f, 0, 0, 0.05f * x, 0.1f + 0.2f * y, 0.3f);
                // The alpha slot gets 0.25 everywhere, which cannot be mistaken for the 1 of an
                // opaque pixel.
                samples.add(x + 0.5f, y + 0.5f, 1.0f, 0, 1, 0.0f, 0.25f, 0.0f);
            }
        samples.add_to(film_, 0);
        film_->splat(0, 1.0f, nullptr);
    }

    // What the film itself reads for the whole image, four floats or one per pixel.
    std::vector<float> film_read(std::int32_t kind, bool alpha)
    {
        // An RGB read also takes four floats a pixel, so its stride is 20 x 16 = 320 bytes,
        // against 80 for grey.
        std::vector<float> pixels(20 * 3 * (kind == api::layout_gray ? 1 : 4));
        if (kind == api::layout_gray)
            film_->read_gray(0, false, {{0, 0}}, {{19, 2}}, 20 * 4, pixels.data());
        else if (alpha)
            film_->read_rgba(0, false, 1, false, {{0, 0}}, {{19, 2}}, 20 * 16, pixels.data());
        else
            film_->read_rgb(0, false, {{0, 0}}, {{19, 2}}, 20 * 16, pixels.data());
        return pixels;
    }

    iptr<i_filter_t> box_;
    iptr<i_film_t> film_;
};

TEST_F(RendererOutputFixture, EachRequestReadsTheFilmItNeeds)
{
    struct row_t {
        std::int32_t image_layout;
        std::int32_t asked;
        std::int32_t read;
        bool alpha_read;
        int channels;
    };
    // The request decides the read, not the image's layout: asking a grey image for RGBA reads RGB
    // from the film. Alpha is read just where the image has an alpha slot and RGBA is asked for.
    const row_t rows[] = {
        {api::layout_rgba, api::layout_rgba, api::layout_rgba, true, 4},
        {api::layout_rgba, api::layout_rgb, api::layout_rgb, false, 3},
        {api::layout_rgb, api::layout_rgba, api::layout_rgb, false, 4},
        {api::layout_gray, api::layout_gray, api::layout_gray, false, 1},
        {api::layout_gray, api::layout_rgba, api::layout_rgb, false, 4},
    };
    for (const row_t& row : rows) {
        auto image = make_renderer_output_image(film_, row.image_layout, 0, false, row.image_layout == api::layout_rgba ? 1 : -1);
        auto region = image->create_region({{0, 0}}, {{20, 3}}, {{20, 3}});
        std::vector<float> pixels(20 * 3 * row.channels);
        // Gamma 1 leaves the values as they are, so they can be compared with the film's directly.
        region->get_pixels(api::channel_float32, row.asked, 20 * row.channels * 4, pixels.data(), 1.0f);
        const auto film = film_read(row.read, row.alpha_read);
        const int film_floats = row.read == api::layout_gray ? 1 : 4;
        for (int p = 0; p < 60; ++p)
            for (int c = 0; c < row.channels; ++c) {
                // The film's pixels are four floats wide even where the request has three: for p =
                // 2 and c = 1, float 7 of the result is checked against float 9 of the film. A
                // fourth channel that came from no alpha slot must be 1.
                const float expected = c == 3 && !row.alpha_read ? 1.0f : film[p * film_floats + c];
                ASSERT_FLOAT_EQ(pixels[p * row.channels + c], expected) << row.image_layout << " " << row.asked;
            }
    }
}

TEST_F(RendererOutputFixture, EightBitDisplayOfAnRgbOutputIsOpaque)
{
    auto image = make_renderer_output_image(film_, api::layout_rgb, 0);
    auto region = image->create_region({{0, 0}}, {{20, 3}}, {{20, 3}});
    std::vector<std::uint8_t> pixels(20 * 3 * 4);
    region->get_pixels(api::channel_uint8, api::layout_rgba, 20 * 4, pixels.data(), 1.0f / 2.2f);
    const auto film = film_read(api::layout_rgb, false);
    for (int p = 0; p < 60; ++p) {
        // Full alpha is 255 in eight bits, although the RGB image has no alpha slot to read it
        // from.
        EXPECT_EQ(pixels[p * 4 + 3], 255);
        EXPECT_EQ(pixels[p * 4 + 0], to_u8(std::pow(film[p * 4], 1.0f / 2.2f))) << p;
    }
}

TEST_F(RendererOutputFixture, CallbacksRunAtEveryNotificationWithoutATimeCheck)
{
    auto image = make_renderer_output_image(film_, api::layout_rgb, 0);
    int calls = 0;
    image->add_update_callback([&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) { ++calls; });
    const auto now = boost::posix_time::microsec_clock::local_time();
    image->notify_update(api::i_output_t::pass_finished, now);
    // The same time is passed twice; a check for elapsed time would drop this call and leave the
    // count at 1.
    image->notify_update(api::i_output_t::pass_finished, now);
    EXPECT_EQ(calls, 2);
    // Starts from the i_output_t pointer, so the query has to cross over to the image's other
    // base.
    EXPECT_EQ(iface::query<api::i_output_image_t>(iptr<api::i_output_t>(image))->get_size(), (sml::int2{{20, 3}}));
    iptr<iface::i_unknown_t> other;
    // The quorvel interface of the same name has its own id, which the image does not answer to.
    EXPECT_FALSE(image->query_interface(quorvel::i_output_t::iid, other.slot()));
}

TEST_F(RendererOutputFixture, RegionsKeepImageAndFilmAliveAndEndReleasesTheLock)
{
    iptr<quorvel::i_output_image_region_t> region;
    {
        auto image = make_renderer_output_image(film_, api::layout_gray, 0);
        region = iface::query<quorvel::i_output_image_region_t>(image->create_region({{0, 0}}, {{20, 3}}, {{20, 3}}));
    }
    // Has to be read before film_ is cleared below, since film_read goes through that pointer.
    const auto expected = film_read(api::layout_gray, false);
    film_ = nullptr; // the renderer lets its film go
    std::vector<float> row(20);
    region->begin(1, region_tile_size);
    // Asks for row 1 alone, which lands at the start of the buffer and matches values 20 to 39 of
    // the whole image.
    region->read_gray(0, {{0, 1}}, {{19, 1}}, 20 * 4, row.data());
    region->end();
    EXPECT_EQ(row, std::vector<float>(expected.begin() + 20, expected.begin() + 40));
    EXPECT_FLOAT_EQ(row[0], 0.3f);
    // the lock was given back: another thread can take it
    std::thread([&] {
        // Needs a second thread, because the lock is recursive and this one could take it again
        // even while still holding it. Were the lock still held, the join would hang rather than
        // an expectation fail.
        region->begin(1, region_tile_size);
        region->end();
    }).join();
}

TEST_F(RendererOutputFixture, ARectangleOutsideTheImageIsRefused)
{
    auto image = make_renderer_output_image(film_, api::layout_rgb, 0);
    // Starting at x = 4, a width of 20 would reach 24 in an image 20 wide.
    EXPECT_THROW(image->create_region({{4, 0}}, {{20, 3}}, {{20, 3}}), std::invalid_argument);
    // A negative image width is refused even when the region asked for is empty.
    EXPECT_THROW(image->create_region({{0, 0}}, {{-20, 3}}, {{0, 0}}), std::invalid_argument);
}

} // namespace
