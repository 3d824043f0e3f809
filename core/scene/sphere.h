// SphereSurface: a sphere of radius r about the object-space origin, which phi_max (a slice about the z
// axis, degrees) and z0, z1 (a band between two heights) can cut down to a partial sphere. The default
// geometry of surface instances and of the preview scenes.
#pragma once

#include "core/scene/shape.h"

namespace quorvel {

class sphere_imp_t final : public shape_node_t<sphere_imp_t, 4> {
public:
    using shape_node_t::shape_node_t;
    static const node_class_data_t& class_data();

    static constexpr std::int32_t radius_plug = 0, phi_max_plug = 1, z0_plug = 2, z1_plug = 3;
    static const std::array<shape_input_t, 4> inputs;
    static constexpr std::size_t primitive_count = 1;
    static constexpr bool reports_face_coordinates = false;

    // Reads radius, z0, z1, phi_max; r at least 0, the band sorted and clamped to [-r, r], phi_max to
    // [0, 360] degrees.
    void build_parameters();
    // The nearer root that is not cut away; a ray that only touches the sphere misses it.
    bool find_hit(const embree::shape_ray_t& ray, shape_hit_t& hit) const;
    float object_primitive_area(std::int32_t) const { return area_; }

    bool is_point() const override { return false; }
    void fill_hit(const ray_t& object_ray, surface_hit_t& hit) const override;
    // Grazing hits: |Ng · direction| below the width.
    bool near_edge(const ray_t& ray, const surface_hit_t& hit, float width) const override;
    // The band's heights in z; phi_max does not narrow the box.
    bounding_box_t bounds() const override;
    // The surface that remains after the cuts: phi_max r (z_max - z_min), 4 pi r^2 for a whole sphere.
    float area() const override { return area_; }

    // Uniform over the remaining surface (the slice and the band), density 1 / `area`.
    void sample(surface_hit_t& hit, float s0, float s1, std::int32_t primitive, float& density) const override;
    float pdf(const surface_hit_t&) const override { return inv_area_; }

private:
    // Whether the point at distance t along the ray lies on a cut-away part.
    bool cut_away(const float origin[3], const float direction[3], float t) const;

    float radius_ = 0.0f;
    float phi_max_ = 0.0f; // radians
    float inv_phi_max_ = 0.0f;
    float z_min_ = 0.0f;
    float z_max_ = 0.0f;
    float theta_z_min_ = 0.0f; // polar angle of z_min
    float theta_z_max_ = 0.0f;
    float theta_range_ = 0.0f; // theta_z_max - theta_z_min: zero or negative
    float inv_theta_range_ = 0.0f;
    float area_ = 0.0f;
    float inv_area_ = 0.0f;
    // The band in w = (1 - z / r) / 2, in which uniform draws are uniform in area: [0, 1] for a whole sphere.
    float w_min_ = 0.0f;
    float w_max_ = 1.0f;
};

// `sphere_t::create(outer, iid, out)` makes one with its four plugs.
class sphere_t final : public shape_object_t<sphere_t, sphere_imp_t> {
public:
    using sphere_imp_t = quorvel::sphere_imp_t;
    using shape_object_t::shape_object_t;
};

} // namespace quorvel
