// A queued thumbnail render and the flat thumbnail of a texture. The preview manager runs a task pass by
// pass on its own thread, hands the buffer to the requesters when the task says so, and queues it again
// until it is done.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/framework/preview_requests.h"
#include "object_model/interfaces.h"

namespace quorvel {

// width x height RGB float triples, 16-byte aligned, cleared to black.
std::shared_ptr<float> make_preview_buffer(std::int32_t width, std::int32_t height);

// The manager's pause flag: 1 while it is paused or shutting down; a pass in progress reads it before each
// piece of work and returns early.
using preview_pause_flag_t = std::atomic<std::int64_t>;

class preview_task_t {
public:
    // Holds one reference on `node` and shares `image` with the manager's entry.
    preview_task_t(iface::i_unknown_t* node, std::int32_t width, std::int32_t height, std::shared_ptr<float> image,
                   const preview_pause_flag_t* pause_flag);
    virtual ~preview_task_t();
    preview_task_t(const preview_task_t&) = delete;
    preview_task_t& operator=(const preview_task_t&) = delete;

    // One pass with at most `task_count` parallel work items.
    virtual void run_pass(std::uint64_t task_count) = 0;
    // Updates progress after a pass.
    virtual void advance() = 0;
    // Whether the requesters get the image after this pass.
    virtual bool should_deliver() = 0;
    virtual bool is_done() const { return done_; }
    virtual bool is_cancelled() const { return cancelled_.load(); }
    virtual void cancel() { cancelled_.store(true); }

    float progress() const { return progress_; }
    iface::i_unknown_t* node() const { return node_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    const std::shared_ptr<float>& image() const { return image_; }
    // Gives the task another buffer of its size to render into from its next pass, and hands back the one it
    // had; only between passes. A pass writes every pixel of its buffer, so whatever `next` holds is lost.
    std::shared_ptr<float> exchange_image(std::shared_ptr<float> next)
    {
        image_.swap(next);
        return next;
    }

protected:
    bool paused() const { return pause_flag_ && pause_flag_->load(std::memory_order_relaxed) > 0; }

    // Only the manager's thread writes these, between passes.
    float progress_ = 0.0f;
    bool done_ = false;

private:
    iface::i_unknown_t* node_;
    std::int32_t width_;
    std::int32_t height_;
    std::shared_ptr<float> image_;
    const preview_pause_flag_t* pause_flag_;
    // written by the thread that cancels, read by the manager's thread
    std::atomic<bool> cancelled_{false};
};

// A texture's thumbnail: its 2D colour at the pixel centres, display-encoded, in one pass.
class preview_2d_rgb_color_t final : public preview_task_t {
public:
    using preview_task_t::preview_task_t;
    void run_pass(std::uint64_t task_count) override;
    void advance() override { progress_ = 1.0f; }
    bool should_deliver() override { return true; }
};

} // namespace quorvel
