// Image textures: class data, lookups, sharing, importance tables and the stored body, written once for
// the seven pixel formats.
#include "core/textures/image_texture.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/scene/hit.h"
#include "core/textures/importance_tables.h"
#include "core/values/rgb_color.h"
#include "core/values/uv_mapping.h"

namespace quorvel {

namespace {

// Stream versions at which the body changed: 1.0.1 added the mode and reserved fields, 1.1.5 the gamma and
// the shared-texture reference.
constexpr std::int32_t version_with_mode = 0x10001;
// One byte per version part, so 1.1.5 is 0x10105 and later versions compare as larger integers.
constexpr std::int32_t version_with_sharing = 0x10105;

const char* const different_formats = "Can't share texture with different formats";

iface::iptr<api::i_node1_t> new_uv_mapping()
{
    iface::iptr<api::i_node1_t> node;
    uv_mapping_t::create(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

} // namespace

// Starts as a 2 by 2 image of the format's default pixel, so lookups and table builds have texels
// to read before set_data, share_with or read_fields installs others.
template <class Pixel>
image_texture_imp_t<Pixel>::image_texture_imp_t(iface::i_unknown_t* controller)
    : base_t(controller), image_(new store_t(2, 2, std::string(), format_t::default_pixel()))
{
}

// Each pixel format's instantiation has a static of its own, built on the first call. The plug
// indices given here are the ones on_plug_update switches on, and the default scale of (1, 1, 1)
// leaves the texels' colour as it is.
template <class Pixel>
const node_class_data_t& image_texture_imp_t<Pixel>::class_data()
{
    static const node_class_data_t data([] {
        return node_class_description_t{
            format_t::clsid(),
            node_class_info(format_t::clsid(), base_t::answered_interfaces()),
            "Texture representing an image.",
            {"http://en.wikipedia.org/wiki/Texture_mapping"},
            {
                {scale_plug, "scale", {iids::i_spectrum_t}, false, rgb_spectrum_t::default_source({1.0f, 1.0f, 1.0f}),
                 iface::any_map{{"desc", std::string("Overall scale factor applied to the texture.")},
                                {"ui-name", std::string("Scale")},
                                {"widget_type", std::string("parent")}}},
                {mapping_plug, "mapping", {iids::i_2d_mapping_t, iids::i_surface_2d_mapping_t}, false, &new_uv_mapping,
                 iface::any_map{{"desc", std::string("Mapping used to map a point on the surface to a point in "
                                                     "texture space.")},
                                {"ui-name", std::string("Mapping")}}},
            }};
    }());
    return data;
}

// Builds the importance table behind a sampling interface the first time that interface is asked
// for, so a texture that is not importance sampled does not pay for one. The query must come
// before sampling: the sampling methods build nothing and fall back to uniform draws.
template <class Pixel>
void* image_texture_imp_t<Pixel>::find_interface(const iface::guid_t& iid) noexcept
{
    if (iid == i_y_samplable_2d_t::iid || iid == i_y_samplable_latlong_t::iid) {
        const bool planar = iid == i_y_samplable_2d_t::iid;
        // The function is noexcept, so an exception from the build, such as a failed allocation,
        // has to stop here or it would end the program; the caller sees an interface that is not
        // supported. The table stays empty then, and the next query tries again.
        try {
            std::lock_guard<std::mutex> lock(table_mutex_);
            auto& table = planar ? distribution_2d_ : distribution_latlong_;
            if (!table)
                table = build_importance_table(*image_, gamma_,
                                               planar ? texel_addressing::planar : texel_addressing::latlong);
        } catch (...) {
            return nullptr;
        }
    }
    return base_t::find_interface(iid);
}

// --- lookups -------------------------------------------------------------------------------------------

template <class Pixel>
point_2d_t image_texture_imp_t<Pixel>::mapped(const surface_hit_t& hit) const
{
    return surface_mapping_ ? surface_mapping_->map(hit) : point_2d_t{{hit.tex_u, hit.tex_v}};
}

template <class Pixel>
spectral_value_t image_texture_imp_t<Pixel>::scale_reflectance(const render_context_t& context) const
{
    return scale_spectrum_ ? scale_spectrum_->evaluate_reflectance(context) : spectral_value_t(1.0f);
}

template <class Pixel>
spectral_value_t image_texture_imp_t<Pixel>::scale_illuminant(const render_context_t& context) const
{
    return scale_spectrum_ ? scale_spectrum_->evaluate_illuminant(context) : spectral_value_t(1.0f);
}

template <class Pixel>
spectral_value_t image_texture_imp_t<Pixel>::evaluate_illuminant(const surface_hit_t& hit,
                                                                 const render_context_t& context) const
{
    const point_2d_t uv = mapped(hit);
    const vector4_t c = filtered_texel(*image_, gamma_, uv[0], uv[1], texel_addressing::planar);
    return scale_reflectance(context) * rgb_to_spectrum_basis2(context, c.x, c.y, c.z);
}

template <class Pixel>
spectral_value_t image_texture_imp_t<Pixel>::evaluate_reflectance(const surface_hit_t& hit,
                                                                  const render_context_t& context) const
{
    const point_2d_t uv = mapped(hit);
    const vector4_t c = filtered_texel(*image_, gamma_, uv[0], uv[1], texel_addressing::planar);
    return scale_reflectance(context) * rgb_to_spectrum_basis1(context, c.x, c.y, c.z);
}

// Takes the luminance after multiplying the two spectra, so a coloured scale acts wavelength by
// wavelength. The overload for a 2D point multiplies two luminances instead, and the results can
// differ.
template <class Pixel>
float image_texture_imp_t<Pixel>::evaluate(const surface_hit_t& hit, const render_context_t& context) const
{
    const point_2d_t uv = mapped(hit);
    const vector4_t c = filtered_texel(*image_, gamma_, uv[0], uv[1], texel_addressing::planar);
    return spectral_luminance(scale_reflectance(context) * rgb_to_spectrum_basis2(context, c.x, c.y, c.z), context);
}

// A forward difference of raw decoded luminance between neighbouring texels, times the texel size (1/W,
// 1/H) rather than divided by it: stored bump strengths were tuned to this scale.
template <class Pixel>
gradient_t image_texture_imp_t<Pixel>::gradient(const surface_hit_t& hit, const render_context_t& context) const
{
    point_2d_t d_du{{0.0f, 0.0f}}, d_dv{{0.0f, 0.0f}};
    const point_2d_t uv = surface_mapping_ ? surface_mapping_->map_with_derivatives(hit, d_du, d_dv)
                                           : point_2d_t{{hit.tex_u, hit.tex_v}};
    // With no mapping, texture space is the hit's own (u, v), so the derivatives are the identity
    // and the result is simply (a, b).
    if (!surface_mapping_) {
        d_du = point_2d_t{{1.0f, 0.0f}};
        d_dv = point_2d_t{{0.0f, 1.0f}};
    }
    const store_t& image = *image_;
    // An empty image has no texel for the indices below to point at, so it counts as flat.
    if (image.width() == 0 || image.height() == 0)
        return gradient_t{{0.0f, 0.0f}};
    const float scale = spectral_luminance(scale_illuminant(context), context);
    const texel_detail::axis_t x = texel_detail::repeating_axis(uv[0], image.width());
    const texel_detail::axis_t y = texel_detail::repeating_axis(uv[1], image.height());
    const auto luminance = [&image](std::uint64_t column, std::uint64_t row) {
        vector4_t c;
        _mm_store_ps(&c.x, decode_texel(image.pixels()[row * image.width() + column]));
        return rgb_luminance(c);
    };
    const float l00 = luminance(x.i0, y.i0);
    // For a width of 4, a scale of 1 and luminances 0.2 and 0.6, a is (0.6 - 0.2) * 0.25 = 0.1.
    // The inverse sizes come from install, which sets them along with the image.
    const float a = (luminance(x.i1, y.i0) - l00) * inv_width_ * scale;
    const float b = (luminance(x.i0, y.i1) - l00) * inv_height_ * scale;
    // The chain rule turns slopes along the texture's axes into slopes along the surface's. A
    // mapping that repeats the texture twice along u has d_du = (2, 0), so the first component
    // becomes 2a.
    return gradient_t{{a * d_du[0] + b * d_du[1], a * d_dv[0] + b * d_dv[1]}};
}

// Read linearly whatever the gamma: 2c - 1 per lane, neither normalised nor scaled.
template <class Pixel>
vector4_t image_texture_imp_t<Pixel>::normal(const surface_hit_t& hit, const render_context_t&) const
{
    // Stored values 0, 0.5 and 1 become -1, 0 and 1. Unlike filtered_texel, bilinear_texel is
    // given no gamma, which would bend the directions.
    const point_2d_t uv = mapped(hit);
    const __m128 c = bilinear_texel(*image_, uv[0], uv[1], texel_addressing::planar);
    vector4_t result;
    _mm_store_ps(&result.x, _mm_sub_ps(_mm_add_ps(c, c), _mm_set1_ps(1.0f)));
    return result;
}

template <class Pixel>
float image_texture_imp_t<Pixel>::evaluate(const point_2d_t& point, const render_context_t& context) const
{
    const float scale = spectral_luminance(scale_illuminant(context), context);
    const point_2d_t uv = mapped(point);
    return scale * rgb_luminance(filtered_texel(*image_, gamma_, uv[0], uv[1], texel_addressing::planar));
}

template <class Pixel>
spectral_value_t image_texture_imp_t<Pixel>::planar_illuminant(const point_2d_t& point,
                                                               const render_context_t& context) const
{
    const point_2d_t uv = mapped(point);
    const vector4_t c = filtered_texel(*image_, gamma_, uv[0], uv[1], texel_addressing::planar);
    return scale_reflectance(context) * rgb_to_spectrum_basis2(context, c.x, c.y, c.z);
}

template <class Pixel>
spectral_value_t image_texture_imp_t<Pixel>::planar_reflectance(const point_2d_t& point,
                                                                const render_context_t& context) const
{
    const point_2d_t uv = mapped(point);
    const vector4_t c = filtered_texel(*image_, gamma_, uv[0], uv[1], texel_addressing::planar);
    return scale_reflectance(context) * rgb_to_spectrum_basis1(context, c.x, c.y, c.z);
}

// The point is used as it is: the mapping plug has no part here, and the latlong addressing is the
// one distribution_latlong_ is built with.
template <class Pixel>
spectral_value_t image_texture_imp_t<Pixel>::latlong_illuminant(const latlong_point_t& point,
                                                                const render_context_t& context) const
{
    const vector4_t c = filtered_texel(*image_, gamma_, point[0], point[1], texel_addressing::latlong);
    return scale_reflectance(context) * rgb_to_spectrum_basis2(context, c.x, c.y, c.z);
}

template <class Pixel>
spectral_value_t image_texture_imp_t<Pixel>::latlong_reflectance(const latlong_point_t& point,
                                                                 const render_context_t& context) const
{
    const vector4_t c = filtered_texel(*image_, gamma_, point[0], point[1], texel_addressing::latlong);
    return scale_reflectance(context) * rgb_to_spectrum_basis1(context, c.x, c.y, c.z);
}

// Gives the texel after mapping and gamma but without the scale plug, whose evaluation needs a
// render context that this call does not receive.
template <class Pixel>
vector4_t image_texture_imp_t<Pixel>::color(const point_2d_t& point) const
{
    const point_2d_t uv = mapped(point);
    return filtered_texel(*image_, gamma_, uv[0], uv[1], texel_addressing::planar);
}

// --- sampling ------------------------------------------------------------------------------------------

namespace {

// The interfaces are answered only once their table exists; without one the square is sampled uniformly.
sample_2d_t sample_table(const regular_distribution_2d* table, const point_2d_t& uniform)
{
    // A uniform draw over the unit square has density 1, the value table_pdf returns without a
    // table. The two have to agree, or estimates that divide by the density would be biased.
    if (!table)
        return sample_2d_t{uniform, 1.0f};
    const distribution_sample_2d_t s = sample_distribution_2d(*table, uniform[0], uniform[1]);
    return sample_2d_t{point_2d_t{{s.u, s.v}}, s.pdf};
}

float table_pdf(const regular_distribution_2d* table, const point_2d_t& point)
{
    return table ? pdf_distribution_2d(*table, point[0], point[1]) : 1.0f;
}

} // namespace

template <class Pixel>
sample_2d_t image_texture_imp_t<Pixel>::planar_sample(const point_2d_t& uniform) const
{
    return sample_table(distribution_2d_.get(), uniform);
}

template <class Pixel>
float image_texture_imp_t<Pixel>::planar_pdf(const point_2d_t& point) const
{
    return table_pdf(distribution_2d_.get(), point);
}

template <class Pixel>
sample_2d_t image_texture_imp_t<Pixel>::latlong_sample(const point_2d_t& uniform) const
{
    return sample_table(distribution_latlong_.get(), uniform);
}

template <class Pixel>
float image_texture_imp_t<Pixel>::latlong_pdf(const latlong_point_t& point) const
{
    return table_pdf(distribution_latlong_.get(), point);
}

// --- pixels and sharing --------------------------------------------------------------------------------

template <class Pixel>
void image_texture_imp_t<Pixel>::get_float_rgb(float* rgb)
{
    // The caller's buffer must hold 3 * width * height floats; pixel 2 lands in rgb[6] to rgb[8].
    // Neither gamma_ nor the scale plug is applied.
    const store_t& image = *image_;
    const std::uint64_t count = image.width() * image.height();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Image::rgb_t c = pixel_format<Pixel>::to_rgb(image.pixels()[i]);
        rgb[3 * i] = c[0];
        rgb[3 * i + 1] = c[1];
        rgb[3 * i + 2] = c[2];
    }
}

template <class Pixel>
void image_texture_imp_t<Pixel>::set_compression_mode(std::int32_t mode)
{
    // A request for JPEG on a format that does not take it is dropped without an error, and the
    // earlier mode stays in force. The mode matters when write_fields stores the pixels; those in
    // memory do not change.
    if (mode == compression_jpeg && !format_t::takes_jpeg_mode)
        return;
    compression_mode_ = mode;
}

// Does the table builds, which can throw, before install changes the node: on failure the pixels,
// gamma and tables are all still the old ones. A table is rebuilt just where the node already has
// one; otherwise find_interface builds it on demand.
template <class Pixel>
typename image_texture_imp_t<Pixel>::pixels_state_t image_texture_imp_t<Pixel>::prepare(store_ref_t<store_t> image,
                                                                                        float gamma) const
{
    pixels_state_t state{std::move(image), gamma, nullptr, nullptr};
    if (distribution_2d_)
        state.table_2d = build_importance_table(*state.image, gamma, texel_addressing::planar);
    if (distribution_latlong_)
        state.table_latlong = build_importance_table(*state.image, gamma, texel_addressing::latlong);
    return state;
}

// Commits what prepare returned. Image, gamma, texel sizes and tables have to change together, or
// sampling would follow one picture and lookups another. An empty table pointer means the node had
// none when prepare ran, so no stale table is left.
template <class Pixel>
void image_texture_imp_t<Pixel>::install(pixels_state_t&& state)
{
    image_ = std::move(state.image);
    gamma_ = state.gamma;
    // no pixels, no texel size: the gradient reads none then
    inv_width_ = image_->width() ? 1.0f / static_cast<float>(image_->width()) : 0.0f;
    inv_height_ = image_->height() ? 1.0f / static_cast<float>(image_->height()) : 0.0f;
    if (state.table_2d)
        distribution_2d_ = std::move(state.table_2d);
    if (state.table_latlong)
        distribution_latlong_ = std::move(state.table_latlong);
}

template <class Pixel>
void image_texture_imp_t<Pixel>::set_data(std::uint32_t width, std::uint32_t height, const channel_t* pixels,
                                          float gamma)
{
    // lookups raise the texels to this power: NaN, 0, a negative or an infinite gamma reads NaN, flat or
    // infinite texels
    if (!(gamma > 0.0f && gamma <= std::numeric_limits<float>::max()))
        throw std::runtime_error("an image texture's gamma must be a positive finite number, not " +
                                 std::to_string(gamma));
    constexpr std::size_t bytes = pixel_format<Pixel>::stored_bytes;
    const std::size_t size = Image::block_size(width, height, bytes);
    // A new store is filled instead of the old one, which textures that called share_with may
    // still hold. They keep the old pixels, and write_fields notices that the stores differ.
    store_ref_t<store_t> image(new store_t(width, height));
    const auto* packed = reinterpret_cast<const unsigned char*>(pixels);
    Pixel* target = image->pixels();
    for (std::size_t i = 0, n = size / bytes; i < n; ++i)
        target[i] = pixel_format<Pixel>::unpack(packed + i * bytes);
    install(prepare(std::move(image), gamma));
    // The pixels are this node's own now: a reference left behind would save the other texture's instead.
    shared_texture_ = nullptr;
}

// The reverse of set_data: the buffer must have room for width * height * stored_bytes bytes and
// receives the pixels packed without row padding, gamma not applied.
template <class Pixel>
void image_texture_imp_t<Pixel>::get_data(channel_t* pixels)
{
    constexpr std::size_t bytes = pixel_format<Pixel>::stored_bytes;
    const store_t& image = *image_;
    auto* packed = reinterpret_cast<unsigned char*>(pixels);
    const std::uint64_t count = image.width() * image.height();
    for (std::uint64_t i = 0; i < count; ++i)
        pixel_format<Pixel>::pack(image.pixels()[i], packed + i * bytes);
}

template <class Pixel>
const image_texture_imp_t<Pixel>* image_texture_imp_t<Pixel>::shared_imp() const
{
    return dynamic_cast<const image_texture_imp_t*>(shared_texture_.get());
}

// When B already shares A, A.share_with(B) walks from B to A, finds this node and throws. Both
// share_with and read_fields come through here before they set shared_texture_, which keeps the
// chains free of loops and lets the walk end.
template <class Pixel>
image_texture_imp_t<Pixel>* image_texture_imp_t<Pixel>::sharing_target(
    const iface::iptr<api::i_image_texture_t>& other) const
{
    auto* that = dynamic_cast<image_texture_imp_t*>(other.get());
    if (!that)
        throw std::runtime_error(different_formats);
    // A texture that shares is saved as a reference only: a chain that came back here would save no pixels.
    for (const image_texture_imp_t* link = that; link; link = link->shared_imp())
        if (link == this)
            throw std::runtime_error(that == this ? "Can't share texture with itself"
                                                  : "Can't share texture with one that shares this texture's pixels");
    return that;
}

// Takes over the other texture's store, not a copy, while gamma stays this node's own. The
// reference is set last, so a throw from sharing_target or prepare leaves the former sharing in
// place.
template <class Pixel>
void image_texture_imp_t<Pixel>::share_with(const iface::iptr<api::i_image_texture_t>& other)
{
    image_texture_imp_t* that = sharing_target(other);
    install(prepare(that->image_, gamma_));
    shared_texture_ = other;
}

// Keeps each plug's source as the interfaces the lookups call. The mapping plug accepts two kinds
// of mapping, so both are asked for; mapped(hit) and gradient use surface_mapping_ and fall back
// to the hit's coordinates when it is null.
template <class Pixel>
void image_texture_imp_t<Pixel>::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    case scale_plug:
        scale_spectrum_ = this->template source_as<i_spectrum_t>(scale_plug);
        break;
    case mapping_plug:
        mapping_2d_ = this->template source_as<i_2d_mapping_t>(mapping_plug);
        surface_mapping_ = this->template source_as<i_surface_2d_mapping_t>(mapping_plug);
        break;
    default:
        break;
    }
}

// --- stored body ---------------------------------------------------------------------------------------

template <class Pixel>
void image_texture_imp_t<Pixel>::write_fields(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::write_value(serializer, compression_mode_);
    iface::write_value(serializer, reserved0_);
    iface::write_value(serializer, reserved1_);
    iface::write_value(serializer, gamma_);
    iface::write_value(serializer, std::int32_t(1));
    // A reference stands for the pixels only while they are still the referenced texture's: once that one
    // took new pixels, this node saves its own.
    const image_texture_imp_t* that = shared_imp();
    // If B shares A and A.set_data then gives A a new store, the pointers differ, and B writes a
    // null reference followed by its own pixels.
    if (that && that->image_.get() == image_.get()) {
        auto serializable = iface::query<iface::i_serializable_t>(shared_texture_);
        if (!serializable)
            throw std::runtime_error("object is not serializable");
        serializer->write_object(serializable);
        return;
    }
    // The null object tells read_fields that a pixel block follows. Its encoding is the mode
    // written as the first field, so the reader knows it in time.
    serializer->write_object(nullptr);
    image_->write(serializer, compression_mode_);
}

// Everything is read into locals and put into the node at the end, so a stream that throws midway
// leaves the texture as it was. Below 1.0.1 the body is a raw pixel block alone; from 1.0.1 the
// mode, two reserved values and a constant precede it; from 1.1.5 gamma and the reference are
// there too.
template <class Pixel>
void image_texture_imp_t<Pixel>::read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t)
{
    const std::int32_t version = serializer->version();
    // The mode set here is for later saves: the oldest bodies are read as raw but written back as
    // zlib.
    std::int32_t mode = compression_zlib, reserved0 = 0, reserved1 = 0;
    float gamma = 1.0f;
    iface::iptr<api::i_image_texture_t> shared;
    store_ref_t<store_t> image;
    if (version < version_with_mode) {
        image = store_ref_t<store_t>(new store_t());
        image->read(serializer, compression_raw);
    } else {
        mode = iface::read_value<std::int32_t>(serializer);
        reserved0 = iface::read_value<std::int32_t>(serializer);
        reserved1 = iface::read_value<std::int32_t>(serializer);
        // The version is tested twice because gamma comes before the constant and the reference
        // after it. The constant is read and dropped, just to move the stream on.
        if (version >= version_with_sharing)
            gamma = iface::read_value<float>(serializer);
        iface::read_value<std::int32_t>(serializer);
        if (version >= version_with_sharing) {
            iface::iptr<iface::i_serializable_t> object;
            serializer->read_object(object);
            if (object) {
                shared = iface::query<api::i_image_texture_t>(object);
                if (!shared)
                    throw std::runtime_error("the texture's shared pixels refer to an object that is no image texture");
                // A nested texture that shares this one would close a loop, which sharing_target
                // turns into an exception.
                image = sharing_target(shared)->image_;
            }
        }
        if (!shared) {
            image = store_ref_t<store_t>(new store_t());
            image->read(serializer, mode);
        }
    }
    install(prepare(std::move(image), gamma));
    compression_mode_ = mode;
    reserved0_ = reserved0;
    reserved1_ = reserved1;
    // Also clears a former reference when the stream holds none; otherwise sharing_target would
    // still walk to the old texture.
    shared_texture_ = shared;
}

// The member definitions are in this source, so other sources can link just with the formats
// instantiated here. A further format needs a line in this list and one among the registrations
// below.
template class image_texture_imp_t<gray8_pixel_t>;
template class image_texture_imp_t<gray16_pixel_t>;
template class image_texture_imp_t<rgb8_pixel_t>;
template class image_texture_imp_t<rgb16_pixel_t>;
template class image_texture_imp_t<rgbe8_pixel_t>;
template class image_texture_imp_t<rgb16f_pixel_t>;
template class image_texture_imp_t<rgb32f_pixel_t>;

// Each format registers under its own class id, so the id in a stream selects the pixel type that
// read_fields fills.
QUORVEL_NODE_CLASS(node_class_of<image_texture_gray8_t>());
QUORVEL_NODE_CLASS(node_class_of<image_texture_gray16_t>());
QUORVEL_NODE_CLASS(node_class_of<image_texture_rgb8_t>());
QUORVEL_NODE_CLASS(node_class_of<image_texture_rgb16_t>());
QUORVEL_NODE_CLASS(node_class_of<image_texture_rgbe8_t>());
QUORVEL_NODE_CLASS(node_class_of<image_texture_rgb16f_t>());
QUORVEL_NODE_CLASS(node_class_of<image_texture_rgb32f_t>());

} // namespace quorvel
