// Reading scenes and host projects from transfer objects, the default host project, and writing the
// project data.
#include "app/integration/host_data.h"

#include <cstring>
#include <memory>

#include "app/GraphEditor/graph.h"
#include "app/commands/connections.h"
#include "app/commands/view_helpers.h"
#include "app/integration/membuf.h"
#include "core/api/ids.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"
#include "integration/body_fields.h"
#include "integration/link_protocol.h"
#include "object_model/basic_serializer.h"

namespace dorevezuvi {

namespace api = quorvel::api;
using iface::iptr;
using iface::query;

namespace {

// An input stream over bytes it does not own.
struct payload_stream_t : std::istream {
    // The base class is constructed before `buffer`, so it starts with no buffer, which marks the
    // stream bad. Calling rdbuf in the body installs the finished member and clears that state;
    // without it every read would fail.
    explicit payload_stream_t(const transfer_payload_t& payload)
        : std::istream(nullptr), buffer(payload.data, payload.length)
    {
        rdbuf(&buffer);
    }
    // Points into the payload, so those bytes must outlive the stream.
    membuf_t buffer;
};

// The reader shares ownership of the stream but not of the bytes beneath it: the transfer has to
// stay mapped for as long as the reader is used.
iptr<iface::i_serializer_t> payload_reader(const transfer_payload_t& payload, const iptr<iface::i_object_factory_t>& registry)
{
    return iface::make_reader(std::make_shared<payload_stream_t>(payload), registry, std::int32_t(payload.version));
}

QuorvelIntegration::transfer_header_t header_of(const transfer_view_t& transfer)
{
    QuorvelIntegration::transfer_header_t header{};
    // This test comes before the copy, so a null or short object throws and is not read. An object
    // of exactly the header's size passes.
    if (!transfer.data || transfer.size < sizeof header)
        throw invalid_transfer("the transfer object is shorter than its header");
    // Copied out rather than cast in place, since the mapped bytes need not be aligned for the
    // header.
    std::memcpy(&header, transfer.data, sizeof header);
    return header;
}

// Takes one reference off the stream whatever its type, and gives null when the object is no T.
// Callers must therefore read in the order the data was written and test the result where null
// matters.
template <class T>
iptr<T> read_as(const iptr<iface::i_serializer_t>& reader)
{
    return query<T>(QuorvelIntegration::read_reference(reader));
}

// The node is made for `graph` but not attached; callers do that with attach_node_to_graph, after
// setting any initial values.
iptr<GraphEditor::i_node_t> make_node(command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                      const iface::guid_t& core_class, const std::string& name, float x, float y)
{
    return make_graph_node(query<iface::i_unknown_t>(graph), controller.object_factory(), core_class, name,
                           vector2f{{x, y}});
}

// Takes the first bottom point in map order. The node must have at least one, because begin() is
// dereferenced directly.
GraphEditor::point_map::mapped_type output_of(const iptr<GraphEditor::i_node_t>& node)
{
    return node->bottom_connection_points().begin()->second;
}

// Turns a refused connection into an exception that names the plug, so a partly connected default
// project is never returned.
void connect(const GraphEditor::point_map::mapped_type& output, const iptr<GraphEditor::i_node_t>& target,
             const std::string& plug)
{
    if (!connect_points(nullptr, output, find_plug_by_name(target, plug)))
        throw std::runtime_error("cannot connect to \"" + plug + "\" in the default host project");
}

} // namespace

transfer_payload_t payload_of(const transfer_view_t& transfer)
{
    const auto header = header_of(transfer);
    // If the object holds 100 bytes after its header, an announced length of 100 is accepted and
    // 101 throws. The pointer and length below rest on this test and on the size test in
    // header_of.
    if (!QuorvelIntegration::transfer_length_acceptable(header.length, transfer.size))
        throw invalid_transfer("the transfer announces " + std::to_string(header.length) + " bytes in an object of " +
                               std::to_string(transfer.size));
    return {header.version, transfer.data + sizeof header, std::size_t(header.length)};
}

iptr<QuorvelIntegration::i_model_object_t> read_scene(const transfer_view_t& transfer,
                                                      const iptr<iface::i_object_factory_t>& registry)
{
    auto reader = payload_reader(payload_of(transfer), registry);
    return read_as<QuorvelIntegration::i_model_object_t>(reader);
}

host_project_t read_host_project(const transfer_view_t& transfer, link_controller_t& controller,
                                 const std::string& host_name)
{
    // Looks at the header alone, so the default project needs no payload and the version is
    // ignored. A null or too short transfer does not count as length 0: header_of throws for it.
    if (header_of(transfer).length == 0)
        return build_host_project(controller, host_name);
    const transfer_payload_t payload = payload_of(transfer);
    payload_stream_t stream(payload);
    return read_project_data(stream, std::int32_t(payload.version), controller.object_factory());
}

host_project_t read_project_data(std::istream& stream, std::int32_t version, const iptr<iface::i_object_factory_t>& registry)
{
    // The caller owns the stream, so the shared pointer gets a deleter that does nothing. The
    // reader is local and is gone before the caller's stream can be.
    auto reader = iface::make_reader(std::shared_ptr<std::istream>(&stream, [](std::istream*) {}), registry, version);
    host_project_t project;
    project.project_root = read_as<GraphEditor::i_graph_t>(reader);
    // The root is null when the first reference is no graph; the remaining fields are still read
    // in their order.
    if (project.project_root)
        add_missing_plug_points(query<iface::i_unknown_t>(project.project_root));
    project.host_mesh_node = read_as<GraphEditor::i_node_t>(reader);
    std::uint32_t count = 0;
    QuorvelIntegration::read_field(reader, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto material = read_as<QuorvelIntegration::i_material_t>(reader);
        std::uint32_t number = 0;
        QuorvelIntegration::read_field(reader, number);
        project.material_numbers[material] = std::int32_t(number); // a key met again takes the later number
    }
    // The comparison is strict: data of version 65793 ends after the materials, while 66052 goes
    // on with a camera count. Reading that count from older data would run past its end.
    if (version > camera_map_version) {
        QuorvelIntegration::read_field(reader, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Both references are read before either is tested, so a dropped entry still uses up
            // its part of the stream and the next one starts in the right place.
            auto camera = read_as<QuorvelIntegration::i_camera_t>(reader);
            auto node = read_as<GraphEditor::i_node_t>(reader);
            // an empty key has no content to be found by, and an empty node nothing to pose
            if (camera && node)
                project.camera_nodes[camera] = node;
        }
    }
    return project;
}

// Works from the renderer outwards: each node is attached, then its output is connected to a plug
// of a node made earlier, so the order of the blocks matters.
host_default_scene_t create_host_default_scene(command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                               bool with_camera)
{
    host_default_scene_t made;
    made.renderer = make_node(controller, graph, api::clsids::IntegratorRenderer, "Renderer", 0, 0);
    attach_node_to_graph(made.renderer);

    made.scene = make_node(controller, graph, api::clsids::Scene, "Scene", 0, 3);
    attach_node_to_graph(made.scene);
    connect(output_of(made.scene), made.renderer, "scene");

    made.environment = make_node(controller, graph, api::clsids::SunSkyEnvironment, "Environment", 9, 6);
    // The value is set only if an RGB spectrum node is connected to "scale"; otherwise the
    // environment keeps what it was made with.
    if (auto scale = query<api::i_rgb_spectrum_t>(
            get_connected_node_as(query<iface::i_unknown_t>(made.environment), "scale", api::i_rgb_spectrum_t::iid)))
        scale->set_value(2.0f, sml::float3{1.0f, 1.0f, 1.0f});
    attach_node_to_graph(made.environment);
    connect(output_of(made.environment), made.scene, "environment");

    // Without a camera, `made.camera` stays null and the renderer's "camera" plug is not connected
    // here, so callers must allow for both.
    if (with_camera) {
        made.camera = make_node(controller, graph, api::clsids::PinholeCamera, "DefaultCamera", -9, 3);
        if (auto fov = query<api::i_float_t>(
                get_connected_node_as(query<iface::i_unknown_t>(made.camera), "fov", api::i_float_t::iid)))
            fov->set_value(40.0f);
        attach_node_to_graph(made.camera);
        connect(output_of(made.camera), made.renderer, "camera");
    }
    set_render_resolution(query<iface::i_unknown_t>(made.renderer), {1024, 512});

    // The integrator is not among the returned nodes; it has to be found through the graph.
    auto integrator = make_node(controller, graph, api::clsids::PathTraceIntegrator, "PathTraceIntegrator", 9, 3);
    attach_node_to_graph(integrator);
    connect(output_of(integrator), made.renderer, "integrator");
    return made;
}

// Builds two levels: the default scene in the root graph, and a container whose inner graph holds
// instance, transform and mesh. The host name titles the container and, by exact comparison,
// decides whether a camera is made.
host_project_t build_host_project(link_controller_t& controller, const std::string& host_name)
{
    host_project_t project;
    GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, project.project_root.slot());
    const auto& root = project.project_root;
    const host_default_scene_t scene = create_host_default_scene(controller, root, host_name == "Shade3D");

    auto container = make_container_node(root, host_name + " Model", vector2f{{-3, 6}}, 1, 0);
    attach_node_to_graph(container);
    const auto model = query<GraphEditor::i_graph_t>(container);
    // This one point joins the two levels: the inner instance feeds it, and further down it feeds
    // the scene's "instances" plug.
    const auto model_out = output_of(container);

    auto instance = make_node(controller, model, api::clsids::SurfaceInstance, "SurfaceInstance", 0, 0);
    attach_node_to_graph(instance);
    // The target is the container's own point rather than a named plug of a node, so the helper
    // that looks plugs up by name does not apply.
    if (!connect_points(nullptr, output_of(instance), model_out))
        throw std::runtime_error("cannot connect the host model's instance");

    auto transform = make_node(controller, model, api::clsids::SRTTransform, "Transform", -2, 6);
    attach_node_to_graph(transform);
    connect(output_of(transform), instance, "transform");

    auto mesh = make_node(controller, model, api::clsids::TriangleMeshSurface, "Mesh", -6, 3);
    auto mesh_data = query<api::i_triangle_mesh_t>(mesh);
    if (!mesh_data)
        throw std::runtime_error("the host mesh is no triangle mesh");
    mesh_data->set_mesh_data(0, nullptr, 12, nullptr, 12, nullptr, 8, 0, nullptr, 12, 1, nullptr, 4);
    // its geometry comes from the host with every scene, so the project data leaves it out
    mesh_data->set_flags(api::i_triangle_mesh_t::external_geometry);
    attach_node_to_graph(mesh);
    connect(output_of(mesh), instance, "geometry");
    connect(model_out, scene.scene, "instances");
    // This is the same node that feeds the instance, so geometry put into it later needs no new
    // connections.
    project.host_mesh_node = mesh;
    return project;
}

// The field order must match read_project_data: root, mesh node, counted material pairs, counted
// camera pairs.
void write_project_data(std::ostream& stream, std::int32_t version, const iptr<GraphEditor::i_graph_t>& project_root,
                        const iptr<GraphEditor::i_node_t>& host_mesh_node, const material_number_map_t& material_numbers,
                        const camera_node_map_t& camera_nodes)
{
    using QuorvelIntegration::write_field;
    using QuorvelIntegration::write_reference;
    auto writer = iface::make_writer(std::shared_ptr<std::ostream>(&stream, [](std::ostream*) {}), version);
    // Set before the first reference is written, because the graph that follows contains the host
    // mesh.
    writer->params().emplace("no-geometry-serialization", true);
    write_reference(writer, iptr<iface::i_unknown_t>(project_root));
    write_reference(writer, iptr<iface::i_unknown_t>(host_mesh_node));
    write_field(writer, QuorvelIntegration::stored_count(material_numbers.size()));
    for (const auto& [material, number] : material_numbers) {
        write_reference(writer, iptr<iface::i_unknown_t>(material));
        // Stored unsigned and cast back on reading, so -1 is written as 4294967295 and returns as
        // -1.
        write_field(writer, std::uint32_t(number));
    }
    // Written whatever `version` says, while the reader expects it only above camera_map_version,
    // so callers should pass a version above that, such as project_data_version.
    write_field(writer, QuorvelIntegration::stored_count(camera_nodes.size()));
    for (const auto& [camera, node] : camera_nodes) {
        write_reference(writer, iptr<iface::i_unknown_t>(camera));
        write_reference(writer, iptr<iface::i_unknown_t>(node));
    }
}

} // namespace dorevezuvi
