// The finished thumbnail of a material or texture as the node browser shows it: what the standard library's
// writer stores in a library file.
#pragma once

#include <chrono>
#include <vector>

#include "object_model/unknown.h"

namespace dorevezuvi {

// The thumbnail of `node` at `size` x `size` after its last pass, as 8-bit RGB rows top to bottom (the
// browser's conversion of a delivery); empty when the node offers no thumbnails, or cannot say which pass is
// its last (it answers api::i_image_preview_t without api::i_preview_finished_t). Throws std::runtime_error
// when `pass_limit` went by without a delivery (after the request or after the delivery before), or when the
// thumbnail has not finished within `limit` of the request however regularly its passes came: a busy machine
// takes its time over every pass, and a thumbnail whose passes keep coming is waited for, up to `limit`.
std::vector<unsigned char> finished_preview_rgb(const iface::iptr<iface::i_unknown_t>& node, int size,
                                                std::chrono::milliseconds pass_limit = std::chrono::minutes(5),
                                                std::chrono::milliseconds limit = std::chrono::minutes(20));

} // namespace dorevezuvi
