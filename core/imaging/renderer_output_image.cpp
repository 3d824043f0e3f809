// The renderer's output images and their regions over the film.
#include "core/imaging/renderer_output_image.h"

#include <algorithm>
#include <mutex>

namespace quorvel {

namespace {

// The film's recursive lock as a lockable.
struct film_guard_t {
    // Holds the lock for the guard's lifetime. It keeps a plain reference, so the film must
    // outlive the guard, and copying is deleted because a copy would unlock a second time.
    explicit film_guard_t(i_film_t& film) : film_(film) { film_.lock(); }
    ~film_guard_t() { film_.unlock(); }
    film_guard_t(const film_guard_t&) = delete;
    film_guard_t& operator=(const film_guard_t&) = delete;
    i_film_t& film_;
};

// Reads the film by two routes. get_pixels takes the lock itself for the length of one call, while
// the tile reads rely on the caller's begin and end around them. Both end in read, which does no
// locking of its own. The region holds the image and the image holds the film, so neither can go
// while a region is in use.
class renderer_output_image_region_t final : public image_region_base_t {
public:
    // The base is initialised before image_, so image.get() is still valid there and the move
    // comes after it. The owner is passed through i_output_t, the same pointer query_interface
    // gives out for i_unknown_t.
    renderer_output_image_region_t(iface::iptr<renderer_output_image_t> image, const sml::int2& origin,
                                   const sml::int2& image_size, const sml::int2& size)
        : image_region_base_t(iface::iptr<iface::i_unknown_t>(static_cast<api::i_output_t*>(image.get())), origin,
                              image_size, size),
          image_(std::move(image))
    {
    }

    void get_pixels(std::int32_t channel_type, std::int32_t pixel_layout, std::int32_t row_stride, void* buffer,
                    float gamma) override
    {
        const pixel_request_t request{channel_type, pixel_layout, row_stride, buffer, gamma};
        // A request that is not supported returns before the lock is taken and leaves the buffer
        // untouched.
        if (!request.supported())
            return;
        // the read follows what was asked for; RGBA without an alpha slot reads RGB and is opaque
        const bool alpha = pixel_layout == api::layout_rgba && image_->alpha_slot() >= 0;
        const std::int32_t source =
            pixel_layout == api::layout_gray ? api::layout_gray : (alpha ? api::layout_rgba : api::layout_rgb);
        // Declared before the guard, so that it is destroyed after it: the film is still
        // referenced when the guard unlocks.
        const iface::iptr<i_film_t> film = image_->film();
        // The tile counter is a member shared by successive fills and must be back at the first
        // tile before the tasks start.
        next_tile_.store(0);
        const film_guard_t lock(*film);
        fill_request_tiles(grid_, next_tile_, fill_task_count(), source, request,
                           [&](std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                               float* scratch) { read(source, first, last, stride, scratch); });
    }

    // The lock stays held until end, so the reads in between see the film without a change by
    // another holder of the lock. Each begin needs its own end, and as the lock is recursive, from
    // the same thread; the reads themselves may come from other threads because they take no lock.
    void begin(std::uint64_t, const sml::int2&) override { image_->film()->lock(); }
    void read_rgba(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        read(api::layout_rgba, first, last, stride, destination);
    }
    void read_rgb(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                  float* destination) override
    {
        read(api::layout_rgb, first, last, stride, destination);
    }
    void read_gray(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        read(api::layout_gray, first, last, stride, destination);
    }
    void end() override { image_->film()->unlock(); }

private:
    // Positions are the region's; the film is read at the same pixels.
    void read(std::int32_t kind, const sml::int2& first, const sml::int2& last, std::int32_t stride,
              float* destination) const
    {
        const renderer_output_image_t& image = *image_;
        if (image.coverage()) {
            // grey: every channel reads what an RGBA image's alpha reads of the same slot, so that it is 0
            // wherever the slot holds the background's white, of luminance 1, whatever that white's RGB
            image.film()->read_gray(image.slot(), image.invert(), first, last, stride, destination);
            // A grey request already has its one float a pixel; the RGB and RGBA reads need four,
            // and here the fourth gets the same value as the rest.
            if (kind != api::layout_gray)
                spread_gray(first, last, stride, destination);
            // Comes after the spreading, so the count of floats a pixel must match what the rows
            // hold by now.
            hold_to_unit_range(kind == api::layout_gray ? 1 : 4, first, last, stride, destination);
            return;
        }
        switch (kind) {
        case api::layout_rgba:
            // Colour and alpha come from two slots of the film, each with its own inversion.
            image.film()->read_rgba(image.slot(), image.invert(), image.alpha_slot(), image.alpha_invert(), first, last,
                                    stride, destination);
            break;
        case api::layout_rgb:
            image.film()->read_rgb(image.slot(), image.invert(), first, last, stride, destination);
            break;
        default:
            image.film()->read_gray(image.slot(), image.invert(), first, last, stride, destination);
            break;
        }
    }

    // Widens each row's one float a pixel, as read_gray leaves them at the row's start, into four equal
    // ones, from the row's end back so that no value is overwritten before it was read.
    static void spread_gray(const sml::int2& first, const sml::int2& last, std::int32_t stride, float* destination)
    {
        char* row = reinterpret_cast<char*>(destination);
        // Each row must have room for four floats a pixel, although read_gray filled just the
        // first quarter.
        const std::int64_t count = std::int64_t{last[0]} - first[0] + 1;
        for (std::int64_t y = first[1]; y <= last[1]; ++y, row += stride) {
            float* value = reinterpret_cast<float*>(row);
            // For three pixels a, b, c the writes go to floats 8 to 11, then 4 to 7, then 0 to 3.
            // Going forward, a would overwrite b and c before they were read. At i = 0 the source
            // lies inside its own target, which is harmless as it is overwritten with itself.
            for (std::int64_t i = count - 1; i >= 0; --i)
                std::fill_n(value + 4 * i, 4, value[i]);
        }
    }

    static void hold_to_unit_range(std::int32_t floats, const sml::int2& first, const sml::int2& last,
                                   std::int32_t stride, float* destination)
    {
        char* row = reinterpret_cast<char*>(destination);
        // Counts the floats in use, so padding between rows is left alone.
        const std::int64_t count = std::int64_t{last[0] - first[0] + 1} * floats;
        for (std::int64_t y = first[1]; y <= last[1]; ++y, row += stride) {
            float* value = reinterpret_cast<float*>(row);
            for (std::int64_t i = 0; i < count; ++i)
                value[i] = std::clamp(value[i], 0.0f, 1.0f);
        }
    }

    iface::iptr<renderer_output_image_t> image_;
};

} // namespace

// A layout other than RGBA drops the alpha slot and its inversion whatever the caller passed, so
// the test for alpha_slot() >= 0 in the region can rely on it. The reference count starts at 0,
// and the first iptr to take the object brings it to 1.
renderer_output_image_t::renderer_output_image_t(iface::iptr<i_film_t> film, std::int32_t channel_type,
                                                 std::int32_t pixel_layout, std::int32_t slot, bool invert,
                                                 std::int32_t alpha_slot, bool alpha_invert, bool coverage)
    : film_(std::move(film)), channel_type_(channel_type), pixel_layout_(pixel_layout), slot_(slot), invert_(invert),
      alpha_slot_(pixel_layout == api::layout_rgba ? alpha_slot : -1),
      alpha_invert_(pixel_layout == api::layout_rgba && alpha_invert), coverage_(coverage)
{
}

// The two interfaces are separate bases at different addresses, and the cast to the matching base
// must come before the type is lost in void*. A successful query adds a reference that the caller
// has to release.
bool renderer_output_image_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    void* found = nullptr;
    if (iid == iface::i_unknown_t::iid || iid == api::i_output_t::iid)
        found = static_cast<api::i_output_t*>(this);
    else if (iid == api::i_output_image_t::iid)
        found = static_cast<api::i_output_image_t*>(this);
    if (!found)
        return false;
    *static_cast<void**>(out) = found;
    add_ref();
    return true;
}

std::int32_t renderer_output_image_t::release()
{
    // the count this call left: once fetch_sub has given the reference up, another thread may free the object
    const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

iface::iptr<api::i_output_image_region_t> renderer_output_image_t::create_region(const sml::int2& origin,
                                                                                 const sml::int2& image_size,
                                                                                 const sml::int2& size)
{
    // Wrapping this in a new iptr adds a reference, so the region stays usable after the caller
    // has dropped the image.
    return make_region<renderer_output_image_region_t>(iface::iptr<renderer_output_image_t>(this), origin, image_size,
                                                       size);
}

iface::iptr<renderer_output_image_t> make_renderer_output_image(iface::iptr<i_film_t> film, std::int32_t pixel_layout,
                                                                std::int32_t slot, bool invert, std::int32_t alpha_slot,
                                                                bool alpha_invert)
{
    return iface::iptr<renderer_output_image_t>(new renderer_output_image_t(
        std::move(film), api::channel_float32, pixel_layout, slot, invert, alpha_slot, alpha_invert));
}

iface::iptr<renderer_output_image_t> make_renderer_alpha_image(iface::iptr<i_film_t> film, std::int32_t slot,
                                                               bool invert)
{
    // The alpha output's slot is passed as the main slot, with no alpha slot of its own, and the
    // last argument turns on the coverage read. A request for RGBA is therefore served as RGB and
    // comes out opaque.
    return iface::iptr<renderer_output_image_t>(new renderer_output_image_t(
        std::move(film), api::channel_float32, api::layout_rgb, slot, invert, -1, false, true));
}

} // namespace quorvel
