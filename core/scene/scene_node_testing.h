// Test helpers for scenes and surface instances: instances over real geometry, a quad geometry whose
// answers a test chooses, a material that is also its own emissions and displacement, nodes that list an
// interface they do not answer, a camera instance that only encloses spheres, a render context with a pool,
// and streams read with the stand-ins registered.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/cameras/camera.h"
#include "core/framework/embree_device.h"
#include "core/framework/memory_pool.h"
#include "core/framework/node_class.h"
#include "core/framework/object_factory.h"
#include "core/framework/testing/node_body.h"
#include "core/framework/testing/plug_sources.h"
#include "core/scattering/bsdf.h"
#include "core/scene/scene_node.h"
#include "core/scene/shape.h"
#include "core/lights/null_environment.h"
#include "core/scene/shape_testing.h"
#include "core/scene/surface_instance.h"
#include "core/scene/surface_instance_deprecated.h"
#include "core/values/float.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"
#include "object_model/test_bytes.h"

namespace quorvel::scene_testing {

using iface::iptr;
using iface::query;
using shape_testing::xyz_t;

// Every test here traces rays; another test may have released the device.
using SceneTest = shape_testing::ShapeTest;
using shape_testing::near_value;
using shape_testing::near_xyz;

// The fourth lane is zero, so converted points and directions look alike and their differences
// keep a zero there.
inline vector4_t vec(const xyz_t& v) { return {v[0], v[1], v[2], 0.0f}; }

// The direction goes on as given and is not normalised here. fill_hit computes origin + direction
// * t, so t counts in lengths of the direction: with {0, 0, -2} from z = 4, the plane z = 0 is at
// t = 2.
inline ray_t ray_of(const xyz_t& origin, const xyz_t& direction, float t_near = 0.0f, float t_far = INFINITY)
{
    return make_ray(vec(origin), vec(direction), t_near, t_far);
}

// --- nodes of the registered classes ---

inline iptr<api::i_node1_t> make_registered(const iface::guid_t& clsid) { return testing::make_node(clsid); }

// A failed creation is recorded by EXPECT_TRUE, which does not stop the test, so the caller then
// gets a null node.
inline iptr<api::i_node1_t> make_float3(const xyz_t& v)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(float3_t::create(nullptr, vec(v), api::i_node1_t::iid, node.slot()));
    return node;
}

// An SRTTransform with Float3 sources: scale, rotation (degrees about x, then y, then z), translation.
inline iptr<api::i_node1_t> make_srt(const xyz_t& scale, const xyz_t& rotation, const xyz_t& translation)
{
    auto node = make_registered(api::clsids::SRTTransform);
    const xyz_t values[3] = {scale, rotation, translation};
    // The array order is the plug order: plug 0 takes the scale, plug 1 the rotation, plug 2 the
    // translation. Swapping two entries would still connect, since all three are Float3 nodes.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(node->connect(node->plugs().at(i), make_float3(values[i])));
    return node;
}

// The radius is not stored on the sphere directly: it becomes a Float node connected to plug 0, so
// a test can later swap it through reconnect. The sphere is not updated here.
inline iptr<api::i_node1_t> make_sphere(float radius)
{
    auto node = make_registered(api::clsids::SphereSurface);
    iptr<api::i_node1_t> value;
    EXPECT_TRUE(float_t::create(nullptr, radius, api::i_node1_t::iid, value.slot()));
    EXPECT_TRUE(node->connect(node->plugs().at(0), value));
    return node;
}

// The source of a plug; null when unconnected.
inline iptr<api::i_node1_t> source_of(const iptr<api::i_node1_t>& node, std::int32_t plug)
{
    // Looks the plug up with find, so a plug number the node does not have gives null just as an
    // unconnected plug does. With several connections, the first one is returned.
    auto found = node->plugs().find(plug);
    if (found == node->plugs().end() || found->second->connections().empty())
        return nullptr;
    return *found->second->connections().begin();
}

// A node that does not answer i_serializable_t gives a default guid instead of a null dereference,
// so a test's comparison with an expected class id fails in the ordinary way.
inline iface::guid_t clsid_of(const iptr<api::i_node1_t>& node)
{
    auto serializable = query<iface::i_serializable_t>(node);
    return serializable ? serializable->clsid() : iface::guid_t{};
}

// Replaces whatever a plug holds by `source`.
inline void reconnect(const iptr<api::i_node1_t>& node, std::int32_t plug, const iptr<api::i_node1_t>& source)
{
    EXPECT_TRUE(quorvel::testing::replace_sources(*node, plug, source)) << "plug " << plug;
}

// A surface instance of the class over a geometry and a transform (either may be null: the default);
// updated once.
inline iptr<api::i_node1_t> make_instance(const iface::guid_t& clsid, const iptr<api::i_node1_t>& geometry,
                                          const iptr<api::i_node1_t>& transform = nullptr)
{
    auto node = make_registered(clsid);
    // A null geometry leaves plug 0 unconnected rather than connecting null to it; the transform
    // on plug 1 is treated the same way.
    if (geometry) {
        EXPECT_TRUE(node->connect(node->plugs().at(0), geometry));
    }
    if (transform) {
        EXPECT_TRUE(node->connect(node->plugs().at(1), transform));
    }
    // Comes after both connections, so that this one update finds them in place. A test that
    // changes a source later has to arrange its own update.
    node->update(nullptr, false);
    return node;
}

// Reaches the implementation shared by the surface instance classes, so tests can inspect it. The
// node must answer i_surface_instance_t; an implementation of another type makes the reference
// cast throw std::bad_cast. The reference owns nothing, so the caller's node must outlive it.
inline const surface_instance_base_imp_t& base_of(const iptr<api::i_node1_t>& node)
{
    auto instance = query<i_surface_instance_t>(node);
    return dynamic_cast<const surface_instance_base_imp_t&>(*instance);
}

// All instances go to the scene's plug 0, in the order given, followed by a single update. An
// empty list still gives an updated scene with nothing connected by this function.
inline iptr<api::i_node1_t> make_scene(const std::vector<iptr<api::i_node1_t>>& instances)
{
    auto scene = make_registered(api::clsids::Scene);
    for (const auto& instance : instances)
        EXPECT_TRUE(scene->connect(scene->plugs().at(0), instance));
    scene->update(nullptr, false);
    return scene;
}

// The pointer from query is a temporary that is gone when this returns. The result stays valid
// only because the caller still holds the scene, so do not pass a node that nothing else keeps.
inline i_scene_t& render_face(const iptr<api::i_node1_t>& scene) { return *query<i_scene_t>(scene); }

// The index of a node's surface instance among the scene's placed ones; -1 when it is not placed.
inline std::int32_t placement_of(const iptr<api::i_node1_t>& scene, const iptr<api::i_node1_t>& node)
{
    const auto& placed = render_face(scene).surface_instances();
    // Serves only as an address to compare with, never dereferenced, so it does not matter that
    // the queried pointer is released at the end of this statement. The caller's node keeps the
    // object alive.
    const i_surface_instance_t* wanted = query<i_surface_instance_t>(node).get();
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (placed[i] == wanted)
            return static_cast<std::int32_t>(i);
    return -1;
}

// --- a render context with a pool and a camera instance that only encloses spheres ---

class test_camera_instance_t final : public i_camera_instance_t {
public:
    // The position is used for one thing, enlarge_bounding_sphere; no ray or path starts from it.
    explicit test_camera_instance_t(const xyz_t& position) : position_(vec(position)) {}
    // Refuses each interface asked for, so this camera can be used only through the
    // i_camera_instance_t pointer it was passed as.
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    // The counts are constants and release deletes nothing, because the object is a plain member
    // of test_context_t and lives exactly as long as that does.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    bool film_sample_first() const override { return false; }
    // Starts no path: the density is zero, the scattering function is null, and the weight is
    // returned unchanged as a reference to the caller's own argument. The surface hit is not
    // written.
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
        // The centre stays put and the radius grows just enough to take in the camera with a 5 %
        // margin. For a sphere of radius 1, a camera 10 units from its centre gives 10.5; one 0.5
        // units away gives 0.525, which is below 1, so the radius stays 1. Passing the same object
        // as `in` and `out` works, since the radius is read before it is written.
        out.radius = std::max(in.radius, 1.05f * std::sqrt(length_squared3(in.centre - position_)));
        return out;
    }
    // Both ray generators leave the ray as it was, so a test must build its rays itself, for
    // instance with ray_of.
    void generate_ray(const sml::float2&, const sml::float2&, ray_t*) const override {}
    void generate_ray_to_point(const vector4_t&, const sml::float2&, ray_t*) const override {}
    std::int32_t reserved_true() const override { return 1; }
    std::int32_t reserved_false() const override { return 0; }
    std::int32_t instance_kind() const override { return 1; }
    void reserved_hook() override {}

private:
    vector4_t position_;
};

// The context is given the addresses of the pool and camera beside it. They are declared first, so
// they are constructed before it and destroyed after it; keep that order. An object of this type
// must also stay where it was built, since those addresses refer to this very instance.
struct test_context_t {
    // Without a pool the context carries a null pool pointer, which lets a test reach the branch
    // where make_light_bsdf returns null.
    explicit test_context_t(const xyz_t& camera_position = {0, 0, 0}, bool with_pool = true)
        : camera(camera_position), context(0, nullptr, nullptr, with_pool ? &pool : nullptr, &camera, nullptr)
    {
    }
    sys::memory_pool<65536> pool;
    test_camera_instance_t camera;
    render_context_t context;
};

// --- a material that is its own area emission, directional emission and displacement ---

// What the material's light scattering function was last asked.
struct bsdf_call_t {
    // Goes up by one with each recorded call, while the other fields are overwritten and show only
    // the latest. Check it first: at zero, the rest are still the initial values.
    int calls = 0;
    bool adjoint = false;
    vector4_t wo{}, wi{};
    float u = -1.0f;
    std::uint32_t mask = 0;
};

// Both the material and the light scattering functions it makes read these settings at the time of
// each call, so a change made through material_of takes effect at once, even for a function
// created earlier.
struct material_setup_t {
    std::uint32_t flags = material_visible;
    std::array<std::int32_t, 3> counts{1, 1, 1};
    float emitted = 0.0f;    // the area emission's scale in every lane
    float power = 0.0f;      // emitted power and emission weight
    float value = 1.0f;      // the light scattering function's value (eval)
    float adjoint = 1.0f;    // its adjoint value (eval_adjoint)
    float bsdf_pdf = 0.25f;  // the density both report
    bool displaces = false;  // the displacement sets Ns to +z in object space
    // the area emission is `emitted` times each lane's wavelength and says it reads nothing else
    bool by_wavelength = false;
};

class test_material_imp_t;

// Only eval and eval_adjoint give chosen answers and record what they were asked. The other
// evaluation and sampling methods report zero density and a zero value, so code that relies on
// them gets no contribution.
class test_light_bsdf_t final : public bsdf_t {
public:
    // Keeps references to the material's own settings and call record, not copies, so it must not
    // be used after the material is gone.
    test_light_bsdf_t(const material_setup_t& setup, bsdf_call_t& call) : setup_(setup), call_(call) {}

    // The mask is recorded but not applied: the chosen value comes back even for a mask that
    // excludes diffuse reflection. A test checks the mask through last_call instead.
    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask, std::uint32_t& f,
                          label_t& l, float& pdf, render_context_t&) const override
    {
        record(false, wo, wi, u, mask);
        f = lobe_flags::diffuse | lobe_flags::reflection;
        l = label_t::intern("light");
        pdf = setup_.bsdf_pdf;
        return spectral_value_t(setup_.value);
    }
    // Not recorded, so `calls` counts eval and eval_adjoint alone.
    spectral_value_t eval_pdf(const vector4_t&, const vector4_t&, std::uint32_t, float& pdf,
                              render_context_t&) const override
    {
        pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    // Ends the caller's lobe list at its current tail without adding a lobe. The density argument
    // keeps whatever the caller put there.
    void eval_lobes(const vector4_t&, const vector4_t&, std::uint32_t, float, float&, lobe_record_t**& tail,
                    render_context_t&) const override
    {
        *tail = nullptr;
    }
    // Same flags, label and density as eval, but a separate value. Giving `value` and `adjoint`
    // different numbers shows which of the two a caller used; the record's `adjoint` field says so
    // as well.
    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                  std::uint32_t& f, label_t& l, float& pdf, render_context_t&) const override
    {
        record(true, wo, wi, u, mask);
        f = lobe_flags::diffuse | lobe_flags::reflection;
        l = label_t::intern("light");
        pdf = setup_.bsdf_pdf;
        return spectral_value_t(setup_.adjoint);
    }
    spectral_value_t eval_adjoint_pdf(const vector4_t&, const vector4_t&, std::uint32_t, float& pdf,
                                      render_context_t&) const override
    {
        pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    // The zero density is the only thing written to the outputs. Direction, flags and label stay
    // as the caller left them, so they mean nothing after this call; the other three sampling
    // methods behave the same way.
    spectral_value_t sample_bidir(const vector4_t&, bsdf_sample_t& s, const sml::float2&, float, std::uint32_t,
                                  std::uint32_t&, label_t&, spectral_value_t&, float&,
                                  render_context_t&) const override
    {
        s.pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    spectral_value_t sample(const vector4_t&, bsdf_sample_t& s, const sml::float2&, float, std::uint32_t,
                            std::uint32_t&, label_t&, render_context_t&) const override
    {
        s.pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    spectral_value_t sample_adjoint_bidir(const vector4_t&, bsdf_sample_t& s, const sml::float2&, float,
                                          std::uint32_t, std::uint32_t&, label_t&, spectral_value_t&, float&,
                                          render_context_t&) const override
    {
        s.pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    spectral_value_t sample_adjoint(const vector4_t&, bsdf_sample_t& s, const sml::float2&, float, std::uint32_t,
                                    std::uint32_t&, label_t&, render_context_t&) const override
    {
        s.pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    std::int32_t matches(std::uint32_t) const override { return 1; }

private:
    // Can be const although it writes: call_ is a reference, and constness of this object does not
    // extend to what it refers to.
    void record(bool adjoint, const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask) const
    {
        ++call_.calls;
        call_.adjoint = adjoint;
        call_.wo = wo;
        call_.wi = wi;
        call_.u = u;
        call_.mask = mask;
    }

    const material_setup_t& setup_;
    bsdf_call_t& call_;
};

// One object answers all four interfaces, and the accessors of i_material_t hand out the object
// itself. That way one setup controls every answer and one node holds all the counters.
class test_material_imp_t final
    : public node_t<test_material_imp_t, i_material_t, i_surface_area_emission_t, i_surface_directional_emission_t,
                    i_surface_displacement_t> {
public:
    explicit test_material_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data()
    {
        // A function-local static, built on first use and shared by all instances. The class id
        // must differ from those of the other test classes, because the factory is given classes
        // under it.
        static const node_class_data_t data(node_class_description_t{
            "{5A1E0C2B-7D3F-4C61-9E0A-1B2C3D4E5F60}"_guid,
            iface::make_class_info("TestMaterial", answered_interfaces())});
        return data;
    }

    material_setup_t setup;
    // Shared by every light scattering function this material makes, so `calls` adds up across
    // them until a test resets it.
    mutable bsdf_call_t last_call;
    // Counts evaluations of the area emission, so a test can tell whether a value was computed
    // again. Mutable because eval_emission is const.
    mutable int emission_calls = 0;

    // i_material_t
    std::uint32_t material_flags() const override { return setup.flags; }
    const material_settings_t* material_settings() const override
    {
        // Copied from the setup on each call, into one member whose address is returned. A pointer
        // obtained earlier therefore shows new counts only after this method has been called
        // again.
        settings_.counts[0] = setup.counts[0];
        settings_.counts[1] = setup.counts[1];
        settings_.counts[2] = setup.counts[2];
        return &settings_;
    }
    i_surface_scattering_t* scattering() const override { return nullptr; }
    i_surface_displacement_t* displacement() const override
    {
        // Null tells the caller there is no displacement, so displace is reached through this
        // accessor only when the test asks for it. The cast is needed because the accessor is
        // const but returns a non-const interface.
        return setup.displaces ? const_cast<test_material_imp_t*>(this) : nullptr;
    }
    // Given out even when the material does not emit; whether it does is told by emits(), which
    // follows the material_emits bit of the flags.
    i_surface_area_emission_t* area_emission() const override { return const_cast<test_material_imp_t*>(this); }
    i_surface_directional_emission_t* directional_emission() const override
    {
        return const_cast<test_material_imp_t*>(this);
    }
    i_medium_t* medium() const override { return nullptr; }
    float emission_weight(const wavelength_quadrature_t&) const override { return setup.power; }
    bsdf_t* create_bsdf(const ray_t&, const surface_hit_t&, render_context_t&) const override { return nullptr; }

    // i_surface_area_emission_t
    bool emits() const override { return (setup.flags & material_emits) != 0; }
    spectral_value_t& eval_emission(spectral_value_t& out, const surface_hit_t&, render_context_t& context) const override
    {
        ++emission_calls;
        // With `emitted` at 0.5, a lane whose wavelength is 600 gives 300 when by_wavelength is
        // set; otherwise every lane gives 0.5. Lanes that differ let a test see whether the right
        // wavelengths were used.
        out = setup.by_wavelength ? context.wavelengths().lambda * setup.emitted : spectral_value_t(setup.emitted);
        return out;
    }
    float emitted_power(const wavelength_quadrature_t&) const override { return setup.power; }
    // Must agree with eval_emission, which reads nothing from the hit. It stays false for the
    // constant emission too, so the claim is made only when a test sets by_wavelength.
    bool reads_wavelengths_only() const override { return setup.by_wavelength; }

    // i_surface_directional_emission_t
    bsdf_t* make_light_bsdf(const surface_hit_t& hit, render_context_t& context) const override
    {
        if (!context.memory_pool)
            return nullptr;
        // The function lives in the context's pool, so the caller does not delete it and must not
        // keep it beyond the pool's storage.
        auto* bsdf = make_in_pool<test_light_bsdf_t>(*context.memory_pool, setup, last_call);
        // Both normals come from the hit as it is now, so a displacement has to be applied to the
        // hit beforehand to show up in the function's Ns.
        bsdf->Ng = hit.Ng;
        bsdf->Ns = hit.Ns;
        return bsdf;
    }

    // i_surface_displacement_t
    void displace(surface_hit_t& hit, const render_context_t&, const line_vector<face_group_t>&) const override
    {
        // Replaces the shading frame whatever it was before: S along x, T along y and Ns along z,
        // a right-handed orthonormal set. Ng and P are left alone, so a test can tell the shading
        // normal from the geometric one.
        hit.Ns = {0.0f, 0.0f, 1.0f, 0.0f};
        hit.S = {1.0f, 0.0f, 0.0f, 0.0f};
        hit.T = {0.0f, 1.0f, 0.0f, 0.0f};
    }

private:
    mutable material_settings_t settings_;
};

// The outer class that create_node and register_unlisted take; the behaviour is all in the
// implementation class it wraps.
class test_material_t final : public node_object_t<test_material_imp_t> {
public:
    using test_material_imp_t = scene_testing::test_material_imp_t;
    using core_object_t::core_object_t;
};

inline iptr<api::i_node1_t> make_material(const material_setup_t& setup)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<test_material_t>(nullptr, api::i_node1_t::iid, node.slot()));
    dynamic_cast<test_material_imp_t&>(*node).setup = setup;
    return node;
}

// For changing the setup or reading the counters after creation. A node of another class makes the
// cast throw std::bad_cast.
inline test_material_imp_t& material_of(const iptr<api::i_node1_t>& node)
{
    return dynamic_cast<test_material_imp_t&>(*node);
}

// --- a quad geometry whose answers a test chooses ---

// The unit square [0, 1]^2 at z = 0, facing +z, as two triangles; object-space area 1, density 1 unless
// a test sets another.
class test_quad_imp_t final
    : public node_t<test_quad_imp_t, api::i_surface_geometry_t, i_surface_geometry_t, i_surface_samplable_t> {
public:
    explicit test_quad_imp_t(iface::i_unknown_t* controller) : node_t(controller)
    {
        // Passes four vertices and two triangles, then commits: Embree needs the commit before the
        // scene can be traced. The shape does not change afterwards, so this happens once.
        scene_.add_triangle_mesh(&vertices_[0][0], 4, &triangles_[0][0], 2);
        scene_.commit();
    }
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            "{5A1E0C2B-7D3F-4C61-9E0A-1B2C3D4E5F61}"_guid,
            iface::make_class_info("TestQuad", answered_interfaces())});
        return data;
    }

    // Independent of primitive_groups below: raising this to 2 does not move a triangle into group
    // 1. A test that wants both must set both, with one entry per triangle.
    std::int32_t groups = 1;
    std::vector<std::int32_t> primitive_groups{0, 0};
    std::int32_t reported_group = 0; // what fill_hit and sample report
    // The default agrees with uniform sampling of the square, whose density is 1 / area = 1.
    // Another value changes sample and pdf together, but not area().
    float density = 1.0f;            // what sample and pdf report
    // Stays at -1 until sample runs, then holds the primitive it was asked for, which shows what
    // the caller selected.
    mutable std::int32_t last_sampled_primitive = -1;

    bool is_point() const override { return false; }
    void fill_hit(const ray_t& ray, surface_hit_t& hit) const override
    {
        // The hit's t must already be set. P has to come before complete, which derives the
        // texture coordinates from it.
        hit.P = ray.origin + ray.direction * hit.t;
        complete(hit);
        // Takes the larger of the position's size and the distance travelled: P = (0.5, 0.25, 0)
        // reached at t = 4 gives 4.
        hit.epsilon_scale = std::max(max_abs3(hit.P), std::fabs(hit.t));
    }
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return true; }
    RTCScene embree_scene() const override { return scene_.handle(); }
    bounding_box_t primitive_bounds(std::int32_t, const affine_matrix_t& m) const override
    {
        // Gives the box of the whole square for either triangle, which is larger than needed but
        // does contain both.
        return transformed_box(bounds(), m);
    }
    bounding_box_t bounds() const override
    {
        bounding_box_t box;
        box.minimum = {0, 0, 0, 0};
        box.maximum = {1, 1, 0, 0};
        return box;
    }
    // Each triangle is half of the unit square, so where area_scale gives 4 the result is 2. Under
    // a scale of 1 the two halves add up to area().
    float primitive_area(std::int32_t, const affine_matrix_t& m) const override { return 0.5f * area_scale(m); }
    float area() const override { return 1.0f; }
    std::int32_t face_group_count() const override { return groups; }
    const std::vector<std::int32_t>& face_group_indices() const override { return primitive_groups; }
    bounding_box_t face_group_bounds(std::int32_t group, const affine_matrix_t& m) const override
    {
        // A group outside 0 to groups - 1 gets a default-constructed box; each valid group gets
        // the box of the whole square, whatever primitive_groups says.
        return group >= 0 && group < groups ? transformed_box(bounds(), m) : bounding_box_t{};
    }
    void sample(surface_hit_t& hit, float u0, float u1, std::int32_t primitive, float& area_density) const override
    {
        // The primitive is noted and copied to the hit but does not affect the position: u0 =
        // 0.25, u1 = 0.75 gives P = (0.25, 0.75, 0) for primitive 0 and primitive 1 alike. This
        // makes the expected point easy to predict.
        last_sampled_primitive = primitive;
        hit.instance_id = 0;
        hit.primitive_id = primitive;
        hit.u = u0;
        hit.v = u1;
        hit.P = {u0, u1, 0.0f, 0.0f};
        complete(hit);
        hit.epsilon_scale = max_abs3(hit.P);
        area_density = density;
    }
    float pdf(const surface_hit_t&) const override { return density; }

private:
    // The part common to traced and sampled hits. P must be set before the call; the normals and
    // derivatives are constants because the square is flat, with dPdu x dPdv pointing along Ng.
    void complete(surface_hit_t& hit) const
    {
        hit.Ng = {0.0f, 0.0f, 1.0f, 0.0f};
        hit.Ns = hit.Ng;
        hit.dPdu = {1.0f, 0.0f, 0.0f, 0.0f};
        hit.dPdv = {0.0f, 1.0f, 0.0f, 0.0f};
        set_shading_tangents(hit);
        hit.tex_u = hit.P.x;
        hit.tex_v = hit.P.y;
        // Comes from the test's setting, not from primitive_groups, so the reported group can be
        // chosen apart from the triangle that was hit.
        hit.face_group = reported_group;
        hit.shading = &default_shading_record();
        // Clears any instance left in a reused hit; the geometry itself does not know which
        // instance it is seen through.
        hit.instance = nullptr;
    }

    // These arrays are declared before scene_ and so are destroyed after it. Keep that order, as
    // the scene was built from their addresses.
    float vertices_[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    // Both triangles run counterclockwise seen from +z. For the first, the edges (1, 0, 0) and (1,
    // 1, 0) have a cross product along +z, matching the Ng that complete writes.
    std::uint32_t triangles_[2][3] = {{0, 1, 2}, {0, 2, 3}};
    embree::scene_t scene_;
};

class test_quad_t final : public node_object_t<test_quad_imp_t> {
public:
    using test_quad_imp_t = scene_testing::test_quad_imp_t;
    using core_object_t::core_object_t;
};

inline iptr<api::i_node1_t> make_quad()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<test_quad_t>(nullptr, api::i_node1_t::iid, node.slot()));
    return node;
}

inline test_quad_imp_t& quad_of(const iptr<api::i_node1_t>& node) { return dynamic_cast<test_quad_imp_t&>(*node); }

// --- nodes that list an interface but do not answer it (only a crafted stream connects such a node) ---

class impostor_imp_t final : public node_t<impostor_imp_t> {
public:
    // No interfaces are passed to node_t, so none of those a test puts in `listed` gains an
    // implementation.
    explicit impostor_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            "{5A1E0C2B-7D3F-4C61-9E0A-1B2C3D4E5F62}"_guid,
            iface::make_class_info("Impostor", answered_interfaces())});
        return data;
    }
    iface::guid_set listed;
    // Overrides only the list the node advertises. That is what opens the gap between what it
    // claims and what a query for the interface obtains.
    const iface::guid_set& supported_interfaces() const override { return listed; }
};

class impostor_t final : public node_object_t<impostor_imp_t> {
public:
    using impostor_imp_t = scene_testing::impostor_imp_t;
    using core_object_t::core_object_t;
};

inline iptr<api::i_node1_t> make_impostor(const iface::guid_t& listed)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<impostor_t>(nullptr, api::i_node1_t::iid, node.slot()));
    dynamic_cast<impostor_imp_t&>(*node).listed = {listed};
    return node;
}

// --- a node that hands several surface instances to a scene, as the Instancer does ---

class test_group_imp_t final : public node_t<test_group_imp_t, i_multi_surface_instance_t> {
public:
    explicit test_group_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            "{5A1E0C2B-7D3F-4C61-9E0A-1B2C3D4E5F64}"_guid,
            iface::make_class_info("TestGroup", answered_interfaces())});
        return data;
    }
    // Fills two lists in step: one holds the nodes, the other the raw interface pointers that
    // surface_instances returns. Order and duplicates are kept. Adding may reallocate the list, so
    // do not keep iterators into it across a call.
    void add(const iptr<api::i_node1_t>& member)
    {
        members_.push_back(member);
        list_.push_back(query<i_surface_instance_t>(member).get());
    }
    const std::vector<i_surface_instance_t*>& surface_instances() const override { return list_; }

private:
    // Owns the members, which keeps the raw pointers in list_ valid after the temporary from query
    // is released.
    std::vector<iptr<api::i_node1_t>> members_;
    std::vector<i_surface_instance_t*> list_;
};

class test_group_t final : public node_object_t<test_group_imp_t> {
public:
    using test_group_imp_t = scene_testing::test_group_imp_t;
    using core_object_t::core_object_t;
};

inline iptr<api::i_node1_t> make_group(const std::vector<iptr<api::i_node1_t>>& members)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<test_group_t>(nullptr, api::i_node1_t::iid, node.slot()));
    for (const auto& member : members)
        dynamic_cast<test_group_imp_t&>(*node).add(member);
    return node;
}

// --- a transform whose record a test writes ---

class test_transform_imp_t final : public node_t<test_transform_imp_t, i_transform_t> {
public:
    explicit test_transform_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            "{5A1E0C2B-7D3F-4C61-9E0A-1B2C3D4E5F63}"_guid,
            iface::make_class_info("TestTransform", answered_interfaces())});
        return data;
    }
    // Starts as the identity. Nothing here derives one part of the record from another, so a test
    // that writes it must fill in every part its code under test reads.
    transform_data_t record = identity_transform_data;
    // Returns the address of the member, so later writes to the record show through a pointer
    // obtained earlier, as long as the node lives.
    const transform_data_t* matrices() const override { return &record; }
};

class test_transform_t final : public node_object_t<test_transform_imp_t> {
public:
    using test_transform_imp_t = scene_testing::test_transform_imp_t;
    using core_object_t::core_object_t;
};

inline iptr<api::i_node1_t> make_test_transform(const transform_data_t& record)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<test_transform_t>(nullptr, api::i_node1_t::iid, node.slot()));
    dynamic_cast<test_transform_imp_t&>(*node).record = record;
    return node;
}

// --- streams ---

using testing::le32;
using testing::new_node_stream;
using testing::stored_plug_t;
using testing::stream_version;
using testing::write_stream;

// Takes the outer class and finds its implementation type from what imp() returns. That expression
// sits inside decltype and is never run, so no object is created. The reference is stripped so
// that the static members can be named.
template <class Outer>
void register_unlisted(iface::i_object_factory_t& factory)
{
    using imp_t = std::remove_reference_t<decltype(std::declval<Outer&>().imp())>;
    factory.register_class(imp_t::class_data().clsid(), &create_default_node<Outer>, imp_t::class_info(),
                           &iface::deserialize_object<Outer>, iface::init_function());
}

// Every registered class and the test classes above.
inline iptr<iface::i_object_factory_t> scene_registry()
{
    // Starts from the registered classes and adds three test classes. The impostor and the group
    // are not added here; tests create those directly with make_impostor and make_group.
    auto factory = testing::node_registry();
    register_unlisted<test_quad_t>(*factory);
    register_unlisted<test_material_t>(*factory);
    register_unlisted<test_transform_t>(*factory);
    return factory;
}

// The first object of the stream, read with the classes above; the whole stream must be read.
inline iptr<api::i_node1_t> read_stream(const std::string& bytes) { return testing::read_stream(bytes, scene_registry()); }

} // namespace quorvel::scene_testing
