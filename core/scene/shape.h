// What the analytic shapes (sphere, box, plane, point) share, written once: float inputs with Float
// defaults, the parameter build and the Embree user geometry rebuilt at every update, and the geometry
// operations that do not depend on the shape's mathematics.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/class_table.h"
#include "core/framework/core_object.h"
#include "core/framework/embree_device.h"
#include "core/framework/node.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/float.h"

namespace quorvel {

// One float input of a shape: its plug, its editor texts and the value of the Float node that an
// unconnected plug receives. The default also stands in for a value that arrives as NaN or infinity.
struct shape_input_t {
    const char* name;
    const char* ui_name;
    const char* desc;
    float default_value;
};

// The plug of a float input: accepts i_float_t, single connection, default a new Float node.
plug_declaration_t shape_input_declaration(std::int32_t index, const shape_input_t& input);

// The reciprocal rule of rays and hits applied to one number: estimate plus one Newton step, the largest
// finite float for 0.
inline float scalar_reciprocal(float x) { return reciprocal(vector4_t{x, x, x, x}).x; }

// Lane i (0 = x, 1 = y, 2 = z) of a vector.
inline float lane(const vector4_t& v, int i)
{
    static constexpr float vector4_t::*lanes[] = {&vector4_t::x, &vector4_t::y, &vector4_t::z, &vector4_t::w};
    return v.*lanes[i];
}
inline float& lane(vector4_t& v, int i)
{
    static constexpr float vector4_t::*lanes[] = {&vector4_t::x, &vector4_t::y, &vector4_t::z, &vector4_t::w};
    return v.*lanes[i];
}

// The world box of an object box: its eight corners carried by the matrix; empty for an empty box.
bounding_box_t transformed_box(const bounding_box_t& box, const affine_matrix_t& object_to_world);

// How much a matrix scales areas: the squared length of its first column (uniform scale is assumed).
inline float area_scale(const affine_matrix_t& object_to_world) { return length_squared3(object_to_world.x_axis); }

// The end of every shape's hit completion, once P, Ng, dPdu and dPdv are written: Ns = Ng, S and T, the
// given epsilon scale, face group 0, the default shading record and no instance.
inline void complete_shape_hit(surface_hit_t& hit, float epsilon_scale)
{
    hit.Ns = hit.Ng;
    set_shading_tangents(hit);
    hit.epsilon_scale = epsilon_scale;
    hit.face_group = 0;
    hit.shading = &default_shading_record();
    hit.instance = nullptr;
}

// The start of every shape's sample: instance 0, the primitive, and the sample pair as both the hit's
// own parameters and its texture coordinates.
inline void start_shape_sample(surface_hit_t& hit, std::int32_t primitive, float s0, float s1)
{
    hit.instance_id = 0;
    hit.primitive_id = primitive;
    hit.u = s0;
    hit.v = s1;
    hit.tex_u = s0;
    hit.tex_v = s1;
}

// What a shape's ray test found.
struct shape_hit_t {
    float t = 0.0f;
    std::uint32_t primitive = 0;
    float u = 0.0f, v = 0.0f; // face coordinates, for the shapes that report them
};

// The inner object of a shape node. `Class` derives from it and supplies
//     static const node_class_data_t& class_data();          (made with `describe`)
//     static const std::array<shape_input_t, InputCount> inputs;
//     static constexpr std::size_t primitive_count;
//     static constexpr bool reports_face_coordinates;        (the ray test's u and v reach the hit)
//     void build_parameters();                               (reads `input_value(i)`, clamps, derives)
//     bool find_hit(const embree::shape_ray_t&, shape_hit_t&) const;
//     float object_primitive_area(std::int32_t primitive) const;
// and the shape-specific operations of the two geometry interfaces. A ray test misses for NaN: every
// comparison is written so that a NaN distance fails it.
template <class Class, std::size_t InputCount>
class shape_node_t
    : public node_t<Class, api::i_surface_geometry_t, i_surface_geometry_t, i_surface_samplable_t> {
    using base_t = node_t<Class, api::i_surface_geometry_t, i_surface_geometry_t, i_surface_samplable_t>;

public:
    explicit shape_node_t(iface::i_unknown_t* controller)
        : base_t(controller), primitive_face_groups_(Class::primitive_count, 0)
    {
    }
    ~shape_node_t() override { release_scene(); }

    // The node base has connected a default to an unconnected plug before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        const std::int32_t index = plug->index();
        if (index >= 0 && static_cast<std::size_t>(index) < InputCount)
            inputs_[static_cast<std::size_t>(index)] = this->template source_as<i_float_t>(index);
    }

    void on_update(api::i_node1_t::update_context_t) override
    {
        static_cast<Class*>(this)->build_parameters();
        rebuild_scene();
    }

    RTCScene embree_scene() const override { return scene_ ? scene_->handle() : nullptr; }
    // The same scene as the adapter's object, for placing it under an instance; null before the first update.
    const embree::scene_t* scene() const { return scene_.get(); }
    std::uint32_t user_geometry_id() const { return user_geometry_id_; }

    // The whole shape's world box, whatever the index.
    bounding_box_t primitive_bounds(std::int32_t, const affine_matrix_t& object_to_world) const override
    {
        return transformed_box(this->bounds(), object_to_world);
    }
    float primitive_area(std::int32_t primitive, const affine_matrix_t& object_to_world) const override
    {
        return area_scale(object_to_world) * static_cast<const Class*>(this)->object_primitive_area(primitive);
    }
    std::int32_t face_group_count() const override { return 1; }
    const std::vector<std::int32_t>& face_group_indices() const override { return primitive_face_groups_; }
    // The shape's one face group is 0; any other group is empty.
    bounding_box_t face_group_bounds(std::int32_t group, const affine_matrix_t& object_to_world) const override
    {
        return group == 0 ? transformed_box(this->bounds(), object_to_world) : bounding_box_t{};
    }

    // The Embree callbacks of the shape's user geometry, with the inner object as their user data.
    static embree::shape_callbacks_t callbacks() { return {&bounds_callback, &intersect_callback, &occluded_callback}; }

    // The class's static data: names from its row of the class table, the five interfaces, its texts and
    // one plug per input, in table order.
    static node_class_description_t describe(const iface::guid_t& clsid, std::string desc,
                                             std::vector<std::string> refs)
    {
        std::vector<plug_declaration_t> plugs;
        for (std::size_t i = 0; i < InputCount; ++i)
            plugs.push_back(shape_input_declaration(static_cast<std::int32_t>(i), Class::inputs[i]));
        return node_class_description_t{clsid, node_class_info(clsid, base_t::answered_interfaces()), std::move(desc),
                                        std::move(refs), std::move(plugs)};
    }

protected:
    // The value of input i: its source's value when finite, else (NaN, infinities, a source that is not a
    // Float) the input's default.
    float input_value(std::size_t i) const
    {
        const float fallback = Class::inputs[i].default_value;
        if (!inputs_[i])
            return fallback;
        const float value = inputs_[i]->value();
        return std::isfinite(value) ? value : fallback;
    }

private:
    static void bounds_callback(void* user, std::uint32_t, float lower[3], float upper[3])
    {
        const bounding_box_t box = static_cast<const Class*>(user)->bounds();
        for (int i = 0; i < 3; ++i) {
            lower[i] = lane(box.minimum, i);
            upper[i] = lane(box.maximum, i);
        }
    }
    static void intersect_callback(void* user, embree::shape_ray_t& ray, std::uint32_t)
    {
        shape_hit_t hit;
        if (!static_cast<const Class*>(user)->find_hit(ray, hit))
            return;
        ray.tfar = hit.t;
        ray.geomID = 0;
        ray.primID = hit.primitive;
        if (Class::reports_face_coordinates) {
            ray.u = hit.u;
            ray.v = hit.v;
        }
    }
    static void occluded_callback(void* user, embree::shape_ray_t& ray, std::uint32_t)
    {
        shape_hit_t hit;
        if (static_cast<const Class*>(user)->find_hit(ray, hit))
            ray.geomID = 0;
    }

    // The old scene goes first; a failure while making the new one leaves the shape without a scene.
    void rebuild_scene()
    {
        release_scene();
        auto scene = std::make_unique<embree::scene_t>();
        const std::uint32_t id = scene->add_user_geometry(static_cast<Class*>(this), callbacks());
        scene->commit();
        scene_ = std::move(scene);
        user_geometry_id_ = id;
    }
    void release_scene()
    {
        user_geometry_id_ = embree::invalid_id;
        scene_.reset();
    }

    // The Float sources of the plugs; no reference: the connections keep them alive. Null until the
    // first update.
    std::array<i_float_t*, InputCount> inputs_{};
    std::unique_ptr<embree::scene_t> scene_;
    std::uint32_t user_geometry_id_ = embree::invalid_id;
    std::vector<std::int32_t> primitive_face_groups_;
};

// The outer object of a shape, with the plain create function (outer, iid, out) that other core code
// calls directly; registered with `QUORVEL_NODE_CLASS(node_class_of<X_t>())`.
template <class Outer, class Imp>
class shape_object_t : public core_object_t<Imp> {
public:
    using core_object_t<Imp>::core_object_t;

    // A new shape with its plugs, dirty and without a scene. With an outer object only the id of
    // i_unknown_t is accepted; false then, and for an id the shape does not answer.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<Outer>(outer, iid, out);
    }
};

} // namespace quorvel
