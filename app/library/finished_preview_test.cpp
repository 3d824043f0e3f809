// The finished thumbnail is the last pass's picture, however long the passes take.
#include "app/library/finished_preview.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/api/image_preview.h"
#include "object_model/basic_string.h"

namespace dorevezuvi {
namespace {

// A thumbnail whose passes come from a thread of its own, each a flat grey, delivered under the thumbnail's
// lock as the preview manager delivers under its own. Every pass after the first waits until the requester
// has asked whether the one before was the last: a requester that takes a quiet spell for the end takes an
// early pass. `pass_time` goes by before each pass after the first, as a busy machine takes it.
class staged_preview_t final
    : public iface::listed_object_t<quorvel::api::i_image_preview_t, quorvel::api::i_preview_finished_t> {
public:
    explicit staged_preview_t(std::vector<float> passes, std::chrono::milliseconds pass_time = {})
        : passes_(std::move(passes)), pass_time_(pass_time)
    {
    }
    ~staged_preview_t() override
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            cancelled_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    std::uint32_t request_preview(const std::int32_t* size, const quorvel::preview_callback_t& callback) override
    {
        thread_ = std::thread([this, width = size[0], height = size[1], callback] { render(width, height, callback); });
        return 0;
    }
    void cancel_preview(const std::uint32_t&) override
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            cancelled_ = true;
        }
        changed_.notify_all();
    }
    bool preview_finished(const std::int32_t*) override
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ++asked_;
        }
        changed_.notify_all();
        const std::lock_guard<std::mutex> hold(lock_);
        return finished_;
    }

private:
    void render(std::int32_t width, std::int32_t height, const quorvel::preview_callback_t& callback)
    {
        std::unique_lock<std::mutex> hold(lock_);
        int asked_before = 0;
        for (std::size_t pass = 0; pass < passes_.size(); ++pass) {
            if (pass > 0) {
                changed_.wait(hold, [&] { return cancelled_ || asked_ > asked_before; });
                changed_.wait_for(hold, pass_time_, [&] { return cancelled_; });
            }
            if (cancelled_)
                return;
            const std::vector<float> pixels(std::size_t(width) * height * 3, passes_[pass]);
            const std::int32_t size[2] = {width, height};
            callback(size, pixels.data());
            asked_before = asked_;
            finished_ = pass + 1 == passes_.size();
        }
    }

    const std::vector<float> passes_;
    const std::chrono::milliseconds pass_time_;
    std::mutex lock_;
    std::condition_variable changed_;
    int asked_ = 0;
    bool finished_ = false;
    bool cancelled_ = false;
    std::thread thread_;
};

iface::iptr<iface::i_unknown_t> staged(std::vector<float> passes, std::chrono::milliseconds pass_time = {})
{
    auto* preview = new staged_preview_t(std::move(passes), pass_time);
    return iface::iptr<iface::i_unknown_t>(static_cast<quorvel::api::i_image_preview_t*>(preview));
}

// Thumbnails without a word on which pass is the last: never asked for one.
class unfinishing_preview_t final : public iface::listed_object_t<quorvel::api::i_image_preview_t> {
public:
    std::uint32_t request_preview(const std::int32_t*, const quorvel::preview_callback_t&) override
    {
        ++requests;
        return 0;
    }
    void cancel_preview(const std::uint32_t&) override {}
    int requests = 0;
};

} // namespace

TEST(FinishedPreview, IsTheLastPassEvenWhenItComesLate)
{
    const int size = 4;
    const std::vector<unsigned char> rgb = finished_preview_rgb(staged({0.2f, 0.5f, 0.8f}), size);
    ASSERT_EQ(rgb.size(), std::size_t(size) * size * 3);
    // the browser's conversion of the last grey: trunc(0.8 x 255)
    EXPECT_EQ(std::set<int>(rgb.begin(), rgb.end()), std::set<int>{204});
}

// The limit is a pass's: six passes 200 ms apart take a second in all, past a limit of 700 ms.
TEST(FinishedPreview, PassesThatEachComeWithinTheLimitAreWaitedForHoweverLongTheyTakeInAll)
{
    const int size = 4;
    std::vector<unsigned char> rgb;
    ASSERT_NO_THROW(rgb = finished_preview_rgb(staged({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.8f}, std::chrono::milliseconds(200)),
                                               size, std::chrono::milliseconds(700)));
    EXPECT_EQ(std::set<int>(rgb.begin(), rgb.end()), std::set<int>{204});
}

TEST(FinishedPreview, ANodeWithoutThumbnailsHasNone)
{
    iface::iptr<iface::i_unknown_t> text;
    ASSERT_TRUE(iface::basic_string_t::create(nullptr, "no thumbnail", iface::i_unknown_t::iid, text.slot()));
    EXPECT_TRUE(finished_preview_rgb(text, 4).empty());
    EXPECT_TRUE(finished_preview_rgb(nullptr, 4).empty());
    // one that cannot tell its last pass has no finished one either, and is not kept waiting on
    auto* unfinishing = new unfinishing_preview_t;
    const iface::iptr<iface::i_unknown_t> node(static_cast<quorvel::api::i_image_preview_t*>(unfinishing));
    EXPECT_TRUE(finished_preview_rgb(node, 4, std::chrono::milliseconds(0)).empty());
    EXPECT_EQ(unfinishing->requests, 0);
}

// No pass at all, a pass that does not come within the limit after the one before, or passes that keep
// coming past the limit of the whole: each an error that gives its limit exactly.
TEST(FinishedPreview, AThumbnailThatDoesNotFinishInTimeIsAnError)
{
    using std::chrono::milliseconds;
    const struct {
        std::vector<float> passes;
        milliseconds pass_time, pass_limit, limit;
        const char* message;
    } cases[] = {
        {{}, {}, milliseconds(0), std::chrono::minutes(20), "a thumbnail delivered no pass within 0 ms"},
        {{0.2f, 0.8f}, std::chrono::minutes(1), milliseconds(700), std::chrono::minutes(20),
         "a thumbnail delivered no pass within 700 ms"},
        {{0.2f, 0.8f}, std::chrono::minutes(1), milliseconds(2000), std::chrono::minutes(20),
         "a thumbnail delivered no pass within 2 s"},
        // forty passes 50 ms apart, past a limit of 300 ms for the whole thumbnail
        {std::vector<float>(40, 0.5f), milliseconds(50), milliseconds(1000), milliseconds(300), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "passes that keep coming");
        try {
            finished_preview_rgb(staged(c.passes, c.pass_time), 4, c.pass_limit, c.limit);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
                continue;
            }
            // how many passes came before the limit depends on the machine
            EXPECT_THAT(e.what(), ::testing::MatchesRegex("a thumbnail did not finish within 300 ms \\([0-9]+ passes? came\\)"));
        }
    }
}

} // namespace dorevezuvi
