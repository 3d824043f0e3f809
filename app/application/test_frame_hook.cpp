// The test frame: a progress callback on the first renderer that writes its beauty output once per render.
#include "app/application/test_frame_hook.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>

#include "core/api/output.h"
#include "core/api/renderer.h"

namespace dorevezuvi {

namespace api = quorvel::api;

namespace {

// Writes one PFM picture per render of the "beauty(rgba)" output of the watched renderer. The
// constructor takes the file and the samples per pixel from the environment, and watch registers a
// progress callback that does the rest. Each call counts a pass, asks test_frame_due whether the
// render is far enough along, then reads the pixels, drops the alpha and hands them to write_pfm.
// The callback works on its own copies and a shared render_progress_t, not on the hook's fields;
// forget takes it off the renderer again.
constexpr std::uint64_t least_passes = 4;
constexpr std::uint64_t default_samples_per_pixel = 2;

// The render a pass belongs to (its start time), how many passes it has drawn and whether its frame is out.
struct render_progress_t {
    boost::posix_time::ptime start;
    std::uint64_t passes = 0;
    bool written = false;
};

} // namespace

std::uint64_t test_frame_samples_per_pixel(const char* text)
{
    if (!text || !*text)
        return default_samples_per_pixel;
    std::uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        // A sign, a space or a trailing letter discards the whole text, so "12x" gives 2 and not
        // 12.
        if (*c < '0' || *c > '9')
            return default_samples_per_pixel;
        const auto digit = std::uint64_t(*c - '0');
        // Tested before the multiplication, since an unsigned product would wrap unnoticed. With
        // value 1844674407370955161 a next digit 5 still fits, as (max - 5) / 10 is that same
        // number, while a 6 makes the limit one smaller and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return default_samples_per_pixel;
        value = value * 10 + digit;
    }
    return value >= 1 ? value : default_samples_per_pixel;
}

bool test_frame_due(std::uint64_t passes, std::uint64_t total_samples, std::uint64_t pixels,
                    std::uint64_t samples_per_pixel)
{
    // The zero test also guards the division below.
    if (pixels == 0 || passes < least_passes)
        return false;
    // total / pixels, rounded down, so that no product of the two can overflow
    return total_samples / pixels >= samples_per_pixel;
}

test_frame_hook_t::test_frame_hook_t()
    : samples_per_pixel_(test_frame_samples_per_pixel(std::getenv("QUORVELRT_TEST_FRAME_SPP")))
{
    // getenv gives null for an unset variable, from which no path can be built; file_ then stays
    // empty and active() is false.
    if (const char* file = std::getenv("QUORVELRT_TEST_FRAME"))
        file_ = file;
}

// `rgb` must hold width * height * 3 floats, as the rows are read from it without a check.
void write_pfm(const std::filesystem::path& file, std::int32_t width, std::int32_t height, const std::vector<float>& rgb)
{
    const std::filesystem::path temporary(file.string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "PF\n" << width << ' ' << height << "\n-1.0\n";
        // Starts at the last row because PFM stores the bottom row first: at 96 by 96 the first
        // write begins at float 95 * 96 * 3 = 27360.
        for (std::int32_t row = height - 1; row >= 0; --row)
            out.write(reinterpret_cast<const char*>(rgb.data() + std::size_t(row) * std::size_t(width) * 3),
                      std::streamsize(std::size_t(width) * 3 * sizeof(float)));
        // A failed write returns before the rename, so an earlier picture under `file` stays as it
        // was. The block closes the stream before the file is renamed.
        if (!out.flush())
            return;
    }
    std::error_code ignored;
    std::filesystem::rename(temporary, file, ignored);
}

void test_frame_hook_t::watch(const iface::iptr<GraphEditor::i_node_t>& renderer_node)
{
    if (!active())
        return;
    auto identity = iface::query<iface::i_unknown_t>(renderer_node);
    // Watching the same renderer again keeps its callback and pass count; going on would start the
    // count afresh and write the frame a second time.
    if (!identity || identity == renderer_)
        return;
    // Comes before the interface checks, so a node that lacks either interface leaves nothing
    // watched rather than the former renderer.
    forget();
    auto renderer = iface::query<api::i_renderer_t>(identity);
    auto outputs = iface::query<api::i_output_list_t>(identity);
    if (!renderer || !outputs)
        return;
    // The callback runs on the render thread between two passes, while no pass writes the film; it lives
    // as long as the renderer, which it reaches through the raw pointer.
    api::i_output_list_t* output_list = outputs.get();
    auto progress = std::make_shared<render_progress_t>();
    const std::filesystem::path file = file_;
    const std::uint64_t samples_per_pixel = samples_per_pixel_;
    callback_ = renderer->add_progress_callback([output_list, progress, file, samples_per_pixel](const api::i_renderer_t::stats_t& stats) {
        // A new start time means a new render, so the pass count and the written mark begin again
        // and this render gets its own frame.
        if (stats.start_time != progress->start) {
            *progress = render_progress_t{};
            progress->start = stats.start_time;
        }
        ++progress->passes;
        // Only a finished write sets the mark; the returns further down leave it unset, so the
        // next pass tries again.
        if (progress->written)
            return;
        const api::i_output_list_t::output_list_t outputs = output_list->get_outputs(); // a copy
        const auto found = outputs.find("beauty(rgba)");
        if (found == outputs.end())
            return;
        const auto image = iface::query<api::i_output_image_t>(found->second);
        // An output that is no image counts as 0 by 0. Its pixel count is then 0, test_frame_due
        // refuses it, and the null image is not used below.
        const sml::int2 size = image ? image->get_size() : sml::int2{{0, 0}};
        // Negative sides are raised to 0 before the conversion, which would otherwise turn them
        // into huge unsigned numbers.
        const std::uint64_t pixels = std::uint64_t(std::max(size[0], 0)) * std::uint64_t(std::max(size[1], 0));
        if (!test_frame_due(progress->passes, stats.total_samples, pixels, samples_per_pixel))
            return;
        const auto region = image->create_region(sml::int2{{0, 0}}, size, size);
        if (!region)
            return;
        std::vector<float> rgba(pixels * 4, 0.0f);
        // A row is four floats of 4 bytes for each pixel, hence width * 16: 1536 bytes for 96
        // pixels.
        region->get_pixels(api::channel_float32, api::layout_rgba, size[0] * 16, rgba.data(), 1.0f);
        std::vector<float> rgb(pixels * 3);
        // Pixel 1 goes from rgba[4..6] to rgb[3..5]; rgba[3] and rgba[7], the alphas, are left
        // out.
        for (std::uint64_t k = 0; k < pixels; ++k)
            for (int c = 0; c < 3; ++c)
                rgb[3 * k + std::uint64_t(c)] = rgba[4 * k + std::uint64_t(c)];
        write_pfm(file, size[0], size[1], rgb);
        progress->written = true;
    });
    renderer_ = identity;
}

void test_frame_hook_t::forget()
{
    // -1 stands for no callback, so a repeated call, or the destructor of a hook that watched
    // nothing, does no more than reset the fields.
    if (renderer_ && callback_ >= 0)
        if (auto renderer = iface::query<api::i_renderer_t>(renderer_))
            renderer->remove_progress_callback(callback_);
    renderer_ = nullptr;
    callback_ = -1;
}

} // namespace dorevezuvi
