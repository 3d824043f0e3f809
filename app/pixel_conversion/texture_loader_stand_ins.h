// The least of what the image-texture loader calls in subsystems that have not landed yet: the render
// core's image-texture interfaces, the controller's class registry and the node model's node maker.
// Each goes when its owner brings the real one; the loader's calls stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/api/ids.h"
#include "object_model/interfaces.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_image_texture_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_image_texture_t;
    // 0 raw, 2 zlib, 3 JPEG at quality 85 (8-bit RGB only)
    virtual void set_compression_mode(std::int32_t mode) = 0;
};

// One pixel interface per format: set_data copies width x height packed pixels, buffer row r becoming
// texture row r, and keeps the gamma. The tag carries the interface's id.
template <typename Channel, typename Tag>
struct i_image_texture_pixels_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = Tag::iid;
    virtual void set_data(std::int32_t width, std::int32_t height, const Channel* pixels, float gamma) = 0;
};

namespace texture_tags {
struct gray8 { static constexpr iface::guid_t iid = iids::i_image_texture_gray8_t; };
struct rgb8 { static constexpr iface::guid_t iid = iids::i_image_texture_rgb8_t; };
struct gray16 { static constexpr iface::guid_t iid = iids::i_image_texture_gray16_t; };
struct rgb16 { static constexpr iface::guid_t iid = iids::i_image_texture_rgb16_t; };
struct rgb32f { static constexpr iface::guid_t iid = iids::i_image_texture_rgb32f_t; };
struct rgbe8 { static constexpr iface::guid_t iid = iids::i_image_texture_rgbe8_t; };
}  // namespace texture_tags

using i_image_texture_gray8_t = i_image_texture_pixels_t<std::uint8_t, texture_tags::gray8>;
using i_image_texture_rgb8_t = i_image_texture_pixels_t<std::uint8_t, texture_tags::rgb8>;
using i_image_texture_gray16_t = i_image_texture_pixels_t<std::uint16_t, texture_tags::gray16>;
using i_image_texture_rgb16_t = i_image_texture_pixels_t<std::uint16_t, texture_tags::rgb16>;
using i_image_texture_rgb32f_t = i_image_texture_pixels_t<float, texture_tags::rgb32f>;
using i_image_texture_rgbe8_t = i_image_texture_pixels_t<std::uint8_t, texture_tags::rgbe8>;

}  // namespace quorvel::api

namespace dorevezuvi {

// The application controller as the loader sees it: its class registry, or empty when it holds none.
struct app_manager_t {
    virtual ~app_manager_t() = default;
    virtual iface::iptr<iface::i_object_factory_t> get_object_factory() = 0;
};

// Makes a node of the class through the factory; until the node-graph items exist, the render-core node
// stands for its item (name and position are not kept). The factory's exception passes.
iface::iptr<iface::i_unknown_t> make_graph_node(const iface::iptr<iface::i_unknown_t>& parent,
                                                const iface::iptr<iface::i_object_factory_t>& factory,
                                                const iface::guid_t& clsid, const std::string& name,
                                                std::pair<float, float>& position);

}  // namespace dorevezuvi
