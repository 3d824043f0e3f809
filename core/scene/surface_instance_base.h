// The render-time side of every surface instance: one geometry placed under a transform with one material
// per face group. The SurfaceInstance nodes (current and deprecated) and the Instancer's copies share it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/lights/emission.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/transform.h"

namespace quorvel {

// i_instance_t and i_surface_instance_t both name an operation `transform` with different results; these
// two faces give each its own name so that one class can implement both.
struct instance_face_t : i_instance_t {
    const affine_matrix_t* transform() const final { return instance_transform(); }
    virtual const affine_matrix_t* instance_transform() const = 0;
};
struct surface_instance_face_t : i_surface_instance_t {
    affine_matrix_t transform() const final { return surface_transform(); }
    virtual affine_matrix_t surface_transform() const = 0;
};

// Beyond this a geometry's face-group count is taken as this many: plug indices are int32 and every face
// group costs a plug and a material.
constexpr std::int32_t max_instance_face_groups = 1 << 20;

// What a surface instance keeps of one light sample between prepare_light_sample and sample_toward. The
// primitive stays an integer: as a float it would name the wrong primitive beyond 2^24.
struct surface_light_sample_t : light_sample_t {
    float position[2];
    float direction;
    std::int32_t primitive;
    // The point these numbers draw, in world space, with its area density (0 when nothing was drawn): it
    // does not depend on the receiver, so it is drawn once here for every vertex the sample lights.
    float area_density;
    surface_hit_t point;
    // What lights the point for every receiver, resolved with it: its face group's area emission and light
    // scattering function (both null when the point draws no light).
    const i_surface_area_emission_t* area_emission;
    const bsdf_t* distribution;
    // The area emission's value at the point for the wavelengths `emission_lambda`, where the emission reads
    // nothing else (`emission_kept`): the wavelengths of the sample it was prepared for.
    bool emission_kept;
    spectral_value_t emission;
    spectral_value_t emission_lambda;
};

class surface_instance_base_imp_t : public instance_face_t,
                                    public surface_instance_face_t,
                                    public i_multi_surface_instance_t,
                                    public i_emission_t,
                                    public api::i_surface_instance_t {
public:
    // Identity matrices, scales 1, counts 1, no geometry, and a shading record owned by the instance with
    // one all-null face group.
    explicit surface_instance_base_imp_t(iface::i_unknown_t* controller);
    // A copy placed elsewhere (the Instancer's): the source's geometry, owner, emitter, flags, face groups,
    // scales and counts; identity matrices, and no surface instances or emissive primitives yet.
    surface_instance_base_imp_t(iface::i_unknown_t* controller, const surface_instance_base_imp_t& source);
    surface_instance_base_imp_t(const surface_instance_base_imp_t&) = delete;
    surface_instance_base_imp_t& operator=(const surface_instance_base_imp_t&) = delete;

    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        return controller_->query_interface(iid, out);
    }
    std::int32_t add_ref() override { return controller_->add_ref(); }
    std::int32_t release() override { return controller_->release(); }

    // The sub-object of one of the five interfaces; null for any other id.
    void* find_interface(const iface::guid_t& iid) noexcept;

    // i_instance_t
    bool is_point() const override { return geometry_ && geometry_->is_point(); }
    bool is_emissive() const override { return (shading_.flags & shading_record_t::emissive_flag) != 0; }
    bool is_environment() const override { return false; }
    std::uint32_t flags() const override { return shading_.flags; }
    const affine_matrix_t* instance_transform() const override { return &matrices_.matrix; }
    // Into object space, the geometry's fill, the face group's displacement, back into world space.
    void fill_hit(const ray_t& world_ray, surface_hit_t& hit, const render_context_t& context) const override;
    bool near_edge(const ray_t& ray, const surface_hit_t& hit, float width) const override
    {
        return geometry_ && geometry_->near_edge(ray, hit, width);
    }

    // i_surface_instance_t
    bounding_box_t bounds() const override { return world_bounds_; }
    RTCScene embree_scene() const override { return geometry_ ? geometry_->embree_scene() : nullptr; }
    std::size_t primitive_count() const override { return geometry_ ? geometry_->face_group_indices().size() : 0; }
    affine_matrix_t surface_transform() const override { return matrices_.matrix; }
    float area() const override { return geometry_ ? geometry_->area() * area_scale_ : 0.0f; }
    std::int32_t material_count_0() const override { return counts_.counts[0]; }
    std::int32_t material_count_1() const override { return counts_.counts[1]; }
    std::int32_t material_count_2() const override { return counts_.counts[2]; }

    // i_multi_surface_instance_t: after a build, this instance alone.
    const std::vector<quorvel::i_surface_instance_t*>& surface_instances() const override { return surface_instances_; }

    // i_emission_t, over the emitting face groups' area and directional emissions.
    const std::vector<light_element_t>& light_elements() const override { return emissive_primitives_; }
    void emission_at_hit(const surface_hit_t& receiver, const surface_hit_t& light_hit, float scale,
                         float& weight_sum, emission_record_t**& tail, render_context_t& context) const override;
    light_sample_t* prepare_light_sample(const float uv[2], float u3, std::int32_t element,
                                         render_context_t& context) const override;
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t& receiver, surface_hit_t& light_hit,
                                    light_ray_t& ray, std::uint32_t& lobe_flags, label_t& label,
                                    float& emission_density, float& distance, const light_sample_t* sample,
                                    render_context_t& context) const override;
    float emission_position_pdf(const surface_hit_t& light_hit, render_context_t& context) const override;
    float direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                              render_context_t& context) const override;
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit, bsdf_t*& bsdf,
                                        float& area_density, render_context_t& context) const override;
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t& light_hit, bsdf_t*& bsdf,
                                      float& area_density, const float uv[2], std::int32_t element,
                                      render_context_t& context) const override;

    // api::i_surface_instance_t: boxes as minimum x, y, z, then maximum x, y, z.
    std::array<float, 6> bounds() override;
    std::int32_t face_group_count() override { return geometry_ ? geometry_->face_group_count() : 0; }
    std::array<float, 6> face_group_bounds(std::int32_t group) override;

    // For tests and the Instancer.
    const shading_record_t& shading() const { return shading_; }
    const transform_data_t& matrices() const { return matrices_; }
    float scale() const { return scale_; }
    float area_scale() const { return area_scale_; }
    float inverse_area_scale() const { return inverse_area_scale_; }
    i_surface_geometry_t* geometry() const { return geometry_; }

protected:
    // The node side's steps of an update (plug changes, then the build).
    // The geometry of the first connection, or null when it answers neither interface.
    void set_geometry(i_surface_geometry_t* geometry, i_surface_samplable_t* samplable);
    // n face groups (at least one entry is kept, all-null when n is 0): extra entries go from the end,
    // new ones start all-null.
    void resize_face_groups(std::int32_t n);
    void set_transform(const transform_data_t& matrices) { matrices_ = matrices; }
    // Face group g from its material; all-null when the source is not a material, so that no pointer to a
    // material that has gone is kept.
    void set_face_group(std::size_t g, i_material_t* material);
    // Counts, flags, emitter, scales, world box, the instance list and the emissive primitives from the
    // geometry, the transform and the face groups. `measure_scale` false keeps the scale at 1 (the
    // deprecated instance's hits keep the geometry's epsilon scale).
    void build_instance(bool measure_scale);
    // The rest of making a copy (the Instancer's, after the copy constructor): placed by `matrices`, with
    // the area scale, its reciprocal and the world box taken from them, and itself as its only surface
    // instance. The scale, face groups, owner, emitter, flags and counts stay the source's.
    void place_copy(const transform_data_t& matrices);

    // The geometry's face-group count within [0, max_instance_face_groups].
    static std::int32_t face_groups_of(const i_surface_geometry_t* geometry);

private:
    // A geometry hit (or sample) moved into world space as fill_hit's last steps do, without displacement.
    void complete_in_world(surface_hit_t& hit) const;

    i_surface_geometry_t* geometry_ = nullptr;
    i_surface_samplable_t* samplable_ = nullptr;
    // object-to-world (`matrix`), world-to-object and the normal matrix
    transform_data_t matrices_ = identity_transform_data;
    bounding_box_t world_bounds_;
    shading_record_t shading_;
    // the matrices are exactly the identity: hits the geometry filled are already in world space
    bool identity_ = true;
    float scale_ = 1.0f;
    float area_scale_ = 1.0f;
    float inverse_area_scale_ = 1.0f;
    material_settings_t counts_;
    std::vector<quorvel::i_surface_instance_t*> surface_instances_;
    std::vector<light_element_t> emissive_primitives_;
    iface::i_unknown_t* controller_;
};

} // namespace quorvel
