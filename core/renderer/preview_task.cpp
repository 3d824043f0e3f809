// The task base, the thumbnail buffers and the flat thumbnail of a texture.
#include "core/renderer/preview_task.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/framework/allocation.h"
#include "core/framework/vector.h"
#include "core/renderer/preview_render.h"
#include "core/scattering/material.h"
#include "core/values/evaluation.h"

namespace quorvel {

std::shared_ptr<float> make_preview_buffer(std::int32_t width, std::int32_t height)
{
    // The check comes before any arithmetic on the sizes: a negative width cast to std::size_t
    // would turn into a huge byte count.
    if (!is_preview_size(width, height))
        throw std::invalid_argument("thumbnail size " + std::to_string(width) + " x " + std::to_string(height) +
                                    " outside the bounds of a thumbnail");
    // Three floats per pixel, with each factor widened to std::size_t before it is multiplied: 20
    // x 12 gives 720 floats, or 2880 bytes.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 * sizeof(float);
    // The shared_ptr carries aligned_free as its deleter, so whichever holder lets go last returns
    // the memory through the call that matches aligned_allocate.
    std::shared_ptr<float> buffer(static_cast<float*>(aligned_allocate(bytes, 16)), aligned_free);
    // a request that joins an entry before its first pass reads black, not old memory
    std::memset(buffer.get(), 0, bytes);
    return buffer;
}

// The node is kept as a raw pointer, so the reference is taken by hand here and given back in the
// destructor. A null node is accepted; run_pass of the texture task tests for it.
preview_task_t::preview_task_t(iface::i_unknown_t* node, std::int32_t width, std::int32_t height,
                               std::shared_ptr<float> image, const preview_pause_flag_t* pause_flag)
    : node_(node), width_(width), height_(height), image_(std::move(image)), pause_flag_(pause_flag)
{
    if (node_)
        node_->add_ref();
}

preview_task_t::~preview_task_t()
{
    image_.reset();
    if (node_)
        node_->release();
}

// Does the whole image in one call and ignores the task count. A cancel is seen only on entry and
// returns with done_ still false and the buffer untouched.
void preview_2d_rgb_color_t::run_pass(std::uint64_t)
{
    if (is_cancelled())
        return;
    iface::iptr<i_2d_rgb_color_t> texture;
    if (!node() || !node()->query_interface(i_2d_rgb_color_t::iid, texture.slot())) {
        // A node that gives no texture interface can never produce pixels, so the task counts as
        // done rather than being queued again; the buffer keeps what it held.
        done_ = true;
        return;
    }
    // One pixel's step in texture coordinates. The two unused lanes hold 1 so that their
    // reciprocals stay finite.
    const vector4_t steps = reciprocal(vector4_t{static_cast<float>(width()), static_cast<float>(height()), 1.0f, 1.0f});
    float* out = image().get();
    for (std::int32_t row = 0; row < height(); ++row)
        for (std::int32_t column = 0; column < width(); ++column) {
            point_2d_t point;
            // The half shifts the lookup to the pixel centre: at width 4 the columns read 0.125,
            // 0.375, 0.625 and 0.875, never the borders 0 and 1.
            point[0] = (static_cast<float>(column) + 0.5f) * steps.x;
            point[1] = (static_cast<float>(row) + 0.5f) * steps.y;
            const vector4_t color = texture->color(point);
            // a negative or NaN channel would give NaN: it reads black
            for (const float channel : {color.x, color.y, color.z})
                *out++ = channel > 0.0f ? std::pow(channel, 0.45454544f) : 0.0f;
        }
    done_ = true;
}

// Picks the task by the interfaces the node answers, texture first, so a node that is both texture
// and material gets the flat thumbnail. A null node, or one that answers neither, yields a null
// task that the caller has to handle.
std::shared_ptr<preview_task_t> make_standard_preview_task(iface::i_unknown_t* node, std::int32_t width,
                                                           std::int32_t height, std::shared_ptr<float> image,
                                                           const preview_pause_flag_t* pause_flag)
{
    if (!node)
        return nullptr;
    iface::iptr<i_2d_rgb_color_t> texture;
    if (node->query_interface(i_2d_rgb_color_t::iid, texture.slot()))
        return std::make_shared<preview_2d_rgb_color_t>(node, width, height, std::move(image), pause_flag);
    iface::iptr<i_material_t> material;
    if (node->query_interface(i_material_t::iid, material.slot()))
        return std::make_shared<preview_render_t>(node, width, height, std::move(image), pause_flag);
    return nullptr;
}

} // namespace quorvel
