// PlaneSurface: a rectangle in the plane y = 0 about the object-space origin, its width along x and its
// height along z, normal +y, hit from both sides. The preview scenes make one as their floor.
#pragma once

#include "core/scene/shape.h"

namespace quorvel {

class plane_imp_t final : public shape_node_t<plane_imp_t, 2> {
public:
    using shape_node_t::shape_node_t;
    static const node_class_data_t& class_data();

    static const std::array<shape_input_t, 2> inputs;
    static constexpr std::size_t primitive_count = 1;
    static constexpr bool reports_face_coordinates = true;

    // Reads width, then height, each at least 1e-5.
    void build_parameters();
    // Where the ray crosses y = 0 inside the rectangle, border included; a ray parallel to the plane misses.
    bool find_hit(const embree::shape_ray_t& ray, shape_hit_t& hit) const;
    float object_primitive_area(std::int32_t) const { return width_ * height_; }

    bool is_point() const override { return false; }
    // Ng = (0, 1, 0) from either side; texture coordinates from P, u along z and v along x.
    void fill_hit(const ray_t& object_ray, surface_hit_t& hit) const override;
    // Within `width` of the border in face coordinates; the ray is not used.
    bool near_edge(const ray_t& ray, const surface_hit_t& hit, float width) const override;
    // Half a thickness of 1e-5 in y.
    bounding_box_t bounds() const override;
    float area() const override { return width_ * height_; }

    // Uniform over the rectangle, the first number along x; density 1 / area. The primitive is ignored.
    void sample(surface_hit_t& hit, float s0, float s1, std::int32_t primitive, float& density) const override;
    float pdf(const surface_hit_t&) const override { return inv_area_; }

private:
    // P, the normal, the derivatives and the rest of a hit at P.
    void fill_point(surface_hit_t& hit, const vector4_t& P, float epsilon_scale) const;

    float width_ = 1.0f;
    float height_ = 1.0f;
    float inv_width_ = 1.0f;
    float inv_height_ = 1.0f;
    float inv_area_ = 1.0f;
};

// `plane_t::create(outer, iid, out)` makes one with its two plugs.
class plane_t final : public shape_object_t<plane_t, plane_imp_t> {
public:
    using plane_imp_t = quorvel::plane_imp_t;
    using shape_object_t::shape_object_t;
};

} // namespace quorvel
