// VDBFloatGrid and VDBVec3fGrid: nodes that hold an OpenVDB grid shared with the application and answer
// lookups at points and hits and sums along rays for media, in the grid's index space reached through the
// mapping on their "mapping" plug (the grid's own transform plays no part). One template for both.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <openvdb/openvdb.h>
#include <openvdb/tools/Interpolation.h>

#include "core/api/volume_grid.h"
#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/scene/hit.h"
#include "core/values/evaluation.h"
#include "core/values/mapping.h"
#include "core/values/transform.h"
#include "core/volumes/grid_interfaces.h"
#include "core/volumes/grid_state.h"

namespace quorvel {

// What differs between the two grid types: the public interface, the default grid's voxel value, and how a
// sampled value becomes a number and an RGB colour.
template <class Grid>
struct vdb_grid_traits;

template <>
struct vdb_grid_traits<openvdb::FloatGrid> {
    using public_interface = api::i_vdb_grid_float_t;
    static constexpr float default_voxel = 100.0f;
    static float number(float v) { return v; }
    static sml::float3 rgb(float v) { return {v, v, v}; }
};

template <>
struct vdb_grid_traits<openvdb::Vec3SGrid> {
    using public_interface = api::i_vdb_grid_vec3f_t;
    static constexpr float default_voxel = 100.0f;
    // luminance weights, summed in this order
    static float number(const openvdb::Vec3s& v) { return 0.3f * v.x() + 0.59f * v.y() + 0.11f * v.z(); }
    static sml::float3 rgb(const openvdb::Vec3s& v) { return {v.x(), v.y(), v.z()}; }
};

template <class Grid>
class vdb_grid final
    : public node_t<vdb_grid<Grid>, i_surface_spectrum_t, i_3d_spectrum_t, i_3d_numeric_t, i_line_integrable_3d_t,
                    typename vdb_grid_traits<Grid>::public_interface> {
    using base_t = node_t<vdb_grid<Grid>, i_surface_spectrum_t, i_3d_spectrum_t, i_3d_numeric_t,
                          i_line_integrable_3d_t, typename vdb_grid_traits<Grid>::public_interface>;
    using traits_t = vdb_grid_traits<Grid>;
    using value_t = typename Grid::ValueType;

public:
    using grid_ptr = typename Grid::Ptr;
    using state_t = grid_state_t<Grid>;

    static constexpr std::int32_t scale_plug = 0;
    static constexpr std::int32_t mapping_plug = 1;

    // Holds the default grid: two active voxels at (-10, -10, -10) and (10, 10, 10), voxel size 1.
    explicit vdb_grid(iface::i_unknown_t* controller) : base_t(controller) { attach_grid(default_grid()); }
    static const node_class_data_t& class_data();

    static grid_ptr default_grid();

    // A null or empty grid changes nothing. Otherwise the grid's intersector and thread records are built
    // first and kept only when all of them could be (an intersector refuses voxels that are not cubes).
    void set_grid(const grid_ptr& grid) override
    {
        if (!grid || grid->empty())
            return;
        attach_grid(grid);
    }
    // Throws for a null grid and whatever building the intersector throws; the node keeps its state then.
    void attach_grid(const grid_ptr& grid);

    const grid_ptr& grid() const { return state_->grid(); }
    const state_t& state() const { return *state_; }
    const transform_data_t& mapping_matrix() const { return mapping_matrix_; }

    // --- hooks ---
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    void on_update(api::i_node1_t::update_context_t) override;
    void on_disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&) override;

    // --- stored body: the node body, then one string with an OpenVDB stream of the grid ---
    void write_fields(const iface::iptr<iface::i_serializer_t>& serializer);
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t);

    // --- lookups ---
    spectral_value_t evaluate_illuminant(const surface_hit_t& hit, const render_context_t& context) const override
    {
        return spectrum(surface_point(hit), context, true);
    }
    spectral_value_t evaluate_reflectance(const surface_hit_t& hit, const render_context_t& context) const override
    {
        return spectrum(surface_point(hit), context, false);
    }
    spectral_value_t evaluate_illuminant(const point_3d_t& point, const render_context_t& context) const override
    {
        return spectrum(mapped(point), context, true);
    }
    spectral_value_t evaluate_reflectance(const point_3d_t& point, const render_context_t& context) const override
    {
        return spectrum(mapped(point), context, false);
    }
    float value(const point_3d_t& point, const render_context_t& context) const override
    {
        auto record = state_->lease(context.thread_index);
        return traits_t::number(sample(record->accessor, mapped(point)));
    }

    // --- line sums ---
    float integrate(const ray_t& ray, float limit, const render_context_t& context) const override;
    float integrate_to(const ray_t& ray, float target, float& partial_sum, float& start_value, float& end_value,
                       const render_context_t& context) const override;

private:
    // The index ray of a caller's ray: parameter s = L t measures length along the caller's ray; `step` is
    // min(1, the length of one voxel along it).
    struct index_ray_t {
        openvdb::math::Ray<double> ray;
        float inverse_length;
        double step;
    };
    // False for a ray that cannot reach the grid (a zero or non-finite direction, an empty interval).
    bool index_ray(const ray_t& ray, index_ray_t& out) const;

    vector4_t mapped(const point_3d_t& point) const
    {
        return apply_to_point(mapping_matrix_.matrix, vector4_t{point[0], point[1], point[2], 0.0f});
    }
    vector4_t surface_point(const surface_hit_t& hit) const
    {
        return surface_mapping_ ? surface_mapping_->map(hit) : apply_to_point(mapping_matrix_.matrix, hit.P);
    }
    static value_t sample(const typename state_t::accessor_t& accessor, const vector4_t& p)
    {
        return openvdb::tools::BoxSampler::sample(accessor, openvdb::Vec3R(p.x, p.y, p.z));
    }
    static float sample_number(const typename state_t::accessor_t& accessor, const openvdb::Vec3R& p)
    {
        return traits_t::number(openvdb::tools::BoxSampler::sample(accessor, p));
    }
    spectral_value_t spectrum(const vector4_t& p, const render_context_t& context, bool illuminant) const;

    const i_spectrum_t* scale_spectrum_ = nullptr;
    const i_surface_3d_mapping_t* surface_mapping_ = nullptr;
    const i_transform_t* mapping_transform_ = nullptr;
    transform_data_t mapping_matrix_ = identity_transform_data;
    std::unique_ptr<state_t> state_;
};

// The class description both grid classes share: ids, names, the ten listed interfaces, texts and plugs.
node_class_description_t describe_vdb_grid_class(const iface::guid_t& clsid, const iface::guid_t& public_iid);

template <>
const node_class_data_t& vdb_grid<openvdb::FloatGrid>::class_data();
template <>
const node_class_data_t& vdb_grid<openvdb::Vec3SGrid>::class_data();

class vdb_grid_float_t final : public node_object_t<vdb_grid<openvdb::FloatGrid>> {
public:
    using vdb_grid_float_imp_t = vdb_grid<openvdb::FloatGrid>;
    using core_object_t::core_object_t;
    // The maker outside the class table, as make_vdb_grid_float_node.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);
};

class vdb_grid_vec3f_t final : public node_object_t<vdb_grid<openvdb::Vec3SGrid>> {
public:
    using vdb_grid_vec3f_imp_t = vdb_grid<openvdb::Vec3SGrid>;
    using core_object_t::core_object_t;
};

extern template class vdb_grid<openvdb::FloatGrid>;
extern template class vdb_grid<openvdb::Vec3SGrid>;

} // namespace quorvel
