// SphereSurface: class data, parameters, the ray test, hit completion and sampling.
#include "core/scene/sphere.h"

#include <algorithm>
#include <cmath>

#include "core/framework/node_class.h"

namespace quorvel {

namespace {
constexpr float two_pi = 6.2831855f;
constexpr float four_pi = 12.566371f;

// atan2 in [0, 2 pi).
float azimuth(float x, float y)
{
    // atan2 gives angles from -pi to pi, so the half with negative y is moved up by a full turn:
    // (0, -1) gives -pi/2 and then 3 pi/2, which is 0.75 of a whole turn.
    const float phi = std::atan2(y, x);
    return phi < 0.0f ? phi + two_pi : phi;
}
} // namespace

// Rows stand in the order of the plug constants 0 to 3. The default heights fit radius 1 only:
// radius 2 with z0 and z1 left alone is a band from -1 to 1, half of that sphere's area.
const std::array<shape_input_t, 4> sphere_imp_t::inputs{{
    {"radius", "Radius", "The radius of the sphere.", 1.0f},
    {"phi_max", "Phi Max", "The slice around the axis of the partial sphere.", 360.0f},
    {"z0", "Z0", "The minimum z along the axis of the partial sphere.", -1.0f},
    {"z1", "Z1", "The maximum z along the axis of the partial sphere.", 1.0f},
}};

const node_class_data_t& sphere_imp_t::class_data()
{
    static const node_class_data_t data([] {
        node_class_description_t description =
            describe(api::clsids::SphereSurface,
                     "A geometry representing a sphere. Changing phi_max, z0 and z1 it's possible to create a partial "
                     "sphere.",
                     {"http://en.wikipedia.org/wiki/Sphere"});
        iface::any_map& phi_max = description.plugs[phi_max_plug].info;
        phi_max["widget_type"] = std::string("edit+slider");
        phi_max["slider_scale"] = std::string("linear");
        phi_max["min"] = 0.0f;
        phi_max["max"] = 360.0f;
        phi_max["slider_min"] = 0.0f;
        phi_max["slider_max"] = 360.0f;
        return description;
    }());
    return data;
}

// Derives the fields that the ray test, hit completion, bounds and sampling read, so it has to run
// after any change of the inputs and before those methods.
void sphere_imp_t::build_parameters()
{
    // With 0 as the first argument, std::max also turns a NaN radius into 0, because the
    // comparison with NaN is false.
    const float r = std::max(0.0f, input_value(radius_plug));
    const float z0 = input_value(z0_plug);
    const float z1 = input_value(z1_plug);
    const float phi_degrees = std::max(0.0f, std::min(input_value(phi_max_plug), 360.0f));

    radius_ = r;
    // The heights are sorted before they are clamped, so they may come in either order: z0 = 5, z1
    // = 0 at radius 1 becomes the band 0 to 1.
    z_min_ = std::max(-r, std::min(std::min(z0, z1), r));
    z_max_ = std::max(-r, std::min(std::max(z0, z1), r));
    // heights as cosines of the polar angle; a sphere of radius 0 keeps the whole range, so that nothing
    // derived from it is NaN
    const float cos_min = r > 0.0f ? std::max(-1.0f, std::min(z_min_ / r, 1.0f)) : -1.0f;
    const float cos_max = r > 0.0f ? std::max(-1.0f, std::min(z_max_ / r, 1.0f)) : 1.0f;
    theta_z_min_ = std::acos(cos_min);
    theta_z_max_ = std::acos(cos_max);
    // The polar angle falls as z rises, so the range is -pi for a whole sphere. Dividing by it
    // makes tex_v run from 0 at z_min to 1 at z_max.
    theta_range_ = theta_z_max_ - theta_z_min_;
    inv_theta_range_ = scalar_reciprocal(theta_range_);

    phi_max_ = phi_degrees * radians_per_degree;
    inv_phi_max_ = scalar_reciprocal(phi_max_);

    // Only the remaining surface emits and is sampled: its share of the whole sphere is the slice's share
    // of the turn times the band's share of the diameter, both exactly 1 for a whole sphere.
    const float band_share = r > 0.0f ? (z_max_ - z_min_) / (2.0f * r) : 0.0f;
    // The order of the factors matters, since a test compares a whole sphere's area with r *
    // four_pi * r exactly. A quarter slice of radius 1 gives 12.566 x 0.25 x 1 = pi.
    area_ = r * four_pi * r * (phi_degrees / 360.0f) * band_share;
    inv_area_ = scalar_reciprocal(area_);
    // w falls as z rises, so the top of the band gives the lower end: the upper half has cosines 0
    // to 1 and w from 0 to 0.5.
    w_min_ = 0.5f * (1.0f - cos_max);
    w_max_ = 0.5f * (1.0f - cos_min);
}

bool sphere_imp_t::cut_away(const float origin[3], const float direction[3], float t) const
{
    float x = origin[0] + t * direction[0];
    const float y = origin[1] + t * direction[1];
    const float z = origin[2] + t * direction[2];
    if (x == 0.0f && y == 0.0f)
        x = 1e-5f * radius_; // for the angle only
    const float r = radius_;
    // A height is tested only where the band really cuts the sphere; otherwise a pole whose z
    // rounds slightly past r would be lost. The comparisons are strict, so points on a cut stay,
    // and a phi_max of 0 still keeps phi = 0.
    return (z_min_ > -r && z < z_min_) || (z_max_ < r && z > z_max_) || azimuth(x, y) > phi_max_;
}

bool sphere_imp_t::find_hit(const embree::shape_ray_t& ray, shape_hit_t& hit) const
{
    const float* o = ray.org;
    const float* d = ray.dir;
    const float a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float b = 2.0f * (d[0] * o[0] + d[1] * o[1] + d[2] * o[2]);
    const float c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - radius_ * radius_;
    // The direction need not be of unit length, so a stays in the formula and t counts in lengths
    // of the direction.
    const float discriminant = b * b - 4.0f * a * c;
    if (!(discriminant > 0.0f))
        return false;
    // the root of the larger magnitude first, so that neither loses its digits to cancellation
    const float root = std::sqrt(discriminant);
    // The discriminant is positive, so q is not zero even when b is. From z = -5 along +z at
    // radius 1: b = -10, c = 24, root = 2, q = 6, and the roots are 6 / 1 and 24 / 6 = 4, swapped
    // below.
    const float q = b < 0.0f ? -0.5f * (b - root) : -0.5f * (b + root);
    float t0 = q / a, t1 = c / q;
    if (t0 > t1)
        std::swap(t0, t1);
    if (!(t0 <= ray.tfar) || !(ray.tnear <= t1))
        return false;
    float t = t0;
    if (ray.tnear > t0) {
        t = t1;
        if (t1 > ray.tfar)
            return false;
    }
    // A cut at the near root opens the view to the far one, which must still lie before tfar. If t
    // is already t1, there is no other crossing to try.
    if (cut_away(o, d, t)) {
        if (t == t1 || t1 > ray.tfar)
            return false;
        t = t1;
        if (cut_away(o, d, t))
            return false;
    }
    hit.t = t;
    hit.primitive = 0;
    return true;
}

void sphere_imp_t::fill_hit(const ray_t& object_ray, surface_hit_t& hit) const
{
    const float r = radius_;
    vector4_t P = object_ray.origin + object_ray.direction * hit.t;
    // On the axis rho would be 0 and cos_phi 0 / 0; the small shift keeps the angle and dPdv
    // finite.
    if (P.x == 0.0f && P.y == 0.0f)
        P.x = 1e-5f * r;
    hit.P = P;
    hit.Ng = normalize(P);
    hit.tex_u = azimuth(P.x, P.y) * inv_phi_max_;
    // Rounding can take P.z / r just past 1, where acos returns NaN, hence the clamp.
    const float theta = std::acos(std::max(-1.0f, std::min(P.z / r, 1.0f)));
    // For the upper half at z = 0.5, theta is pi/3: (pi/3 - pi/2) / (-pi/2) = 1/3.
    hit.tex_v = (theta - theta_z_min_) * inv_theta_range_;
    hit.dPdu = vector4_t{phi_max_ * P.y, -phi_max_ * P.x, 0.0f, 0.0f};
    const float rho = std::sqrt(P.x * P.x + P.y * P.y);
    const float cos_phi = P.x / rho, sin_phi = P.y / rho;
    hit.dPdv = vector4_t{P.z * cos_phi, P.z * sin_phi, -r * std::sin(theta), 0.0f} * inv_theta_range_;
    complete_shape_hit(hit, max_number(max_abs3(P), std::fabs(hit.t)));
}

bool sphere_imp_t::near_edge(const ray_t& ray, const surface_hit_t& hit, float width) const
{
    return std::fabs(dot3(hit.Ng, ray.direction)) < width;
}

bounding_box_t sphere_imp_t::bounds() const
{
    bounding_box_t box;
    box.minimum = vector4_t{-radius_, -radius_, z_min_, 0.0f};
    box.maximum = vector4_t{radius_, radius_, z_max_, 0.0f};
    return box;
}

void sphere_imp_t::sample(surface_hit_t& hit, float s0, float s1, std::int32_t, float& density) const
{
    // w = s1 for a whole sphere: z = 1 - 2 s1 and sin theta = 2 sqrt(s1 (1 - s1))
    const float w = w_min_ + (w_max_ - w_min_) * s1;
    // Area on a sphere is uniform in z, and so in w. For radius 2 with a band from -1 to 1, w
    // starts at 0.25, so s1 = 0 gives z = 0.5 and P.z = 1.
    const float z = 1.0f - 2.0f * w;
    const float a = 2.0f * std::sqrt(std::max(0.0f, w * (1.0f - w)));
    const float phi = phi_max_ * s0;
    const float cos_phi = std::cos(phi), sin_phi = std::sin(phi);
    const float r = radius_;
    const vector4_t N{a * cos_phi, a * sin_phi, z, 0.0f};
    const vector4_t P = N * r;

    start_shape_sample(hit, 0, s0, s1);
    hit.P = P;
    hit.Ng = N;
    hit.dPdu = vector4_t{phi_max_ * P.y, -phi_max_ * P.x, 0.0f, 0.0f};
    hit.dPdv = vector4_t{P.z * cos_phi, P.z * sin_phi, -r * a, 0.0f} * inv_theta_range_;
    complete_shape_hit(hit, max_abs3(P));
    density = inv_area_;
}

QUORVEL_NODE_CLASS(node_class_of<sphere_t>());

} // namespace quorvel
