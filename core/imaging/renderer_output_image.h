// One output of a renderer's film shown as an output image: update callbacks, size and pixel format, and
// regions that read the film tile by tile under its lock.
#pragma once

#include "core/cameras/film.h"
#include "core/imaging/image_region.h"

namespace quorvel {

class renderer_output_image_t final : public api::i_output_t, public api::i_output_image_t, public aligned_object_t {
public:
    // Holds a counted reference to the film, so that a holder never reads a film that is gone. An RGBA image
    // has an alpha slot; other layouts take -1 and no alpha inversion.
    // A coverage image (the RGB image of an alpha slot) reads grey, every channel the slot's luminance
    // (inverted when asked) within [0, 1].
    renderer_output_image_t(iface::iptr<i_film_t> film, std::int32_t channel_type, std::int32_t pixel_layout,
                            std::int32_t slot, bool invert, std::int32_t alpha_slot, bool alpha_invert,
                            bool coverage = false);

    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::int32_t release() override;

    std::int32_t add_update_callback(update_callback_t callback) override { return callbacks_.add(std::move(callback)); }
    void remove_update_callback(std::int32_t id) override { callbacks_.remove(id); }

    sml::int2 get_size() override { return film_->resolution(); }
    std::int32_t get_channel_type() override { return channel_type_; }
    std::int32_t get_pixel_layout() override { return pixel_layout_; }
    iface::iptr<api::i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                            const sml::int2& size) override;

    // Called by the render loop after a finished pass: every callback, with no time check.
    void notify_update(UpdateType kind, const boost::posix_time::ptime& time) { callbacks_.deliver(kind, time); }

    const iface::iptr<i_film_t>& film() const { return film_; }
    std::int32_t slot() const { return slot_; }
    bool invert() const { return invert_; }
    std::int32_t alpha_slot() const { return alpha_slot_; }
    bool alpha_invert() const { return alpha_invert_; }
    bool coverage() const { return coverage_; }

private:
    std::atomic<std::int32_t> count_{0};
    iface::iptr<i_film_t> film_;
    std::int32_t channel_type_;
    std::int32_t pixel_layout_;
    std::int32_t slot_;
    bool invert_;
    std::int32_t alpha_slot_;
    bool alpha_invert_;
    bool coverage_;
    update_callback_table_t callbacks_;
};

// Makes a renderer output image with one reference.
iface::iptr<renderer_output_image_t> make_renderer_output_image(iface::iptr<i_film_t> film, std::int32_t pixel_layout,
                                                                std::int32_t slot, bool invert = false,
                                                                std::int32_t alpha_slot = -1, bool alpha_invert = false);
// The same for the RGB image of an alpha slot, read as grey within [0, 1].
iface::iptr<renderer_output_image_t> make_renderer_alpha_image(iface::iptr<i_film_t> film, std::int32_t slot,
                                                               bool invert);

} // namespace quorvel
