// Feeds arbitrary bytes to the image-texture reader, as the body of a texture of any pixel format read at
// any stream version, or as a whole object stream through the core's registry (nested textures and
// references back to them): every outcome must be textures or an exception. Every texture read must write
// and read back to the same pixels (JPEG blocks: the same size), and survive lookups and table builds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/framework/object_factory.h"
#include "core/scene/hit.h"
#include "core/textures/image_texture.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"

namespace {

using namespace quorvel;

// The stream versions at which the body's layout changes, one on each side, and the version written now.
constexpr std::int32_t versions[] = {0x10000, 0x10001, 0x10104, 0x10105, 0x10204};
constexpr std::size_t version_count = sizeof versions / sizeof versions[0];
constexpr std::int32_t written_version = 0x10204;

const iface::guid_t* const texture_classes[] = {
    &api::clsids::ImageTextureGray8, &api::clsids::ImageTextureGray16, &api::clsids::ImageTextureRGB8,
    &api::clsids::ImageTextureRGB16, &api::clsids::ImageTextureRGBE8,  &api::clsids::ImageTextureRGB16F,
    &api::clsids::ImageTextureRGB32F};
constexpr std::size_t class_count = sizeof texture_classes / sizeof texture_classes[0];

// The node body of a node without plugs: version 1.0.2, no plugs, no dependents, dirty.
const std::string node_body("\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00", 20);

iface::iptr<iface::i_object_factory_t> registry()
{
    static const iface::iptr<iface::i_object_factory_t> factory = [] {
        auto made = iface::make_basic_factory();
        register_node_classes(*made, node_classes());
        return made;
    }();
    return factory;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool is_texture_class(const char* id)
{
    for (const iface::guid_t* clsid : texture_classes)
        if (std::memcmp(id, clsid->data, 16) == 0)
            return true;
    return false;
}

// What a texture shows: its size, its mode, and its pixels as the per-format interface hands them out.
struct pixels_t {
    std::uint32_t width = 0, height = 0;
    std::int32_t mode = 0;
    std::vector<unsigned char> bytes;
};

template <class Pixel>
bool pixels_of(const iface::iptr<iface::i_serializable_t>& object, pixels_t& out)
{
    auto pixels = iface::query<typename texture_format<Pixel>::pixels_interface>(object);
    if (!pixels)
        return false;
    const auto& imp = dynamic_cast<const image_texture_imp_t<Pixel>&>(*pixels);
    out.width = static_cast<std::uint32_t>(imp.image().width());
    out.height = static_cast<std::uint32_t>(imp.image().height());
    out.mode = imp.compression_mode();
    out.bytes.assign(std::size_t(out.width) * out.height * pixel_format<Pixel>::stored_bytes, 0);
    pixels->get_data(reinterpret_cast<typename image_texture_imp_t<Pixel>::channel_t*>(out.bytes.data()));
    return true;
}

bool pixels_of(const iface::iptr<iface::i_serializable_t>& object, pixels_t& out)
{
    return pixels_of<gray8_pixel_t>(object, out) || pixels_of<gray16_pixel_t>(object, out) ||
           pixels_of<rgb8_pixel_t>(object, out) || pixels_of<rgb16_pixel_t>(object, out) ||
           pixels_of<rgbe8_pixel_t>(object, out) || pixels_of<rgb16f_pixel_t>(object, out) ||
           pixels_of<rgb32f_pixel_t>(object, out);
}

// Every lookup and both tables, at points inside, on the edges of and outside the unit square.
void look_up(const iface::iptr<iface::i_serializable_t>& object)
{
    auto node = iface::query<api::i_node1_t>(object);
    check(bool(node));
    node->update(nullptr, false);
    render_context_t context(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    const point_2d_t points[] = {{0.0f, 0.0f}, {0.37f, 0.81f}, {1.0f, 1.0f}, {-2.5f, 7.25f}, {NAN, 0.5f}};
    surface_hit_t hit;
    reset_hit(hit);
    hit.dPdu = {1.0f, 0.0f, 0.0f, 0.0f};
    hit.dPdv = {0.0f, 1.0f, 0.0f, 0.0f};
    for (const point_2d_t& point : points) {
        iface::query<i_2d_rgb_color_t>(object)->color(point);
        iface::query<i_2d_numeric_t>(object)->evaluate(point, context);
        iface::query<i_2d_spectrum_t>(object)->evaluate_reflectance(point, context);
        iface::query<i_latlong_spectrum_t>(object)->evaluate_illuminant(point, context);
        hit.tex_u = point[0];
        hit.tex_v = point[1];
        iface::query<i_surface_spectrum_t>(object)->evaluate_reflectance(hit, context);
        iface::query<i_surface_numeric_t>(object)->gradient(hit, context);
        iface::query<i_surface_normal_t>(object)->normal(hit, context);
    }
    // the tables are built on these queries; their draws and densities stay finite
    auto planar = iface::query<i_y_samplable_2d_t>(object);
    auto latlong = iface::query<i_y_samplable_latlong_t>(object);
    check(planar && latlong);
    const point_2d_t uniforms[] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {0.99999994f, 0.99999994f}};
    for (const point_2d_t& u : uniforms) {
        const sample_2d_t a = planar->sample(u);
        check(std::isfinite(a.pdf) && a.pdf >= 0.0f && std::isfinite(planar->pdf(a.point)));
        const sample_2d_t b = latlong->sample(u);
        check(std::isfinite(b.pdf) && b.pdf >= 0.0f && std::isfinite(latlong->pdf(b.point)));
    }
}

void check_textures(const std::vector<iface::iptr<iface::i_serializable_t>>& read)
{
    std::vector<pixels_t> before(read.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        check(pixels_of(read[i], before[i]));

    // written at today's layout, with sharing intact, and read back
    auto bytes = std::make_shared<std::stringstream>();
    auto writer = iface::make_writer(bytes, written_version);
    for (const auto& object : read)
        writer->write_object(object);
    auto reader = iface::make_reader(bytes, registry(), written_version);
    for (std::size_t i = 0; i < read.size(); ++i) {
        iface::iptr<iface::i_serializable_t> again;
        reader->read_object(again);
        pixels_t after;
        check(pixels_of(again, after));
        check(after.width == before[i].width && after.height == before[i].height);
        // a JPEG block comes back at its size; every other block byte for byte
        if (before[i].mode != 3)
            check(after.bytes == before[i].bytes);
    }

    for (const auto& object : read)
        look_up(object);
}

} // namespace

// The first byte: bits 0-2 pick the format (modulo 7), bits 3-5 the stream version (modulo 5), and bit 7
// whether the rest is a texture body after a fixed node body (clear) or a whole object stream (set).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const iface::guid_t& clsid = *texture_classes[(data[0] & 7) % class_count];
    const std::int32_t version = versions[((data[0] >> 3) & 7) % version_count];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string bytes;
    if (data[0] & 0x80) {
        // only streams that start with a texture: other classes have targets of their own
        if (rest.size() < 24 || !is_texture_class(rest.data() + 8))
            return 0;
        bytes = rest;
    } else {
        // a new object of index 0 and the texture's class id, then the node body
        bytes = std::string("\x02\x00\x00\x00\x00\x00\x00\x00", 8);
        bytes.append(reinterpret_cast<const char*>(clsid.data), 16);
        bytes += node_body + rest;
    }
    // up to four objects after one another, as a project holds them
    std::vector<iface::iptr<iface::i_serializable_t>> read;
    try {
        auto stream = std::make_shared<std::stringstream>(bytes);
        auto reader = iface::make_reader(stream, registry(), version);
        while (read.size() < 4 && stream->peek() != std::char_traits<char>::eof()) {
            iface::iptr<iface::i_serializable_t> object;
            reader->read_object(object);
            // an object of another class ends the run: its own target checks it
            if (!object || !iface::query<api::i_image_texture_t>(object))
                break;
            read.push_back(object);
        }
    } catch (const std::exception&) {
        return 0;
    }
    check_textures(read);
    return 0;
}
