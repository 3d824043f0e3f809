// The SketchUp host adapter: one per model. It names the host, keeps the project data in the model's
// "QuorvelRT" dictionary, walks the model through SketchUp's Ruby API into scene-description objects, and
// keeps the transforms of unchanged containers and the materials of faces between builds until an edit
// reported by the observers makes them stale.
#pragma once

#include "ruby_api.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "integration/host.h"
#include "integration/interfaces.h"
#include "geometry.h"
#include "texture_files.h"

namespace QuorvelSketchUp {

using QuorvelIntegration::i_geometry_t;
using QuorvelIntegration::i_group_t;
using QuorvelIntegration::i_material_t;
using QuorvelIntegration::i_matrix_transform_t;
using QuorvelIntegration::i_model_object_t;

// The integer under `key` of an object that answers [] (nil reads as 0).
long get_int_attribute(VALUE dictionary, const char* key);
// A Geom::Transformation's to_a: the x, y and z axes and the origin, each with its fourth component.
matrix4_t transformation_to_matrix(VALUE transformation);

class sketchup_host_t final : public QuorvelIntegration::i_host_t {
public:
    sketchup_host_t();
    ~sketchup_host_t() override;
    sketchup_host_t(const sketchup_host_t&) = delete;
    sketchup_host_t& operator=(const sketchup_host_t&) = delete;

    std::string get_name() override { return host_name; }
    std::string get_version() override { return host_version; }
    void* get_window() override { return owner_window; }
    bool load_data(void* context, std::vector<unsigned char>& data) override;
    bool save_data(void* context, const std::vector<unsigned char>& data) override;
    iface::iptr<i_model_object_t> create_scene(void* document) override;
    void release() override { delete this; }

    // The observers' reports.
    void entity_modified(VALUE entity);
    void parent_entity_modified(VALUE parent, VALUE entity_id);
    void material_modified(VALUE material);
    void tool_state_changed(VALUE, VALUE, VALUE) {}
    void active_path_changed(VALUE) {}

    // The folder the textures are written to; empty when the folder cannot be used.
    const std::wstring& texture_folder_path() const { return texture_folder; }
    std::size_t cached_transforms() const { return transform_cache.size(); }
    // Whether some placement of that container has its transform cached.
    bool transform_cached(std::int32_t id) const;

private:
    struct material_entry_t {
        VALUE entity;
        std::size_t record;
        bool front;
    };
    struct material_table_t {
        std::map<std::int32_t, material_entry_t> entries;
        std::vector<material_record_t> records;
    };
    struct mesh_buffers_t;
    using material_ptr = iface::iptr<i_material_t>;
    using group_ptr = iface::iptr<i_group_t>;

    VALUE class_by_name(const char* name) const;
    bool is_type(VALUE value, const char* name) const;
    bool is_kind(VALUE value, const char* name) const;
    void load_ruby_classes();
    // Empties the texture folder but for the files that kept material objects still name.
    void reset_texture_folder();
    std::set<std::wstring> referenced_textures() const;
    bool shown(VALUE entity) const;
    void get_material_color(VALUE material, float colour[4]) const;
    void set_transform_matrix(const iface::iptr<i_matrix_transform_t>& transform, const matrix4_t& sketchup) const;

    void walk_entity(VALUE entity, const group_ptr& parent, const material_ptr& inherited, material_table_t& table);
    void walk_container_entities(VALUE container, std::int32_t id, const group_ptr& holder,
                                 const material_ptr& inherited, material_table_t& table);
    void export_face(VALUE face, mesh_buffers_t& buffers, bool front, std::uint32_t slot);
    void export_image(VALUE image, const group_ptr& holder, const material_ptr& material);
    matrix4_t image_matrix(VALUE image) const;

    VALUE face_material(VALUE entity, bool& front) const;
    void collect_materials(VALUE entity, VALUE visited, material_table_t& table,
                           std::map<VALUE, std::size_t>& colour_records);
    void write_textures(VALUE model, material_table_t& table);
    material_ptr entity_material(VALUE entity, const material_ptr& inherited, material_table_t& table);
    iface::iptr<QuorvelIntegration::i_texture_t> alpha_texture(const std::wstring& output,
                                                               const iface::iptr<QuorvelIntegration::i_2d_mapping_t>& mapping) const;

    iface::iptr<QuorvelIntegration::i_camera_t> export_camera(VALUE model, const group_ptr& root);

    void invalidate_entity(VALUE entity, int depth = 0);
    // Removes the cached transforms of every placement of that container.
    void forget_transforms(std::int32_t id);
    // The key of the container `id` at the walk's current place.
    std::vector<std::int32_t> placement(std::int32_t id) const;

    std::map<std::int32_t, std::pair<iface::iptr<i_geometry_t>, std::vector<material_ptr>>> mesh_cache;
    std::map<std::size_t, material_ptr> record_materials;
    std::map<material_ptr, std::set<std::int32_t>> material_users;
    std::map<std::int32_t, std::set<material_ptr>> material_objects;
    material_ptr default_material;
    std::wstring texture_folder;
    // By placement: the ids of the containers from the model down to this one. A group inside a component
    // definition is placed once per instance, and each placement inherits its instance's material.
    std::map<std::vector<std::int32_t>, iface::iptr<i_matrix_transform_t>> transform_cache;
    // The containers above the entity the walk or the material collection is at.
    std::vector<std::int32_t> walk_path;
    // A face's or an image's own material (never one it inherits), with the side it was taken from.
    struct own_material_t {
        material_ptr material;
        bool front;
    };
    std::map<std::int32_t, own_material_t> entity_materials;
    std::int32_t texture_export_number = 0;
    VALUE sketchup_module = Qnil;
    std::string host_name;
    std::string host_version;
    std::map<std::string, VALUE> ruby_classes;
    VALUE geom_module = Qnil;
    void* owner_window = nullptr;
    // The typename of each class met, asked once.
    mutable std::map<VALUE, std::string> typenames;
    // The files of the folder that kept materials name: a new export gives no file their names.
    std::set<std::wstring> kept_textures;
};

// A new adapter; null when the allocation gives nothing.
sketchup_host_t* create_sketchup_host();

} // namespace QuorvelSketchUp
