// Point: the geometry of a single point at the object-space origin, without extent, area or parameters.
// No ray hits it; sampling it always gives the origin. Hidden from the application's node menus.
#pragma once

#include "core/scene/shape.h"

namespace quorvel {

class point_imp_t final : public shape_node_t<point_imp_t, 0> {
public:
    using shape_node_t::shape_node_t;
    static const node_class_data_t& class_data();

    static const std::array<shape_input_t, 0> inputs;
    static constexpr std::size_t primitive_count = 1;
    static constexpr bool reports_face_coordinates = false;

    void build_parameters() {}
    bool find_hit(const embree::shape_ray_t&, shape_hit_t&) const { return false; }
    float object_primitive_area(std::int32_t) const { return 0.0f; }

    bool is_point() const override { return true; }
    // Never called by a ray query, since nothing hits a point; leaves the hit as it is.
    void fill_hit(const ray_t&, surface_hit_t&) const override {}
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return false; }
    // Both corners at the origin.
    bounding_box_t bounds() const override;
    float area() const override { return 0.0f; }

    // The origin, with density 1; `pdf` is 0, since a point has no area to measure a density in.
    void sample(surface_hit_t& hit, float s0, float s1, std::int32_t primitive, float& density) const override;
    float pdf(const surface_hit_t&) const override { return 0.0f; }
};

class point_t final : public shape_object_t<point_t, point_imp_t> {
public:
    using point_imp_t = quorvel::point_imp_t;
    using shape_object_t::shape_object_t;
};

} // namespace quorvel
