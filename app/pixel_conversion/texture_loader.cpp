/*
 * Turns an image file into a texture node: it reads the picture, picks a texture class by pixel
 * kind, makes the node and then converts the pixels and passes them to it. The switch over the
 * kind occurs twice, first for the class and then for the pixel interface, and the two must agree,
 * or fill finds no interface and throws. Reading and size checks come before the node is made, so
 * those failures create nothing, while conversion errors arise when the node already exists.
 */
#include "app/pixel_conversion/texture_loader.h"

#include <strings.h>
#include <stdexcept>
#include <vector>

#include "app/commands/node_helpers.h"
#include "app/image_io/read_image_file.h"
#include "app/pixel_conversion/texture_pixels.h"
#include "core/api/ids.h"
#include "core/api/image_texture.h"
#include "image_files/stream_failure.h"

namespace gil = boost::gil;
namespace api = quorvel::api;
using image_files::image_kind;

namespace {

// Converts into the buffer and hands it to the node through the format's pixel interface.
template <typename Interface, typename Pixel, typename Channel>
void fill(const iface::iptr<iface::i_unknown_t>& node, const std::shared_ptr<any_image>& picture, float gamma,
          bool alpha_picture)
{
    const std::size_t pixels = std::size_t(picture->width()) * std::size_t(picture->height());
    std::vector<Pixel> buffer(pixels);
    // only the 8- and 16-bit RGB textures have an alpha form
    bool converted = false;
    // Decided at compile time, so that alpha_to_texture_pixels is instantiated for these two pixel
    // types alone. For the other types the flag has no effect.
    if constexpr (std::is_same_v<Pixel, gil::rgb8_pixel_t> || std::is_same_v<Pixel, gil::rgb16_pixel_t>) {
        if (alpha_picture) {
            alpha_to_texture_pixels<Pixel>(picture, buffer.data());
            converted = true;
        }
    }
    if (!converted)
        image_to_texture_pixels<Pixel>(picture, buffer.data());
    const auto pixel_interface = iface::query<Interface>(node);
    if (!pixel_interface)
        throw std::runtime_error("load_image_texture: the node has no pixel interface of its format");
    // The pixels are passed without a stride, as packed rows. The buffer is freed when fill
    // returns, so the pointer is good only during this call. The loader has already bounded both
    // sizes, so the narrowing casts lose nothing.
    pixel_interface->set_data(static_cast<std::uint32_t>(picture->width()), static_cast<std::uint32_t>(picture->height()),
                              reinterpret_cast<const Channel*>(buffer.data()), gamma);
}

// Judges by the name alone and ignores case: photo.JPG counts, photo.jpg.png does not, and the
// content is not looked at.
bool is_jpeg(const std::filesystem::path& path)
{
    const std::string extension = path.filename().extension().string();
    return strcasecmp(extension.c_str(), ".jpg") == 0 || strcasecmp(extension.c_str(), ".jpeg") == 0;
}

}  // namespace

// Returns the graph node, not the bare texture. The position is only read, although it is taken by
// non-const reference. A null controller is accepted as an argument but ends in the exception for
// a missing class registry.
iface::iptr<iface::i_unknown_t> load_image_texture(const std::filesystem::path& path,
                                                   dorevezuvi::command_host_t* controller,
                                                   std::pair<float, float>& position,
                                                   const iface::iptr<iface::i_unknown_t>& parent, bool alpha)
{
    // Only the last extension is removed, so wood.v2.png names the node wood.v2.
    const std::string name = path.stem().u8string();
    const std::string utf8_path = path.u8string();
    float gamma = 1.0f;
    std::shared_ptr<any_image> picture;
    read_image_file(utf8_path, picture, gamma);
    // a refused IES file returns without a picture: no node is made for it
    if (!picture)
        image_files::throw_stream_failure("load_image_texture: the file holds no picture: " + utf8_path);
    if (picture->width() > INT32_MAX || picture->height() > INT32_MAX)
        image_files::throw_stream_failure("load_image_texture: the picture is too large: " + utf8_path);
    const image_kind kind = image_files::kind_of(*picture);
    // A request for alpha is honoured only for 8- and 16-bit RGBA pictures; others are quietly
    // loaded as colour. The kind is tested as well as the count because the fourth channel of an
    // RGBE pixel is an exponent, not coverage.
    const bool alpha_picture = alpha && image_files::channel_count(*picture) == 4 &&
                               (kind == image_kind::rgba8 || kind == image_kind::rgba16);
    // an alpha picture is coverage, not colour: it is linear whatever the file's encoding
    const float node_gamma = alpha_picture ? 1.0f : gamma;

    iface::guid_t clsid;
    // RGBA pictures share the class of their RGB kind. Kinds that are not listed, such as float
    // ones, become 32-bit float RGB.
    switch (kind) {
    case image_kind::gray8: clsid = api::clsids::ImageTextureGray8; break;
    case image_kind::rgbe8: clsid = api::clsids::ImageTextureRGBE8; break;
    case image_kind::rgb8:
    case image_kind::rgba8: clsid = api::clsids::ImageTextureRGB8; break;
    case image_kind::gray16: clsid = api::clsids::ImageTextureGray16; break;
    case image_kind::rgb16:
    case image_kind::rgba16: clsid = api::clsids::ImageTextureRGB16; break;
    default: clsid = api::clsids::ImageTextureRGB32F; break;
    }
    // Without a controller the factory stays empty, so both cases meet in the one check below.
    const auto factory = controller ? controller->object_factory() : iface::iptr<iface::i_object_factory_t>();
    if (!factory)
        throw std::runtime_error("load_image_texture: no class registry");
    // the node-graph item that wraps the new texture; the texture's interfaces are reached through it
    iface::iptr<iface::i_unknown_t> node = dorevezuvi::make_graph_node(
        parent, factory, clsid, name, dorevezuvi::vector2f{{position.first, position.second}});
    if (!node)
        throw std::runtime_error("load_image_texture: the node could not be made");

    // Each case has to name the interface and pixel type that belong to the class chosen above,
    // and the channel type has to match that pixel's storage.
    switch (kind) {
    case image_kind::gray8:
        fill<api::i_image_texture_gray8_t, gil::gray8_pixel_t, std::uint8_t>(node, picture, node_gamma, false);
        break;
    case image_kind::rgbe8:
        fill<api::i_image_texture_rgbe8_t, gil::rgbe8_pixel_t, std::uint8_t>(node, picture, node_gamma, false);
        break;
    case image_kind::rgb8:
    case image_kind::rgba8:
        fill<api::i_image_texture_rgb8_t, gil::rgb8_pixel_t, std::uint8_t>(node, picture, node_gamma, alpha_picture);
        // Applies to 8-bit colour only: a grey JPEG takes the gray8 branch and keeps the
        // compression mode its node was made with.
        if (is_jpeg(path)) {
            const auto texture = iface::query<api::i_image_texture_t>(node);
            if (!texture)
                throw std::runtime_error("load_image_texture: the node is no image texture");
            texture->set_compression_mode(3);
        }
        break;
    case image_kind::gray16:
        fill<api::i_image_texture_gray16_t, gil::gray16_pixel_t, std::uint16_t>(node, picture, node_gamma, false);
        break;
    case image_kind::rgb16:
    case image_kind::rgba16:
        fill<api::i_image_texture_rgb16_t, gil::rgb16_pixel_t, std::uint16_t>(node, picture, node_gamma, alpha_picture);
        break;
    default:
        // Must cover the same kinds as the default of the first switch. A kind that gets its own
        // class there needs its own case here too.
        fill<api::i_image_texture_rgb32f_t, gil::rgb32f_pixel_t, float>(node, picture, node_gamma, false);
        break;
    }
    return node;
}
