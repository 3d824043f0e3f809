// Models in the formats the model library reads, turned into one container node: a transform per model
// of the file (pivot chains folded back into one), an instance and a shared triangle mesh per mesh-bearing
// node, a material network per material, and a camera per camera of the file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "app/commands/command_host.h"
#include "app/commands/node_helpers.h"
#include "app/import/import_ui.h"

namespace dorevezuvi {

// The post-processing steps every read asks for.
constexpr unsigned assimp_import_flags = 0x24882A;
// What reads hand the library: its own check of the scene its reader made
// (aiProcess_ValidateDataStructure) before those steps, since some readers make scenes that crash the steps
// (a null node reaches OptimizeMeshes); a scene that fails the check is refused like an unreadable file.
constexpr unsigned assimp_read_flags = aiProcess_ValidateDataStructure;
// The steps, on a scene read with assimp_read_flags, once it has passed our own check as well: the
// library's check lets through a face without indices (an ASCII PLY face of count 0, or one whose count is
// no number), and its triangulation step stops the process on its own assertion there. Gives the processed
// scene, or null (the scene freed) when it is refused or a step fails; then `reason` (when given) says why,
// in the library's words where it has them.
const aiScene* assimp_process(Assimp::Importer& importer, const aiScene* read, std::string* reason = nullptr);

// After an import that succeeded, one message listing what it left out of what the file refers to (the
// library's errors while reading, such as a material library not found, and textures not found or not
// read); each line also goes to the log. Nothing when the list is empty.
void report_losses(const std::vector<std::string>& losses);

// (base name, pivot kind): "a_$AssimpFbx$_Scaling" gives ("a", "_$AssimpFbx$_Scaling"); a name without
// the marker gives (name, "").
std::pair<std::string, std::string> split_pivot_name(const std::string& name);
// The transform part and the geometric part of a node's matrix for its pivot kind.
void split_pivot_transform(const aiMatrix4x4& m, const std::string& kind, aiMatrix4x4& transform,
                           aiMatrix4x4& geometric);

// The model library's PLY reader loops for ever on some malformed headers: a file that begins as PLY is
// handed over only when every header line is one the format knows, with known types, up to "end_header".
bool ply_header_acceptable(const char* data, std::size_t size);
// Its OFF reader sets aside and fills the arrays its header counts before reading them (sixteen gigabytes for
// a 300-byte file of the library's own collection): a file that begins as OFF is handed over only when its
// vertex and face counts could be held by a file of its size.
bool off_header_acceptable(const char* data, std::size_t size, std::uint64_t file_size);

// A file camera's fov in degrees: the vertical angle for the camera's own aspect (width / height; square
// when the file gives none), from its whole horizontal angle in radians. The library's readers of the
// formats imported here (FBX, Collada, 3D Studio, ASE, Blender, LightWave scenes) all store the whole angle
// in aiCamera::mHorizontalFOV, whatever its header says. Held to 1..89; 45 for an angle that is no angle.
float assimp_camera_fov(float across, float aspect);

// The percentage the reading dialog shows for the library's estimate (-1: no estimate).
int reading_progress_value(float percentage);

class assimp_import_t {
public:
    assimp_import_t(std::filesystem::path model_path, command_host_t& controller, const vector2f& position,
                    iface::iptr<GraphEditor::i_graph_t> target_graph);
    ~assimp_import_t();
    assimp_import_t(const assimp_import_t&) = delete;
    assimp_import_t& operator=(const assimp_import_t&) = delete;

    // Reads the file and builds the network; a failure is shown in the "Import Failed" box, its reason
    // after the fixed text, and the container returned with what was built. What a successful import left
    // out is listed in one message (report_losses). Null only when the reading was cancelled.
    iface::iptr<GraphEditor::i_node_t> import_file();
    // Measures, asks for the units and builds from a scene read elsewhere (the scene stays the caller's).
    // Throws on a scene it cannot translate.
    void build_from(const aiScene& scene);
    std::string model_path_utf8() const;
    // The graph the file's cameras are made in: the controller's project graph unless set.
    void set_camera_graph(iface::iptr<GraphEditor::i_graph_t> graph) { camera_graph_ = std::move(graph); }

    Assimp::Importer& importer() { return importer_; }
    const iface::iptr<GraphEditor::i_node_t>& container() const { return container_; }
    const std::vector<iface::iptr<GraphEditor::i_node_t>>& cameras() const { return cameras_; }
    float unit_scale() const { return unit_scale_; }
    // How many image files the import has read so far.
    std::size_t textures_read() const { return texture_cache_.size(); }

private:
    struct mesh_record_t {
        iface::iptr<GraphEditor::i_node_t> mesh;
        std::map<const aiMaterial*, int> groups;
    };
    struct accumulator_t {
        vector2f sum{{0, 0}};
        std::uint64_t count = 0;
    };

    void measure_scene(const aiScene& scene, const aiNode& node, const std::string& parent_base,
                       const aiMatrix4x4& world, const aiMatrix4x4& geometric, int depth, std::int32_t& nodes,
                       float box[6]);
    void build_scene(const aiScene& scene);
    void build_node(const aiScene& scene, const aiNode& node, const iface::iptr<GraphEditor::i_node_t>& parent_transform,
                    const std::string& parent_base, const aiMatrix4x4& parent_f, const aiMatrix4x4& parent_a,
                    accumulator_t& placed, int depth);
    vector2f build_node_meshes(const aiScene& scene, const aiNode& node,
                               const iface::iptr<GraphEditor::i_node_t>& transform, const std::string& base);
    void build_cameras(const aiScene& scene);
    iface::iptr<GraphEditor::i_node_t> make_material(const aiMaterial& material, const vector2f& at, int group);
    void set_color_input(const iface::iptr<GraphEditor::i_graph_t>& graph, const iface::iptr<GraphEditor::i_node_t>& node,
                         const std::string& input, const aiColor3D& colour, const std::string& texture,
                         const vector2f& at);
    void set_float_input(const iface::iptr<GraphEditor::i_graph_t>& graph, const iface::iptr<GraphEditor::i_node_t>& node,
                         const std::string& input, float value, const std::string& texture, const vector2f& at);
    void connect_texture(const iface::iptr<GraphEditor::i_graph_t>& graph, const iface::iptr<GraphEditor::i_node_t>& node,
                         const std::string& input, const std::string& texture, const vector2f& at);
    // A texture path of the file as a path here: absolute, or below the model file's folder.
    std::filesystem::path texture_file(const std::string& texture) const;
    iface::iptr<GraphEditor::i_node_t> make_texture(const std::filesystem::path& path, const iface::iptr<GraphEditor::i_graph_t>& graph,
                                                    const vector2f& at);
    iface::iptr<GraphEditor::i_node_t> make_node(const iface::iptr<GraphEditor::i_graph_t>& graph, const iface::guid_t& core_class,
                                                 const std::string& name, const vector2f& at);
    void set_srt(const iface::iptr<GraphEditor::i_node_t>& transform, const aiMatrix4x4& m);

    std::filesystem::path model_path_;
    command_host_t& controller_;
    vector2f position_;
    iface::iptr<GraphEditor::i_graph_t> target_graph_;
    iface::iptr<GraphEditor::i_node_t> container_;
    iface::iptr<GraphEditor::i_graph_t> model_graph_;
    iface::iptr<GraphEditor::i_graph_t> camera_graph_;
    std::vector<iface::iptr<GraphEditor::i_node_t>> instances_;
    std::vector<iface::iptr<GraphEditor::i_node_t>> cameras_;
    Assimp::Importer importer_;
    std::unique_ptr<import_progress_t> build_progress_;
    std::int32_t visited_ = 0;
    float unit_scale_ = 1.0f;
    std::map<std::filesystem::path, iface::iptr<GraphEditor::i_node_t>> texture_cache_;
    std::map<const aiMaterial*, iface::iptr<GraphEditor::i_node_t>> material_cache_;
    // Textures the materials name that were not found or could not be read, one line each.
    std::vector<std::string> texture_losses_;
    std::map<std::set<const aiMesh*>, mesh_record_t> mesh_cache_;
};

// Lays the default scene down in `graph`, imports the model beside it (its container at (-6, 6), fed to
// the scene) and frames the camera; the file's cameras join the graph with the renderer's aspect.
void open_assimp_project(const std::filesystem::path& model_path, command_host_t& controller,
                         const iface::iptr<GraphEditor::i_graph_t>& graph);
// The model's container for `graph`, not yet added; the file's cameras are dropped.
iface::iptr<GraphEditor::i_node_t> import_assimp_into_scene(const std::filesystem::path& model_path,
                                                            command_host_t& controller, const vector2f& position,
                                                            const iface::iptr<GraphEditor::i_graph_t>& graph);

} // namespace dorevezuvi
