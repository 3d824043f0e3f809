// The Modo host adapter: the host's name and version, the side-car data file beside the scene, the mesh
// cache kept between exports, and the export of the current scene with its cameras.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "integration/host.h"
#include "integration/scene_description.h"
#include "modo_sdk.h"

namespace QuorvelModo {

using QuorvelIntegration::matrix_t;

// What the scene saver built for one item: the triangle mesh in the item's own winding and, made when an
// item with a mirroring transform first needs it, the same mesh with the first two corners of every
// triangle swapped; and the material tags with their face-group indices.
struct cached_mesh_t {
    iface::iptr<QuorvelIntegration::i_triangle_mesh_t> mesh;
    iface::iptr<QuorvelIntegration::i_triangle_mesh_t> mirrored;
    std::map<std::string, int> tags;
    // The mesh item a mesh instance converted it from, when its source was not exported itself.
    void* source = nullptr;
};
// Keyed by the item's identity.
using mesh_cache_t = std::map<void*, cached_mesh_t>;

// The side-car data file of a scene file: its name with ".qvd" appended; empty for no name.
std::string side_car_name(const std::string& scene_file);
// Writes the length (8 bytes, little-endian) and the blob to a temporary name beside the file and renames
// it into place; false when any step fails (the earlier file then stays as it was).
bool write_side_car(const std::string& path, const std::vector<unsigned char>& data);
// Reads a side-car data file into the blob. False when the file can't be opened or is shorter than its
// length field says: the blob is then the empty header. A stored length of 0 gives the empty header, true.
bool read_side_car(const std::string& path, std::vector<unsigned char>& data);

// A host world matrix (16 doubles, translation in elements 12 to 14) as a transform's matrix: transposed.
matrix_t item_world_matrix(ILxChannelRead* channels, ILxItem* item);
// Inverts an affine matrix (translation in elements 12 to 14) in place; false, unchanged, otherwise.
bool invert_affine(matrix_t& m);

// The pinhole camera's values from the host's camera channels.
struct camera_lens_t {
    float fov;
    float lens_radius;
    float focal_distance;
};
camera_lens_t camera_lens(double focal_length, double aperture_x, int dof, double f_stop, double focus_distance);

class modo_host_t final : public QuorvelIntegration::i_host_t {
public:
    modo_host_t();
    ~modo_host_t() override;

    std::string get_name() override;
    std::string get_version() override;
    void* get_window() override;
    bool load_data(void* context, std::vector<unsigned char>& data) override;
    bool save_data(void* context, const std::vector<unsigned char>& data) override;
    iface::iptr<QuorvelIntegration::i_model_object_t> create_scene(void* context) override;
    void release() override;

    std::string side_car_path() const;
    void remove_side_car_file();
    void mark_item_changed(ILxUnknown* item);

    const mesh_cache_t& mesh_cache() const { return mesh_cache_; }
    const std::vector<iface::iptr<QuorvelIntegration::i_camera_t>>& exported_cameras() const { return cameras_; }

private:
    void export_cameras(double time, ILxScene* scene, const iface::iptr<QuorvelIntegration::i_group_t>& group,
                        int depth);
    void export_camera(double time, ILxItem* item, const iface::iptr<QuorvelIntegration::i_group_t>& group);

    ILxSceneService* scene_service_;
    LXtItemType mesh_type_ = 0;
    LXtItemType camera_type_ = 0;
    mesh_cache_t mesh_cache_;
    double last_time_ = 0.0;
    std::vector<iface::iptr<QuorvelIntegration::i_camera_t>> cameras_;
};

modo_host_t* create_modo_host();

// The current scene of the host, or null.
ILxScene* current_scene();

} // namespace QuorvelModo
