// Camera, transform and resolution value chains.
#include "app/commands/view_helpers.h"

#include <limits>

#include "core/api/ids.h"
#include "core/api/node.h"

namespace dorevezuvi {

using iface::iptr;
namespace api = quorvel::api;

namespace {

// The one node connected to `plug_name` of `node`; empty when the plug is absent or has any other count.
iptr<api::i_node1_t> only_source(const iptr<api::i_node1_t>& node, const char* plug_name)
{
    auto plug = node ? node->find_plug(plug_name) : nullptr;
    if (!plug || plug->connections().size() != 1)
        return nullptr;
    return *plug->connections().begin();
}

// The first node connected to `plug_name`, or empty.
iptr<api::i_node1_t> first_source(const iptr<api::i_node1_t>& node, const char* plug_name)
{
    auto plug = node ? node->find_plug(plug_name) : nullptr;
    if (!plug || plug->connections().empty())
        return nullptr;
    return *plug->connections().begin();
}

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
    box = {inf, inf, inf, -inf, -inf, -inf};
}

void bbox_extend(bbox_t& box, const bbox_t& other)
{
    for (int i = 0; i < 3; ++i) {
        if (other[i] < box[i])
            box[i] = other[i];
        if (other[i + 3] > box[i + 3])
            box[i + 3] = other[i + 3];
    }
}

std::array<float, 3> bbox_size(const bbox_t& box) { return {box[3] - box[0], box[4] - box[1], box[5] - box[2]}; }

std::array<float, 3> bbox_center(const bbox_t& box)
{
    return {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
}

bool get_camera_lookat(const iptr<iface::i_unknown_t>& object, iptr<api::i_float3_t>& eye, iptr<api::i_float3_t>& target,
                       iptr<api::i_float3_t>& up)
{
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
    return read_chain(only_source(iface::query<api::i_node1_t>(node), "transform"), {"scale", "translation", "rotation"},
                      {&scale, &translation, &rotation});
}

bool get_render_resolution(const iptr<iface::i_unknown_t>& renderer, std::array<std::int32_t, 2>& resolution,
                           float& aspect_ratio)
{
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

bool set_render_resolution(const iptr<iface::i_unknown_t>& renderer, const std::array<std::int32_t, 2>& resolution)
{
    if (resolution[0] < 1 || resolution[1] < 1)
        return false;
    const float aspect_ratio = static_cast<float>(resolution[0]) / static_cast<float>(resolution[1]);
    auto node = iface::query<api::i_node1_t>(renderer);
    if (auto aspect = iface::query<api::i_float_t>(first_source(first_source(node, "camera"), "aspect_ratio")))
        aspect->set_value(aspect_ratio);
    if (auto size = iface::query<api::i_int2_t>(first_source(node, "resolution")))
        size->set_value(sml::int2{{resolution[0], resolution[1]}});
    return true;
}

} // namespace dorevezuvi
