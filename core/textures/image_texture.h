// Image textures: one node class template over the pixel format, made for seven formats. A texture holds a
// counted pixel store (possibly shared with other textures of its format), answers filtered lookups at
// hits, 2D points and lat-long coordinates, keeps importance tables built on first request, and saves
// itself as a reference to the texture it shares or as its own pixel block.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/api/image_texture.h"
#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/framework/preview_requests.h"
#include "core/lights/distribution.h"
#include "core/textures/pixel_formats.h"
#include "core/textures/texel_lookup.h"
#include "core/values/evaluation.h"
#include "core/values/mapping.h"

namespace quorvel {

// What differs between the formats besides the store's pixel type.
template <class Pixel>
struct texture_format;

// The primary template is declared without a definition, so a format that has no specialization
// like these stops at compile time. A new format needs one, and an explicit instantiation at the
// end of this header.
template <>
struct texture_format<gray8_pixel_t> {
    using pixels_interface = api::i_image_texture_gray8_t;
    // True does not promise a JPEG save. In the stream test a gray8 texture accepts mode 3 and
    // then throws "unsupported compression mode" when it is written, while an rgb8 texture with
    // the same flag saves and loads.
    static constexpr bool takes_jpeg_mode = true;
    static const iface::guid_t& clsid() { return api::clsids::ImageTextureGray8; }
    // This is the stored code 1, not full intensity: 1 of 255 here, 1 of 65535 in the 16-bit
    // integer formats. The half and float formats below use the value 1.0 instead.
    static gray8_pixel_t default_pixel() { return 1; }
};
template <>
struct texture_format<gray16_pixel_t> {
    using pixels_interface = api::i_image_texture_gray16_t;
    static constexpr bool takes_jpeg_mode = true;
    static const iface::guid_t& clsid() { return api::clsids::ImageTextureGray16; }
    static gray16_pixel_t default_pixel() { return 1; }
};
template <>
struct texture_format<rgb8_pixel_t> {
    using pixels_interface = api::i_image_texture_rgb8_t;
    static constexpr bool takes_jpeg_mode = true;
    static const iface::guid_t& clsid() { return api::clsids::ImageTextureRGB8; }
    static rgb8_pixel_t default_pixel() { return {{1, 1, 1}}; }
};
template <>
struct texture_format<rgb16_pixel_t> {
    using pixels_interface = api::i_image_texture_rgb16_t;
    static constexpr bool takes_jpeg_mode = true;
    static const iface::guid_t& clsid() { return api::clsids::ImageTextureRGB16; }
    static rgb16_pixel_t default_pixel() { return {{1, 1, 1}}; }
};
template <>
struct texture_format<rgbe8_pixel_t> {
    using pixels_interface = api::i_image_texture_rgbe8_t;
    static constexpr bool takes_jpeg_mode = false;
    static const iface::guid_t& clsid() { return api::clsids::ImageTextureRGBE8; }
    static rgbe8_pixel_t default_pixel() { return {{1, 1, 1, 1}}; }
};
template <>
struct texture_format<rgb16f_pixel_t> {
    using pixels_interface = api::i_image_texture_rgb16f_t;
    static constexpr bool takes_jpeg_mode = false;
    static const iface::guid_t& clsid() { return api::clsids::ImageTextureRGB16F; }
    static rgb16f_pixel_t default_pixel() { return {{half(1.0f), half(1.0f), half(1.0f)}}; }
};
template <>
struct texture_format<rgb32f_pixel_t> {
    using pixels_interface = api::i_image_texture_rgb32f_t;
    static constexpr bool takes_jpeg_mode = false;
    static const iface::guid_t& clsid() { return api::clsids::ImageTextureRGB32F; }
    // Four floats fill one pixel in memory, while the pixel interface takes three per pixel (the
    // benchmark passes width * height * 3). Packed sizes must therefore come from the format's
    // stored byte count, not from sizeof the pixel.
    static rgb32f_pixel_t default_pixel() { return {{1.0f, 1.0f, 1.0f, 1.0f}}; }
};

// A counted hold on a pixel store.
template <class Store>
class store_ref_t {
public:
    store_ref_t() = default;
    // Takes a count of its own and leaves the caller's untouched, so a caller that already owns
    // one must still release it. Null is allowed and counts nothing.
    explicit store_ref_t(Store* store) : store_(store)
    {
        if (store_)
            store_->add_ref();
    }
    // Declaring this copy constructor suppresses the implicit move constructor, so std::move on a
    // hold still copies: the count goes up by one and comes down again when the source is
    // destroyed.
    store_ref_t(const store_ref_t& other) : store_ref_t(other.store_) {}
    // The parameter is a copy that already has its count. After the swap its destructor releases
    // the old store, so the new store is counted before the old one is let go. On self-assignment
    // the count goes from n to n + 1 and back, never to zero.
    store_ref_t& operator=(store_ref_t other) noexcept
    {
        std::swap(store_, other.store_);
        return *this;
    }
    ~store_ref_t()
    {
        if (store_)
            store_->release();
    }
    Store* get() const { return store_; }
    // Neither dereference tests for null; a hold that may be empty has to be checked through get()
    // first.
    Store& operator*() const { return *store_; }
    Store* operator->() const { return store_; }

private:
    Store* store_ = nullptr;
};

// The planar and the lat-long interfaces take the same argument types; these give each its own slot names.
struct planar_spectrum_slots_t : i_2d_spectrum_t {
    // If the node overrode evaluate_illuminant itself, one body would fill the slots of both
    // spectrum interfaces, and a planar call could not be told from a lat-long one. Forwarding to
    // a new name separates them, and final makes such an override in the node a compile error.
    spectral_value_t evaluate_illuminant(const point_2d_t& point, const render_context_t& context) const final
    {
        return planar_illuminant(point, context);
    }
    spectral_value_t evaluate_reflectance(const point_2d_t& point, const render_context_t& context) const final
    {
        return planar_reflectance(point, context);
    }
    virtual spectral_value_t planar_illuminant(const point_2d_t& point, const render_context_t& context) const = 0;
    virtual spectral_value_t planar_reflectance(const point_2d_t& point, const render_context_t& context) const = 0;
};
struct latlong_spectrum_slots_t : i_latlong_spectrum_t {
    spectral_value_t evaluate_illuminant(const latlong_point_t& point, const render_context_t& context) const final
    {
        return latlong_illuminant(point, context);
    }
    spectral_value_t evaluate_reflectance(const latlong_point_t& point, const render_context_t& context) const final
    {
        return latlong_reflectance(point, context);
    }
    virtual spectral_value_t latlong_illuminant(const latlong_point_t& point, const render_context_t& context) const = 0;
    virtual spectral_value_t latlong_reflectance(const latlong_point_t& point, const render_context_t& context) const = 0;
};
struct planar_sampling_slots_t : i_y_samplable_2d_t {
    // The argument is a uniform pair in both sampling interfaces, so nothing in the call says
    // which table is meant. The new name alone carries that choice down to the node.
    sample_2d_t sample(const point_2d_t& uniform) const final { return planar_sample(uniform); }
    float pdf(const point_2d_t& point) const final { return planar_pdf(point); }
    virtual sample_2d_t planar_sample(const point_2d_t& uniform) const = 0;
    virtual float planar_pdf(const point_2d_t& point) const = 0;
};
struct latlong_sampling_slots_t : i_y_samplable_latlong_t {
    sample_2d_t sample(const point_2d_t& uniform) const final { return latlong_sample(uniform); }
    float pdf(const latlong_point_t& point) const final { return latlong_pdf(point); }
    virtual sample_2d_t latlong_sample(const point_2d_t& uniform) const = 0;
    virtual float latlong_pdf(const latlong_point_t& point) const = 0;
};

// Lookups are const and take no lock; they read the store, the gamma, the reciprocals and the
// tables as one consistent set. Code that changes one of these must replace the whole set through
// prepare and install, or a lookup would pair new pixels with old sizes or densities.
template <class Pixel>
class image_texture_imp_t final
    : public previewable_node_t<image_texture_imp_t<Pixel>, i_surface_spectrum_t, i_surface_numeric_t,
                                i_surface_normal_t, i_2d_numeric_t, planar_spectrum_slots_t, latlong_spectrum_slots_t,
                                planar_sampling_slots_t, latlong_sampling_slots_t, i_2d_rgb_color_t, api::i_texture_t,
                                api::i_image_texture_t, typename texture_format<Pixel>::pixels_interface> {
    using base_t = previewable_node_t<image_texture_imp_t<Pixel>, i_surface_spectrum_t, i_surface_numeric_t,
                                      i_surface_normal_t, i_2d_numeric_t, planar_spectrum_slots_t,
                                      latlong_spectrum_slots_t, planar_sampling_slots_t, latlong_sampling_slots_t,
                                      i_2d_rgb_color_t, api::i_texture_t, api::i_image_texture_t,
                                      typename texture_format<Pixel>::pixels_interface>;

public:
    using store_t = ImageT<Pixel>;
    using format_t = texture_format<Pixel>;
    using pixels_interface = typename format_t::pixels_interface;
    using channel_t = typename pixels_interface::channel_t;
    // Plug positions, in the order in which the plugs are stored: the stream test expects scale
    // first and mapping second. Changing the numbers means changing the declared plugs and the
    // saved layout with them.
    static constexpr std::int32_t scale_plug = 0;
    static constexpr std::int32_t mapping_plug = 1;

    explicit image_texture_imp_t(iface::i_unknown_t* controller);
    static const node_class_data_t& class_data();

    // The outer object's query: a sampling interface builds its table first. A table that cannot be built
    // leaves the interface unanswered.
    void* find_interface(const iface::guid_t& iid) noexcept;

    // i_surface_spectrum_t
    spectral_value_t evaluate_illuminant(const surface_hit_t& hit, const render_context_t& context) const override;
    spectral_value_t evaluate_reflectance(const surface_hit_t& hit, const render_context_t& context) const override;
    // i_surface_numeric_t
    float evaluate(const surface_hit_t& hit, const render_context_t& context) const override;
    gradient_t gradient(const surface_hit_t& hit, const render_context_t& context) const override;
    // i_surface_normal_t
    vector4_t normal(const surface_hit_t& hit, const render_context_t& context) const override;
    // i_2d_numeric_t
    float evaluate(const point_2d_t& point, const render_context_t& context) const override;
    spectral_value_t planar_illuminant(const point_2d_t& point, const render_context_t& context) const override;
    spectral_value_t planar_reflectance(const point_2d_t& point, const render_context_t& context) const override;
    spectral_value_t latlong_illuminant(const latlong_point_t& point, const render_context_t& context) const override;
    spectral_value_t latlong_reflectance(const latlong_point_t& point, const render_context_t& context) const override;
    // The benchmark's plain counterpart shows the scheme: the second uniform number picks a row
    // from the marginal, the first a column within that row. The density is each cell's mass times
    // its cell count, multiplied together: mass 0.5 among 4 columns and 0.25 among 8 rows give 2 *
    // 2 = 4.
    sample_2d_t planar_sample(const point_2d_t& uniform) const override;
    float planar_pdf(const point_2d_t& point) const override;
    sample_2d_t latlong_sample(const point_2d_t& uniform) const override;
    float latlong_pdf(const latlong_point_t& point) const override;
    // i_2d_rgb_color_t
    vector4_t color(const point_2d_t& point) const override;

    // api::i_image_texture_t
    std::uint32_t get_width() override { return static_cast<std::uint32_t>(image_->width()); }
    std::uint32_t get_height() override { return static_cast<std::uint32_t>(image_->height()); }
    float get_gamma() override { return gamma_; }
    void get_float_rgb(float* rgb) override;
    // Chooses how the pixels are written, not how they look: 0 is raw bytes, 2 zlib data behind a
    // length, 3 JPEG. A mode the format cannot write may pass here and fail at the save.
    void set_compression_mode(std::int32_t mode) override;
    // Takes the other texture's store but keeps this node's own gamma. If the other texture later
    // gets new pixels, this one goes on showing the old store, which its own count keeps alive.
    void share_with(const iface::iptr<api::i_image_texture_t>& other) override;

    // the format's pixel interface
    void set_data(std::uint32_t width, std::uint32_t height, const channel_t* pixels, float gamma) override;
    // The caller provides room for width * height packed pixels; no size is passed that could be
    // checked.
    void get_data(channel_t* pixels) override;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t context) override;

    // Order in the current layout: mode, the two reserved values, gamma, an integer written as 1,
    // the reference to the shared texture (0 for none), then width, height and pixels when there
    // is no reference.
    void write_fields(const iface::iptr<iface::i_serializer_t>& serializer);
    // The stream test reads three layouts under one and the same node body version and changes
    // just the reader's version, so the layout follows the serializer. Layouts without a gamma
    // yield 1.0, not the 2.2 of a new node.
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t node_version);

    // For tests and the tables' readers: what the node holds now.
    const store_t& image() const { return *image_; }
    std::int32_t compression_mode() const { return compression_mode_; }
    std::int32_t reserved0() const { return reserved0_; }
    std::int32_t reserved1() const { return reserved1_; }
    float inv_width() const { return inv_width_; }
    float inv_height() const { return inv_height_; }
    // Null until a table has been built. The benchmark queries the sampling interface before it
    // dereferences the lat-long table, and other readers need the same order or a null check.
    const regular_distribution_2d* distribution_2d() const { return distribution_2d_.get(); }
    const regular_distribution_2d* distribution_latlong() const { return distribution_latlong_.get(); }
    const iface::iptr<api::i_image_texture_t>& shared_texture() const { return shared_texture_; }

private:
    // Everything that replacing the pixels changes, made in full before any of it is installed, so that a
    // failure leaves the node as it was.
    struct pixels_state_t {
        store_ref_t<store_t> image;
        float gamma;
        std::shared_ptr<regular_distribution_2d> table_2d, table_latlong;
    };
    // Being const, it cannot touch the node, so work that may throw belongs here and not in
    // install.
    pixels_state_t prepare(store_ref_t<store_t> image, float gamma) const;
    // Must not fail halfway. The members allow that: assigning a store hold is noexcept, as is
    // moving a shared_ptr.
    void install(pixels_state_t&& state);
    // The texture `other` as this format's node; throws for null, another format or a sharing chain that
    // would lead back to this node.
    image_texture_imp_t* sharing_target(const iface::iptr<api::i_image_texture_t>& other) const;
    const image_texture_imp_t* shared_imp() const;
    point_2d_t mapped(const point_2d_t& point) const { return mapping_2d_ ? mapping_2d_->map(point) : point; }
    point_2d_t mapped(const surface_hit_t& hit) const;
    spectral_value_t scale_reflectance(const render_context_t& context) const;
    spectral_value_t scale_illuminant(const render_context_t& context) const;

    // Plain pointers that hold no count, so they do not keep the plugged objects alive. A null
    // mapping_2d_ means that planar points are used unchanged.
    const i_spectrum_t* scale_spectrum_ = nullptr;
    const i_2d_mapping_t* mapping_2d_ = nullptr;
    const i_surface_2d_mapping_t* surface_mapping_ = nullptr;
    store_ref_t<store_t> image_;
    // The power is applied after filtering, as in the benchmark's plain loop. Halfway between
    // stored values 0 and 1 the filter gives 0.5 and the lookup about 0.5^2.2 = 0.218, not 0.5.
    float gamma_ = 2.2f;
    // Reciprocals of the store's size, 1/3 for a width of 3. They are derived from image_ and have
    // to change together with it.
    float inv_width_ = 1.0f;
    float inv_height_ = 1.0f;
    std::int32_t compression_mode_ = compression_zlib;
    // Carried through unchanged: values read from a stream are written back as they came, so they
    // must not be reset on load.
    std::int32_t reserved0_ = 0;
    std::int32_t reserved1_ = 0;
    std::shared_ptr<regular_distribution_2d> distribution_2d_;
    std::shared_ptr<regular_distribution_2d> distribution_latlong_;
    // A counted reference, so the other texture lives at least as long as this one shares it. Two
    // textures that shared each other would keep each other alive forever, which is one reason why
    // sharing_target rejects a chain leading back here.
    iface::iptr<api::i_image_texture_t> shared_texture_;
    // taken only by the edit thread's query that builds a table, never by lookups
    std::mutex table_mutex_;
};

template <class Pixel>
class image_texture final : public node_object_t<image_texture_imp_t<Pixel>> {
public:
    using image_texture_imp_t = quorvel::image_texture_imp_t<Pixel>;
    using node_object_t<image_texture_imp_t>::node_object_t;

    // A new node with its two plugs, outside the class registry; with an outer object only i_unknown_t
    // may be asked for.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<image_texture>(outer, iid, out);
    }
};

using image_texture_gray8_t = image_texture<gray8_pixel_t>;
using image_texture_gray16_t = image_texture<gray16_pixel_t>;
using image_texture_rgb8_t = image_texture<rgb8_pixel_t>;
using image_texture_rgb16_t = image_texture<rgb16_pixel_t>;
using image_texture_rgbe8_t = image_texture<rgbe8_pixel_t>;
using image_texture_rgb16f_t = image_texture<rgb16f_pixel_t>;
using image_texture_rgb32f_t = image_texture<rgb32f_pixel_t>;

// These suppress implicit instantiation in the files that include the header. Each line needs its
// explicit instantiation in one source file, otherwise calls to the members defined there fail to
// link.
extern template class image_texture_imp_t<gray8_pixel_t>;
extern template class image_texture_imp_t<gray16_pixel_t>;
extern template class image_texture_imp_t<rgb8_pixel_t>;
extern template class image_texture_imp_t<rgb16_pixel_t>;
extern template class image_texture_imp_t<rgbe8_pixel_t>;
extern template class image_texture_imp_t<rgb16f_pixel_t>;
extern template class image_texture_imp_t<rgb32f_pixel_t>;

} // namespace quorvel
