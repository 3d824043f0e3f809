// The surface hit that ray queries fill, and the per-instance shading record (material table) it points to.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/framework/allocation.h"
#include "core/framework/ray.h"
#include "core/values/transform.h"
#include "core/framework/vector.h"
#include "object_model/unknown.h"

namespace quorvel {

struct i_instance_t;
struct i_material_t;
struct i_medium_t;
struct i_surface_area_emission_t;
struct i_surface_directional_emission_t;
struct i_surface_displacement_t;
struct i_surface_scattering_t;
struct i_emission_t;

// The resolved material of one face group. The pointers own nothing: the owning node's plug
// connections keep the material alive.
struct face_group_t {
    std::int32_t material_flags = 0; // bit 0: the material emits light
    i_material_t* material = nullptr;
    i_surface_scattering_t* scattering = nullptr;
    i_surface_displacement_t* displacement = nullptr;
    i_surface_area_emission_t* area_emission = nullptr;
    i_surface_directional_emission_t* directional_emission = nullptr;
    i_medium_t* medium = nullptr;
};

// The materials of one placed object; owned by the instance, hits only point to it. Every sample of every
// thread reads its face groups, so they lie on lines of their own, where no write lands during a pass.
struct shading_record_t {
    static constexpr std::uint32_t point_flag = 1;       // the geometry is a point and has no area
    static constexpr std::uint32_t emissive_flag = 2;    // a face group's material emits light
    static constexpr std::uint32_t environment_flag = 4; // the owner is an environment

    iface::i_unknown_t* owner = nullptr;
    i_emission_t* emitter = nullptr; // the owner's emission interface when it emits light
    line_vector<face_group_t> face_groups;
    std::uint32_t flags = 0;

    // Face group `index`; null when the record has none of that index.
    const face_group_t* face_group(std::int32_t index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= face_groups.size())
            return nullptr;
        return &face_groups[static_cast<std::size_t>(index)];
    }
};

// The record geometry fills point hits at: null owner and emitter, flags 0 and exactly one all-null face
// group, so that every filled hit can be indexed with face group 0. Made as the library loads, so that it
// outlives every render thread (they stop before the statics that existed at the first root go).
namespace detail {
extern const own_lines_t<shading_record_t> default_shading_record;
} // namespace detail
inline const shading_record_t& default_shading_record() { return *detail::default_shading_record; }

// A new hit holds the values of a reset record (see `reset_hit`).
struct alignas(16) surface_hit_t {
    std::int32_t instance_id = -1;  // index into the scene's `instances`
    std::int32_t primitive_id = -1; // primitive within the instance's geometry
    float u = 0.0f;                 // the primitive's own hit parameters
    float v = 0.0f;
    float t = INFINITY; // distance along the ray, in units of its direction
    vector4_t P;
    vector4_t Ng; // unit geometric normal
    vector4_t dPdu;
    vector4_t dPdv;
    vector4_t Ns; // unit shading normal
    vector4_t S;  // normalize(cross(dPdv, Ns))
    vector4_t T;  // cross(Ns, S)
    float tex_u = 0.0f;
    float tex_v = 0.0f;
    float epsilon_scale = 0.0f; // magnitude for offsetting rays that leave this point
    std::int32_t face_group = -1;
    const shading_record_t* shading = nullptr; // never null after a fill
    i_instance_t* instance = nullptr;
};

static_assert(alignof(surface_hit_t) == 16 && offsetof(surface_hit_t, P) % 16 == 0 &&
                  offsetof(surface_hit_t, T) % 16 == 0,
              "every vector of a hit is one aligned SIMD register");

// A ray leaving the hit point: its interval starts at epsilon_scale times the caller's offset factor, so
// that the offset grows with the size of the coordinates and with the distance travelled.
inline ray_t spawn_ray(const surface_hit_t& hit, const vector4_t& direction, float offset_factor,
                       float t_far = INFINITY)
{
    return make_ray(hit.P, direction, hit.epsilon_scale * offset_factor, t_far);
}

// What `intersect` does before it looks for a hit. The other fields have no defined value afterwards.
inline void reset_hit(surface_hit_t& hit)
{
    hit.instance_id = -1;
    hit.primitive_id = -1;
    hit.u = 0.0f;
    hit.v = 0.0f;
    hit.t = INFINITY;
    hit.epsilon_scale = 0.0f;
    hit.face_group = -1;
    hit.shading = nullptr;
    hit.instance = nullptr;
}

// What `intersect_ids` resets: the ids, u, v and t only.
inline void reset_hit_ids(surface_hit_t& hit)
{
    hit.instance_id = -1;
    hit.primitive_id = -1;
    hit.u = 0.0f;
    hit.v = 0.0f;
    hit.t = INFINITY;
}

// S = normalize(cross(dPdv, Ns)) and T = cross(Ns, S).
inline void set_shading_tangents(surface_hit_t& hit)
{
    hit.S = normalize(cross(hit.dPdv, hit.Ns));
    hit.T = cross(hit.Ns, hit.S);
}

// The frame of a point without a parameterisation (the environment sphere, triangles with degenerate
// texture coordinates): dPdu from the larger of cross(x, N) and cross(y, N), dPdv = normalize(cross(N,
// dPdu)); then S and T from dPdv and the hit's Ns.
inline void set_frame_from_normal(surface_hit_t& hit, const vector4_t& N)
{
    const vector4_t a = cross(vector4_t{1.0f, 0.0f, 0.0f, 0.0f}, N);
    const vector4_t b = cross(vector4_t{0.0f, 1.0f, 0.0f, 0.0f}, N);
    hit.dPdu = normalize(length_squared3(a) > length_squared3(b) ? a : b);
    hit.dPdv = normalize(cross(N, hit.dPdu));
    set_shading_tangents(hit);
}

// A hit that geometry filled in object space carried into world space by the instance's record: P as a
// point, Ng and Ns by the normal matrix and renormalised, dPdu and dPdv as directions (not renormalised),
// S and T recomputed, and epsilon_scale grown by the instance's scale (the length of the matrix's first
// column: uniform scale is assumed).
inline void hit_to_world(surface_hit_t& hit, const transform_data_t& object_to_world)
{
    hit.P = apply_to_point(object_to_world.matrix, hit.P);
    hit.Ng = normalize(apply_to_direction(object_to_world.normal_matrix, hit.Ng));
    hit.Ns = normalize(apply_to_direction(object_to_world.normal_matrix, hit.Ns));
    hit.dPdu = apply_to_direction(object_to_world.matrix, hit.dPdu);
    hit.dPdv = apply_to_direction(object_to_world.matrix, hit.dPdv);
    set_shading_tangents(hit);
    hit.epsilon_scale *= std::sqrt(length_squared3(object_to_world.matrix.x_axis));
}

} // namespace quorvel
