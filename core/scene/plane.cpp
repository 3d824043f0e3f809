// PlaneSurface: class data, parameters, the ray test, hit completion and sampling.
#include "core/scene/plane.h"

#include <algorithm>
#include <cmath>

#include "core/framework/node_class.h"

namespace quorvel {

// Intersects, completes and samples a rectangle lying in y = 0 in object space. build_parameters
// turns the two inputs into sizes and reciprocals, which the other methods only read, so it has to
// run again after an input changes. Traced hits and drawn samples share fill_point, and differ in
// where their texture coordinates and epsilon scale come from.
const std::array<shape_input_t, 2> plane_imp_t::inputs{{
    {"width", "Width", "The width of the plane.", 1.0f},
    {"height", "Height", "The height of the plane.", 1.0f},
}};

const node_class_data_t& plane_imp_t::class_data()
{
    static const node_class_data_t data(describe(api::clsids::PlaneSurface,
                                                 "A geometry representing a plane with specified width and height.",
                                                 {"http://en.wikipedia.org/wiki/Plane_(geometry)"}));
    return data;
}

void plane_imp_t::build_parameters()
{
    // Indices follow the order of inputs. With the limit as first argument, std::max also turns a
    // NaN input into 1e-5.
    width_ = std::max(1e-5f, input_value(0));
    height_ = std::max(1e-5f, input_value(1));
    // One call yields all three reciprocals; the fourth lane is 1 just to keep it from dividing by
    // zero.
    const vector4_t inverses = reciprocal(vector4_t{width_, height_, width_ * height_, 1.0f});
    inv_width_ = inverses.x;
    inv_height_ = inverses.y;
    inv_area_ = inverses.z;
}

bool plane_imp_t::find_hit(const embree::shape_ray_t& ray, shape_hit_t& hit) const
{
    if (ray.dir[1] == 0.0f)
        return false; // even a ray that lies in the plane
    const float t = -ray.org[1] / ray.dir[1];
    // Written as a negated conjunction so that a NaN t is rejected too.
    if (!(t >= ray.tnear && t <= ray.tfar))
        return false;
    const float x = ray.org[0] + t * ray.dir[0];
    const float z = ray.org[2] + t * ray.dir[2];
    // in double, so that a point on the border of a rectangle of any size counts
    const double half_width = 0.5 * static_cast<double>(width_), half_height = 0.5 * static_cast<double>(height_);
    if (!(-half_width <= x && x <= half_width && -half_height <= z && z <= half_height))
        return false;
    hit.t = t;
    hit.primitive = 0;
    hit.u = 0.5f + x * inv_width_;
    hit.v = 0.5f + z * inv_height_;
    return true;
}

void plane_imp_t::fill_hit(const ray_t& object_ray, surface_hit_t& hit) const
{
    const vector4_t P = object_ray.origin + object_ray.direction * hit.t;
    // The scale takes in the distance as well as the position, so a far hit near the origin still
    // gets a large one.
    fill_point(hit, P, max_number(max_abs3(P), std::fabs(hit.t)));
    hit.tex_u = 0.5f + P.z * inv_height_;
    hit.tex_v = 0.5f + P.x * inv_width_;
}

void plane_imp_t::fill_point(surface_hit_t& hit, const vector4_t& P, float epsilon_scale) const
{
    hit.P = P;
    hit.Ng = vector4_t{0.0f, 1.0f, 0.0f, 0.0f};
    hit.dPdu = vector4_t{0.0f, 0.0f, inv_width_, 0.0f};
    hit.dPdv = vector4_t{inv_height_, 0.0f, 0.0f, 0.0f};
    complete_shape_hit(hit, epsilon_scale);
}

bool plane_imp_t::near_edge(const ray_t&, const surface_hit_t& hit, float width) const
{
    // width is a fraction of each side, not a length: with 0.1, u = 0.05 is near an edge and u =
    // 0.89 is not.
    return hit.u < width || hit.u > 1.0f - width || hit.v < width || hit.v > 1.0f - width;
}

bounding_box_t plane_imp_t::bounds() const
{
    bounding_box_t box;
    // The small extent in y keeps the box from being flat.
    box.minimum = vector4_t{-0.5f * width_, -1e-5f, -0.5f * height_, 0.0f};
    box.maximum = vector4_t{0.5f * width_, 1e-5f, 0.5f * height_, 0.0f};
    return box;
}

void plane_imp_t::sample(surface_hit_t& hit, float s0, float s1, std::int32_t, float& density) const
{
    const vector4_t P{(s0 - 0.5f) * width_, 0.0f, (s1 - 0.5f) * height_, 0.0f};
    start_shape_sample(hit, 0, s0, s1);
    // No ray is involved, so the position alone sets the scale.
    fill_point(hit, P, max_abs3(P));
    density = inv_area_;
}

QUORVEL_NODE_CLASS(node_class_of<plane_t>());

} // namespace quorvel
