// The Rhino host adapter: the host's name and version, the owner window, the document data chunk, and the
// walk of a Rhino document into scene-description objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "integration/host.h"
#include "integration/link_protocol.h"
#include "integration/scene_description.h"
#include "rhinoSdk.h"

namespace QuorvelRhino {

using QuorvelIntegration::float2;
using QuorvelIntegration::matrix_t;

// Material content order: <0, 0 or >0 as a comes before, equals or follows b.
int compare_materials(const ON_Material& a, const ON_Material& b);

// The root transform R(-90 degrees about x) x S(k), turning z-up model units into y-up metres.
matrix_t root_transform(float k);

// A texture's uvw transform read as a 2-D mapping.
struct uv_placement_t {
    float2 translation, scale;
    float rotation;
};
uv_placement_t uv_placement(const ON_Xform& uvw);

class rhino_host_t final : public QuorvelIntegration::i_host_t {
public:
    rhino_host_t();

    std::string get_name() override;
    std::string get_version() override;
    void* get_window() override;
    // Reads the document data chunk from the archive in `*static_cast<ON_BinaryArchive**>(archive)`.
    bool load_data(void* archive, std::vector<unsigned char>& data) override;
    // Writes the document data chunk into that archive.
    bool save_data(void* archive, const std::vector<unsigned char>& data) override;
    // Walks the document in `*static_cast<CRhinoDoc**>(document)`.
    iface::iptr<QuorvelIntegration::i_model_object_t> create_scene(void* document) override;
    void release() override;

private:
    ~rhino_host_t() override = default;

    struct material_order_t {
        bool operator()(const ON_Material* a, const ON_Material* b) const { return compare_materials(*a, *b) < 0; }
    };
    using material_ptr = iface::iptr<QuorvelIntegration::i_material_t>;
    using group_ptr = iface::iptr<QuorvelIntegration::i_group_t>;

    void add_render_meshes(const CRhinoObject& object, const group_ptr& parent, int parent_material);
    void add_mesh_instance(const ON_Mesh& mesh, const group_ptr& parent, const material_ptr& material);
    void add_block_instance(const CRhinoInstanceObject& instance, const group_ptr& parent, int parent_material);
    int material_index(const CRhinoObject& object, int parent_material) const;
    material_ptr material_for(const CRhinoObject& object, int parent_material);
    material_ptr layer_material(const CRhinoDoc& document, int layer_index);
    void add_cameras(CRhinoDoc& document, const iface::iptr<QuorvelIntegration::i_scene_t>& scene);

    std::string name_;
    std::string version_;
    material_ptr default_material_;
    std::map<const ON_Material*, material_ptr, material_order_t> material_cache_;
    std::map<int, std::shared_ptr<ON_Material>> layer_materials_;
};

} // namespace QuorvelRhino
