// The test frame hook: the samples per pixel it waits for, read from its variable, and the frame it writes
// of the sample project's renderer once the render is that far along.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/application/test_frame_hook.h"
#include "app/commands/view_helpers.h"
#include "core/api/renderer.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
namespace fs = std::filesystem;
using testing::controller_holder_t;
using testing::message_recorder_t;
using testing::pump_until;
using testing::temp_folder_t;

TEST(TestFrameHook, SamplesPerPixelFromItsVariable)
{
    const struct {
        const char* text;
        std::uint64_t samples;
    } cases[] = {
        {nullptr, 2},       {"", 2},     {"1", 1},    {"256", 256}, {"0", 2},
        {"-4", 2},          {"12x", 2},  {" 8", 2},   {"8 ", 2},    {"1.5", 2},
        {"0016", 16},       {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 2}, // one past the largest: refused, not wrapped
    };
    for (const auto& c : cases)
        EXPECT_EQ(test_frame_samples_per_pixel(c.text), c.samples) << (c.text ? c.text : "(unset)");
}

TEST(TestFrameHook, FrameIsDueAfterFourPassesAndTheSamplesAsked)
{
    constexpr std::uint64_t big = std::uint64_t(1) << 40;
    const struct {
        std::uint64_t passes, total_samples, pixels, samples_per_pixel;
        bool due;
    } cases[] = {
        {4, 200, 100, 2, true},
        {3, 200, 100, 2, false},     // too few passes, whatever the samples
        {4, 199, 100, 2, false},     // a pixel short of two samples each
        {9, 1599, 100, 16, false},
        {9, 1600, 100, 16, true},
        {4, 1000, 0, 2, false},      // an empty output never has its frame
        {4, big * 3, big, 3, true},  // samples times pixels beyond 64 bits: no overflow
        {4, big * 3 - 1, big, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test_frame_due(c.passes, c.total_samples, c.pixels, c.samples_per_pixel), c.due)
            << c.passes << " passes, " << c.total_samples << " samples over " << c.pixels << " pixels, "
            << c.samples_per_pixel << " asked";
}

// Width, height and the count of finite values of a colour PFM; zero sizes when it is no such file.
struct pfm_t {
    int width = 0, height = 0;
    std::size_t finite = 0;
};
pfm_t read_pfm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    pfm_t pfm;
    float scale = 0;
    if (!(in >> magic >> pfm.width >> pfm.height >> scale) || magic != "PF" || scale >= 0)
        return {};
    in.get();
    std::vector<float> values(std::size_t(pfm.width) * std::size_t(pfm.height) * 3);
    if (!in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float))))
        return {};
    for (float v : values)
        pfm.finite += std::isfinite(v) ? 1 : 0;
    return pfm;
}

TEST(TestFrameHook, WritesTheFrameOnceTheRenderHasTheSamplesAsked)
{
    message_recorder_t messages;
    temp_folder_t folder;
    const fs::path project = folder.path / "sample.qvt";
    const std::string command = std::string(QUORVEL_SAMPLE_MAKER) + " " + QUORVEL_SAMPLE_SCENE + " " + project.string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    controller_holder_t c;
    c->find_app_folder(QUORVEL_CORE_DIR);
    ASSERT_TRUE(c->bind_render_core(11));
    c->new_project();
    c->open_project(wxString::FromUTF8(project.string()));
    ASSERT_EQ(c->renderer_set().size(), 1u);
    const auto node = *c->renderer_set().begin();
    auto renderer = iface::query<api::i_renderer_t>(node);
    ASSERT_TRUE(renderer);
    // a small picture, so that the samples asked come soon also in a sanitizer build
    constexpr std::int32_t side = 96;
    renderer->pause();
    ASSERT_TRUE(set_render_resolution(iface::query<iface::i_unknown_t>(node), {{side, side}}));

    // Our own callback notes how far the render was when it first saw the frame on the disk: at most a
    // pass after the hook wrote it, so never fewer samples than the hook waited for.
    constexpr std::uint64_t asked = 12;
    const fs::path frame = folder.path / "frame.pfm";
    // held by the callback as well: an assertion that ends the case leaves the callback with the renderer
    const auto seen_at = std::make_shared<std::atomic<std::uint64_t>>(0);
    const std::int32_t watcher = renderer->add_progress_callback([seen_at, frame](const api::i_renderer_t::stats_t& stats) {
        std::error_code ignored;
        if (*seen_at == 0 && fs::exists(frame, ignored))
            *seen_at = std::max<std::uint64_t>(stats.total_samples, 1);
    });
    {
        test_frame_hook_t hook(frame, asked);
        ASSERT_TRUE(hook.active());
        hook.watch(node);
        c->resume_renderers();
        EXPECT_TRUE(pump_until([&] { return *seen_at != 0; }, std::chrono::seconds(240)));
    }
    renderer->remove_progress_callback(watcher);
    renderer->pause();

    const pfm_t pfm = read_pfm(frame);
    ASSERT_EQ(pfm.width, side);
    ASSERT_EQ(pfm.height, side);
    EXPECT_EQ(pfm.finite, std::size_t(side) * side * 3);
    EXPECT_GE(seen_at->load(), asked * side * side) << "the frame was written before the render had its samples";
}

} // namespace
} // namespace dorevezuvi
