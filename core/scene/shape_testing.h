// Test helpers for the analytic shapes: shapes with given parameters, rays traced through a shape's own
// Embree scene and completed by its fill_hit, tolerant vector comparisons, and a chi-square test of
// surface samples over cells of known area.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/embree_device.h"
#include "core/framework/node_class.h"
#include "core/framework/testing/chi2.h"
#include "core/framework/testing/node_body.h"
#include "core/scene/shape.h"
#include "core/values/float.h"

namespace quorvel::shape_testing {

using iface::iptr;
using namespace quorvel::testing;

// Every shape test needs the Embree device; another test may have released it.
struct ShapeTest : ::testing::Test {
    void SetUp() override
    {
        if (!embree::device())
            embree::init_device();
    }
};

inline iptr<api::i_node1_t> make_float(float value)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

// A shape whose first plugs take new Float nodes holding `values`, in plug order; updated once.
inline iptr<api::i_node1_t> make_shape(const iface::guid_t& clsid, const std::vector<float>& values = {})
{
    auto node = make_node(clsid);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(node->connect(node->plugs().at(static_cast<std::int32_t>(i)), make_float(values[i])));
    node->update(nullptr, false);
    return node;
}

// The Float connected to plug `index`.
inline iptr<api::i_float_t> source_of(const iptr<api::i_node1_t>& node, std::int32_t index)
{
    const auto& connections = node->plugs().at(index)->connections();
    return connections.empty() ? nullptr : iface::query<api::i_float_t>(*connections.begin());
}

template <class Imp>
const Imp& imp_of(const iptr<api::i_node1_t>& node)
{
    const auto* imp = dynamic_cast<const Imp*>(node.get());
    if (!imp)
        throw std::logic_error("not a node of the expected class");
    return *imp;
}

inline iptr<i_surface_geometry_t> geometry_of(const iptr<api::i_node1_t>& node)
{
    return iface::query<i_surface_geometry_t>(node);
}
inline iptr<i_surface_samplable_t> samplable_of(const iptr<api::i_node1_t>& node)
{
    return iface::query<i_surface_samplable_t>(node);
}

struct traced_t {
    bool hit = false;
    embree::query_hit_t ids;
    surface_hit_t surface;
};

// The ray through the shape's own Embree scene (object space); on a hit the scene's ids, u, v and t are
// copied into a hit as the Scene does, and the shape's fill_hit completes it.
template <class Imp>
traced_t trace(const iptr<api::i_node1_t>& node, const ray_t& ray)
{
    traced_t result;
    const embree::scene_t* scene = imp_of<Imp>(node).scene();
    if (!scene)
        throw std::logic_error("the shape has no scene");
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    result.ids = scene->intersect(origin, direction, ray.t_near, ray.t_far);
    result.hit = result.ids.hit();
    if (!result.hit)
        return result;
    result.surface.instance_id = 0;
    result.surface.primitive_id = static_cast<std::int32_t>(result.ids.primitive_id);
    result.surface.u = result.ids.u;
    result.surface.v = result.ids.v;
    result.surface.t = result.ids.t;
    geometry_of(node)->fill_hit(ray, result.surface);
    return result;
}

template <class Imp>
bool occluded(const iptr<api::i_node1_t>& node, const ray_t& ray)
{
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    return imp_of<Imp>(node).scene()->occluded(origin, direction, ray.t_near, ray.t_far);
}

inline embree::shape_ray_t shape_ray(const vector4_t& origin, const vector4_t& direction, float t_near = 0.0f,
                                     float t_far = INFINITY)
{
    embree::shape_ray_t ray{};
    ray.org[0] = origin.x;
    ray.org[1] = origin.y;
    ray.org[2] = origin.z;
    ray.dir[0] = direction.x;
    ray.dir[1] = direction.y;
    ray.dir[2] = direction.z;
    ray.tnear = t_near;
    ray.tfar = t_far;
    ray.geomID = ray.primID = ray.instID = embree::invalid_id;
    return ray;
}

using xyz_t = std::array<float, 3>;

inline ::testing::AssertionResult near_xyz(const vector4_t& actual, const xyz_t& expected, float tolerance = 1e-5f)
{
    const float a[3] = {actual.x, actual.y, actual.z};
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - expected[i]) <= tolerance * (1.0f + std::fabs(expected[i]))))
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") is not ("
                                                 << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near_value(float actual, float expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual - expected) <= tolerance * (1.0f + std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// The fields every shape's fill and sample leave alike: a unit Ns = Ng, S = normalize(dPdv x Ns),
// T = Ns x S, face group 0, the default record, no instance.
inline ::testing::AssertionResult consistent_frame(const surface_hit_t& hit)
{
    if (!(std::fabs(length_squared3(hit.Ng) - 1.0f) < 1e-4f))
        return ::testing::AssertionFailure() << "Ng is not of unit length";
    if (auto r = near_xyz(hit.Ns, {hit.Ng.x, hit.Ng.y, hit.Ng.z}, 0.0f); !r)
        return r << " (Ns against Ng)";
    const vector4_t S = normalize(cross(hit.dPdv, hit.Ns));
    if (auto r = near_xyz(hit.S, {S.x, S.y, S.z}, 1e-5f); !r)
        return r << " (S)";
    const vector4_t T = cross(hit.Ns, hit.S);
    if (auto r = near_xyz(hit.T, {T.x, T.y, T.z}, 1e-5f); !r)
        return r << " (T)";
    if (hit.face_group != 0 || hit.shading != &default_shading_record() || hit.instance != nullptr)
        return ::testing::AssertionFailure() << "face group, shading record or instance not those of a geometry fill";
    return ::testing::AssertionSuccess();
}

// A chi-square test of surface samples against the sampler's own density: each sample falls in one of
// `cells.size()` cells of known object-space area (or in none: `cell_of` returns -1), and a cell expects
// count x density x area samples. The mass the density leaves outside the cells is one more cell.
struct surface_cells_t {
    std::vector<double> areas;
    std::function<int(const surface_hit_t&)> cell_of;
};

// `draw(s0, s1, hit)` fills a hit and returns the density of the draw with respect to area.
inline sampling_test::chi2_result_t chi2_surface(const surface_cells_t& cells,
                                                 const std::function<double(float, float, surface_hit_t&)>& draw,
                                                 std::size_t count, unsigned seed)
{
    const std::vector<double> uniforms = sampling_test::uniform_numbers(2 * count, seed);
    std::vector<double> observed(cells.areas.size() + 1, 0.0);
    std::vector<double> expected(cells.areas.size() + 1, 0.0);
    double covered = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        surface_hit_t hit;
        const double density =
            draw(static_cast<float>(uniforms[2 * i]), static_cast<float>(uniforms[2 * i + 1]), hit);
        const int cell = cells.cell_of(hit);
        observed[cell >= 0 ? static_cast<std::size_t>(cell) : cells.areas.size()] += 1.0;
        if (i == 0) {
            // the density is constant over each shape's sampled surface
            for (std::size_t c = 0; c < cells.areas.size(); ++c) {
                expected[c] = static_cast<double>(count) * density * cells.areas[c];
                covered += density * cells.areas[c];
            }
        }
    }
    expected.back() = std::max(0.0, 1.0 - covered) * static_cast<double>(count);
    return sampling_test::chi2_test(observed, expected);
}

// The cell of x among `bins` equal cells of [low, high]; -1 outside (a small rounding margin counts in).
inline int bin_of(double x, double low, double high, int bins)
{
    const double margin = 1e-5 * (high - low);
    if (!(x >= low - margin && x <= high + margin))
        return -1;
    const int bin = static_cast<int>((x - low) / (high - low) * bins);
    return std::max(0, std::min(bin, bins - 1));
}

} // namespace quorvel::shape_testing
