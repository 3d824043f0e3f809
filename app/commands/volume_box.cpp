// Volume grid nodes and volume boxes from OpenVDB files.
#include "app/commands/volume_box.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <openvdb/openvdb.h>

#include "app/commands/connections.h"
#include "core/api/ids.h"
#include "core/api/node.h"
#include "core/api/values.h"
#include "core/api/volume_grid.h"
#include "core/volumes/grid_stream.h"

namespace dorevezuvi {

using iface::iptr;
namespace api = quorvel::api;

namespace {

// Turns the first grid of an OpenVDB file into a grid node and, on request, builds a container
// around it that is ready to render. load_vdb_grid reads and checks the bytes, picks the node
// class from the grid's type and reports the extent of the active voxels. create_volume_box either
// returns that node as it is or wires instance, box, material and medium, loads the grid into the
// material's graph and uses the reported extent for size and placement. The small helpers above
// them fall into two kinds: wiring throws when a connection can't be made, while setting a value
// skips a plug or source that isn't there.
iptr<api::i_node1_t> first_source(const iptr<api::i_node1_t>& node, const char* plug_name)
{
    auto plug = node ? node->find_plug(plug_name) : nullptr;
    if (!plug || plug->connections().empty())
        return nullptr;
    return *plug->connections().begin();
}

// `Grid` must be the grid's real type: gridPtrCast gives a null pointer on a mismatch, so callers
// test with isType first. The node is made for `graph` but not attached to it.
template <class Grid, class Interface>
iptr<GraphEditor::i_node_t> make_grid_node(const openvdb::GridBase::Ptr& grid, const iface::guid_t& core_class,
                                           const std::string& name, command_host_t& controller,
                                           const GraphEditor::vector2f& position,
                                           const iptr<GraphEditor::i_graph_t>& graph)
{
    auto node = make_graph_node(iface::query<iface::i_unknown_t>(graph), controller.object_factory(), core_class, name,
                                position);
    // Lives until the function returns, so set_grid runs inside the edit scope.
    edit_scope_t bracket(controller.engine_root());
    iface::query<Interface>(node)->set_grid(openvdb::gridPtrCast<Grid>(grid));
    return node;
}

// Hands its argument back so that making and attaching a node fit in one expression.
iptr<GraphEditor::i_node_t> attached(const iptr<GraphEditor::i_node_t>& node)
{
    attach_node_to_graph(node);
    return node;
}

// A null point, such as a plug that wasn't found, is treated like a refused connection. Throwing
// leaves create_volume_box before it assigns its result, so a half-wired container isn't handed to
// the caller.
void link(const point_t& from, const point_t& to)
{
    if (!from || !to || !connect_points(nullptr, from, to))
        throw std::runtime_error("The volume box could not be connected");
}

// Takes the first bottom connection point without a check, so the node must have at least one.
point_t output(const iptr<GraphEditor::i_node_t>& node) { return node->bottom_connection_points().begin()->second; }

// Writes to the node feeding the plug, not to the plug itself. Nothing happens when the plug is
// missing, has no connection or is fed by something other than a float.
void set_float(const iptr<api::i_node1_t>& node, const char* plug_name, float value)
{
    if (auto target = iface::query<api::i_float_t>(first_source(node, plug_name)))
        target->set_value(value);
}

} // namespace

void load_vdb_grid(iptr<GraphEditor::i_node_t>& node, const std::string& path, command_host_t& controller,
                   const GraphEditor::vector2f& position, const iptr<GraphEditor::i_graph_t>& graph, bbox_t& box)
{
    // The file name without folder and extension: "clouds/smoke.vdb" gives "smoke".
    const std::string name = std::filesystem::path(path).stem().string();
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        throw std::runtime_error("Can't open file!");
    std::ostringstream content;
    content << file.rdbuf();
    // OpenVDB's reader trusts the bytes it is given: the file's are checked first
    const auto grids = quorvel::read_grids(content.str());
    if (grids->empty())
        throw std::runtime_error("No grids found in file!");
    // Later grids in the file are ignored here, whatever their type.
    const openvdb::GridBase::Ptr grid = grids->front();
    if (grid->isType<openvdb::FloatGrid>())
        node = make_grid_node<openvdb::FloatGrid, api::i_vdb_grid_float_t>(grid, api::clsids::VDBFloatGrid, name,
                                                                          controller, position, graph);
    else if (grid->isType<openvdb::Vec3SGrid>())
        node = make_grid_node<openvdb::Vec3SGrid, api::i_vdb_grid_vec3f_t>(grid, api::clsids::VDBVec3fGrid, name,
                                                                          controller, position, graph);
    else
        throw std::runtime_error("Unsupported grid type");

    // Starts inverted, lowest at the largest integer and highest at the smallest. A grid without
    // active voxels leaves it that way, and create_volume_box recognises such a grid by its
    // minimum exceeding its maximum.
    const openvdb::Coord lowest{std::numeric_limits<std::int32_t>::max()};
    const openvdb::Coord highest{std::numeric_limits<std::int32_t>::min()};
    openvdb::CoordBBox voxels{lowest, highest};
    grid->baseTreePtr()->evalActiveVoxelBoundingBox(voxels);
    for (int axis = 0; axis < 3; ++axis) {
        box[axis] = static_cast<float>(voxels.min()[axis]);
        // Voxel indices are inclusive, so one is added to get the far face: active voxels 0 to 99
        // give the range 0 to 100. The sum is done in 64 bits because a maximum at the top of the
        // 32-bit range would overflow.
        box[axis + 3] = static_cast<float>(std::int64_t(voxels.max()[axis]) + 1);
    }
}

void create_volume_box(iptr<GraphEditor::i_node_t>& node, const std::string& path, command_host_t& controller,
                       const GraphEditor::vector2f& position, const iptr<GraphEditor::i_graph_t>& graph, bool boxed)
{
    bbox_t box{};
    if (!boxed) {
        load_vdb_grid(node, path, controller, position, graph, box);
        return;
    }
    const std::string name = std::filesystem::path(path).stem().string();
    const auto registry = controller.object_factory();
    auto volume = make_container_node(graph, "Volume Box (" + name + ")", position, 1, 0);
    const auto volume_graph = iface::query<GraphEditor::i_graph_t>(volume);
    // Attaches the new node to `in` straight away, so the link calls that follow work on nodes
    // already in their graph.
    const auto make = [&](const iptr<GraphEditor::i_graph_t>& in, const iface::guid_t& core_class, const char* label,
                          GraphEditor::vector2f at) {
        return attached(make_graph_node(iface::query<iface::i_unknown_t>(in), registry, core_class, label, at));
    };
    auto instance = make(volume_graph, api::clsids::SurfaceInstance, "SurfaceInstance", {{0, 0}});
    // Joins the inner instance to the container's own output, which is how the instance becomes
    // visible outside it.
    link(output(instance), output(volume));
    auto box_node = make(volume_graph, api::clsids::Box, "Box", {{-4, 3}});
    link(output(box_node), find_plug_by_name(instance, "geometry"));
    auto material_box = attached(make_container_node(volume_graph, "Material", {{4, 3}}, 1, 0));
    const auto material_graph = iface::query<GraphEditor::i_graph_t>(material_box);
    link(output(material_box), find_plug_by_name(instance, "material"));
    auto material = make(material_graph, api::clsids::GenericMaterial, "GenericMaterial", {{0, 0}});
    link(output(material), output(material_box));
    auto scattering = make(material_graph, api::clsids::NullScattering, "NullScattering", {{-5, 3}});
    link(output(scattering), find_plug_by_name(material, "scattering"));
    auto medium = make(material_graph, api::clsids::HeterogeneousMedium, "HeterogeneousMedium", {{5, 3}});
    link(output(medium), find_plug_by_name(material, "medium"));
    iptr<GraphEditor::i_node_t> grid;
    // Loaded this late because the node is made for the material's graph, which has to exist
    // first. It comes back unattached, hence the next line before it is linked. An unreadable file
    // throws here, with `node` still as the caller passed it.
    load_vdb_grid(grid, path, controller, {{5, 6}}, material_graph, box);
    attached(grid);
    link(output(grid), find_plug_by_name(medium, "density"));

    // a grid without active voxels would size the box negative: it keeps its defaults
    if (box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5]) {
        // For a box of {0, 2, -3, 100, 6, 5} the size is 100 by 4 by 8 and the centre is (50, 4,
        // 1).
        const auto size = bbox_size(box);
        const auto centre = bbox_center(box);
        const auto box_core = iface::query<api::i_node1_t>(box_node);
        set_float(box_core, "width", size[0]);
        set_float(box_core, "height", size[1]);
        set_float(box_core, "depth", size[2]);
        // Walks from the grid to its mapping, to that one's transform, to the translation value.
        // first_source accepts null and returns null, so a break anywhere in the chain ends in a
        // skipped placement instead of a crash.
        const auto placement = first_source(first_source(first_source(iface::query<api::i_node1_t>(grid), "mapping"),
                                                         "transform"),
                                            "translation");
        if (auto translation = iface::query<api::i_float3_t>(placement))
            translation->set_value(sml::float3{{centre[0], centre[1], centre[2]}});
    }
    // Assigned last, after the steps that can throw.
    node = volume;
}

} // namespace dorevezuvi
