// The graph operations behind the node menus, apart from their dialogs: adding points, containers, nodes
// and light-path outputs, extracting an output, deleting, renaming, duplicating, smoothing, instancing
// and attaching dropped nodes to a plug. Each builds its objects outside the project and hands them over
// through one group of commands; `graph` is the graph the view shows.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "app/commands/connections.h"
#include "app/commands/instancing.h"
#include "app/graph_editing/graph_controller.h"

namespace dorevezuvi {

using GraphEditor::vector2f;

// What an addition into a container that is no longer in the project (an undo, a redo or a delete took it
// out) is refused with: nothing is added there, where no save would keep it.
inline constexpr const char* outside_project_message = "Not added: its container is no longer in the project.";
// Whether the project holds `graph`; when it does not, the user is told `outside_project_message`. Every
// operation below that adds to a graph asks this first and adds nothing when refused.
bool may_add_into(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph);

// --- adding structure (collected into the current gesture)
void add_input_point(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph);
void add_output_point(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph);
void add_container(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                   const vector2f& position);
void add_node(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
              const iface::guid_t& core_class, const vector2f& position);
void connect_to_new_node(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                         const iface::guid_t& core_class, const point_t& point);

// --- light-path outputs
// A new "LPE-RGB32F-Output" fed into `point` (a renderer's "outputs"); answers the renderer's graph node,
// nothing when `graph` is refused.
iface::iptr<GraphEditor::i_node_t> add_output_preset(graph_controller_t& controller,
                                                     const iface::iptr<GraphEditor::i_graph_t>& graph,
                                                     const std::string& label, const std::string& expression,
                                                     const point_t& point);
// A label goes between quotes into the expression: one holding a quote or a backslash is refused.
bool valid_channel_label(const std::string& label);
// Refuses (false, nothing added) a label that `valid_channel_label` refuses, and a refused `graph`.
bool add_light_channel(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                       const std::string& label, const point_t& point);
void extract_output(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                    const iface::iptr<GraphEditor::i_node_t>& node, const std::string& output_name);

// --- changing what is there
void delete_nodes(graph_controller_t& controller, const node_set& nodes);
void smooth_mesh(graph_controller_t& controller, const iface::iptr<GraphEditor::i_node_t>& node, float angle);
// Renames to `new_name`; the same name records nothing.
void rename_node(graph_controller_t& controller, const iface::iptr<iface::i_unknown_map_t>& node,
                 const std::string& new_name);
// Copies of `items` in `graph`, 10 units right of the originals, selected.
void duplicate_nodes(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                     const item_set& items);
void delete_connection_point(graph_controller_t& controller, const point_t& point);
// The dialog's texts: three counts, then 19 numbers; false (nothing done) when one does not convert.
bool parse_instance_fields(const std::vector<std::string>& texts, instance_grid_t& grid);
void create_instances(graph_controller_t& controller, const iface::iptr<GraphEditor::i_node_t>& node,
                      const instance_grid_t& grid);
// A node made to take the place of a value that a plug reads although the graph shows no node for it
// (a default its node made for itself), so that dropped nodes can be connected to the value's plugs.
struct stand_in_t {
    iface::iptr<GraphEditor::i_node_t> node; // of the value's class, in no graph yet
    point_t replaces;                        // the plug point that reads the value
    iface::iptr<quorvel::api::i_node1_t> value;
};
// A stand-in for `value` on the plug of `point`, above the plug's node in its graph and named by its class;
// empty when the value's class is not known to the registry.
stand_in_t make_stand_in(graph_controller_t& controller, const iface::iptr<quorvel::api::i_node1_t>& value,
                         const point_t& point);

// Places the dropped items beside B's node and connects the free output A to the plug point B, as one
// undo step of its own; `control_down` connects A to B alone instead of to everything B's source feeds.
// `jitter` gives the two random offsets of a placement next to B's one source, each in [-0.5, 0.5].
// When B is a point of a stand-in's node, that node first joins the graph in the value's place, reading
// what the value read, in the same undo step. Answers the items to bring into view.
item_set move_into_container(graph_controller_t& controller, bool control_down, const item_set& items,
                             const point_t& free_point, const point_t& target, const vector2f& jitter,
                             const stand_in_t& stand_in = {});

// --- content from files
// Which importer takes a model file, by its extension (".fbx", compared without regard to case).
enum class model_importer { none, rhino, sketchup, assimp };
model_importer model_importer_for(const std::string& extension);
// The file dialog's filter for model files: the formats by name, then all files, through which the formats
// the model library reads beyond those named (.blend, .lxo, .lwo, .lws) are picked.
inline constexpr const char* model_files_wildcard =
    "All Model Files (*.fbx;*.obj;*.skp;*.3dm;*.dae;*.stl;*.3ds;*.ase;*.ply;*.x)|*.fbx;*.obj;*.skp;*.3dm;*.stl;*.dae;*.3ds;"
    "*.ase;*.ply;*.x|FBX files (*.fbx)|*.fbx|Wavefront OBJ files (*.obj)|*.obj|SketchUp files (*.skp)|*.skp|Rhino "
    "OpenNURBS files (*.3dm)|*.3dm|STereoLithography (*.stl)|*.stl|Collada files (*.dae)|*.dae|3D Studio files "
    "(*.3ds;*.ase)|*.3ds;*.ase|Standford files (*.ply)|*.ply|DirectX files (*.x)|*.x|All files (*)|*";
// The extension of a file name as typed: the last "." and what follows, empty without one.
std::string file_extension(const std::string& file_name);
inline constexpr const char* file_format_message = "File format not supported";
// What a model import that failed on `path` tells the user, as File > Import and Add > Objects > From
// file... both do: "Can't open file: " and the path, then the reader's reason on a line of its own.
std::string model_import_failure(const std::string& path, const std::exception& error);
// Makes the node that holds a model, in `graph` at `position`.
using model_maker_t = std::function<iface::iptr<GraphEditor::i_node_t>(const iface::iptr<GraphEditor::i_graph_t>& graph,
                                                                       const vector2f& position)>;
// Runs the model importer `make` on the file `path` and records the node it returns, added where it
// renders: with one scene in the project, in the scene's graph and fed into it (at `position` when that is
// the graph `shown`, else above the scene); without one or with several, in `shown` at `position`. The node
// lands clear of the nodes there and is selected, and the views follow it when it went to another graph
// than `shown`. Whatever throws is reported as `model_import_failure` and what was recorded is taken back:
// nothing is added.
void add_model_node(graph_controller_t& controller, const std::string& path,
                    const iface::iptr<GraphEditor::i_graph_t>& shown, const vector2f& position, const model_maker_t& make);
// The same for another node that renders as a model does (a volume box): a failure says
// `file_format_message`.
void add_renderable_file_node(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& shown,
                              const vector2f& position, const model_maker_t& make);
// Runs `make` and records the node it returns in `graph`, added clear of the nodes there and selected;
// failures as above.
void add_file_node(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                   const std::function<iface::iptr<GraphEditor::i_node_t>()>& make);
// Runs `make` and collects and executes the command it returns; the nodes it adds to `graph` are moved
// clear of those there before, in the same step. Failures as above.
void add_file_command(graph_controller_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                      const std::function<iface::iptr<iface::i_command_t>()>& make);

// A uniform value in [0, 1] from the operations' own generator.
float unit_random();

} // namespace dorevezuvi
