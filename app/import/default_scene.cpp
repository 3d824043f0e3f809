/*
 * Builds the starting render graph and offers the small helpers for wiring nodes and following
 * their plugs. Nodes are made from the renderer outwards: each is created, given its start values
 * where it has any, attached to the graph and then connected to a node that is already there. The
 * helpers that look something up answer null when it is absent, while a connection that cannot be
 * made throws and ends the build.
 */
#include "app/import/default_scene.h"

#include <stdexcept>

#include "app/commands/connections.h"
#include "app/commands/view_helpers.h"
#include "core/api/ids.h"
#include "core/api/plug.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi {

namespace api = quorvel::api;
using iface::iptr;
using iface::query;

namespace {

iptr<GraphEditor::i_node_t> make(command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                 const iface::guid_t& core_class, const char* name, float x, float y)
{
    return make_graph_node(query<iface::i_unknown_t>(graph), controller.object_factory(), core_class, name,
                           vector2f{{x, y}});
}

} // namespace

iptr<GraphEditor::i_connection_point_t> first_output(const iptr<GraphEditor::i_node_t>& node)
{
    if (!node || node->bottom_connection_points().empty())
        return nullptr;
    return node->bottom_connection_points().begin()->second;
}

void connect_to_plug(const iptr<GraphEditor::i_node_t>& source, const iptr<GraphEditor::i_node_t>& target,
                     const std::string& plug)
{
    // A missing plug and a refused connection end in the same exception, whose text names the
    // plug.
    auto point = find_plug_by_name(target, plug);
    if (!point || !connect_points(nullptr, first_output(source), point))
        throw std::runtime_error("cannot connect to \"" + plug + "\"");
}

iptr<api::i_node1_t> first_connected_node(const iptr<api::i_node1_t>& node, const std::string& plug_name)
{
    if (!node)
        return nullptr;
    // An unknown plug and a plug with nothing connected both give null, so callers cannot tell
    // them apart.
    auto plug = node->find_plug(plug_name);
    if (!plug || plug->connections().empty())
        return nullptr;
    return *plug->connections().begin();
}

void create_default_scene(command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                          iptr<GraphEditor::i_node_t>& renderer, iptr<GraphEditor::i_node_t>& scene,
                          iptr<GraphEditor::i_node_t>& camera, iptr<GraphEditor::i_node_t>& environment)
{
    // Each slot is filled as its node is made, so after an exception the earlier slots already
    // hold new nodes. The y positions follow the wiring: renderer at 0, the nodes feeding it at 3,
    // and the environment, which feeds the scene, at 6.
    renderer = make(controller, graph, api::clsids::IntegratorRenderer, "Renderer", 0, 0);
    attach_node_to_graph(renderer);

    scene = make(controller, graph, api::clsids::Scene, "Scene", 0, 3);
    attach_node_to_graph(scene);
    connect_to_plug(scene, renderer, "scene");

    environment = make(controller, graph, api::clsids::SunSkyEnvironment, "Environment", 9, 6);
    // The value sits in a separate node behind the "scale" plug. If the query finds no spectrum
    // there, the setting is skipped without an error.
    if (auto scale = query<api::i_rgb_spectrum_t>(first_connected_node(query<api::i_node1_t>(environment), "scale")))
        scale->set_value(2.0f, sml::float3{1.0f, 1.0f, 1.0f});
    attach_node_to_graph(environment);
    connect_to_plug(environment, scene, "environment");

    camera = make(controller, graph, api::clsids::PinholeCamera, "DefaultCamera", -9, 3);
    // As with the scale, the angle belongs to a node behind the plug, and a null result leaves it
    // as it was.
    if (auto fov = query<api::i_float_t>(
            get_connected_node_as(query<iface::i_unknown_t>(camera), "fov", api::i_float_t::iid)))
        fov->set_value(40.0f);
    attach_node_to_graph(camera);
    connect_to_plug(camera, renderer, "camera");

    set_render_resolution(query<iface::i_unknown_t>(renderer), {1024, 682});

    // No slot returns the integrator; callers reach it through the renderer's "integrator" plug or
    // by its name in the graph.
    auto integrator = make(controller, graph, api::clsids::PathTraceIntegrator, "PathTraceIntegrator", 9, 3);
    attach_node_to_graph(integrator);
    connect_to_plug(integrator, renderer, "integrator");
}

default_scene_t create_default_scene(command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph)
{
    // If the build throws, these handles are lost to the caller, though nodes already attached
    // stay in the graph.
    default_scene_t made;
    create_default_scene(controller, graph, made.renderer, made.scene, made.camera, made.environment);
    return made;
}

} // namespace dorevezuvi
