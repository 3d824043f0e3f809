// Merging plug metadata for the attribute controls.
#include "app/attribute_editor/plug_metadata.h"

#include <algorithm>

#include <boost/any.hpp>

namespace dorevezuvi {

namespace {

// Collects the metadata maps of the plugs that a value node feeds and merges them into one range
// or answer for the control. The list builders go through append_plug, and the merge functions
// then read the collected pointers without owning anything, so the list holding the owners must
// outlive the merge. The float and integer merges stop at the first key they can't read, while the
// colour merge puts a default in its place and goes on; this empty map stands in there for a null
// entry.
const any_map empty_map;

// Looks a key up with exactly the type T; nothing when it is absent or of another type.
template <class T>
const T* find_key(const any_map& map, const char* key)
{
    const auto it = map.find(key);
    // Given a pointer, any_cast answers null on a type mismatch instead of throwing, so a double
    // stored under "min" counts as absent to a float lookup.
    return it == map.end() ? nullptr : boost::any_cast<T>(&it->second);
}

// Adds one map entry for the plug, null when it has no owner or the owner has no metadata for it.
// The owner entry is added only when there is an owner, so the two vectors need not line up by
// index.
void append_plug(plug_metadata_list_t& list, quorvel::api::i_plug1_t& plug)
{
    auto owner = plug.owner();
    const any_map* map = nullptr;
    if (owner) {
        try {
            map = &owner->plug_info(plug.name());
        } catch (const iface::key_not_found&) {
            map = nullptr;
        }
        list.owners.push_back(owner);
    }
    list.maps.push_back(map);
}

} // namespace

plug_metadata_list_t dependent_plug_metadata(const quorvel::api::i_node1_t& node)
{
    plug_metadata_list_t list;
    for (quorvel::api::i_plug1_t* plug : node.dependents())
        append_plug(list, *plug);
    return list;
}

float_metadata_t merge_float_metadata(const std::vector<const any_map*>& plugs)
{
    // Starts from the widest range and narrows it key by key, so the order of the reads decides
    // what an early return keeps. A plug with only "min" 0 and "max" 1 returns the bounds [0, 1],
    // but no slider range and no slider.
    float_metadata_t merged;
    std::size_t sliders = 0, logs = 0;
    for (const any_map* plug : plugs) {
        if (!plug)
            return merged;
        const float* min = find_key<float>(*plug, "min");
        if (!min)
            return merged;
        merged.bounds.min = std::max(merged.bounds.min, *min);
        const float* max = find_key<float>(*plug, "max");
        if (!max)
            return merged;
        merged.bounds.max = std::min(merged.bounds.max, *max);
        const float* slider_min = find_key<float>(*plug, "slider_min");
        if (!slider_min)
            return merged;
        merged.slider.low = std::max(merged.slider.low, *slider_min);
        const float* slider_max = find_key<float>(*plug, "slider_max");
        if (!slider_max)
            return merged;
        merged.slider.high = std::min(merged.slider.high, *slider_max);
        const std::string* widget = find_key<std::string>(*plug, "widget_type");
        if (!widget)
            return merged;
        sliders += *widget == "edit+slider";
        const std::string* scale = find_key<std::string>(*plug, "slider_scale");
        if (!scale)
            return merged;
        logs += *scale == "log";
    }
    // Reached only when no key was missing on the way. With no plugs both tests compare 0 with 0
    // and hold, so a caller must also ask whether the slider range is usable.
    merged.wants_slider = sliders == plugs.size();
    merged.slider.logarithmic = logs == plugs.size();
    return merged;
}

bounds_t<std::int32_t> merge_int_metadata(const std::vector<const any_map*>& plugs)
{
    bounds_t<std::int32_t> merged;
    for (const any_map* plug : plugs) {
        const std::int32_t* min = plug ? find_key<std::int32_t>(*plug, "min") : nullptr;
        // A null plug ends the merge here as well. A plug with "min" but no "max" still leaves its
        // minimum in the result.
        if (!min)
            break;
        merged.min = std::max(merged.min, *min);
        const std::int32_t* max = find_key<std::int32_t>(*plug, "max");
        if (!max)
            break;
        merged.max = std::min(merged.max, *max);
    }
    return merged;
}

template <class Vector>
vector_bounds_t<Vector> merge_int_vector_metadata(const std::vector<const any_map*>& plugs)
{
    vector_bounds_t<Vector> merged{};
    for (const any_map* plug : plugs) {
        const Vector* min = plug ? find_key<Vector>(*plug, "min") : nullptr;
        if (!min)
            break;
        for (int i = 0; i < Vector::rows; ++i)
            merged[std::size_t(i)].min = std::max(merged[std::size_t(i)].min, (*min)[i]);
        const Vector* max = find_key<Vector>(*plug, "max");
        if (!max)
            break;
        for (int i = 0; i < Vector::rows; ++i)
            merged[std::size_t(i)].max = std::min(merged[std::size_t(i)].max, (*max)[i]);
    }
    return merged;
}

// The template's body is in this source file, so other files can link only to the vector types
// instantiated here.
template vector_bounds_t<sml::int2> merge_int_vector_metadata<sml::int2>(const std::vector<const any_map*>&);
template vector_bounds_t<sml::int3> merge_int_vector_metadata<sml::int3>(const std::vector<const any_map*>&);

bool every_plug_is(const std::vector<const any_map*>& plugs, const std::string& widget)
{
    for (const any_map* plug : plugs) {
        const std::string* type = plug ? find_key<std::string>(*plug, "widget_type") : nullptr;
        if (!type || *type != widget)
            return false;
    }
    return true;
}

rgb_metadata_t merge_rgb_metadata(const std::vector<const any_map*>& examined)
{
    rgb_metadata_t merged;
    if (examined.empty())
        return merged;
    // Seeded with the widest range, not with [0, 1], so that a plug can go beyond the defaults: a
    // lone "max" of 10 gives 10, where a seed of 1 would hold it at 1.
    bounds_t<float> bounds{lowest_float, highest_float};
    slider_map_t slider;
    std::size_t logs = 0;
    const auto read = [](const any_map& map, const char* key, float absent) {
        const float* value = find_key<float>(map, key);
        return value ? *value : absent;
    };
    for (const any_map* plug : examined) {
        const any_map& map = plug ? *plug : empty_map;
        bounds.min = std::max(bounds.min, read(map, "min", 0.0f));
        bounds.max = std::min(bounds.max, read(map, "max", 1.0f));
        slider.low = std::max(slider.low, read(map, "slider_min", 0.0f));
        slider.high = std::min(slider.high, read(map, "slider_max", 1.0f));
        const std::string* scale = find_key<std::string>(map, "slider_scale");
        logs += scale && *scale == "log";
    }
    slider.logarithmic = logs == examined.size();
    merged.bounds = bounds;
    merged.slider = slider;
    return merged;
}

plug_metadata_list_t rgb_examined_metadata(const quorvel::api::i_node1_t& node)
{
    plug_metadata_list_t examined;
    for (quorvel::api::i_plug1_t* plug : node.dependents()) {
        plug_metadata_list_t one;
        append_plug(one, *plug);
        const any_map* map = one.maps.front();
        const std::string* widget = map ? find_key<std::string>(*map, "widget_type") : nullptr;
        // Such a plug adds no map of its own, so when its owner feeds nothing the result gains no
        // map. The one-entry list makes front() this plug's owner.
        if (widget && *widget == "parent" && !one.owners.empty()) {
            // the owner's own plugs stand in, one level only
            plug_metadata_list_t further = dependent_plug_metadata(*one.owners.front());
            examined.owners.insert(examined.owners.end(), further.owners.begin(), further.owners.end());
            examined.maps.insert(examined.maps.end(), further.maps.begin(), further.maps.end());
            examined.owners.push_back(one.owners.front());
            continue;
        }
        examined.owners.insert(examined.owners.end(), one.owners.begin(), one.owners.end());
        examined.maps.push_back(map);
    }
    return examined;
}

} // namespace dorevezuvi
