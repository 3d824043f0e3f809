// Box: an axis-aligned box of a given width (x), height (y) and depth (z) about the object-space origin.
// Its six faces are its primitives: face f lies on axis f / 2, at the minimum for even f and at the
// maximum for odd f, and its face coordinates run from 0 to 1 along the next two axes in cyclic order.
#pragma once

#include "core/scene/shape.h"

namespace quorvel {

class box_imp_t final : public shape_node_t<box_imp_t, 3> {
public:
    using shape_node_t::shape_node_t;
    static const node_class_data_t& class_data();

    static const std::array<shape_input_t, 3> inputs;
    static constexpr std::size_t primitive_count = 6;
    static constexpr bool reports_face_coordinates = true;

    // Reads width, height, depth, each at least 1e-5.
    void build_parameters();
    // The slab test: the entry face, or the exit face for a ray that starts inside.
    bool find_hit(const embree::shape_ray_t& ray, shape_hit_t& hit) const;
    // That face's area; 0 for an index that is not a face.
    float object_primitive_area(std::int32_t face) const;

    bool is_point() const override { return false; }
    // The face is the hit's primitive; for an index that is not a face, the face that P lies on.
    void fill_hit(const ray_t& object_ray, surface_hit_t& hit) const override;
    // Within `width` of the face's border in face coordinates; the ray is not used.
    bool near_edge(const ray_t& ray, const surface_hit_t& hit, float width) const override;
    // The box grown by 0.001 of its size on every side.
    bounding_box_t bounds() const override;
    float area() const override;

    // Uniform over the face passed as the primitive, density 1 / its area. An index that is not a face
    // draws nothing: density 0 and the hit reset.
    void sample(surface_hit_t& hit, float s0, float s1, std::int32_t face, float& density) const override;
    // 1 / the area of the hit's face; 0 when its primitive is not a face.
    float pdf(const surface_hit_t& hit) const override;

private:
    // P, Ng, dPdu, dPdv and the rest of a hit on `face` at P.
    void fill_face(surface_hit_t& hit, int face, const vector4_t& P, float epsilon_scale) const;

    vector4_t size_{1, 1, 1, 1}; // width, height, depth, depth
    vector4_t inv_size_{1, 1, 1, 1};
    vector4_t min_corner_{-0.5f, -0.5f, -0.5f, -0.5f};
    vector4_t max_corner_{0.5f, 0.5f, 0.5f, 0.5f};
};

class box_t final : public shape_object_t<box_t, box_imp_t> {
public:
    using box_imp_t = quorvel::box_imp_t;
    using shape_object_t::shape_object_t;
};

} // namespace quorvel
