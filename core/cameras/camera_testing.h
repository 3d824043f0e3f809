// Test helpers for the cameras: camera nodes with chosen plug values, instances made through their
// factories, a render context with its pool, a transform with a chosen matrix, a scene that answers the
// auto-focus query, and tolerant vector comparisons.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera.h"
#include "core/framework/memory_pool.h"
#include "core/scattering/bsdf.h"
#include "core/values/float.h"
#include "core/values/transform_testing.h"

namespace quorvel::camera_testing {

using iface::iptr;
using namespace iface::literals;

using xyz_t = std::array<float, 3>;

inline xyz_t xyz(const vector4_t& v) { return {v.x, v.y, v.z}; }

// Refined estimates leave a few units in the last place.
constexpr float tolerance = 2e-5f;

inline ::testing::AssertionResult near3(const vector4_t& actual, const xyz_t& expected, float eps = tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(xyz(actual)[i] - expected[i]) <= eps * (1.0f + std::fabs(expected[i]))))
            return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                                 << ") is not (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near_value(float actual, float expected, float eps = tolerance)
{
    if (std::fabs(actual - expected) <= eps * (1.0f + std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// A float plug's value, by name.
using plug_values_t = std::vector<std::pair<std::string, float>>;

inline void connect_named(const iptr<api::i_node1_t>& node, const std::string& plug,
                          const iptr<api::i_node1_t>& source)
{
    auto found = node->find_plug(plug);
    ASSERT_TRUE(found) << plug;
    testing::connect(node, found->index(), source);
}

inline iptr<api::i_node1_t> make_float(float value)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

// A camera of class `clsid` whose named plugs take Float nodes of the given values; updated once.
inline iptr<api::i_node1_t> make_camera(const iface::guid_t& clsid, const plug_values_t& values = {})
{
    auto node = testing::make_node(clsid);
    for (const auto& [plug, value] : values)
        connect_named(node, plug, make_float(value));
    node->update(nullptr, false);
    return node;
}

// The same with an IdentityTransform on "transform", so that camera space is world space.
inline iptr<api::i_node1_t> make_identity_camera(const iface::guid_t& clsid, const plug_values_t& values = {})
{
    auto node = testing::make_node(clsid);
    for (const auto& [plug, value] : values)
        connect_named(node, plug, make_float(value));
    connect_named(node, "transform", testing::make_node(api::clsids::IdentityTransform));
    node->update(nullptr, false);
    return node;
}

// A look-at transform node (updated) from eye, target and up.
inline iptr<api::i_node1_t> make_look_at(const vector4_t& eye, const vector4_t& target, const vector4_t& up)
{
    return testing::make_transform(api::clsids::LookAtTransform, {eye, target, up});
}

// A node that lists the interfaces of every camera input among its supported ones, so that it connects to
// any camera plug, but answers none of them: what a crafted stream could connect.
class impostor_imp_t final : public node_t<impostor_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(
            {"{5B9D5D2E-3C87-4C1E-9F38-63E0C1B0A6D4}"_guid,
             iface::make_class_info("TestImpostor", {api::iids::i_node1_t, iids::i_transform_t, iids::i_float_t,
                                                     iids::i_bool_t, iids::i_string_t, iface::i_serializable_t::iid})});
        return data;
    }
};
using impostor_t = node_object_t<impostor_imp_t>;

inline iptr<api::i_node1_t> make_impostor()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<impostor_t>(nullptr, api::i_node1_t::iid, node.slot()));
    return node;
}

// A render context with a pool of its own, as a render task has.
struct context_t {
    memory_pool_t pool;
    render_context_t context{0, nullptr, nullptr, &pool, nullptr, nullptr};
};

// A node's factory, given `scene`, with one instance that goes back to the factory at the end.
class instance_t {
public:
    explicit instance_t(const iptr<api::i_node1_t>& camera, i_scene_t* scene = nullptr)
        : factory_(iface::query<i_camera_t>(camera)->create_factory())
    {
        factory_->set_scene(sml::int2{{640, 480}}, scene);
        instance_ = std::make_unique<scoped_camera_instance_t>(factory_);
    }
    i_camera_instance_t* operator->() const { return instance_->get(); }
    i_camera_instance_t* get() const { return instance_->get(); }

    ray_t ray(float x, float y, float lens_u = 0.5f, float lens_v = 0.5f) const
    {
        ray_t ray;
        instance_->get()->generate_ray(sml::float2{{x, y}}, sml::float2{{lens_u, lens_v}}, &ray);
        return ray;
    }

    // start_path with the camera's own order of the sample pairs: `film` and `lens`.
    struct path_start_t {
        surface_hit_t vertex;
        float density = -1.0f;
        spectral_value_t weight;
        bsdf_t* bsdf = nullptr;
    };
    path_start_t start(context_t& context, const sml::float2& film, const sml::float2& lens) const
    {
        path_start_t start;
        camera_samples_t samples = instance_->get()->film_sample_first() ? camera_samples_t{film, lens}
                                                                         : camera_samples_t{lens, film};
        instance_->get()->start_path(start.weight, start.vertex, start.density, start.bsdf, samples, 0.5f,
                                     context.context);
        return start;
    }

private:
    iptr<i_camera_factory_t> factory_;
    std::unique_ptr<scoped_camera_instance_t> instance_;
};

// A transform whose record is the given world-to-camera rows (images of x, y, z, then the translation).
class fixed_transform_t final : public i_transform_t {
public:
    fixed_transform_t(const vector4_t& a, const vector4_t& b, const vector4_t& c, const vector4_t& t)
    {
        record_.matrix = {a, b, c, t};
        record_.matrix.origin.w = 1.0f;
    }
    bool query_interface(const iface::guid_t&, void*) override { return false; }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    const transform_data_t* matrices() const override { return &record_; }

private:
    transform_data_t record_ = identity_transform_data;
};

// A scene whose only answer is the ids-only query: a surface at `distance` along every ray, or none when
// `distance` is infinite. It keeps the last ray it was asked about.
class focus_scene_t final : public i_scene_t {
public:
    explicit focus_scene_t(float distance) : distance_(distance) {}

    bool query_interface(const iface::guid_t&, void*) override { return false; }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }

    void intersect_ids(const ray_t& ray, surface_hit_t& hit) const override
    {
        asked = ray;
        reset_hit_ids(hit);
        if (std::isinf(distance_))
            return;
        hit.instance_id = 0;
        hit.primitive_id = 0;
        hit.t = distance_;
    }

    const std::vector<i_surface_instance_t*>& surface_instances() const override { return no_surfaces_; }
    const instance_list_t& instances() const override { return no_instances_; }
    const emitter_list_t& emitters() const override { return no_emitters_; }
    i_environment_emission_t* environment() const override { return nullptr; }
    bounding_box_t bounds() const override { return {}; }
    bounding_sphere_t bounding_sphere() const override { return {}; }
    float total_area() const override { return 0.0f; }
    std::int32_t max_material_count_0() const override { return 1; }
    std::int32_t max_material_count_1() const override { return 1; }
    std::int32_t max_material_count_2() const override { return 1; }
    void intersect(const ray_t&, surface_hit_t& hit, const render_context_t&) const override { reset_hit(hit); }
    bool occluded(const ray_t&) const override { return false; }
    void intersect_environment(const ray_t&, surface_hit_t& hit, const render_context_t&) const override
    {
        reset_hit(hit);
    }
    i_medium_t* medium() const override { return nullptr; }

    mutable ray_t asked{};

private:
    float distance_;
    std::vector<i_surface_instance_t*> no_surfaces_;
    instance_list_t no_instances_;
    emitter_list_t no_emitters_;
};

} // namespace quorvel::camera_testing
