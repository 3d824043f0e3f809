// What every environment shares: its place in the scene as an instance (an empty instance record, the
// identity transform, one light element when it emits), the environment sphere it lies on, and the light
// points it makes there.
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/bounds.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"
#include "core/lights/light_bsdf.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/transform.h"

namespace quorvel {

// The sphere the environment lies on: the scene's bounding sphere widened by the context's camera so
// that it holds the camera. A sphere of no size (an empty scene seen from its centre) has radius 1, so
// that the densities on it stay finite.
bounding_sphere_t environment_sphere(const render_context_t& context);
// The same for the bounding sphere `scene_sphere` and `camera` (none: the sphere as it is), for a scene
// that finds where its rays leave it.
bounding_sphere_t environment_sphere(const bounding_sphere_t& scene_sphere, const i_camera_instance_t* camera);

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

// The density of the light point `light_hit` of an environment, seen from `receiver`, for a light whose
// density over world directions toward it is `direction_pdf(w)`: carried to the sphere's area.
template <class DirectionPdf>
float environment_point_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                            const DirectionPdf& direction_pdf)
{
    const vector4_t delta = light_hit.P - receiver.P;
    const float d2 = dot3(delta, delta);
    if (!(d2 > 0.0f))
        return 0.0f;
    const vector4_t w = normalize(delta);
    return direction_pdf(w) * dot3(-w, light_hit.Ng) / d2;
}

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

// The scattering function of a point of the environment sphere for a light that draws its own directions:
// L / pi toward the scene with the light's density of the way back, one lobe of flags `Lobe`. Light
// answers orientation(), direction_pdf(local), radiance(local, context) and
// draw_direction(u0, u1, local, pdf), all in the light's local frame.
template <class Light, std::uint32_t Lobe>
class drawn_direction_bsdf_t final : public light_bsdf_t {
public:
    static constexpr std::uint32_t lobe = Lobe;

    drawn_direction_bsdf_t(const surface_hit_t& hit, const Light* light, label_t light_label)
        : light_bsdf_t(hit, Lobe, light_label), light_(light)
    {
    }

    spectral_value_t evaluate(const vector4_t&, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                              std::uint32_t& flags_out, label_t& label_out, float& pdf,
                              render_context_t& context) const override
    {
        flags_out = Lobe;
        label_out = label;
        pdf = 0.0f;
        const float c = dot3(wi, Ng);
        if (matches(mask) == 0 || !(c > 0.0f))
            return spectral_value_t(0.0f);
        const vector4_t local = light_->orientation().to_local(-wi);
        pdf = light_->direction_pdf(local);
        return light_->radiance(local, context) * (adjoint ? c * light_constants::inv_pi : light_constants::inv_pi);
    }
    // A direction drawn by the light, pointing into the scene.
    spectral_value_t sample_adjoint(const vector4_t&, bsdf_sample_t& sample, const sml::float2& u2, float,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override
    {
        sample.pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        vector4_t local;
        float p = 0.0f;
        if (matches(mask) == 0 || !light_->draw_direction(u2[0], u2[1], local, p))
            return spectral_value_t(0.0f);
        const vector4_t omega = normalize(light_->orientation().to_world(local));
        sample.direction = -omega;
        const float c = dot3(-omega, Ng);
        if (!(c > 0.0f))
            return spectral_value_t(0.0f);
        sample.pdf = p;
        flags_out = Lobe;
        label_out = label;
        return light_->radiance(local, context) * (c * light_constants::inv_pi / p);
    }
    std::int32_t matches(std::uint32_t mask) const override { return admits(mask, Lobe); }

private:
    const Light* light_;
};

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
    // A light vertex of this environment at a point of the environment sphere: the value pi, the sphere's
    // point density and a new Bsdf(light_hit, args...) in the context.
    template <class Bsdf, class... Args>
    spectral_value_t& sphere_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit, bsdf_t*& bsdf,
                                          float& area_density, render_context_t& context, const Args&... args) const
    {
        area_density = environment_area_density(environment_sphere(context));
        bsdf = make_in_context<Bsdf>(context, light_hit, args...);
        return out = spectral_value_t(light_constants::pi);
    }
    // The start of a light path at a uniform point of the environment sphere, facing inward, with a new
    // Bsdf(light_hit, args...) there.
    template <class Bsdf, class... Args>
    spectral_value_t& sphere_emission(spectral_value_t& out, surface_hit_t& light_hit, bsdf_t*& bsdf,
                                      float& area_density, const float uv[2], render_context_t& context,
                                      const Args&... args) const
    {
        const bounding_sphere_t sphere = environment_sphere(context);
        const vector4_t v = uniform_sphere_direction(uv[0], uv[1]);
        fill_light_hit(light_hit, sphere.centre + v * sphere.radius, -v, max_abs3(v));
        area_density = environment_area_density(sphere);
        bsdf = make_in_context<Bsdf>(context, light_hit, args...);
        return out = spectral_value_t(light_constants::pi / area_density);
    }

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
