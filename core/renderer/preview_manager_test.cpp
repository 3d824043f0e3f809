// The preview manager: entries, request ids, the queue's order, deliveries, edits, the 5-second rule and
// stored thumbnails, with scripted tasks and a clock the tests move.
#include "core/renderer/preview_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/framework/core.h"
#include "core/framework/core_log.h"
#include "core/framework/lock_order.h"
#include "core/framework/testing/core_log_capture.h"
#include "core/values/evaluation.h"
#include "object_model/object.h"

using namespace quorvel;

namespace {

// Waits up to 10 s for `done`.
bool eventually(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A node of the tests: counted, with a colour (u, v, 0.25) for flat thumbnails, and it tells the manager
// when it goes, as the node base does.
class texture_node_t : public iface::listed_object_t<i_2d_rgb_color_t> {
public:
    explicit texture_node_t(std::function<void(iface::i_unknown_t*)> on_destroy = {}) : on_destroy_(std::move(on_destroy)) {}
    ~texture_node_t() override
    {
        if (on_destroy_)
            on_destroy_(this);
    }
    vector4_t color(const point_2d_t& point) const override { return vector4_t{point[0], point[1], 0.25f, 1.0f}; }

private:
    std::function<void(iface::i_unknown_t*)> on_destroy_;
};

// What the scripted tasks did, shared with the test.
struct script_t {
    std::mutex lock;
    std::vector<std::string> passes; // "<label><pass index>"
    std::vector<std::uint64_t> task_counts;
    std::atomic<std::int32_t> pass_count{3};
    // the passes before this one are not delivered
    std::atomic<std::int32_t> first_delivered_pass{0};
    // the pass of this index waits until the pause flag is set
    std::atomic<std::int32_t> pass_waiting_for_pause{-1};
    // the first pass of a task labelled "block" waits until the pause flag is set
    std::atomic<bool> blocking_pass_started{false};
    std::atomic<bool> throw_next{false};
    std::function<void()> after_pass;
    // The second pass of a task labelled "tear" stops halfway through its buffer until the test says it has
    // joined. Relaxed on both sides: nothing but the manager's own locking may order the test's read of a
    // picture against the pass's writes, so that the thread sanitizer sees a read of the live buffer.
    std::atomic<bool> half_written{false};
    std::atomic<bool> joined{false};
    // passes begun, and those of them begun while the pause flag was up
    std::atomic<std::int64_t> begun{0};
    std::atomic<std::int64_t> begun_paused{0};
};

// Each pass writes its index into every pixel; deliveries after every pass from `first_delivered_pass`;
// done after `pass_count`.
class scripted_task_t : public preview_task_t {
public:
    scripted_task_t(script_t& script, std::string label, iface::i_unknown_t* node, std::int32_t width,
                    std::int32_t height, std::shared_ptr<float> image, const preview_pause_flag_t* pause_flag)
        : preview_task_t(node, width, height, std::move(image), pause_flag), script_(script), label_(std::move(label))
    {
    }
    void run_pass(std::uint64_t task_count) override
    {
        if (is_cancelled())
            return;
        if (paused())
            ++script_.begun_paused;
        ++script_.begun;
        if (script_.throw_next.exchange(false))
            throw std::runtime_error("scripted failure");
        if (label_ == "block" && passes_ == 0) {
            script_.blocking_pass_started = true;
            while (!paused())
                std::this_thread::yield();
        }
        if (passes_ == script_.pass_waiting_for_pause)
            while (!paused())
                std::this_thread::yield();
        const std::int64_t values = std::int64_t(width()) * height() * 3;
        const bool tear = label_ == "tear" && passes_ == 1;
        for (std::int64_t k = 0; k < values; ++k) {
            if (tear && k == values / 2) {
                script_.half_written.store(true, std::memory_order_relaxed);
                while (!script_.joined.load(std::memory_order_relaxed))
                    std::this_thread::yield();
            }
            image().get()[k] = static_cast<float>(passes_);
        }
        {
            std::lock_guard<std::mutex> lock(script_.lock);
            script_.passes.push_back(label_ + std::to_string(passes_));
            script_.task_counts.push_back(task_count);
        }
        ++passes_;
        // on a thread of its own, as a host's request or withdrawal comes, and waited for here so that it lands
        // between this pass and the next: a pass never asks for the edit gate, which a pause that waits for the
        // pass may hold
        if (script_.after_pass)
            std::thread(script_.after_pass).join();
    }
    void advance() override { progress_ = static_cast<float>(passes_) / static_cast<float>(script_.pass_count.load()); }
    bool should_deliver() override { return passes_ > script_.first_delivered_pass; }
    bool is_done() const override { return passes_ >= script_.pass_count; }

private:
    script_t& script_;
    std::string label_;
    std::int32_t passes_ = 0;
};

// One delivery as a callback saw it.
struct delivery_t {
    std::string who;
    std::int32_t width;
    std::int32_t height;
    float first_value;
};

// The lock-order check's report while a case looks at what the worker does at one moment of another thread:
// a report on that thread that names the take it waits for runs the probe, once; the others fail the case.
std::atomic<std::thread::id> probed_thread;
std::string probed_take;
std::function<void()> probe;
std::atomic<bool> probed{false};
void report_or_probe(const std::string& report)
{
    if (std::this_thread::get_id() != probed_thread.load()) {
        ADD_FAILURE() << report;
        return;
    }
    if (report.find(probed_take) != std::string::npos && !probed.exchange(true))
        probe();
}
void fail_on_report(const std::string& report) { ADD_FAILURE() << report; }

class PreviewManager : public ::testing::Test {
protected:
    // Tasks are labelled by the node they render: labels_[node].
    void make(std::uint64_t budget = 3, std::uint64_t busy = 16)
    {
        preview_manager_options_t options;
        options.idle_thread_budget = budget;
        options.busy_thread_count = busy;
        options.clock = [this] { return now_us.load(); };
        options.before_delivery = before_delivery;
        options.make_task = [this](iface::i_unknown_t* node, std::int32_t w, std::int32_t h, std::shared_ptr<float> image,
                                   const preview_pause_flag_t* flag) -> std::shared_ptr<preview_task_t> {
            ++tasks_made;
            if (node == plain.get())
                return nullptr;
            if (node == flat.get() || node == flat2.get())
                return make_standard_preview_task(node, w, h, std::move(image), flag);
            return std::make_shared<scripted_task_t>(script, label_of(node), node, w, h, std::move(image), flag);
        };
        manager = make_preview_manager(std::move(options));
    }
    void TearDown() override { manager.reset(); }

    std::string label_of(iface::i_unknown_t* node)
    {
        if (node == a.get())
            return "a";
        if (node == b.get())
            return "b";
        if (node == c.get())
            return "c";
        if (node == torn.get())
            return "tear";
        return "block";
    }

    preview_callback_t recorder(const std::string& who)
    {
        return [this, who](const std::int32_t* size, const float* pixels) {
            std::lock_guard<std::mutex> lock(deliveries_lock);
            deliveries.push_back(delivery_t{who, size[0], size[1], pixels[0]});
        };
    }
    std::vector<delivery_t> delivered()
    {
        std::lock_guard<std::mutex> lock(deliveries_lock);
        return deliveries;
    }
    std::vector<std::string> passes()
    {
        std::lock_guard<std::mutex> lock(script.lock);
        return script.passes;
    }
    std::uint32_t request(iface::i_unknown_t* node, std::int32_t w, std::int32_t h, const std::string& who)
    {
        const std::int32_t size[2] = {w, h};
        return manager->request_preview(node, size, recorder(who));
    }
    // The worker has finished everything queued: `count` passes in all.
    void wait_passes(std::size_t count)
    {
        ASSERT_TRUE(eventually([&] { return passes().size() >= count; })) << passes().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::atomic<std::int64_t> now_us{1'000'000'000};
    script_t script;
    std::atomic<int> tasks_made{0};
    // the manager's hook between a pass's store and its delivery, set before make()
    std::function<void()> before_delivery;
    std::mutex deliveries_lock;
    std::vector<delivery_t> deliveries;
    iface::iptr<iface::i_unknown_t> a{new texture_node_t}, b{new texture_node_t}, c{new texture_node_t};
    iface::iptr<iface::i_unknown_t> blocker{new texture_node_t}, torn{new texture_node_t};
    iface::iptr<iface::i_unknown_t> flat{new texture_node_t}, flat2{new texture_node_t}, plain{new texture_node_t};
    iface::iptr<i_preview_manager_t> manager;
};

} // namespace

TEST_F(PreviewManager, RequestIdsCountUpAcrossNodesAndStaleCancelsDoNothing)
{
    make();
    manager->pause();
    EXPECT_EQ(request(plain.get(), 4, 4, "p"), 0u);
    EXPECT_EQ(request(flat.get(), 8, 8, "f"), 1u);
    EXPECT_EQ(request(plain.get(), 2, 2, "p"), 2u);
    EXPECT_EQ(request(plain.get(), 4, 4, "p"), 3u);
    manager->cancel_preview(77);
    manager->cancel_preview(3);
    manager->cancel_preview(3);
    manager->resume();
    // a node with neither interface gets an entry but no task: nothing is ever delivered for it, except
    // the immediate call of a request that joins its entry
    ASSERT_TRUE(eventually([&] { return delivered().size() >= 2; }));
    const std::vector<delivery_t> got = delivered();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].who, "p");
    EXPECT_EQ(got[0].first_value, 0.0f) << "a new buffer reads black";
    EXPECT_EQ(got[1].who, "f");
}

TEST_F(PreviewManager, RefusesSizesOutsideThumbnailBoundsAndKeepsNothing)
{
    make();
    const std::int32_t sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {4097, 1}, {4096, 4096}};
    for (const auto& size : sizes)
        EXPECT_THROW(manager->request_preview(flat.get(), size, recorder("x")), std::invalid_argument)
            << size[0] << " x " << size[1];
    EXPECT_THROW(manager->request_preview(flat.get(), nullptr, recorder("x")), std::invalid_argument);
    EXPECT_EQ(request(plain.get(), 2, 2, "p"), 0u) << "a refused request hands out no id";
    std::vector<preview_image_t> out;
    manager->get_previews(flat.get(), out);
    EXPECT_TRUE(out.empty());
}

TEST_F(PreviewManager, TexturePreviewIsOneDeliveryOfTheColourAtPixelCentres)
{
    make();
    request(flat.get(), 4, 2, "t");
    ASSERT_TRUE(eventually([&] { return !delivered().empty(); }));
    std::vector<preview_image_t> images;
    ASSERT_TRUE(eventually([&] {
        images.clear();
        manager->get_previews(flat.get(), images);
        return !images.empty();
    }));
    ASSERT_EQ(images.size(), 1u);
    ASSERT_EQ(images[0].width, 4);
    ASSERT_EQ(images[0].height, 2);
    const float* pixels = images[0].image.get();
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) {
            const float* p = pixels + 3 * (row * 4 + column);
            EXPECT_NEAR(p[0], std::pow((column + 0.5f) / 4.0f, 1 / 2.2f), 1e-5f);
            EXPECT_NEAR(p[1], std::pow((row + 0.5f) / 2.0f, 1 / 2.2f), 1e-5f);
            EXPECT_NEAR(p[2], std::pow(0.25f, 1 / 2.2f), 1e-6f);
        }
    // a later request is answered at once, on this thread, from the finished image
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(delivered().size(), 1u);
    request(flat.get(), 4, 2, "again");
    const std::vector<delivery_t> got = delivered();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].who, "again");
    EXPECT_NEAR(got[1].first_value, std::pow(0.125f, 1 / 2.2f), 1e-5f);
}

TEST_F(PreviewManager, TasksTakeTurnsByProgressAndNewRequestsGoFirst)
{
    make();
    manager->pause();
    request(a.get(), 2, 2, "a");
    request(b.get(), 2, 2, "b");
    script.after_pass = [this] {
        // after the first pass of b, a new size of a arrives at progress 0
        if (passes().size() == 2)
            request(a.get(), 3, 3, "a3");
    };
    manager->resume();
    wait_passes(9);
    EXPECT_EQ(passes(), (std::vector<std::string>{"a0", "b0", "a0", "a1", "b1", "a1", "a2", "b2", "a2"}));
}

TEST_F(PreviewManager, JoiningRequestGetsTheLastDeliveredPictureThenEveryDeliveryInIdOrder)
{
    // the first two passes are not delivered: "second" joins once the second of them has written 1 into
    // every pixel of the task's buffer
    script.pass_count = 4;
    script.first_delivered_pass = 2;
    make();
    std::uint32_t second = 0;
    script.after_pass = [this, &second] {
        if (passes().size() == 2)
            second = request(a.get(), 2, 2, "second");
    };
    const std::uint32_t first = request(a.get(), 2, 2, "first");
    wait_passes(4);
    EXPECT_EQ(second, first + 1);
    const std::vector<delivery_t> got = delivered();
    ASSERT_EQ(got.size(), 5u) << "the joining request is called at once, then both after each delivered pass";
    EXPECT_EQ(got[0].who, "second");
    EXPECT_EQ(got[0].first_value, 0.0f) << "before the first delivery a joining request sees black, not a pass's picture";
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(got[1 + 2 * k].who, "first");
        EXPECT_EQ(got[2 + 2 * k].who, "second");
        EXPECT_EQ(got[1 + 2 * k].first_value, static_cast<float>(2 + k));
        EXPECT_EQ(got[2 + 2 * k].first_value, static_cast<float>(2 + k));
    }
}

// A request that joins once a pass's picture is stored, before the picture is handed over, is handed it at once,
// and not a second time with the requests that waited for it.
TEST_F(PreviewManager, RequestJoiningBetweenAPassesStoreAndItsDeliveryGetsThatPictureOnce)
{
    script.pass_count = 2;
    const auto joined = std::make_shared<std::atomic<bool>>(false);
    before_delivery = [this, joined] {
        // on a thread of its own, as a host's request comes, and waited for so that it lands in that moment
        if (!joined->exchange(true))
            std::thread([this] { request(a.get(), 2, 2, "second"); }).join();
    };
    make();
    request(a.get(), 2, 2, "first");
    wait_passes(2);
    ASSERT_TRUE(joined->load());
    std::string seen;
    for (const delivery_t& d : delivered())
        seen += d.who + ":" + std::to_string(static_cast<int>(d.first_value)) + " ";
    EXPECT_EQ(seen, "second:0 first:0 first:1 second:1 ") << "who was handed which pass's picture";
}

// A request that joins while a pass writes the entry's buffer is handed the picture of the last delivery, whole,
// not the buffer in the pass's hands (a second panel would draw a torn thumbnail, and the read races the pass).
TEST_F(PreviewManager, RequestJoiningMidPassGetsTheLastDeliveryNotThePassInProgress)
{
    make();
    request(torn.get(), 4, 4, "first");
    ASSERT_TRUE(eventually([&] { return script.half_written.load(std::memory_order_relaxed); }))
        << "the second pass did not begin";
    // the picture of the immediate call, held by the callback: the manager may call it after the case ends
    const auto joined = std::make_shared<std::vector<float>>();
    const std::int32_t size[2] = {4, 4};
    manager->request_preview(torn.get(), size, [joined](const std::int32_t* got, const float* pixels) {
        if (joined->empty())
            joined->assign(pixels, pixels + std::size_t(got[0]) * got[1] * 3);
    });
    script.joined.store(true, std::memory_order_relaxed);
    ASSERT_EQ(joined->size(), 4u * 4u * 3u) << "the joining request was not answered at once";
    const std::vector<float> first_pass(joined->size(), 0.0f);
    EXPECT_EQ(*joined, first_pass) << "a request that joined mid-pass was handed the buffer of the pass in progress";
    wait_passes(3);
    // the first request still has every pass's delivery
    const std::vector<delivery_t> got = delivered();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got.back().first_value, 2.0f);
}

TEST_F(PreviewManager, PassesGetEveryThreadWhileRequestsAreRecentThenTheIdleBudget)
{
    // the clock moves on by the step after each pass: the age the next pass sees
    const struct {
        std::int64_t step_us;
        std::uint64_t second_pass_threads;
    } cases[] = {{0, 16}, {4'999'999, 16}, {5'000'000, 3}, {60'000'000, 3}};
    for (const auto& c : cases) {
        script.passes.clear();
        script.task_counts.clear();
        make(3, 16);
        script.after_pass = [this, step = c.step_us] { now_us += step; };
        request(a.get(), 2, 2, "a");
        wait_passes(3);
        std::lock_guard<std::mutex> lock(script.lock);
        ASSERT_EQ(script.task_counts.size(), 3u);
        EXPECT_EQ(script.task_counts[0], 16u);
        EXPECT_EQ(script.task_counts[1], c.second_pass_threads) << c.step_us;
        manager.reset();
    }
}

TEST_F(PreviewManager, NodeChangedInsideAnEditRendersEveryEntryAgainAfterIt)
{
    make();
    request(a.get(), 2, 2, "a2");
    request(a.get(), 4, 4, "a4");
    wait_passes(6);
    // outside an edit: recorded, but the next pause forgets it
    manager->node_changed(a.get());
    manager->pause();
    manager->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(passes().size(), 6u);
    // inside an edit: both entries, finished ones included, render again from pass 0 with a new buffer
    manager->pause();
    manager->node_changed(a.get());
    manager->node_changed(b.get()); // no entries: ignored
    std::vector<preview_image_t> out;
    manager->get_previews(a.get(), out);
    EXPECT_TRUE(out.empty()) << "changed entries are pending again";
    manager->resume();
    wait_passes(12);
    EXPECT_EQ(passes()[6], "a0");
    manager->get_previews(a.get(), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].width, 2);
    EXPECT_EQ(out[1].width, 4);
}

TEST_F(PreviewManager, RequestsWhilePausedRenderOnlyAfterTheResume)
{
    make();
    manager->pause();
    request(a.get(), 2, 2, "a");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(passes().empty());
    EXPECT_TRUE(delivered().empty());
    manager->resume();
    wait_passes(3);
    EXPECT_EQ(delivered().size(), 3u);
}

TEST_F(PreviewManager, PauseWaitsForTheRunningPassWhichStopsAtThePauseFlag)
{
    make();
    request(blocker.get(), 2, 2, "block");
    ASSERT_TRUE(eventually([&] { return script.blocking_pass_started.load(); }));
    manager->pause(); // returns only because the pass reads the flag and returns
    const std::size_t after_pause = passes().size();
    EXPECT_EQ(after_pause, 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(passes().size(), after_pause) << "no pass starts while paused";
    manager->resume();
    wait_passes(3);
}

// The pause holds its run gate before it raises the flag that tells the running pass to stop: a pass begun after
// the flag, before the gate was held, would run for nobody while the pause waits for it. The pausing thread
// holds, as far as the lock-order check knows, a lock that comes after the manager's state lock, so that the
// check's report of the pause's take of the state lock runs on the pausing thread just before that take; there
// the case lets the worker, whose task renders pass after pass, begin a few more, none of which may find the
// flag up. (A pass that went through the gate before the flag may find it up once it begins.)
TEST_F(PreviewManager, NoPassBeginsOnceThePauseHasRaisedItsFlag)
{
    script.pass_count = 1'000'000'000;
    script.first_delivered_pass = 1'000'000'000;
    make();
    request(a.get(), 2, 2, "a");
    ASSERT_TRUE(eventually([&] { return script.begun.load() > 0; }));
    std::int64_t begun_after_flag = -1;
    probe = [this, &begun_after_flag] {
        const std::int64_t from = script.begun.load(), paused_from = script.begun_paused.load();
        EXPECT_TRUE(eventually([&] { return script.begun.load() >= from + 3; })) << "the worker began no pass";
        begun_after_flag = script.begun_paused.load() - paused_from;
    };
    probed_take = "takes the preview manager's state lock";
    probed = false;
    probed_thread = std::this_thread::get_id();
    lock_order::check_with(&report_or_probe);
    int later_lock = 0;
    {
        const lock_order::held_t pretended(lock_order::thread_join, &later_lock);
        manager->pause();
    }
    lock_order::check_with(&fail_on_report);
    probed_thread = std::thread::id();
    probe = nullptr;
    EXPECT_TRUE(probed.load()) << "the check was told of no take of the state lock by the pause";
    EXPECT_EQ(begun_after_flag, 0)
        << "passes began after the pause raised the flag that stops them, before it held its run gate";
    manager->resume();
}

TEST_F(PreviewManager, WithdrawingRequestsOfPendingAndFinishedEntries)
{
    make();
    manager->pause();
    const std::uint32_t pending = request(a.get(), 2, 2, "a");
    manager->cancel_preview(pending);
    manager->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(passes().empty()) << "the pending entry and its task are gone";
    // a new request starts again from pass 0
    const std::uint32_t again = request(a.get(), 2, 2, "again");
    wait_passes(3);
    manager->cancel_preview(again);
    std::vector<preview_image_t> out;
    manager->get_previews(a.get(), out);
    ASSERT_EQ(out.size(), 1u) << "a finished entry keeps its image";
    EXPECT_EQ(out[0].image.get()[0], 2.0f);
    const std::size_t before = delivered().size();
    request(a.get(), 2, 2, "later");
    EXPECT_EQ(delivered().size(), before + 1);
    EXPECT_EQ(passes().size(), 3u);
}

// A thumbnail renders for its requests only. Sizes shown to their last pass and withdrawn, as a browser's
// thumbnail size changes, render no more when their node changes, and only a few of their finished pictures are
// kept for a request that comes again before that.
TEST_F(PreviewManager, SizesNobodyAsksForRenderNoMoreWhenTheirNodeChanges)
{
    constexpr int shown = 120;
    script.pass_count = 1;
    make();
    manager->pause();
    std::vector<std::uint32_t> ids;
    for (int k = 0; k < shown; ++k)
        ids.push_back(request(a.get(), 2 + k, 2, "shown"));
    manager->resume();
    wait_passes(shown);
    for (const std::uint32_t id : ids)
        manager->cancel_preview(id);
    ASSERT_EQ(tasks_made.load(), shown);

    // paused, so that what is answered at once is not mixed with what renders
    manager->pause();
    const std::size_t before = delivered().size();
    const std::uint32_t again = request(a.get(), 2 + shown - 1, 2, "again");
    EXPECT_EQ(delivered().size(), before + 1) << "the size withdrawn last was not answered at once";
    std::vector<preview_image_t> kept;
    manager->get_previews(a.get(), kept);
    EXPECT_LT(kept.size(), 20u) << "the finished pictures of all sizes ever shown are kept";
    manager->cancel_preview(again);
    manager->node_changed(a.get());
    manager->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(tasks_made.load(), shown) << "tasks were built for sizes nobody asks for";
    EXPECT_EQ(passes().size(), std::size_t(shown)) << "passes ran for sizes nobody asks for";
    kept.clear();
    manager->get_previews(a.get(), kept);
    EXPECT_TRUE(kept.empty()) << "pictures of the node before its change are kept";

    // a size asked for again renders anew
    request(a.get(), 2 + shown - 1, 2, "later");
    wait_passes(shown + 1);
    EXPECT_EQ(tasks_made.load(), shown + 1);
}

// A thumbnail still rendering whose only request is withdrawn keeps what its passes made, whether a pass
// runs at that moment or the task waits in the queue: no pass runs for it while nobody waits, and a request
// that comes again is handed the picture of the last pass and the passes go on from there. Tasks let go
// keep no more than a budget of pixels between them: beyond it, the one let go first starts again.
TEST_F(PreviewManager, WithdrawnThumbnailStillRenderingGoesOnFromItsLastPassWhenAskedAgain)
{
    enum { during_a_pass, between_passes } const moments[] = {during_a_pass, between_passes};
    for (const auto when : moments) {
        SCOPED_TRACE(when == during_a_pass ? "withdrawn during a pass" : "withdrawn between passes");
        script.passes.clear();
        deliveries.clear();
        script.pass_count = 5;
        make();
        std::uint32_t id = 0;
        if (when == during_a_pass) {
            script.after_pass = [this, &id] {
                if (passes().size() == 2)
                    manager->cancel_preview(id);
            };
            manager->pause();
            id = request(a.get(), 2, 2, "first");
            manager->resume();
        } else {
            // the third pass waits for the pause: the task is in the queue, after two or three passes
            script.pass_waiting_for_pause = 2;
            id = request(a.get(), 2, 2, "first");
            ASSERT_TRUE(eventually([&] { return passes().size() >= 2; }));
            manager->pause();
            script.pass_waiting_for_pause = -1;
            manager->cancel_preview(id);
            manager->resume();
        }
        ASSERT_TRUE(eventually([&] { return passes().size() >= 2; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::size_t made = passes().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(passes().size(), made) << "a pass ran with nobody waiting";
        ASSERT_LT(made, 5u);
        // paused, so that what the request is handed at once is not mixed with the passes that follow it
        manager->pause();
        const std::size_t before = delivered().size();
        request(a.get(), 2, 2, "again");
        ASSERT_EQ(delivered().size(), before + 1) << "the request that came again was not answered at once";
        EXPECT_EQ(delivered().back().first_value, static_cast<float>(made - 1)) << "not the picture of the last pass";
        manager->resume();
        wait_passes(5);
        EXPECT_EQ(passes(), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
        script.after_pass = nullptr;
        manager.reset();
    }

    // two thumbnails of 1024 x 1024 let go: the second leaves no room for the first
    script.passes.clear();
    script.pass_count = 3;
    make();
    std::uint32_t ids[2] = {};
    script.after_pass = [this, &ids] {
        const std::size_t n = passes().size();
        if (n == 1)
            manager->cancel_preview(ids[0]);
        if (n == 2)
            manager->cancel_preview(ids[1]);
    };
    manager->pause();
    ids[0] = request(a.get(), 1024, 1024, "a");
    ids[1] = request(b.get(), 1024, 1024, "b");
    manager->resume();
    ASSERT_TRUE(eventually([&] { return passes().size() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(passes(), (std::vector<std::string>{"a0", "b0"}));
    script.after_pass = nullptr;
    // both queued before the worker chooses, so that the order of passes is the queue's
    manager->pause();
    request(b.get(), 1024, 1024, "b");
    request(a.get(), 1024, 1024, "a");
    manager->resume();
    wait_passes(7);
    EXPECT_EQ(passes(), (std::vector<std::string>{"a0", "b0", "a0", "b1", "a1", "b2", "a2"}))
        << "the one let go last went on; the other started again";
}

TEST_F(PreviewManager, StoredThumbnailsKeepExistingEntriesAndOmitPendingOnes)
{
    make();
    manager->pause();
    request(a.get(), 2, 2, "a"); // pending while paused
    auto stored = [](std::int32_t w, std::int32_t h, float value) {
        std::shared_ptr<float> image = make_preview_buffer(w, h);
        image.get()[0] = value;
        return preview_image_t{w, h, image};
    };
    manager->set_previews(a.get(), {stored(8, 8, 8.0f), stored(2, 2, 9.0f), stored(4, 8, 4.0f)});
    std::vector<preview_image_t> out;
    manager->get_previews(a.get(), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::make_pair(out[0].width, out[0].height), std::make_pair(4, 8));
    EXPECT_EQ(std::make_pair(out[1].width, out[1].height), std::make_pair(8, 8));
    // a stored size is answered at once, without a task
    request(a.get(), 8, 8, "stored");
    ASSERT_EQ(delivered().size(), 1u);
    EXPECT_EQ(delivered()[0].first_value, 8.0f);
    // bad stored thumbnails are refused as a whole
    EXPECT_THROW(manager->set_previews(b.get(), {stored(2, 2, 1.0f), preview_image_t{0, 5, nullptr}}),
                 std::invalid_argument);
    out.clear();
    manager->get_previews(b.get(), out);
    EXPECT_TRUE(out.empty());
    manager->resume();
}

TEST_F(PreviewManager, DestroyedNodeForgetsItsRequestsAndTasks)
{
    make();
    i_preview_manager_t* raw = manager.get();
    bool destroyed = false;
    const auto report = [raw, &destroyed](iface::i_unknown_t* gone) {
        destroyed = true;
        raw->remove_node(gone);
    };
    // a queued task holds its node; withdrawing the request drops the task and with it the last reference
    manager->pause();
    iface::iptr<iface::i_unknown_t> node(new texture_node_t(report));
    const std::uint32_t id = request(node.get(), 2, 2, "n");
    node.reset();
    EXPECT_FALSE(destroyed);
    manager->cancel_preview(id);
    EXPECT_TRUE(destroyed);
    manager->cancel_preview(id);
    manager->resume();

    // a node with stored thumbnails and two requests goes: its entries and ids go with it
    destroyed = false;
    node = iface::iptr<iface::i_unknown_t>(new texture_node_t(report));
    iface::i_unknown_t* address = node.get();
    manager->set_previews(address, {preview_image_t{2, 2, make_preview_buffer(2, 2)}});
    const std::uint32_t first = request(address, 2, 2, "s");
    const std::uint32_t second = request(address, 2, 2, "s");
    EXPECT_EQ(delivered().size(), 2u);
    node.reset();
    EXPECT_TRUE(destroyed);
    manager->cancel_preview(first);
    manager->cancel_preview(second);
    std::vector<preview_image_t> out;
    manager->get_previews(address, out);
    EXPECT_TRUE(out.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(passes().empty());
    EXPECT_EQ(delivered().size(), 2u);
}

TEST_F(PreviewManager, FailingPassIsLoggedAndTheWorkerLivesOn)
{
    // the log goes back however the case ends: the worker may log after a wait that timed out
    quorvel::testing::core_log_capture_t log;
    make();
    script.throw_next = true;
    request(a.get(), 2, 2, "a");
    std::vector<std::string> lines;
    ASSERT_TRUE(eventually([&] {
        lines = log.take();
        return !lines.empty();
    }));
    request(b.get(), 2, 2, "b");
    wait_passes(3);
    EXPECT_NE(lines[0].find("scripted failure"), std::string::npos) << lines[0];
}

TEST_F(PreviewManager, StopWhilePausedAndDestructionWithQueuedTasksEndCleanly)
{
    make();
    manager->pause();
    request(a.get(), 2, 2, "a");
    // the engine core stops every engine; a stop does not wait for the pause to end
    core().stop_engines();
    manager->resume();
    request(b.get(), 2, 2, "b");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(passes().empty()) << "nothing renders after a stop";
    // the destruction joins the worker and releases the queued tasks' nodes
    manager.reset();
    EXPECT_TRUE(passes().empty());
}

// The process's end stops the manager and then joins it: the join returns only once the worker has ended,
// after the delivery of the pass that the stop waited for, so that no callback of a host runs on while the
// host's statics go.
TEST_F(PreviewManager, TheJoinAfterAStopReturnsOnlyOnceTheLastDeliveryEnded)
{
    script.pass_count = 1;
    make();
    const std::thread::id test_thread = std::this_thread::get_id();
    std::atomic<bool> delivering{false}, joined{false}, delivered_after_join{false};
    const std::int32_t size[2] = {2, 2};
    manager->request_preview(a.get(), size, [&](const std::int32_t*, const float*) {
        // the picture a request is handed at once comes on the requesting thread
        if (std::this_thread::get_id() == test_thread)
            return;
        delivering = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (joined.load())
            delivered_after_join = true;
    });
    ASSERT_TRUE(eventually([&] { return delivering.load(); }));
    const auto engine = iface::query<i_engine_t>(manager);
    ASSERT_TRUE(engine);
    engine->stop();
    engine->join();
    joined = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(delivered_after_join.load()) << "a delivery ran on after the join returned";
}

// Requests, cancels, node changes and pauses from other threads while passes render; meant for the
// ThreadSanitizer build as much as for this one.
TEST_F(PreviewManager, ConcurrentRequestsCancelsAndPausesWhileRendering)
{
    script.pass_count = 20;
    make();
    std::atomic<bool> run{true};
    std::thread requester([&] {
        std::vector<std::uint32_t> ids;
        for (int k = 0; run && k < 400; ++k) {
            iface::i_unknown_t* node = (k % 3 == 0) ? a.get() : (k % 3 == 1) ? b.get() : flat.get();
            ids.push_back(request(node, 2 + k % 4, 2 + k % 3, "r"));
            if (k % 2 == 1) {
                manager->cancel_preview(ids[ids.size() / 2]);
                manager->node_changed(node);
            }
        }
        for (std::uint32_t id : ids)
            manager->cancel_preview(id);
    });
    std::thread editor([&] {
        for (int k = 0; run && k < 200; ++k) {
            manager->pause();
            manager->node_changed(a.get());
            manager->resume();
            if (k % 10 == 0)
                manager->set_num_threads(static_cast<std::uint64_t>(k % 7));
        }
    });
    requester.join();
    editor.join();
    run = false;
    // the manager still renders a new request to its end
    script.pass_count = 3;
    const std::size_t before = delivered().size();
    request(c.get(), 9, 9, "last");
    ASSERT_TRUE(eventually([&] {
        std::vector<preview_image_t> out;
        manager->get_previews(c.get(), out);
        return out.size() == 1;
    }));
    EXPECT_GE(delivered().size(), before + 3);
}
