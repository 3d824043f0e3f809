// Camera, transform and resolution value chains.
#include "app/commands/view_helpers.h"

#include <limits>

#include "app/commands/commands.h"
#include "app/commands/node_helpers.h"
#include "core/api/camera.h"
#include "core/api/ids.h"
#include "core/api/node.h"
#include "core/api/renderer.h"
#include "core/scene/scene_interfaces.h"

namespace dorevezuvi {

using iface::iptr;
namespace api = quorvel::api;

namespace {

// The one node connected to `plug_name` of `node`; empty when the plug is absent or has any other count.
iptr<api::i_node1_t> only_source(const iptr<api::i_node1_t>& node, const char* plug_name)
{
    // An empty node gives an empty plug, so calls can be nested and a break anywhere in the chain
    // ends as an empty result.
    auto plug = node ? node->find_plug(plug_name) : nullptr;
    if (!plug || plug->connections().size() != 1)
        return nullptr;
    return *plug->connections().begin();
}

// The first node connected to `plug_name`, or empty.
iptr<api::i_node1_t> first_source(const iptr<api::i_node1_t>& node, const char* plug_name)
{
    // Unlike the strict lookup above, several connections are accepted and the first in the
    // container's order is taken.
    auto plug = node ? node->find_plug(plug_name) : nullptr;
    if (!plug || plug->connections().empty())
        return nullptr;
    return *plug->connections().begin();
}

// Both a missing list and an empty node are ignored, so callers can pass their optional list
// straight through.
void note(written_nodes_t* written, const iptr<iface::i_unknown_t>& node)
{
    if (written && node)
        written->push_back(node);
}

// Tests for an interface by id alone; the reference obtained is held by the local pointer and
// released on return.
bool answers(const iptr<iface::i_unknown_t>& object, const iface::guid_t& iid)
{
    iptr<iface::i_unknown_t> answer;
    return object && object->query_interface(iid, answer.slot());
}

// The three value nodes of `transform`'s plugs, in the order given.
bool read_chain(const iptr<api::i_node1_t>& transform, const char* const (&names)[3],
                iptr<api::i_float3_t>* const (&outputs)[3])
{
    if (!transform)
        return false;
    // Outputs are filled one at a time, so a failure at the second name leaves the first output
    // set and the third untouched. Callers must look at the result before using any of them.
    for (int i = 0; i < 3; ++i) {
        auto value = iface::query<api::i_float3_t>(only_source(transform, names[i]));
        if (!value)
            return false;
        *outputs[i] = value;
    }
    return true;
}

} // namespace

void bbox_reset(bbox_t& box)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // With the minimum at +infinity and the maximum at -infinity, the first finite box added
    // replaces every side: adding {1, 2, 3, 4, 5, 6} gives exactly that box.
    box = {inf, inf, inf, -inf, -inf, -inf};
}

void bbox_extend(bbox_t& box, const bbox_t& other)
{
    // Index i is the minimum of an axis and i + 3 its maximum. Adding an empty box changes
    // nothing, because +infinity is never below a minimum and -infinity never above a maximum.
    for (int i = 0; i < 3; ++i) {
        if (other[i] < box[i])
            box[i] = other[i];
        if (other[i + 3] > box[i + 3])
            box[i + 3] = other[i + 3];
    }
}

// For {0, 0, 0, 2, 4, 6} this is {2, 4, 6}. An empty box gives -infinity in every axis, not zero.
std::array<float, 3> bbox_size(const bbox_t& box) { return {box[3] - box[0], box[4] - box[1], box[5] - box[2]}; }

// For {0, 0, 0, 2, 4, 6} this is {1, 2, 3}. An empty box gives NaN, since +infinity and -infinity
// are added, so check for emptiness first.
std::array<float, 3> bbox_center(const bbox_t& box)
{
    return {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
}

bool get_camera_lookat(const iptr<iface::i_unknown_t>& object, iptr<api::i_float3_t>& eye, iptr<api::i_float3_t>& target,
                       iptr<api::i_float3_t>& up)
{
    // Stays empty when the renderer has no single camera; the lookups below then fail and the
    // function returns false.
    iptr<api::i_node1_t> camera;
    if (answers(object, api::iids::i_renderer_t))
        camera = only_source(iface::query<api::i_node1_t>(object), "camera");
    else if (answers(object, api::iids::i_camera_t))
        camera = iface::query<api::i_node1_t>(object);
    else
        return false;
    return read_chain(only_source(camera, "transform"), {"eye", "target", "up"}, {&eye, &target, &up});
}

bool get_transform_srt(const iptr<iface::i_unknown_t>& node, iptr<api::i_float3_t>& scale,
                       iptr<api::i_float3_t>& rotation, iptr<api::i_float3_t>& translation)
{
    // The two lists are matched by position, so they must be changed together. Their order differs
    // from the parameter order: translation is looked up before rotation, so a missing rotation
    // node leaves both scale and translation already set.
    return read_chain(only_source(iface::query<api::i_node1_t>(node), "transform"), {"scale", "translation", "rotation"},
                      {&scale, &translation, &rotation});
}

bool get_render_resolution(const iptr<iface::i_unknown_t>& renderer, std::array<std::int32_t, 2>& resolution,
                           float& aspect_ratio)
{
    // The result is true even when nothing was read, so callers should fill both outputs with
    // usable defaults first.
    auto node = iface::query<api::i_node1_t>(renderer);
    if (auto aspect = iface::query<api::i_float_t>(first_source(first_source(node, "camera"), "aspect_ratio")))
        aspect->get_value(aspect_ratio);
    if (auto size = iface::query<api::i_int2_t>(first_source(node, "resolution"))) {
        sml::int2 value{};
        size->get_value(value);
        resolution = {value[0], value[1]};
    }
    return true;
}

bool set_render_resolution(const iptr<iface::i_unknown_t>& renderer, const std::array<std::int32_t, 2>& resolution,
                           written_nodes_t* written)
{
    // Checked before the first write, so a refused size cannot leave a new aspect ratio beside the
    // old resolution.
    if (resolution[0] < 1 || resolution[1] < 1)
        return false;
    // Both sides are converted before dividing; an integer division would turn 1920 by 1080 into 1
    // instead of about 1.78.
    const float aspect_ratio = static_cast<float>(resolution[0]) / static_cast<float>(resolution[1]);
    auto node = iface::query<api::i_node1_t>(renderer);
    if (auto aspect = iface::query<api::i_float_t>(first_source(first_source(node, "camera"), "aspect_ratio"))) {
        aspect->set_value(aspect_ratio);
        note(written, iface::query<iface::i_unknown_t>(aspect));
    }
    if (auto size = iface::query<api::i_int2_t>(first_source(node, "resolution"))) {
        size->set_value(sml::int2{{resolution[0], resolution[1]}});
        note(written, iface::query<iface::i_unknown_t>(size));
    }
    // True means the size was accepted. A plug without a connection is skipped silently, and the
    // written list shows which nodes were really changed.
    return true;
}

bool zoom_extents(const iptr<iface::i_unknown_t>& renderer, const GraphEditor::item_set& items, written_nodes_t* written)
{
    const auto renderer_node = iface::query<api::i_node1_t>(renderer);
    const auto camera_node = first_source(renderer_node, "camera");
    const auto camera = iface::query<api::i_camera_t>(camera_node);
    const auto render = iface::query<api::i_renderer_t>(renderer);
    if (!camera || !render)
        return false;

    // Materials and instances are gathered separately because they add different bounds: a
    // material only its face groups, an instance its whole box.
    node_set materials, instances;
    for (const auto& item : items) {
        collect_nodes_by_interface(iface::query<iface::i_unknown_t>(item), api::iids::i_material_t, materials, true);
        collect_nodes_by_interface(iface::query<iface::i_unknown_t>(item), api::iids::i_surface_instance_t, instances,
                                   true);
    }
    bbox_t box{};
    bbox_reset(box);
    // Kept to recognise later that nothing was added to the box.
    const bbox_t empty = box;
    // Instances already measured through a material, identified by their i_node1_t pointer. The
    // second loop must look them up through the same interface for the pointers to match.
    std::set<api::i_node1_t*> counted;
    for (const auto& material : materials) {
        auto core = iface::query<api::i_node1_t>(material);
        if (!core)
            continue;
        // Walks from the material to the plugs that use it. Plugs whose owner is not a surface
        // instance, or has no "material" plug, are passed over.
        for (api::i_plug1_t* plug : core->dependents()) {
            auto owner = plug->owner();
            auto instance = iface::query<api::i_surface_instance_t>(owner);
            auto first_material = owner ? owner->find_plug("material") : nullptr;
            if (!instance || !first_material)
                continue;
            // The face group is the plug's distance from the "material" plug: if that one has
            // index 5, a connection at index 7 stands for group 2.
            bbox_extend(box, instance->face_group_bounds(plug->index() - first_material->index()));
            if (auto graph_node = iface::query<GraphEditor::i_node_t>(owner))
                instances.insert(graph_node);
            counted.insert(owner.get());
        }
    }
    for (const auto& node : instances) {
        auto core = iface::query<api::i_node1_t>(node);
        // Without this check, an instance selected along with one of its materials would add its
        // whole bounds and cancel the restriction to that material's faces.
        if (counted.count(core.get()))
            continue;
        if (auto instance = iface::query<api::i_surface_instance_t>(node))
            bbox_extend(box, instance->bounds());
    }
    // Also reached when instances were found but all of their bounds were empty.
    if (box == empty) {
        const auto scene = render->get_scene_bounds();
        box = {scene.min[0], scene.min[1], scene.min[2], scene.max[0], scene.max[1], scene.max[2]};
    }

    iptr<api::i_float3_t> eye_node, target_node, up_node;
    // Last exit before any write. This lookup demands exactly one connection per plug, so a
    // renderer with two cameras connected stops here although the lookup of the first camera
    // succeeded.
    if (!get_camera_lookat(renderer, eye_node, target_node, up_node))
        return false;
    sml::float3 eye{}, target{}, up{};
    eye_node->get_value(eye);
    target_node->get_value(target);
    up_node->get_value(up);
    // The results start as the current vectors, so any that the framing call leaves alone is
    // written back unchanged.
    sml::float3 new_eye = eye, new_target = target, new_up = up;
    float window[6] = {};
    // The order must match the window array and the arguments of the framing call. A plug with no
    // float node connected enters that call as 0, and its result is dropped afterwards.
    const char* const window_plugs[6] = {"left", "right", "bottom", "top", "near", "far"};
    for (int i = 0; i < 6; ++i)
        if (auto value = iface::query<api::i_float_t>(first_source(camera_node, window_plugs[i])))
            value->get_value(window[i]);
    camera->frame_bounds(box, eye, target, up, new_eye, new_target, new_up, window[0], window[1], window[2], window[3],
                         window[4], window[5]);
    for (int i = 0; i < 6; ++i)
        if (auto value = iface::query<api::i_float_t>(first_source(camera_node, window_plugs[i]))) {
            value->set_value(window[i]);
            note(written, iface::query<iface::i_unknown_t>(value));
        }
    eye_node->set_value(new_eye);
    target_node->set_value(new_target);
    up_node->set_value(new_up);
    // The look-at nodes are noted after the window nodes, following the order of the writes.
    for (const auto& node : {eye_node, target_node, up_node})
        note(written, iface::query<iface::i_unknown_t>(node));
    return true;
}

void announce_writes_without_undo(iface::i_event_handler_t* events, const written_nodes_t& written)
{
    if (!events)
        return;
    // Call this after the values are written, since panels may read the nodes as soon as they get
    // the event. A node listed twice is announced twice.
    for (const auto& node : written)
        events->handle(node_changed_event(node));
}

} // namespace dorevezuvi
