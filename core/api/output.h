// The application's view of render outputs: update callbacks, images with a size and pixel format that hand
// out regions of themselves, lists of named outputs, and regions that fill a caller's buffer.
#pragma once

#include <cstdint>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/function.hpp>
#include <boost/unordered_map.hpp>

#include "core/api/ids.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel::api {

// Channel type codes of images and regions.
enum channel_type_t : std::int32_t { channel_float32 = 0, channel_uint8 = 1, channel_none = 2 };
// Pixel layout codes of images and regions.
enum pixel_layout_t : std::int32_t { layout_gray = 0, layout_rgb = 1, layout_rgba = 2, layout_none = 3 };

struct i_output_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_output_t;

    // 0 is the only kind the core sends; any other kind is an unconditional update.
    enum UpdateType : std::int32_t { pass_finished = 0 };
    using update_callback_t = boost::function<void(UpdateType, const boost::posix_time::ptime&)>;

    // The smallest id not in use. Once `remove_update_callback` returns, the callback is not called again: a
    // removal on another thread waits for a delivery that is running. Callbacks run on the thread that
    // delivers (a renderer's render thread), one delivery at a time, with no lock of the output held: a
    // callback may take locks of its own (a toolkit's event queue's) without nesting them inside the
    // output's, as long as the thread that removes it holds none of them while it removes. A renderer's
    // output calls back inside the render thread's pass: the callback may call what a progress callback may
    // (renderer.h), its own region fills among them, and may end the process.
    virtual std::int32_t add_update_callback(update_callback_t callback) = 0;
    // Negative ids and ids not in use are ignored.
    virtual void remove_update_callback(std::int32_t id) = 0;
};

struct i_output_image_region_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_output_image_region_t;

    virtual sml::int2 get_origin() = 0;
    virtual sml::int2 get_image_size() = 0;
    virtual sml::int2 get_size() = 0;
    // Writes the region's pixels into `buffer` (rows `row_stride` bytes apart) in the asked channel type and
    // layout, colour channels of colour sources raised to `gamma`. Codes outside the tables write nothing.
    virtual void get_pixels(std::int32_t channel_type, std::int32_t pixel_layout, std::int32_t row_stride,
                            void* buffer, float gamma) = 0;
};

struct i_output_image_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_output_image_t;

    virtual sml::int2 get_size() = 0;
    virtual std::int32_t get_channel_type() = 0;
    virtual std::int32_t get_pixel_layout() = 0;
    // A region of `size` pixels at `origin` of an image of `image_size` (callers pass (0, 0) and the image's
    // own size twice). Throws std::invalid_argument for a rectangle that does not lie inside `image_size` or
    // an image beyond the size limit; some images give no region (null) while they have no input.
    virtual iface::iptr<i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                               const sml::int2& size) = 0;
};

// A renderer's outputs are those its set-up made last. A set-up makes new ones, listed under the old names in
// place of the old objects, after a change of the renderer's "resolution", "integrator", "filter" or
// "outputs" plug and after a pixel cap that changes the image's size; every other set-up (a change of the
// scene, the camera, the sampler, the background or the render mode, a cap that leaves the size as it is)
// keeps the outputs, and with them their update callbacks. A replaced output is called back no more. A host
// that keeps an output and its update callback binds again from an observer of the renderer node (node.h),
// which runs at the end of each set-up once the new outputs are listed: it reads get_outputs() there and,
// where a name lists another object than the one it holds, removes its callback from the old output and
// adds it to the new one.
struct i_output_list_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_output_list_t;

    using output_list_t = boost::unordered_map<std::string, iface::iptr<i_output_t>>;
    virtual output_list_t get_outputs() = 0;
};

} // namespace quorvel::api
