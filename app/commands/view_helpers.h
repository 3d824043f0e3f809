// The value nodes behind cameras, transforms and renderers: a camera's look-at vectors, a transform's
// scale, rotation and translation, and a renderer's image size with its camera's aspect ratio. Nothing
// here makes a command: callers that want undo build value-change commands on the nodes found.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/GraphEditor/interfaces.h"
#include "core/api/values.h"
#include "object_model/commands.h"
#include "object_model/unknown.h"

namespace dorevezuvi {

// Minimum x, y, z, then maximum x, y, z; empty is +infinity / -infinity in every axis.
using bbox_t = std::array<float, 6>;

void bbox_reset(bbox_t& box);
// A comparison with NaN keeps the box's own value.
void bbox_extend(bbox_t& box, const bbox_t& other);
std::array<float, 3> bbox_size(const bbox_t& box);
std::array<float, 3> bbox_center(const bbox_t& box);

// From a renderer ("camera" first) or a camera, through its "transform" to the "eye", "target" and "up"
// value nodes. Every plug on the way must have exactly one connection; false otherwise, with the outputs
// already found kept.
bool get_camera_lookat(const iface::iptr<iface::i_unknown_t>& object, iface::iptr<quorvel::api::i_float3_t>& eye,
                       iface::iptr<quorvel::api::i_float3_t>& target, iface::iptr<quorvel::api::i_float3_t>& up);
// From a node's "transform" to its "scale", "rotation" and "translation" value nodes, with the same rule.
bool get_transform_srt(const iface::iptr<iface::i_unknown_t>& node, iface::iptr<quorvel::api::i_float3_t>& scale,
                       iface::iptr<quorvel::api::i_float3_t>& rotation,
                       iface::iptr<quorvel::api::i_float3_t>& translation);

// Reads the renderer's "resolution" and its camera's "aspect_ratio"; an absent or unconnected plug leaves
// its output as it was.
bool get_render_resolution(const iface::iptr<iface::i_unknown_t>& renderer, std::array<std::int32_t, 2>& resolution,
                           float& aspect_ratio);
// The value nodes a helper below wrote, for a caller that tells the panels (and marks the project changed).
using written_nodes_t = std::vector<iface::iptr<iface::i_unknown_t>>;

// Tells the controller's handler `events` (none: nothing) that the value nodes in `written` were written
// directly, with no undo step: the handler marks the project modified, as after any edit, and sends every
// panel each node's node-changed event, so that the panels show the new values.
void announce_writes_without_undo(iface::i_event_handler_t* events, const written_nodes_t& written);

// Writes the camera's aspect ratio (width / height), then the resolution. A width or height below 1 would
// give an infinite or negative aspect: such a size is refused (false) and nothing is written.
bool set_render_resolution(const iface::iptr<iface::i_unknown_t>& renderer, const std::array<std::int32_t, 2>& resolution,
                           written_nodes_t* written = nullptr);

// Frames the renderer's camera on `items` (the whole scene when they hold no instance): instances reached
// through a selected material count with that material's faces only, other selected instances whole,
// containers searched. Writes the camera's window plugs it has and its look-at vectors; true when the
// camera was changed.
bool zoom_extents(const iface::iptr<iface::i_unknown_t>& renderer, const GraphEditor::item_set& items,
                  written_nodes_t* written = nullptr);

} // namespace dorevezuvi
