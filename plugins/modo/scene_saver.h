// The scene saver used as a walker: every visible mesh and mesh instance of the scene becomes an instance of a
// triangle mesh under a transform of its own, one shared material per material tag, filled from the shader
// tree with its image textures.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "modo_host.h"

namespace QuorvelModo {

// Accepts every name and writes nothing.
class DummyFileFormat : public CLxFileFormat {
public:
    bool ff_Open(const char*) override { return true; }
    void ff_Enable(bool) override {}
    bool ff_HasError() override { return false; }
    void ff_Close() override {}
};

// 2 to the power (1 - rough) x 10 + 2.
float shininess_from_roughness(double rough);

class QuorvelSceneSaver : public CLxSceneSaver {
public:
    explicit QuorvelSceneSaver(iface::iptr<QuorvelIntegration::i_group_t> target);
    ~QuorvelSceneSaver() override;

    CLxFileFormat* file_format() override { return format_.get(); }
    LxResult export_scene() override;

    bool fill_material(const std::string& tag, const iface::iptr<QuorvelIntegration::i_basic_material_t>& material);
    void read_image_texture(ILxItem* clip, ILxItem* locator, iface::iptr<QuorvelIntegration::i_texture_t>& field);

    mesh_cache_t& mesh_cache() { return mesh_cache_; }
    double export_time() const { return time_; }

private:
    void export_item();
    iface::iptr<QuorvelIntegration::i_triangle_mesh_t> build_mesh(std::map<std::string, int>& tags);
    matrix_t item_matrix();
    // The determinant of the current item's world 3 x 3 block at the export time; 1 when it has none.
    double item_determinant();

    std::shared_ptr<DummyFileFormat> format_;
    iface::iptr<QuorvelIntegration::i_group_t> target_;
    mesh_cache_t mesh_cache_;
    double time_ = 0.0;
    std::map<std::string, iface::iptr<QuorvelIntegration::i_basic_material_t>> materials_;
};

} // namespace QuorvelModo
