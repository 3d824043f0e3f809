// .3dm models turned into nodes: one container "OpenNURBS Model" with a transform, an instance, a mesh and
// a material per object that carries render meshes, a transform chain per instance reference and the
// "DefaultMaterial" container; a pinhole camera per perspective view. Lengths are brought to metres through
// the units question, and the file's z-up axes turned to y-up.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/commands/command_host.h"
#include "app/commands/node_helpers.h"
#include "app/import/opennurbs/model_3dm.h"

namespace dorevezuvi {

// Row by row, applied to column vectors.
using matrix4f = std::array<float, 16>;

// s·Rx(-90°), the turn built in single precision (its cosine is -4.371139e-8, not 0).
matrix4f import_3dm_matrix(float scale);
// a·b
matrix4f multiply(const matrix4f& a, const matrix4f& b);

// Orders materials by name, then the ambient, diffuse, emission, specular, reflection and transparent
// colours, then the index of refraction, reflectivity, shine and transparency.
bool material_key_less(const opennurbs::material_t& a, const opennurbs::material_t& b);

// The unit name the units question preselects for a unit system, empty when none is recognised.
std::string unit_system_name(std::int32_t unit_system);

// Turns faces into triangles (a quad (a, b, c, d) gives (a, b, c) and (a, c, d)) and appends the mesh's
// vertices, normals and texture coordinates (zeros when it has none) to the buffers.
struct geometry_buffers_t {
    std::vector<float> positions, normals, texture_coordinates;
    std::vector<std::uint32_t> triangles, face_groups;
    void clear();
};
void append_3dm_mesh(const opennurbs::mesh_t& mesh, std::uint32_t face_group, geometry_buffers_t& buffers);

struct box3f {
    std::array<float, 3> min, max;
};
box3f empty_box();
void grow_3dm_extent_by_mesh(const opennurbs::mesh_t& mesh, const matrix4f& m, box3f& box, std::uint64_t& count);

class import_3dm_context_t {
public:
    import_3dm_context_t(std::filesystem::path path, command_host_t& controller, const vector2f& position,
                         iface::iptr<GraphEditor::i_graph_t> target_graph);
    ~import_3dm_context_t();
    import_3dm_context_t(const import_3dm_context_t&) = delete;
    import_3dm_context_t& operator=(const import_3dm_context_t&) = delete;

    // Throws std::runtime_error "Can't open OpenNURBS file", "Can't read OpenNURBS file" or "OpenNURBS
    // model is invalid", with the reason on a second line, which is also logged; the target graph is then
    // unchanged.
    iface::iptr<GraphEditor::i_node_t> read_3dm_model();
    // Reads from bytes already in memory (the fuzz target and the benchmark).
    iface::iptr<GraphEditor::i_node_t> read_3dm_model(const void* bytes, std::size_t size);

    const std::vector<iface::iptr<GraphEditor::i_node_t>>& cameras() const { return cameras_; }
    const iface::iptr<GraphEditor::i_node_t>& container() const { return container_; }
    float scale() const { return scale_; }
    // Where the file's cameras are made: the controller's project graph unless set.
    void set_camera_graph(iface::iptr<GraphEditor::i_graph_t> graph) { camera_graph_ = std::move(graph); }

private:
    struct accumulator_t {
        vector2f sum{{0, 0}};
        std::uint64_t count = 0;
    };
    struct key_less_t {
        bool operator()(const opennurbs::material_t* a, const opennurbs::material_t* b) const
        {
            return material_key_less(*a, *b);
        }
    };

    iface::iptr<GraphEditor::i_node_t> make_node(const iface::iptr<GraphEditor::i_graph_t>& graph,
                                                 const iface::guid_t& core_class, const std::string& name,
                                                 const vector2f& at);
    void set_srt(const iface::iptr<GraphEditor::i_node_t>& transform, const matrix4f& m);
    std::vector<const opennurbs::mesh_t*> meshes_of(const opennurbs::object_t& object) const;
    void grow_3dm_extent_by_reference(const opennurbs::object_t& reference, const matrix4f& parent, box3f& box,
                                      std::uint64_t& count, int depth);
    void import_3dm_object(const opennurbs::object_t& object, const iface::iptr<GraphEditor::i_node_t>& parent,
                           const matrix4f& m, std::int32_t parent_material, accumulator_t& placed);
    void import_3dm_instance_reference(const opennurbs::object_t& object, const iface::iptr<GraphEditor::i_node_t>& parent,
                                       const matrix4f& p, std::int32_t parent_material, accumulator_t& placed, int depth);
    void make_cameras(const matrix4f& m);
    // Logs why the file was refused and throws `text` with the reason on its second line.
    [[noreturn]] void refuse(const char* text, const std::string& reason) const;

    std::int32_t resolve_3dm_material_index(const opennurbs::object_t& object, std::int32_t parent_material) const;
    iface::iptr<GraphEditor::i_node_t> material_for_3dm_object(const opennurbs::object_t& object,
                                                                std::int32_t parent_material, const vector2f& at);
    iface::iptr<GraphEditor::i_node_t> layer_material_for_3dm_layer(std::int32_t layer, const vector2f& at);
    iface::iptr<GraphEditor::i_node_t> build_material(const opennurbs::material_t& material, const std::string& name,
                                                      const vector2f& at, bool layer_material);

    std::filesystem::path path_;
    command_host_t& controller_;
    vector2f position_;
    iface::iptr<GraphEditor::i_graph_t> target_graph_;
    iface::iptr<GraphEditor::i_node_t> container_;
    iface::iptr<GraphEditor::i_graph_t> model_graph_;
    iface::iptr<GraphEditor::i_graph_t> camera_graph_;
    std::vector<iface::iptr<GraphEditor::i_node_t>> cameras_;
    opennurbs::model_t model_;
    float scale_ = 1.0f;
    std::map<const opennurbs::material_t*, iface::iptr<GraphEditor::i_node_t>, key_less_t> material_map_;
    std::map<std::int32_t, std::shared_ptr<opennurbs::material_t>> layer_material_map_;
    std::shared_ptr<opennurbs::material_t> default_material_;
    std::vector<iface::iptr<GraphEditor::i_node_t>> instances_;
    geometry_buffers_t buffers_;
};

// Lays the default scene down in `graph`, imports the model beside it (at (-6, 6), fed to the scene), frames
// the camera and adds the file's cameras with the renderer's aspect.
void open_3dm_project(const std::filesystem::path& path, command_host_t& controller,
                      const iface::iptr<GraphEditor::i_graph_t>& graph);
// The model's container for `graph`, not yet added; the file's cameras are dropped.
iface::iptr<GraphEditor::i_node_t> import_3dm_into_scene(const std::filesystem::path& path, command_host_t& controller,
                                                         const vector2f& position,
                                                         const iface::iptr<GraphEditor::i_graph_t>& graph);

} // namespace dorevezuvi
