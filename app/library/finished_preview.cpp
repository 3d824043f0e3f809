// The finished thumbnail of a material or texture.
#include "app/library/finished_preview.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "app/LibraryPanel/browser_preview.h"
#include "core/api/image_preview.h"

namespace dorevezuvi {

namespace {

// A duration as a message gives it, exact: "700 ms", "2 s", "5 min".
std::string duration_text(std::chrono::milliseconds duration)
{
    const auto ms = duration.count();
    if (ms != 0 && ms % 60000 == 0)
        return std::to_string(ms / 60000) + " min";
    if (ms != 0 && ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

} // namespace

std::vector<unsigned char> finished_preview_rgb(const iface::iptr<iface::i_unknown_t>& node, int size,
                                                std::chrono::milliseconds pass_limit, std::chrono::milliseconds limit)
{
    using clock = std::chrono::steady_clock;
    const auto preview = iface::query<quorvel::api::i_image_preview_t>(node);
    if (!preview)
        return {};
    // without the finishing query no pass can be told for the last: such a node has no finished thumbnail
    const auto progress = iface::query<quorvel::api::i_preview_finished_t>(node);
    if (!progress)
        return {};
    struct shared_t {
        std::mutex lock;
        std::condition_variable arrived;
        std::vector<unsigned char> rgb;
        int deliveries = 0;
    };
    const auto shared = std::make_shared<shared_t>();
    const std::int32_t wanted[2] = {size, size};
    const auto give_up = clock::now() + limit;
    const std::uint32_t id = preview->request_preview(wanted, [shared](const std::int32_t* got, const float* pixels) {
        auto rgb = preview_to_rgb(got, pixels);
        const std::lock_guard<std::mutex> hold(shared->lock);
        if (got[0] == got[1] && !rgb.empty()) {
            shared->rgb = std::move(rgb);
            ++shared->deliveries;
        }
        shared->arrived.notify_all();
    });
    // Asked after each delivery, the node answers for the pass that delivery ended; it is asked outside the
    // lock above, which a delivery takes inside the node's own.
    int seen = 0;
    bool finished = false;
    bool too_long = false;
    std::vector<unsigned char> rgb;
    while (!finished) {
        {
            std::unique_lock<std::mutex> hold(shared->lock);
            const auto now = clock::now();
            const auto next_pass = now + pass_limit;
            too_long = now >= give_up || give_up < next_pass;
            if (now >= give_up ||
                !shared->arrived.wait_until(hold, std::min(give_up, next_pass), [&] { return shared->deliveries != seen; }))
                break;
            seen = shared->deliveries;
        }
        finished = progress->preview_finished(wanted);
        if (finished) {
            // no delivery follows the last pass's
            const std::lock_guard<std::mutex> hold(shared->lock);
            rgb = shared->rgb;
        }
    }
    preview->cancel_preview(id);
    if (!finished && too_long)
        throw std::runtime_error("a thumbnail did not finish within " + duration_text(limit) + " (" +
                                 std::to_string(seen) + (seen == 1 ? " pass" : " passes") + " came)");
    if (!finished)
        throw std::runtime_error("a thumbnail delivered no pass within " + duration_text(pass_limit));
    if (rgb.size() != std::size_t(size) * size * 3)
        return {};
    return rgb;
}

} // namespace dorevezuvi
