// .skp models turned into nodes through the SketchUp interface: one container "SkpModel (<file>)" holding a
// single mesh of every face (groups and component instances placed, z-up turned to y-up), its instance, a
// transform carrying the unit scale and a material network per SketchUp material in use; with a
// perspective view, a "SketchUp Camera" in the project graph.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/commands/command_host.h"
#include "app/commands/node_helpers.h"
#include "app/import/skp_standin/SketchUpAPI.h"

namespace dorevezuvi {

// Row by row, applied to column vectors; points are divided by w'.
using skp_matrix_t = std::array<float, 16>;

// The turn of z-up to y-up, built with the single-precision cosine (-4.371139e-8).
skp_matrix_t skp_root_matrix();
skp_matrix_t skp_from_transformation(const SUTransformation& t);
skp_matrix_t skp_multiply(const skp_matrix_t& a, const skp_matrix_t& b);
std::array<float, 3> skp_transform_point(const skp_matrix_t& m, const std::array<float, 3>& p);
// The inverse transpose of the upper 3 x 3 block (cofactors over the determinant; the cofactors alone when
// the block is singular).
std::array<float, 9> skp_normal_matrix(const skp_matrix_t& m);

// The unit name and whether it was detected, for a SketchUp length unit.
std::pair<std::string, bool> skp_unit_name(int units);

// Red, green and blue of one texture pixel stored blue, green, red.
std::array<unsigned char, 3> decode_bgr_pixel(const unsigned char* pixel);

std::string su_string_to_utf8(SUStringRef string);

// Which material a face renders with: stacks of the front and back materials of the face and of the
// groups, instances and definitions above it.
class CInheritanceManager {
public:
    // Makes the white, opaque "DefaultMaterial"; throws when the interface refuses.
    CInheritanceManager();
    virtual ~CInheritanceManager();
    CInheritanceManager(const CInheritanceManager&) = delete;
    CInheritanceManager& operator=(const CInheritanceManager&) = delete;

    void push_face_materials(SUMaterialRef front, SUMaterialRef back);
    void push_parent_material(SUMaterialRef material);
    void pop_materials();
    // The material and whether it came from above the face.
    std::pair<SUMaterialRef, bool> resolve_face_material() const;
    SUMaterialRef default_material() const { return default_; }
    std::size_t depth() const { return front_.size(); }

private:
    std::vector<SUMaterialRef> front_, back_;
    SUMaterialRef default_{};
};

class skp_import_context_t {
public:
    skp_import_context_t(std::filesystem::path file_name, command_host_t& controller, const vector2f& position,
                         iface::iptr<GraphEditor::i_graph_t> target_graph);
    virtual ~skp_import_context_t();
    skp_import_context_t(const skp_import_context_t&) = delete;
    skp_import_context_t& operator=(const skp_import_context_t&) = delete;

    // Reads the model and builds its nodes. A model the interface cannot read, or a reading that fails on
    // the way, throws std::runtime_error "Can't read SketchUp file" with the container not added anywhere.
    iface::iptr<GraphEditor::i_node_t> read_skp_model();

    const iface::iptr<GraphEditor::i_node_t>& container() const { return container_; }
    const std::vector<iface::iptr<GraphEditor::i_node_t>>& cameras() const { return cameras_; }
    // Where the camera is made: the controller's project graph unless set.
    void set_camera_graph(iface::iptr<GraphEditor::i_graph_t> graph) { camera_graph_ = std::move(graph); }
    float scale() const { return scale_; }

private:
    struct material_entry_t {
        std::int32_t group;
        iface::iptr<GraphEditor::i_node_t> container;
    };

    void walk_skp_entities(SUEntitiesRef entities, const skp_matrix_t& m, int depth);
    void add_skp_face(SUFaceRef face, const skp_matrix_t& m, const std::array<float, 9>& n);
    std::int32_t make_skp_material(SUMaterialRef material, bool inherited);
    void make_skp_texture(const iface::iptr<GraphEditor::i_graph_t>& graph, const iface::iptr<GraphEditor::i_node_t>& scattering,
                          SUTextureRef texture, const std::array<float, 3>& colour, float opacity, bool inherited,
                          const vector2f& at);
    void build_nodes();
    void ask_units();
    void make_camera(SUPoint3D eye, SUPoint3D target, SUVector3D up, double fov);
    iface::iptr<GraphEditor::i_node_t> make_node(const iface::iptr<GraphEditor::i_graph_t>& graph,
                                                 const iface::guid_t& core_class, const std::string& name,
                                                 const vector2f& at);

    std::filesystem::path file_name_;
    command_host_t& controller_;
    vector2f position_;
    iface::iptr<GraphEditor::i_graph_t> target_graph_;
    iface::iptr<GraphEditor::i_node_t> container_;
    iface::iptr<GraphEditor::i_graph_t> model_graph_;
    iface::iptr<GraphEditor::i_graph_t> camera_graph_;
    std::vector<iface::iptr<GraphEditor::i_node_t>> instances_;
    std::vector<iface::iptr<GraphEditor::i_node_t>> cameras_;
    CInheritanceManager inheritance_;
    std::map<void*, material_entry_t> materials_;
    std::vector<float> positions_, normals_, texture_coordinates_;
    std::vector<std::int32_t> corners_, face_groups_;
    iface::iptr<GraphEditor::i_node_t> transform_;
    float scale_ = 1.0f;
};

// Lays the default scene down in `graph`, imports the model beside it (at (-6, 6), fed to the scene), frames
// the renderer's camera and adds "SketchUp Camera" with the renderer's aspect.
void open_skp_project(const std::filesystem::path& file_name, command_host_t& controller,
                      const iface::iptr<GraphEditor::i_graph_t>& graph);
// The model's container for `graph`, not yet added; the camera is dropped.
iface::iptr<GraphEditor::i_node_t> import_skp_into_scene(const std::filesystem::path& file_name, command_host_t& controller,
                                                         const vector2f& position,
                                                         const iface::iptr<GraphEditor::i_graph_t>& graph);

} // namespace dorevezuvi
