// The plug metadata the attribute controls read: the ranges, slider and widget of every plug a value node
// feeds, merged into one set for the control that edits the node once for all of them.
#pragma once

#include <string>
#include <vector>

#include "app/attribute_editor/value_commits.h"
#include "core/api/node.h"
#include "object_model/any_map.h"

namespace dorevezuvi {

// The metadata maps of the plugs a node feeds, in the order of its dependents; null for a plug whose
// owner has no metadata for it. The owners are held so that the maps stay valid.
struct plug_metadata_list_t {
    std::vector<iface::iptr<quorvel::api::i_node1_t>> owners;
    std::vector<const any_map*> maps;
};
plug_metadata_list_t dependent_plug_metadata(const quorvel::api::i_node1_t& node);

// The float control's reading: the intersection of the plugs' ranges and slider ranges; a slider when
// every plug asks for "edit+slider", on the log scale when every one says "log". The first absent or
// mistyped key ends the reading with what was merged so far, and then neither test is made.
struct float_metadata_t {
    bounds_t<float> bounds{lowest_float, highest_float};
    slider_map_t slider;
    bool wants_slider = false;
};
float_metadata_t merge_float_metadata(const std::vector<const any_map*>& plugs);

// Integer controls: the largest "min" and smallest "max", per component for the vectors.
bounds_t<std::int32_t> merge_int_metadata(const std::vector<const any_map*>& plugs);
template <class Vector>
vector_bounds_t<Vector> merge_int_vector_metadata(const std::vector<const any_map*>& plugs);

// Whether every plug has "widget_type" equal to `widget` (true for no plugs); an absent or mistyped
// key on any plug answers false.
bool every_plug_is(const std::vector<const any_map*>& plugs, const std::string& widget);

// The colour control's intensity ranges. A plug whose "widget_type" is "parent" hands its place to the
// plugs its owner feeds. Every key of every examined plug is read, an absent "min" or "slider_min" as 0
// and "max" or "slider_max" as 1; no examined plug leaves [0, 1], linear.
struct rgb_metadata_t {
    bounds_t<float> bounds{0.0f, 1.0f};
    slider_map_t slider{0.0f, 1.0f, false};
};
rgb_metadata_t merge_rgb_metadata(const std::vector<const any_map*>& examined);
// The maps the colour control examines for a node, "parent" plugs replaced one level deep.
plug_metadata_list_t rgb_examined_metadata(const quorvel::api::i_node1_t& node);

} // namespace dorevezuvi
