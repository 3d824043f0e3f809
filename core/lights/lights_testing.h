// Test helpers for lights: an emitter whose light elements a test chooses (a surface light or an
// environment), a render-time scene that holds only such instances, and a render context with a pool, a
// camera that encloses spheres and a chosen set of wavelengths.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/framework/testing/chi2.h"
#include "core/framework/testing/spread_wavelengths.h"
#include "core/lights/distribution.h"
#include "core/lights/emission.h"
#include "core/lights/environment.h"
#include "core/lights/light_bsdf.h"
#include "core/scattering/bsdf.h"
#include "core/scene/scene_interfaces.h"
#include "core/scene/scene_node_testing.h"
#include "core/values/float.h"
#include "core/values/text.h"

namespace quorvel::lights_testing {

using scene_testing::xyz_t;
using scene_testing::vec;

// An instance that lists the given elements and answers nothing else; `answers_emission` false makes it
// one that reports itself emissive without answering i_emission_t.
class fake_emitter_t final : public i_instance_t, public i_environment_emission_t {
public:
    fake_emitter_t(bool environment, std::vector<light_element_t> elements, bool emissive = true)
        : environment_(environment), emissive_(emissive), elements_(std::move(elements))
    {
    }
    bool answers_emission = true;

    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        void* found = nullptr;
        if (iid == i_instance_t::iid)
            found = static_cast<i_instance_t*>(this);
        else if (answers_emission && iid == i_emission_t::iid)
            found = static_cast<i_emission_t*>(this);
        else if (answers_emission && environment_ && iid == i_environment_emission_t::iid)
            found = static_cast<i_environment_emission_t*>(this);
        if (!found)
            return false;
        *static_cast<void**>(out) = found;
        return true;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }

    bool is_point() const override { return false; }
    bool is_emissive() const override { return emissive_; }
    bool is_environment() const override { return environment_; }
    std::uint32_t flags() const override { return environment_ ? 6u : 2u; }
    const affine_matrix_t* transform() const override { return &identity_affine_matrix; }
    void fill_hit(const ray_t&, surface_hit_t&, const render_context_t&) const override {}
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return false; }

    const std::vector<light_element_t>& light_elements() const override { return elements_; }
    void emission_at_hit(const surface_hit_t&, const surface_hit_t&, float, float&, emission_record_t**& tail,
                         render_context_t&) const override
    {
        *tail = nullptr;
    }
    light_sample_t* prepare_light_sample(const float*, float, std::int32_t, render_context_t&) const override
    {
        return nullptr;
    }
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t&, surface_hit_t&, light_ray_t&,
                                    std::uint32_t&, label_t&, float&, float& distance, const light_sample_t*,
                                    render_context_t&) const override
    {
        distance = 0.0f;
        return out = spectral_value_t(0.0f);
    }
    float emission_position_pdf(const surface_hit_t&, render_context_t&) const override { return 0.0f; }
    float direct_position_pdf(const surface_hit_t&, const surface_hit_t&, render_context_t&) const override
    {
        return 0.0f;
    }
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t&, bsdf_t*& bsdf, float& density,
                                        render_context_t&) const override
    {
        bsdf = nullptr;
        density = 0.0f;
        return out = spectral_value_t(0.0f);
    }
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t&, bsdf_t*& bsdf, float& density,
                                      const float*, std::int32_t, render_context_t&) const override
    {
        bsdf = nullptr;
        density = 0.0f;
        return out = spectral_value_t(0.0f);
    }

private:
    bool environment_;
    bool emissive_;
    std::vector<light_element_t> elements_;
};

// A camera at a position: it encloses spheres as every camera does and aims rays from its position.
class test_camera_t final : public i_camera_instance_t {
public:
    explicit test_camera_t(const xyz_t& position) : position_(vec(position)) {}
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    bool film_sample_first() const override { return false; }
    spectral_value_t& start_path(spectral_value_t& weight, surface_hit_t&, float& density, bsdf_t*& bsdf,
                                 const camera_samples_t&, float, render_context_t&) const override
    {
        density = 0.0f;
        bsdf = nullptr;
        return weight;
    }
    bool raster_position(const surface_hit_t&, const vector4_t&, sml::float2&) const override { return false; }
    bounding_sphere_t& enlarge_bounding_sphere(bounding_sphere_t& out, const bounding_sphere_t& in) const override
    {
        out.centre = in.centre;
        out.radius = std::max(in.radius, 1.05f * std::sqrt(length_squared3(in.centre - position_)));
        return out;
    }
    void generate_ray(const sml::float2&, const sml::float2&, ray_t*) const override {}
    void generate_ray_to_point(const vector4_t& point, const sml::float2& lens, ray_t* out) const override
    {
        last_lens = lens;
        if (out)
            *out = make_ray(position_, normalize(point - position_));
    }
    std::int32_t reserved_true() const override { return 1; }
    std::int32_t reserved_false() const override { return 0; }
    std::int32_t instance_kind() const override { return 1; }
    void reserved_hook() override {}

    mutable sml::float2 last_lens{-1.0f, -1.0f};

private:
    vector4_t position_;
};

// A light element of the given id, area and power (empty bounds).
inline light_element_t element(std::int32_t id, float area, float power)
{
    return light_element_t{{INFINITY, INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY, -INFINITY},
                           id, area, power};
}

// A scene of the given instances (not owned) with a bounding sphere of the given radius.
class fake_scene_t final : public i_scene_t {
public:
    fake_scene_t(std::vector<i_instance_t*> instances, float radius, const xyz_t& centre = {0, 0, 0})
        : instances_(instances.begin(), instances.end())
    {
        sphere_.centre = vec(centre);
        sphere_.radius = radius;
    }
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    const std::vector<i_surface_instance_t*>& surface_instances() const override { return surfaces_; }
    const instance_list_t& instances() const override { return instances_; }
    const emitter_list_t& emitters() const override { return emitters_; }
    i_environment_emission_t* environment() const override { return environment_source; }
    bounding_box_t bounds() const override { return bounding_box_t{}; }
    bounding_sphere_t bounding_sphere() const override { return sphere_; }
    float total_area() const override { return 0.0f; }
    std::int32_t max_material_count_0() const override { return 1; }
    std::int32_t max_material_count_1() const override { return 1; }
    std::int32_t max_material_count_2() const override { return 1; }
    void intersect(const ray_t&, surface_hit_t& hit, const render_context_t&) const override { reset_hit(hit); }
    void intersect_ids(const ray_t&, surface_hit_t& hit) const override { reset_hit_ids(hit); }
    bool occluded(const ray_t& ray) const override
    {
        last_occlusion_ray = ray;
        return blocked;
    }
    // As the Scene does: where the ray leaves the environment sphere, filled by the environment.
    void intersect_environment(const ray_t& ray, surface_hit_t& hit, const render_context_t& context) const override
    {
        if (!environment_source)
            return;
        const bounding_sphere_t sphere = environment_sphere(context);
        const float t = far_crossing(ray.origin, ray.direction, sphere);
        hit.t = t;
        hit.P = ray.origin + ray.direction * t;
        hit.Ng = normalize(sphere.centre - hit.P);
        hit.Ns = hit.Ng;
        set_frame_from_normal(hit, hit.Ng);
        hit.face_group = 0;
        iface::query<i_instance_t>(environment_source)->fill_hit(ray, hit, context);
        hit.instance_id = static_cast<std::int32_t>(instances_.size());
        hit.primitive_id = 0;
    }
    i_medium_t* medium() const override { return nullptr; }

    i_environment_emission_t* environment_source = nullptr;
    bool blocked = false;
    mutable ray_t last_occlusion_ray{};

private:
    instance_list_t instances_;
    std::vector<i_surface_instance_t*> surfaces_;
    emitter_list_t emitters_;
    bounding_sphere_t sphere_;
};

// A render context over a scene (may be null) with its own pool, a camera at `camera_position`, path
// wavelengths spread over the range and lane weight 1.
struct light_context_t {
    explicit light_context_t(i_scene_t* scene = nullptr, const xyz_t& camera_position = {0, 0, 0})
        : camera(camera_position), context(0, scene, nullptr, &pool, &camera, nullptr)
    {
        quorvel::testing::spread_wavelengths(sample, context);
    }
    sys::memory_pool<65536> pool;
    test_camera_t camera;
    pixel_sample_head_t sample{};
    render_context_t context;
};

inline ::testing::AssertionResult all_lanes(const spectral_value_t& value, float expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < lanes; ++i)
        if (!(std::fabs(value.lane[i] - expected) <= tolerance * (1.0f + std::fabs(expected))))
            return ::testing::AssertionFailure() << "lane " << i << " is " << value.lane[i] << ", not " << expected;
    return ::testing::AssertionSuccess();
}

// A map over the unit square of w x h cells of the given brightness (row 0 first, nearest cell, u wrapping
// and v clamped), importance-sampled by its own distribution; it answers the 2-D and the latitude-
// longitude interfaces alike. Not reference counted: tests hand out plain pointers.
class test_map_t final : public i_2d_spectrum_t,
                         public i_y_samplable_2d_t,
                         public i_latlong_spectrum_t,
                         public i_y_samplable_latlong_t {
public:
    test_map_t(std::int32_t w, std::vector<float> cells) : width_(w), cells_(std::move(cells))
    {
        build_distribution_2d(distribution_, cells_.data(), cells_.data() + cells_.size(), w);
    }
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }

    float brightness(const point_2d_t& p) const
    {
        const std::int32_t h = static_cast<std::int32_t>(cells_.size()) / width_;
        const float u = p[0] - std::floor(p[0]);
        const float v = std::clamp(p[1], 0.0f, 1.0f);
        const std::int32_t j = std::min(static_cast<std::int32_t>(u * width_), width_ - 1);
        const std::int32_t i = std::min(static_cast<std::int32_t>(v * h), h - 1);
        return cells_[static_cast<std::size_t>(i * width_ + j)];
    }
    spectral_value_t evaluate_illuminant(const point_2d_t& p, const render_context_t&) const override
    {
        return spectral_value_t(brightness(p));
    }
    spectral_value_t evaluate_reflectance(const point_2d_t& p, const render_context_t& c) const override
    {
        return evaluate_illuminant(p, c);
    }
    sample_2d_t sample(const point_2d_t& uniform) const override
    {
        const distribution_sample_2d_t s = sample_distribution_2d(distribution_, uniform[0], uniform[1]);
        return sample_2d_t{point_2d_t{s.u, s.v}, s.pdf};
    }
    float pdf(const point_2d_t& p) const override { return pdf_distribution_2d(distribution_, p[0], p[1]); }

private:
    std::int32_t width_;
    std::vector<float> cells_;
    regular_distribution_2d distribution_;
};

// The test map as a node, so that it can be connected where a texture is accepted.
class test_map_imp_t final : public node_t<test_map_imp_t, i_2d_spectrum_t, i_y_samplable_2d_t, i_latlong_spectrum_t,
                                           i_y_samplable_latlong_t> {
public:
    explicit test_map_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            "{5A1E0C2B-7D3F-4C61-9E0A-1B2C3D4E5F70}"_guid, iface::make_class_info("TestMap", answered_interfaces())});
        return data;
    }
    std::unique_ptr<test_map_t> map = std::make_unique<test_map_t>(1, std::vector<float>{1.0f});

    spectral_value_t evaluate_illuminant(const point_2d_t& p, const render_context_t& c) const override
    {
        return map->evaluate_illuminant(p, c);
    }
    spectral_value_t evaluate_reflectance(const point_2d_t& p, const render_context_t& c) const override
    {
        return map->evaluate_reflectance(p, c);
    }
    sample_2d_t sample(const point_2d_t& uniform) const override { return map->sample(uniform); }
    float pdf(const point_2d_t& p) const override { return map->pdf(p); }
};

class test_map_node_t final : public node_object_t<test_map_imp_t> {
public:
    using test_map_imp_t = lights_testing::test_map_imp_t;
    using core_object_t::core_object_t;
};

inline iface::iptr<api::i_node1_t> make_map_node(std::int32_t w, std::vector<float> cells)
{
    iface::iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<test_map_node_t>(nullptr, api::i_node1_t::iid, node.slot()));
    dynamic_cast<test_map_imp_t&>(*node).map = std::make_unique<test_map_t>(w, std::move(cells));
    return node;
}

// A node of the class made by its create function, updated once.
template <class Outer>
iface::iptr<api::i_node1_t> make_light()
{
    iface::iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<Outer>(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    return node;
}

// A node of the class as a body from before its plugs existed would load: no plugs at all.
template <class Outer>
iface::iptr<api::i_node1_t> make_without_plugs()
{
    iface::iptr<iface::i_unknown_t> made(new Outer(nullptr));
    return iface::query<api::i_node1_t>(made);
}

// The class's inner object behind a node.
template <class Imp>
Imp& imp_of(const iface::iptr<api::i_node1_t>& node)
{
    return dynamic_cast<Imp&>(*node);
}

// Connects a String node of `text` to the plug, replacing what it held, and updates the node.
inline void set_label(const iface::iptr<api::i_node1_t>& node, std::int32_t plug, const std::string& text)
{
    iface::iptr<api::i_node1_t> value;
    EXPECT_TRUE(string_t::create(nullptr, text, api::i_node1_t::iid, value.slot()));
    scene_testing::reconnect(node, plug, value);
    node->update(nullptr, false);
}

// Connects a Float node of `value` to the plug and updates the node.
inline void set_float(const iface::iptr<api::i_node1_t>& node, std::int32_t plug, float value)
{
    iface::iptr<api::i_node1_t> source;
    EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, source.slot()));
    scene_testing::reconnect(node, plug, source);
    node->update(nullptr, false);
}

// A light hit at the origin with geometric and shading normal n and a frame around it.
inline surface_hit_t hit_with_normal(const vector4_t& n, const vector4_t& P = {0, 0, 0, 0})
{
    surface_hit_t hit;
    hit.P = P;
    hit.Ng = n;
    hit.Ns = n;
    set_frame_from_normal(hit, n);
    hit.epsilon_scale = 1.0f;
    return hit;
}

// A drawn direction with the density the routine reported; pdf 0 marks a failed draw.
struct direction_draw_t {
    vector4_t direction;
    float pdf;
};

// Chi-square of a direction sampler against its density, in cells about `axis`: nz bands of the angle
// to the axis over [0, acos(z_min)] times nphi sectors of the angle around it. The density is integrated
// in those angles (with the sine of the solid angle), so densities that grow without bound toward the
// axis integrate well. Draws outside the bands and failed draws fall into one more cell, which expects
// the density's remaining mass. Every draw's reported density must be the density function's at the
// drawn direction (to `tolerance`; a negative tolerance leaves that out, for draws that report the
// density of their own technique rather than the whole density).
inline sampling_test::chi2_result_t direction_chi2(const std::function<direction_draw_t(float, float)>& draw,
                                                   const std::function<float(const vector4_t&)>& pdf,
                                                   const vector4_t& axis, float z_min, int nz, int nphi,
                                                   std::size_t n, unsigned seed, float tolerance = 1e-3f,
                                                   const tangent_frame_t* sectors = nullptr)
{
    // the sectors start at `sectors->t1` when given (to line the cells up with a map's), else anywhere
    const tangent_frame_t frame = sectors ? *sectors : frame_around(axis);
    const auto to_direction = [&](double z, double phi) {
        const double s = std::sqrt(std::max(0.0, 1.0 - z * z));
        return frame.t1 * static_cast<float>(s * std::cos(phi)) + frame.t2 * static_cast<float>(s * std::sin(phi)) +
               axis * static_cast<float>(z);
    };
    const double two_pi = 6.283185307179586;
    const double theta_max = std::acos(std::max(-1.0, std::min(1.0, static_cast<double>(z_min))));
    std::vector<double> observed(static_cast<std::size_t>(nz * nphi) + 1, 0.0), expected(observed.size(), 0.0);
    const std::vector<double> u0 = sampling_test::uniform_numbers(n, seed);
    const std::vector<double> u1 = sampling_test::uniform_numbers(n, seed + 1000);
    int mismatches = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const direction_draw_t d = draw(static_cast<float>(u0[k]), static_cast<float>(u1[k]));
        if (!(d.pdf > 0.0f)) {
            observed.back() += 1.0;
            continue;
        }
        const float own = pdf(d.direction);
        if (tolerance >= 0.0f && !(std::fabs(own - d.pdf) <= tolerance * d.pdf) && ++mismatches <= 3)
            ADD_FAILURE() << "drawn density " << d.pdf << ", density of the direction " << own;
        const double z = dot3(d.direction, axis);
        const double x = dot3(d.direction, frame.t1), y = dot3(d.direction, frame.t2);
        double phi = std::atan2(y, x);
        if (phi < 0.0)
            phi += two_pi;
        const double theta = std::atan2(std::sqrt(x * x + y * y), z);
        const int iz = static_cast<int>(theta / theta_max * nz);
        const int ip = std::min(static_cast<int>(phi / two_pi * nphi), nphi - 1);
        if (iz >= 0 && iz < nz)
            observed[static_cast<std::size_t>(iz * nphi + ip)] += 1.0;
        else if (iz == nz)
            observed[static_cast<std::size_t>((nz - 1) * nphi + ip)] += 1.0;
        else
            observed.back() += 1.0;
    }
    // the density integrated over each cell with 8 x 8 midpoints
    const int sub = 8;
    const double dz = theta_max / nz, dphi = two_pi / nphi;
    double total = 0.0;
    for (int iz = 0; iz < nz; ++iz)
        for (int ip = 0; ip < nphi; ++ip) {
            double mass = 0.0;
            for (int a = 0; a < sub; ++a)
                for (int b = 0; b < sub; ++b)
                {
                    const double theta = (iz + (a + 0.5) / sub) * dz;
                    mass += pdf(to_direction(std::cos(theta), (ip + (b + 0.5) / sub) * dphi)) * std::sin(theta);
                }
            mass *= dz * dphi / (sub * sub);
            expected[static_cast<std::size_t>(iz * nphi + ip)] = mass * static_cast<double>(n);
            total += mass;
        }
    expected.back() = std::max(0.0, 1.0 - total) * static_cast<double>(n);
    return sampling_test::chi2_test(observed, expected);
}

} // namespace quorvel::lights_testing
