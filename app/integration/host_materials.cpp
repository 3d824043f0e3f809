// Material networks made from host materials, and image textures fed into node attributes.
#include "app/integration/host_materials.h"

#include "app/GraphEditor/queries.h"
#include "app/commands/connections.h"
#include "app/pixel_conversion/texture_loader.h"
#include "core/api/ids.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi {

namespace api = quorvel::api;
using iface::iptr;
using iface::query;
using namespace QuorvelIntegration;

namespace {

// The value node feeding a plug of `node` (a node-graph node or a plain core node such as a default mapping).
template <class Value, class Node>
iptr<Value> value_node(const iptr<Node>& node, const std::string& plug)
{
    // Follows the plug to whatever feeds it and asks that node for the Value interface. The
    // callers test the result and write nothing when it is null.
    return query<Value>(get_connected_node_as(query<iface::i_unknown_t>(node), plug, Value::iid));
}

void set_colour(const iptr<GraphEditor::i_node_t>& node, const std::string& plug, const float3& colour)
{
    // Changes the value node that feeds the plug, not the plug itself. Once something other than a
    // colour value feeds the plug, the call has no effect, so a colour has to be set before a
    // texture is connected.
    if (auto value = value_node<api::i_rgb_spectrum_t>(node, plug))
        value->set_value(1.0f, sml::float3{colour[0], colour[1], colour[2]});
}

// A template because it serves both graph nodes and a texture's default mapping, which is a plain
// core node. Like set_colour, it does nothing when no float value feeds the plug.
template <class Node>
void set_scalar(const iptr<Node>& node, const std::string& plug, float scalar)
{
    if (auto value = value_node<api::i_float_t>(node, plug))
        value->set_value(scalar);
}

iptr<GraphEditor::i_connection_point_t> first_output(const iptr<GraphEditor::i_node_t>& node)
{
    // The node must have at least one bottom connection point, as the map is not tested for being
    // empty. For a container this point is also the target that a node inside it connects to.
    return node->bottom_connection_points().begin()->second;
}

void connect_or_throw(const iptr<GraphEditor::i_connection_point_t>& output, const iptr<GraphEditor::i_node_t>& node,
                      const std::string& plug)
{
    // For connections the network cannot do without: a refused one becomes an exception that names
    // the plug, whereas the texture code ignores the result of connect_points.
    if (!connect_points(nullptr, output, find_plug_by_name(node, plug)))
        throw std::runtime_error("cannot connect the material network's \"" + plug + "\"");
}

iptr<GraphEditor::i_node_t> make_attached(command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                          const iface::guid_t& core_class, const std::string& name, float x, float y)
{
    auto node = make_graph_node(query<iface::i_unknown_t>(graph), controller.object_factory(), core_class, name,
                                GraphEditor::vector2f{{x, y}});
    attach_node_to_graph(node);
    return node;
}

// The texture part of both operations: everything that fails here is dropped and what was made stays.
void feed_from_texture(command_host_t& controller, const std::filesystem::path& base_folder,
                       const iptr<GraphEditor::i_graph_t>& graph, const iptr<GraphEditor::i_node_t>& node,
                       const std::string& attribute, const std::string& file_name, bool take_alpha, const float3& tint,
                       const float2& translation, const float2& scale, float rotation,
                       const GraphEditor::vector2f& position)
{
    // No file name means no texture, and the attribute keeps the plain value its caller has just
    // set.
    if (file_name.empty())
        return;
    try {
        // The name is taken as UTF-8. A relative one is put behind the base folder, so "tex/a.png"
        // with base "/scenes" becomes "/scenes/tex/a.png"; with an empty base it stays relative to
        // the process's current directory.
        std::filesystem::path path = std::filesystem::u8path(file_name);
        if (!path.has_root_directory())
            path = base_folder / path;
        // the name comes from a host document: a pipe or a device would block or feed endless bytes
        if (!std::filesystem::is_regular_file(path))
            throw std::runtime_error("not a regular file: " + path.string());
        std::pair<float, float> at{position[0], position[1]};
        auto texture = query<GraphEditor::i_node_t>(
            load_image_texture(path, &controller, at, query<iface::i_unknown_t>(graph), take_alpha));
        if (!texture)
            return;
        attach_node_to_graph(texture);
        // The result is not looked at: if the attribute cannot take the texture, the node still
        // stays in the graph, unconnected.
        connect_points(nullptr, first_output(texture), find_plug_by_name(node, attribute));
        // From here on the texture feeds the attribute in place of the colour set there before, so
        // the same colour is handed on to the texture's own "scale".
        set_colour(texture, "scale", tint);
        // the mapping is the texture's own default node, no node of the graph
        auto mapping = query<api::i_node1_t>(
            get_connected_node_as(query<iface::i_unknown_t>(texture), "mapping", api::i_node1_t::iid));
        // Without a mapping node the texture stays connected and keeps its placement; only the
        // three values below are skipped.
        if (!mapping)
            return;
        if (auto value = value_node<api::i_float2_t>(mapping, "translation"))
            value->set_value(sml::float2{translation[0], translation[1]});
        if (auto value = value_node<api::i_float2_t>(mapping, "scale"))
            value->set_value(sml::float2{scale[0], scale[1]});
        set_scalar(mapping, "rotation", rotation);
    } catch (const std::exception&) {
    }
}

// The starting values leave an image where it is: no shift, scale 1, no rotation. They apply when
// a texture has no UV mapping.
struct mapping_values_t {
    float2 translation{0, 0}, scale{1, 1};
    float rotation = 0;
};

// A texture reference counts only as an image texture; its mapping only as a UV mapping.
iptr<i_image_texture_t> image_texture(const iptr<i_texture_t>& texture) { return query<i_image_texture_t>(texture); }

// The texture must not be null, since it is used unchecked; the callers come here only after
// image_texture has returned one.
mapping_values_t mapping_of(const iptr<i_image_texture_t>& texture)
{
    mapping_values_t values;
    if (auto mapping = query<i_uv_mapping_t>(texture->mapping())) {
        values.translation = mapping->translation();
        values.scale = mapping->scale();
        values.rotation = mapping->rotation();
    }
    return values;
}

} // namespace

void connect_texture_to_attribute(command_host_t& controller, const std::filesystem::path& base_folder,
                                  const iptr<GraphEditor::i_graph_t>& graph, const iptr<GraphEditor::i_node_t>& node,
                                  const std::string& attribute, const std::string& file_name, bool take_alpha,
                                  const float3& colour, const float2& translation, const float2& scale, float rotation,
                                  const GraphEditor::vector2f& position)
{
    // Comes first for two reasons: the colour's value node can be reached only while it still
    // feeds the attribute, and the colour is what remains when the texture is missing or fails to
    // load.
    set_colour(node, attribute, colour);
    feed_from_texture(controller, base_folder, graph, node, attribute, file_name, take_alpha, colour, translation, scale,
                      rotation, position);
}

void connect_scalar_texture_to_attribute(command_host_t& controller, const std::filesystem::path& base_folder,
                                         const iptr<GraphEditor::i_graph_t>& graph,
                                         const iptr<GraphEditor::i_node_t>& node, const std::string& attribute,
                                         const std::string& file_name, bool take_alpha, float value,
                                         const float2& translation, const float2& scale, float rotation,
                                         const GraphEditor::vector2f& position)
{
    // The same order as for colours. The texture's tint needs three components, so the scalar is
    // repeated: 0.5 becomes (0.5, 0.5, 0.5).
    set_scalar(node, attribute, value);
    feed_from_texture(controller, base_folder, graph, node, attribute, file_name, take_alpha, {value, value, value},
                      translation, scale, rotation, position);
}

// Puts a container into the graph and builds the network inside it: scattering feeds the generic
// material, which feeds the container's output. Values and textures then go onto the scattering
// node, and a bump or normal texture adds a displacement branch. Failing to connect scattering,
// displacement or the output throws; a texture that fails does not.
iptr<GraphEditor::i_node_t> make_material_nodes(command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                                const iptr<i_material_t>& material, const GraphEditor::vector2f& position)
{
    // A null material is allowed for here and gives the container and its generic node an empty
    // name.
    const std::string name = material ? material->name() : std::string();
    auto container = make_container_node(graph, name, position, 1, 0);
    attach_node_to_graph(container);
    const auto inner = GraphEditor::to_graph(container);

    auto generic = make_attached(controller, inner, api::clsids::GenericMaterial, name, 0, 0);
    if (!connect_points(nullptr, first_output(generic), first_output(container)))
        throw std::runtime_error("cannot connect the material network's material");
    auto scattering = make_attached(controller, inner, api::clsids::ObjScattering, "Scattering", 0, 3);
    connect_or_throw(first_output(scattering), generic, "scattering");

    const auto basic = query<i_basic_material_t>(material);
    // Any other kind of material still gets a complete network, with the scattering values its
    // node was created with.
    if (!basic)
        return container;
    set_colour(scattering, "diffuse", basic->diffuse_color());
    set_colour(scattering, "specular", basic->specular_color());
    set_colour(scattering, "transparent color", basic->transparent_color());
    set_scalar(scattering, "opaqueness", basic->opaqueness());
    set_scalar(scattering, "shininess", basic->shininess());

    // Stays empty, so file names of host materials are used as they come and nothing is put in
    // front of them.
    const std::filesystem::path no_base;
    // Shared filter for the scattering textures: a reference that is no image texture is passed
    // over and the plain value stays. Alpha is taken only for channel mode 2.
    auto textured = [&](const iptr<i_texture_t>& reference, auto&& connect) {
        if (const auto texture = image_texture(reference)) {
            const mapping_values_t m = mapping_of(texture);
            connect(texture->file_name(), texture->channel_mode() == 2, m);
        }
    };
    textured(basic->diffuse_texture(), [&](const std::string& file, bool alpha, const mapping_values_t& m) {
        connect_texture_to_attribute(controller, no_base, inner, scattering, "diffuse", file, alpha, basic->diffuse_color(),
                                     m.translation, m.scale, m.rotation, {{-6, 6}});
    });
    textured(basic->opaqueness_texture(), [&](const std::string& file, bool alpha, const mapping_values_t& m) {
        connect_scalar_texture_to_attribute(controller, no_base, inner, scattering, "opaqueness", file, alpha,
                                            basic->opaqueness(), m.translation, m.scale, m.rotation, {{6, 6}});
    });
    textured(basic->specular_texture(), [&](const std::string& file, bool alpha, const mapping_values_t& m) {
        connect_texture_to_attribute(controller, no_base, inner, scattering, "specular", file, alpha,
                                     basic->specular_color(), m.translation, m.scale, m.rotation, {{6, 6}});
    });

    // A bump texture decides the displacement; a normal texture counts only without one.
    auto displacement = [&](const iptr<i_image_texture_t>& texture, const iface::guid_t& core_class, const char* name,
                            const char* plug) {
        auto mapping_node = make_attached(controller, inner, core_class, name, 0, 9);
        connect_or_throw(first_output(mapping_node), generic, "displacement");
        const mapping_values_t m = mapping_of(texture);
        connect_texture_to_attribute(controller, no_base, inner, mapping_node, plug, texture->file_name(),
                                     texture->channel_mode() == 2, {1, 1, 1}, m.translation, m.scale, m.rotation,
                                     {{0, 12}});
        return mapping_node;
    };
    // The outer test asks only whether a bump reference exists, not what it is. One that is no
    // image texture still shuts out the normal texture, and the material then gets no displacement
    // at all.
    if (basic->bump_texture()) {
        if (const auto bump = image_texture(basic->bump_texture())) {
            // This "scale" is the bump node's plug that the image is connected to, not the
            // texture's "scale" that receives the tint.
            auto node = displacement(bump, api::clsids::BumpMapping, "Bump", "scale");
            // Only a bump has a strength to set, so the normal branch ignores the node it gets
            // back.
            set_scalar(node, "amount", basic->bump_amount());
        }
    } else if (const auto normal = image_texture(basic->normal_texture())) {
        displacement(normal, api::clsids::NormalMapping, "Normal", "normal");
    }
    return container;
}

} // namespace dorevezuvi
