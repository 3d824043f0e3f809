// The instancing helper.
#include "app/commands/instancing.h"

#include <stdexcept>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/graph_commands.h"
#include "core/api/ids.h"
#include "core/api/values.h"

namespace dorevezuvi {

using iface::iptr;
namespace api = quorvel::api;

namespace {

// The dialog's offsets are drawn at the C library's granularity, 0..32767 over 32767, from a generator of
// our own (the platform's rand has another range).
double draw()
{
    // The generator is static, so successive calls continue one sequence. It starts from the
    // library's default seed, so a program run that makes the same calls in the same order gets
    // the same offsets.
    static boost::random::mt19937 generator;
    // Both ends of the range are included: 0 gives 0.0 and 32767 gives exactly 1.0. A variance of
    // 2 therefore adds from 0 up to and including 2, and never pulls a value below its base.
    return boost::random::uniform_int_distribution<int>(0, 32767)(generator) / 32767.0;
}

// A null node gives null, as does a missing or unconnected plug, so calls can be nested,
// "transform" and then "parent", without a check between them.
iptr<api::i_node1_t> first_source(const iptr<api::i_node1_t>& node, const char* plug_name)
{
    auto plug = node ? node->find_plug(plug_name) : nullptr;
    if (!plug || plug->connections().empty())
        return nullptr;
    return *plug->connections().begin();
}

void set_float3(const iptr<api::i_node1_t>& node, const char* plug_name, double x, double y, double z)
{
    // The number is written to the node that feeds the plug, not to the transform itself. This is
    // a direct edit and not a command: undo takes the whole transform out of the graph instead of
    // resetting its values.
    if (auto value = iface::query<api::i_float3_t>(first_source(node, plug_name)))
        value->set_value(sml::float3{{float(x), float(y), float(z)}});
}

point_t first_output(const iptr<GraphEditor::i_node_t>& node)
{
    if (!node || node->bottom_connection_points().empty())
        return nullptr;
    return node->bottom_connection_points().begin()->second;
}

// Makes the plugs that depend on the geometry (a material plug per face group) exist on `copy` with the
// source's indices: the copy is given the source's geometry for one update, then its own back.
void prepare_inputs(const iptr<GraphEditor::i_node_t>& copy, const iptr<api::i_node1_t>& geometry)
{
    auto core = iface::query<api::i_node1_t>(copy);
    auto plug = core->find_plug("geometry");
    if (!plug)
        return;
    // The sources are copied out first because disconnecting changes the very collection that
    // would be walked.
    const std::vector<iptr<api::i_node1_t>> before(plug->connections().begin(), plug->connections().end());
    for (const auto& source : before)
        core->disconnect(plug, source);
    core->connect(plug, geometry);
    // The update has to run while the geometry is connected, since that is what makes the
    // geometry-dependent plugs appear. Only then can points be added for them, and the caller
    // looks those points up by index.
    core->update(nullptr, false);
    add_missing_plug_points(iface::query<iface::i_unknown_t>(copy));
    // The geometry is taken off again so that the connection made for good is the one a connect
    // command makes, which undo can then remove.
    core->disconnect(plug, geometry);
    for (const auto& source : before)
        core->connect(plug, source);
}

} // namespace

void create_surface_instances(iptr<iface::i_command_t>& command, command_host_t* controller,
                              const iptr<GraphEditor::i_node_t>& source, const instance_grid_t& grid,
                              std::vector<iptr<GraphEditor::i_node_t>>& created)
{
    const auto [nx, ny, nz] = grid.count;
    std::vector<iptr<iface::i_command_t>> commands;
    // Tested before the size limit, so counts such as {5, -1, 5} give an empty group rather than
    // an exception. The caller still gets a command it can execute.
    if (nx < 1 || ny < 1 || nz < 1) {
        command = make_app_command<multi_command_t>(controller, commands);
        return;
    }
    // The product of two counts is tested first, which keeps the triple product within 64 bits: at
    // most 2^20 times a 32-bit count. With 65536 x 65536 x 2 the first product is already 2^32 and
    // is refused.
    if (std::int64_t(nx) * ny > max_surface_instances || std::int64_t(nx) * ny * nz > max_surface_instances)
        throw std::invalid_argument("Too many instances");

    const auto source_core = iface::query<api::i_node1_t>(source);
    const auto graph = GraphEditor::owner_of(source);
    const auto registry = controller->object_factory();
    auto* handler = controller->event_handler();
    // The copy's class follows from a plug the source has. Plug indices taken from the source are
    // looked up on the copy below, so the two need matching plugs.
    const iface::guid_t copy_class = source_core->find_plug("medium precedence") ? api::clsids::SurfaceInstance_Deprecated
                                                                                 : api::clsids::SurfaceInstance;
    const auto geometry = first_source(source_core, "geometry");
    // Goes from the source to its transform and on to that transform's parent. If either link is
    // absent, the copies' transforms are left without a parent.
    const auto parent = GraphEditor::to_node(first_source(first_source(source_core, "transform"), "parent"));
    const std::int32_t transform_index = find_plug_index(source, "transform");
    const vector2f origin = GraphEditor::shape_position(source);

    for (std::int32_t i = 0; i < nx; ++i)
        for (std::int32_t j = 0; j < ny; ++j)
            for (std::int32_t k = 0; k < nz; ++k) {
                // Each k layer starts nx columns further right, so layers do not overlap on the
                // canvas. With counts {2, 1, 2}, the copy at i = 1, k = 1 is in column 1 + 2 * 1 =
                // 3, at an offset of 3 * 6 + 6 = 24.
                const float column = float((std::int64_t(i) + std::int64_t(nx) * k) * 6 + 6);
                auto copy = make_graph_node(iface::query<iface::i_unknown_t>(graph), registry, copy_class,
                                            "SurfaceInstance",
                                            vector2f{{origin[0] + column, origin[1] + float(j) * 3.0f}});
                created.push_back(copy);
                // The add commands are listed ahead of the connections that use the nodes' points.
                commands.push_back(GraphEditor::make_command<GraphEditor::add_node_command_t>(handler, copy));
                auto transform = make_graph_node(iface::query<iface::i_unknown_t>(graph), registry,
                                                 api::clsids::SRTTransform, "SRTTransform",
                                                 vector2f{{origin[0] + column, origin[1] + float(j) * 3.0f + 3.0f}});
                commands.push_back(GraphEditor::make_command<GraphEditor::add_node_command_t>(handler, transform));

                if (auto parent_output = first_output(parent))
                    commands.push_back(make_app_command<connect_command_t>(controller, parent_output,
                                                                          find_plug_by_name(transform, "parent")));

                const auto transform_core = iface::query<api::i_node1_t>(transform);
                const auto& t = grid.translation;
                const auto& d = grid.translation_delta;
                const auto& v = grid.translation_variance;
                // The draws are named one by one because C++ does not fix the order in which
                // function arguments are evaluated. Seven are taken for each copy even when the
                // variances are 0, so a variance does not shift the later draws.
                const double r1 = draw(), r2 = draw(), r3 = draw();
                set_float3(transform_core, "translation", i * d[0] + t[0] + v[0] * r1, j * d[1] + t[1] + v[1] * r2,
                           k * d[2] + t[2] + v[2] * r3);
                // One draw serves all three axes and is added, not multiplied: scale {1, 2, 3}
                // with an offset of 0.5 becomes {1.5, 2.5, 3.5}.
                const double s = float(grid.scale_variance * draw());
                set_float3(transform_core, "scale", grid.scale[0] + s, grid.scale[1] + s, grid.scale[2] + s);
                const auto& w = grid.rotation_variance;
                const double r5 = draw(), r6 = draw(), r7 = draw();
                set_float3(transform_core, "rotation", grid.rotation[0] + w[0] * r5, grid.rotation[1] + w[1] * r6,
                           grid.rotation[2] + w[2] * r7);

                // Must come before the loop over the inputs, which skips an index the copy has no
                // point for; material connections would be lost.
                if (geometry)
                    prepare_inputs(copy, geometry);

                // The transform input is left out because each copy gets a transform of its own at
                // the end.
                for (const auto& [index, point] : source->top_connection_points()) {
                    if (index == transform_index || point->outer_edges().empty())
                        continue;
                    const auto target = copy->top_connection_points().find(index);
                    if (target == copy->top_connection_points().end())
                        continue;
                    commands.push_back(make_app_command<connect_command_t>(
                        controller, (*point->outer_edges().begin())->from_point(), target->second));
                }
                // Here the copy is the origin: its output goes to the destination of the first
                // edge on the source's matching output. Further destinations of the same output
                // are not followed.
                for (const auto& [index, point] : source->bottom_connection_points()) {
                    const auto own = copy->bottom_connection_points().find(index);
                    if (point->outer_edges().empty() || own == copy->bottom_connection_points().end())
                        continue;
                    commands.push_back(make_app_command<connect_command_t>(
                        controller, own->second, (*point->outer_edges().begin())->to_point()));
                }
                commands.push_back(make_app_command<connect_command_t>(controller, first_output(transform),
                                                                      find_plug_by_name(copy, "transform")));
            }
    command = make_app_command<multi_command_t>(controller, commands);
}

} // namespace dorevezuvi
