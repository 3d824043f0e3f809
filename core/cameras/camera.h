// The render-time camera interfaces (the node's render face, its factory and the per-thread instance that
// makes primary rays and camera vertices) and what every camera shares: the factory operations, the
// instance's reference count, shading record and bounding-sphere rule, the lens mapping and the guarded
// world-to-camera map.
//
// Camera space is right-handed, x right, y up, looking along -z; the image window lies in the plane
// z = -1. Raster space runs from (0, 0) at the image's top-left corner to (1, 1) at its bottom-right, y
// downwards; a raster position is inside the image when both coordinates are in [0, 1).
#pragma once

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <xmmintrin.h>

#include "core/api/node.h"
#include "core/framework/allocation.h"
#include "core/framework/ids.h"
#include "core/framework/node.h"
#include "core/framework/wavelengths.h"
#include "core/scattering/label.h"
#include "core/framework/bounds.h"
#include "core/scene/hit.h"
#include "core/framework/ray.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/transform.h"
#include "object_model/any_map.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel {

class bsdf_t;
struct i_camera_factory_t;

// The kind word of a camera vertex's shading record: a camera vertex is a point without area.
constexpr std::uint32_t camera_vertex_kind = shading_record_t::point_flag;

// The four numbers `start_path` takes: two pairs. When the instance's `film_sample_first` is false the
// first pair is the lens sample and the second the raster position; when it is true, the other way round.
// `start_path` consumes the first pair; the second goes to the camera scattering function's `sample`.
struct camera_samples_t {
    sml::float2 first;
    sml::float2 second;
};

// The node's render face.
struct i_camera_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_camera_t;

    // A new factory over the node's current inputs, holding one reference for the caller. Nothing is read
    // from the inputs until the factory makes an instance.
    virtual iface::iptr<i_camera_factory_t> create_factory() = 0;
};

// A self-contained snapshot of the camera for one thread; made by a factory, deleted by its
// `destroy_instance`.
class i_camera_instance_t : public iface::i_unknown_t {
public:
    static constexpr iface::guid_t iid = iids::i_camera_instance_t;

    // Which pair of the sample block is the raster position (see camera_samples_t).
    virtual bool film_sample_first() const = 0;
    // Places the camera vertex from the first sample pair: writes the vertex, the weight (1 in every lane),
    // the density of the vertex position (0 for a sample that cannot be used) and a camera scattering
    // function made in the context's memory pool. `unused` is read by no camera.
    virtual spectral_value_t& start_path(spectral_value_t& weight, surface_hit_t& vertex, float& density, bsdf_t*& bsdf,
                                         const camera_samples_t& samples, float unused,
                                         render_context_t& context) const = 0;
    // Where light arriving at the vertex (only its position is read) from `direction` lands on the raster;
    // false, with nothing written, when it lands outside the image or cannot reach it.
    virtual bool raster_position(const surface_hit_t& vertex, const vector4_t& direction,
                                 sml::float2& raster) const = 0;
    // The same centre; the radius grown to 1.05 times the distance from the centre to the camera position.
    virtual bounding_sphere_t& enlarge_bounding_sphere(bounding_sphere_t& out, const bounding_sphere_t& in) const = 0;
    // The primary ray through a raster position; the lens sample (0.5, 0.5) is the lens centre. A null
    // `out` is left alone.
    virtual void generate_ray(const sml::float2& raster, const sml::float2& lens, ray_t* out) const = 0;
    // A ray from the camera towards a world point (t_far stays infinite). A null `out` is left alone.
    virtual void generate_ray_to_point(const vector4_t& point, const sml::float2& lens, ray_t* out) const = 0;
    // Constant operations that hold their places in the interface; nothing calls them.
    virtual std::int32_t reserved_true() const = 0;
    virtual std::int32_t reserved_false() const = 0;
    // The kind word of the instance's shading record: camera_vertex_kind.
    virtual std::int32_t instance_kind() const = 0;
    virtual void reserved_hook() = 0;
};

// One per render set-up: given the scene before each render, told of each pass, and asked for instances by
// every render task and by the renderer's one-off queries.
struct i_camera_factory_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_camera_factory_t;

    // The scene that later instances read (the pinhole camera's auto focus); the resolution is not used.
    virtual void set_scene(const sml::int2& resolution, i_scene_t* scene) = 0;
    virtual void begin_pass(std::int32_t pass_index) = 0;
    // A new instance, owned by the caller, with reference count 0. Runs on several threads at once.
    virtual i_camera_instance_t* create_instance() const = 0;
    // Deletes the instance at once, whatever its reference count; null is ignored.
    virtual void destroy_instance(i_camera_instance_t* instance) const = 0;
};

// An instance held for a scope and handed back to its factory at the end of it.
class scoped_camera_instance_t {
public:
    explicit scoped_camera_instance_t(const iface::iptr<i_camera_factory_t>& factory)
        : factory_(factory), instance_(factory->create_instance())
    {
    }
    ~scoped_camera_instance_t() { factory_->destroy_instance(instance_); }
    scoped_camera_instance_t(const scoped_camera_instance_t&) = delete;
    scoped_camera_instance_t& operator=(const scoped_camera_instance_t&) = delete;

    i_camera_instance_t* get() const { return instance_; }
    i_camera_instance_t* operator->() const { return instance_; }

private:
    iface::iptr<i_camera_factory_t> factory_;
    i_camera_instance_t* instance_;
};

// The factory operations that every camera shares; a camera adds `create_instance`. A factory holds a
// reference on every node it reads (its sources and the scene), so that it stays usable when the camera's
// plugs are connected elsewhere while it lives.
class camera_factory_base_t : public i_camera_factory_t, public aligned_object_t {
public:
    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::int32_t release() override;
    void set_scene(const sml::int2& resolution, i_scene_t* scene) override { scene_ = iface::iptr<i_scene_t>(scene); }
    void begin_pass(std::int32_t) override {}
    void destroy_instance(i_camera_instance_t* instance) const override { delete instance; }

protected:
    // Keeps `source` alive for the factory's lifetime; null is ignored.
    template <class Source>
    Source* keep(Source* source)
    {
        if (source)
            kept_.emplace_back(source);
        return source;
    }
    i_scene_t* scene() const { return scene_.get(); }

private:
    std::atomic<std::int32_t> count_{0};
    iface::iptr<i_scene_t> scene_;
    std::vector<iface::iptr<iface::i_unknown_t>> kept_;
};

// What every camera instance shares: its reference count, its shading record and the operations that do
// not depend on the projection.
class camera_instance_base_t : public i_camera_instance_t, public aligned_object_t {
public:
    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::int32_t release() override;
    bounding_sphere_t& enlarge_bounding_sphere(bounding_sphere_t& out, const bounding_sphere_t& in) const override;
    std::int32_t reserved_true() const override { return 1; }
    std::int32_t reserved_false() const override { return 0; }
    std::int32_t instance_kind() const override { return static_cast<std::int32_t>(shading_.flags); }
    void reserved_hook() override {}

protected:
    explicit camera_instance_base_t(label_t label);

    // A camera vertex at P with the instance's frame: ids -1, distance infinite, normals along the view
    // direction, the frame tangents as dPdu and dPdv, the instance's shading record.
    void fill_vertex(surface_hit_t& vertex, const vector4_t& P) const;
    // The frame of camera vertices, from the world view direction.
    void set_frame(const vector4_t& view_direction);

    vector4_t position_{0.0f, 0.0f, 0.0f, 1.0f}; // world position of the camera-space origin
    vector4_t view_direction_{0.0f, 0.0f, -1.0f, 0.0f};
    vector4_t tangent_{-1.0f, 0.0f, 0.0f, 0.0f};
    vector4_t bitangent_{0.0f, 1.0f, 0.0f, 0.0f};
    vector4_t shading_S_{};
    vector4_t shading_T_{};
    label_t label_;
    shading_record_t shading_;

private:
    std::atomic<std::int32_t> count_{0};
};

// --- shared arithmetic ---

// The approximate reciprocal refined by one Newton step; the largest finite float for 0.
inline float refined_reciprocal(float x) { return reciprocal(vector4_t{x, x, x, x}).x; }

// Register forms of the vector steps of ray generation. A vector built lane by lane in memory and then
// loaded whole stalls the store forwarding, which costs more than the rest of a ray; the compiler builds
// a vector4_t from scalars that way in some builds, so the hot paths keep their vectors in registers.
template <int lane>
inline __m128 splat(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

// normalize() of a register.
inline __m128 unit_vector(__m128 v)
{
    const __m128 squares = _mm_mul_ps(v, v);
    const float length2 = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(squares, splat<1>(squares)), splat<2>(squares)));
    if (length2 >= FLT_MIN && length2 <= FLT_MAX)
        return _mm_mul_ps(v, _mm_set1_ps(reciprocal_sqrt(length2)));
    return as_register(normalize(from_register(v)));
}

// The ray of make_ray() written in place: copying a finished ray_t reads its tail across the vectors just
// stored, which stalls like a vector built lane by lane.
inline void set_ray(ray_t& ray, __m128 origin, __m128 direction)
{
    _mm_store_ps(&ray.origin.x, origin);
    _mm_store_ps(&ray.direction.x, direction);
    ray.t_near = 0.0f;
    ray.t_far = INFINITY;
    ray.reserved = 0;
}

// apply_to_direction() of a register.
inline __m128 direction_to_world(const affine_matrix_t& m, __m128 d)
{
    const __m128 xy = _mm_add_ps(_mm_mul_ps(as_register(m.x_axis), splat<0>(d)),
                                 _mm_mul_ps(as_register(m.y_axis), splat<1>(d)));
    return _mm_add_ps(xy, _mm_mul_ps(as_register(m.z_axis), splat<2>(d)));
}

// The concentric mapping of the unit square onto the unit disk: (0.5, 0.5) maps to the centre, (1, 0.5)
// to (1, 0), (0.5, 1) to (0, 1). With a = 2 u0 - 1 and b = 2 u1 - 1, its four wedges are
//     a >= -b, a > b:   rho = a,  phi = b / a (+ 8 where b <= 0)
//     a >= -b, a <= b:  rho = b,  phi = 2 - a / b
//     a < -b,  b >= a:  rho = -a, phi = 4 - b / -a
//     a < -b,  b < a:   rho = -b, phi = a / -b + 6
// in units of pi / 4, and the point is rho (cos phi, sin phi). Lens samples are random, so a branch would
// be mispredicted half the time: the wedge is chosen with bit selects, and since each wedge's angle is a
// whole number of quarter turns plus at most an eighth of a turn, the cosine and sine are those of the
// small angle (polynomials accurate to a unit in the last place) turned by those quarter turns.
inline sml::float2 concentric_disk(const sml::float2& u)
{
    const float a = 2.0f * u[0] - 1.0f;
    const float b = 2.0f * u[1] - 1.0f;
    if (a == 0.0f && b == 0.0f)
        return sml::float2{{0.0f, 0.0f}};
    // masks and selects in SSE registers: the chain from the sample to the point stays short enough for
    // consecutive samples to overlap
    const auto select = [](__m128 mask, __m128 x, __m128 y) {
        return _mm_or_ps(_mm_and_ps(mask, x), _mm_andnot_ps(mask, y));
    };
    const __m128 sign = _mm_set_ss(-0.0f);
    const __m128 va = _mm_set_ss(a);
    const __m128 vb = _mm_set_ss(b);
    const __m128 upper = _mm_cmpge_ss(va, _mm_xor_ps(vb, sign));
    // the wedges where a is the radius: the first and the third
    const __m128 by_a = select(upper, _mm_cmpgt_ss(va, vb), _mm_cmpge_ss(vb, va));
    const __m128 radius = select(by_a, va, vb);
    // the small angle: b / a in the first and third wedges, -(a / b) in the others
    const __m128 ratio = _mm_div_ss(select(by_a, vb, va), radius);
    const __m128 x = _mm_mul_ss(_mm_xor_ps(ratio, _mm_andnot_ps(by_a, sign)), _mm_set_ss(0.7853982f));
    // sine (lane 0) and cosine (lane 1) of the small angle by one Horner scheme in z = x^2:
    // sin x = x (1 + z (s0 + z (s1 + z s2))), cos x = 1 + z (-1/2 + z (c0 + z (c1 + z c2)))
    const __m128 z = _mm_shuffle_ps(_mm_mul_ss(x, x), _mm_mul_ss(x, x), 0);
    __m128 p = _mm_setr_ps(0.0f, 2.443315711809948e-5f, 0.0f, 0.0f);
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_setr_ps(-1.9515295891e-4f, -1.388731625493765e-3f, 0.0f, 0.0f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_setr_ps(8.3321608736e-3f, 4.166664568298827e-2f, 0.0f, 0.0f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_setr_ps(-1.6666654611e-1f, -0.5f, 0.0f, 0.0f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.0f));
    // (sin, cos, 0, 0)
    const __m128 sine_cosine = _mm_mul_ps(p, _mm_move_ss(_mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f), x));
    // quarter turns: none in the first wedge, one in the second, two in the third, three in the fourth;
    // one is (cos, sin) -> (-sin, cos), two are a change of sign
    const __m128 cosine_sine = _mm_shuffle_ps(sine_cosine, sine_cosine, _MM_SHUFFLE(3, 2, 0, 1));
    const __m128 quarter = _mm_xor_ps(sine_cosine, _mm_setr_ps(-0.0f, 0.0f, 0.0f, 0.0f));
    const __m128 turned = select(_mm_shuffle_ps(by_a, by_a, 0), cosine_sine, quarter);
    const __m128 half_turn = _mm_andnot_ps(_mm_shuffle_ps(upper, upper, 0), _mm_set1_ps(-0.0f));
    const __m128 point = _mm_mul_ps(_mm_xor_ps(turned, half_turn), _mm_set1_ps(std::fabs(_mm_cvtss_f32(radius))));
    return sml::float2{{_mm_cvtss_f32(point), _mm_cvtss_f32(_mm_shuffle_ps(point, point, 1))}};
}

// A world-to-camera map and its inverse.
struct camera_transform_t {
    affine_matrix_t world_to_camera;
    affine_matrix_t camera_to_world;
};

// The rotation that tilts the projection plane: camera-space vectors go to r, u and d.
struct tilt_frame_t {
    vector4_t r{1.0f, 0.0f, 0.0f, 0.0f};
    vector4_t u{0.0f, 1.0f, 0.0f, 0.0f};
    vector4_t d{0.0f, 0.0f, 1.0f, 0.0f};
};

// The map M of a transform source followed by the tilt (rows a' = a.x r + a.y u + a.z d, and likewise for
// the others and the translation), with its inverse by cofactors and the refined reciprocal of the
// determinant. A null source reads as the identity; so does a map that is not finite or whose inverse is
// not (a singular transform), so that the camera's maps always stay finite.
camera_transform_t camera_transform(const i_transform_t* source, const tilt_frame_t& tilt = {});

// --- framing ---

// Input that `frame_bounds` can work with: a box of finite components with no minimum above its maximum,
// and a finite eye, target and up. Framing a box that reaches to infinity (an infinite plane in the scene)
// would carry infinities into the camera's plugs and look-at transform.
bool framable(const std::array<float, 6>& box, const sml::float3& eye, const sml::float3& target,
              const sml::float3& up);

// The view frame of a look-at placement, as the LookAtTransform orients the camera: `forward` from eye to
// target, `left` = up x forward, `up` = forward x left, all unit. An eye on the target looks along +z, and
// an up vector along the view (or zero) gives way to +y, then +z, as it does in the transform, so that the
// framing and the rendered view agree.
struct view_frame_t {
    vector4_t forward;
    vector4_t left;
    vector4_t up;
};
view_frame_t look_at_frame(const sml::float3& eye, const sml::float3& target, const sml::float3& up);

inline vector4_t to_vector(const sml::float3& v) { return vector4_t{v[0], v[1], v[2], 0.0f}; }
inline sml::float3 to_float3(const vector4_t& v) { return sml::float3{{v.x, v.y, v.z}}; }

// `value` when it is a number, else `fallback`; then clamped to [low, high].
float clamped_or(float value, float fallback, float low, float high);

// --- node helpers ---

// A camera plug's information for the editors: "ui-name" and "desc".
iface::any_map camera_plug_info(const char* ui_name, const char* desc);
// The default source of a camera's "transform" plug, and the deprecated camera's stand-in for a source
// that is not a transform: a new LookAtTransform with its own defaults.
iface::iptr<api::i_node1_t> new_look_at_transform();
// The "transform" and "label" plugs that every camera has, at its own index.
plug_declaration_t camera_transform_plug(std::int32_t index);
plug_declaration_t camera_label_plug(std::int32_t index);
// The second of every camera's "refs": where light-path expressions, which the label serves, are described.
extern const char* const light_path_expressions_reference;
// A matrix for the application, 16 floats row after row.
void write_matrix(float* out, const std::array<float, 16>& rows);
constexpr std::array<float, 16> identity_matrix_rows{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The near and far distances the render view passes when it cannot derive them, which the projections
// also fall back to for distances they cannot use.
constexpr float fallback_near = 0.01f;
constexpr float fallback_far = 10000.0f;

} // namespace quorvel
