// The Shade3D host adapter: the host's name, the owner window, the project data in the document's stream,
// and the walk of a Shade3D scene into scene-description objects (materials from surfaces, textures from
// mapping layers, triangle meshes from shapes).
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "integration/host.h"
#include "integration/scene_description.h"
#include "sxsdk.h"
#include "uv_projection.h"

namespace QuorvelShade3D {

class shade_3d_host_t final : public QuorvelIntegration::i_host_t {
public:
    // Keeps `scene` without a reference.
    explicit shade_3d_host_t(sxsdk::scene_interface* scene);

    std::string get_name() override;
    std::string get_version() override;
    void* get_window() override;
    // `context` points at a holder of the stream (sxsdk::stream_interface*), which may hold null.
    bool load_data(void* context, std::vector<unsigned char>& data) override;
    bool save_data(void* context, const std::vector<unsigned char>& data) override;
    // `document` points at a holder of the scene to export (sxsdk::scene_interface*).
    iface::iptr<QuorvelIntegration::i_model_object_t> create_scene(void* document) override;
    void release() override;

    // This adapter's own folder of texture files, empty when it could not be made.
    const std::filesystem::path& texture_folder() const { return texture_folder_; }

private:
    ~shade_3d_host_t() override;

    using material_ptr = iface::iptr<QuorvelIntegration::i_material_t>;
    using texture_ptr = iface::iptr<QuorvelIntegration::i_texture_t>;
    using group_ptr = iface::iptr<QuorvelIntegration::i_group_t>;
    struct cached_mesh_t {
        iface::iptr<QuorvelIntegration::i_geometry_t> geometry;
        std::vector<material_ptr> materials;
    };

    void walk_shape(sxsdk::scene_interface& scene, sxsdk::shape_class& shape, const group_ptr& parent,
                    const material_ptr& inherited);
    void export_shape(sxsdk::scene_interface& scene, sxsdk::shape_class& walked, sxsdk::shape_class& target,
                      const group_ptr& parent, const material_ptr& material);
    material_ptr material_for_shape(sxsdk::shape_class& shape, const material_ptr& inherited);
    material_ptr make_material(sxsdk::surface_class& surface, const material_ptr& inherited);
    texture_ptr make_texture(sxsdk::mapping_layer_class* layer, std::uint32_t channel_mode);
    void delete_written_textures();

    sxsdk::scene_interface* scene_;
    // Keyed by the target shape and the material it is exported under: a mesh reached under another material
    // gets a material list of its own.
    std::map<std::pair<sxsdk::shape_class*, QuorvelIntegration::i_material_t*>, cached_mesh_t> mesh_cache_;
    std::map<sxsdk::surface_class*, material_ptr> material_cache_;
    material_ptr default_material_;
    int conversion_level_ = 2;
    std::filesystem::path texture_folder_;
    std::set<std::string> written_textures_;
};

// A new adapter for the scene; releases the reference that `scene` came with.
QuorvelIntegration::i_host_t* create_shade_3d_host(sxsdk::scene_interface* scene);

// The folder that holds every adapter's texture folder: $TMPDIR (else /tmp) + "/QuorvelShade3D".
std::filesystem::path texture_root();

} // namespace QuorvelShade3D
