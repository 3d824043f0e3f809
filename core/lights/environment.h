// What every environment shares: its place in the scene as an instance (an empty instance record, the
// identity transform, one light element when it emits), the environment sphere it lies on, and the light
// points it makes there.
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/bounds.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/transform.h"

namespace quorvel {

// The sphere the environment lies on: the scene's bounding sphere widened by the context's camera so
// that it holds the camera. A sphere of no size (an empty scene seen from its centre) has radius 1, so
// that the densities on it stay finite.
bounding_sphere_t environment_sphere(const render_context_t& context);

// 1 / (4 pi r^2): the density of a uniformly drawn point of the environment sphere.
float environment_area_density(const bounding_sphere_t& sphere);

// The distance along the unit direction d from o to where the ray leaves the sphere (the far crossing,
// the discriminant held at 0).
float far_crossing(const vector4_t& o, const vector4_t& d, const bounding_sphere_t& sphere);

// A unit direction uniform over the sphere: z = 1 - 2 u1, the angle 2 pi u0 about z.
vector4_t uniform_sphere_direction(float u0, float u1);

// A light point of the environment at P with inward normal N: ids -1, barycentrics 0, distance +inf,
// the frame around N, texture coordinates 0, the given epsilon scale, face group 0, and the
// environment's record and instance.
void fill_environment_hit(surface_hit_t& hit, const vector4_t& P, const vector4_t& N, float epsilon_scale,
                          const shading_record_t& record, i_instance_t* instance);

// What environments that draw a direction keep of one light sample between prepare_light_sample and
// sample_toward: the radiance over the density, the world direction and its density per steradian.
struct direction_light_sample_t : light_sample_t {
    spectral_value_t value;
    vector4_t direction;
    float pdf;
};

// The light point where the ray from `origin` along the unit `direction` leaves the environment sphere:
// its position, inward normal and distance.
struct sphere_crossing_t {
    vector4_t P;
    vector4_t N;
    float t;
};
sphere_crossing_t cross_environment_sphere(const vector4_t& origin, const vector4_t& direction,
                                           const bounding_sphere_t& sphere);

// The orientation of an environment: its local frame (+y the zenith) to the world by the matrix, back by
// the inverse; translations never apply to directions.
class environment_transform_t {
public:
    // Copies the node's record; a record that is not finite (a singular transform) leaves the identity.
    void set(const i_transform_t* transform);
    vector4_t to_world(const vector4_t& local) const { return apply_to_direction(record_.matrix, local); }
    vector4_t to_local(const vector4_t& world) const { return apply_to_direction(record_.inverse_matrix, world); }
    const transform_data_t& record() const { return record_; }

private:
    transform_data_t record_ = identity_transform_data;
};

// The default source of every environment's "transform" plug: a RotationTransform with its defaults.
iface::iptr<api::i_node1_t> make_default_environment_transform();

// The inner object of an environment class: the node with the instance and environment-emission
// interfaces and its marker, the instance record and the light elements. `Class` supplies the emission
// operations and class data; an emitting environment publishes its power with `set_power`.
template <class Class>
class environment_node_t
    : public node_t<Class, i_instance_t, i_environment_emission_t, api::i_environment_emission_t> {
    using node_base_t = node_t<Class, i_instance_t, i_environment_emission_t, api::i_environment_emission_t>;

public:
    environment_node_t(iface::i_unknown_t* controller, bool emissive) : node_base_t(controller)
    {
        record_.owner = static_cast<i_instance_t*>(this);
        record_.emitter = emissive ? static_cast<i_emission_t*>(static_cast<i_environment_emission_t*>(this)) : nullptr;
        record_.face_groups.resize(1);
        record_.flags = shading_record_t::environment_flag | (emissive ? shading_record_t::emissive_flag : 0u);
    }

    // i_emission_t answers with the environment emission's pointer.
    void* find_interface(const iface::guid_t& iid) noexcept
    {
        if (iid == i_emission_t::iid)
            return static_cast<i_emission_t*>(static_cast<i_environment_emission_t*>(this));
        return node_base_t::find_interface(iid);
    }
    // What every environment class lists: its answered ids, i_emission_t and the environment marker that
    // no object answers.
    static iface::guid_set listed_interfaces()
    {
        iface::guid_set ids = node_base_t::answered_interfaces();
        ids.insert(i_emission_t::iid);
        ids.insert(api::iids::i_environment_t);
        return ids;
    }

    // i_instance_t
    bool is_point() const override { return false; }
    bool is_emissive() const override { return (record_.flags & shading_record_t::emissive_flag) != 0; }
    bool is_environment() const override { return true; }
    std::uint32_t flags() const override { return record_.flags; }
    const affine_matrix_t* transform() const override { return &identity_affine_matrix; }
    // Only the record and the instance: the scene computes the point.
    void fill_hit(const ray_t&, surface_hit_t& hit, const render_context_t&) const override
    {
        hit.shading = &record_;
        hit.instance = instance();
    }
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return false; }

    const std::vector<light_element_t>& light_elements() const override { return elements_; }

    const shading_record_t& record() const { return record_; }
    i_instance_t* instance() const
    {
        return const_cast<i_instance_t*>(static_cast<const i_instance_t*>(this));
    }

protected:
    // The one element of an emitting environment: an empty box, element 0, area 1.
    void set_power(float power)
    {
        elements_.assign(1, light_element_t{{INFINITY, INFINITY, INFINITY, INFINITY},
                                            {-INFINITY, -INFINITY, -INFINITY, -INFINITY}, 0, 1.0f, power});
    }
    // A light point of this environment.
    void fill_light_hit(surface_hit_t& hit, const vector4_t& P, const vector4_t& N, float epsilon_scale) const
    {
        fill_environment_hit(hit, P, N, epsilon_scale, record_, instance());
    }

private:
    shading_record_t record_;
    std::vector<light_element_t> elements_;
};

} // namespace quorvel
