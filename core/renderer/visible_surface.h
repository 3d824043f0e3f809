// The trace that picking, the selection mask and the quick shader share: along one ray, through surfaces
// whose material is not visible, to the first visible surface that the caller accepts.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/scattering/material.h"
#include "core/scene/hit.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

enum class trace_end_t { surface, environment, exhausted };

// Hits a trace examines before it gives up.
constexpr int max_traced_hits = 1000;
// A continued ray starts this fraction of the hit's offset scale beyond the hit.
constexpr float continue_offset = 1.0f / 65536.0f;

// The material of the hit's face group, or null.
inline i_material_t* hit_material(const surface_hit_t& hit)
{
    if (!hit.shading || hit.face_group < 0 || static_cast<std::size_t>(hit.face_group) >= hit.shading->face_groups.size())
        return nullptr;
    return hit.shading->face_groups[static_cast<std::size_t>(hit.face_group)].material;
}

inline bool is_environment_hit(const surface_hit_t& hit)
{
    return !hit.shading || (hit.shading->flags & shading_record_t::environment_flag) != 0;
}

// `accept(ray, hit)` decides whether a visible surface ends the trace; surfaces it refuses and invisible ones
// are looked through. On `surface`, `hit` is that surface and `ray` the ray that found it.
template <class Accept>
trace_end_t trace_to_visible_surface(const i_scene_t& scene, ray_t& ray, surface_hit_t& hit,
                                     const render_context_t& context, Accept accept)
{
    for (int i = 0; i < max_traced_hits; ++i) {
        scene.intersect(ray, hit, context);
        if (is_environment_hit(hit))
            return trace_end_t::environment;
        const i_material_t* material = hit_material(hit);
        if (material && (material->material_flags() & material_visible) != 0 && accept(ray, hit))
            return trace_end_t::surface;
        ray.t_near = hit.t + continue_offset * hit.epsilon_scale;
        ray.t_far = INFINITY;
    }
    return trace_end_t::exhausted;
}

// Accepts every visible surface.
struct any_visible_t {
    bool operator()(const ray_t&, const surface_hit_t&) const { return true; }
};

// Accepts a visible surface only within `width` of an edge of its primitive.
struct on_edge_t {
    float width;
    bool operator()(const ray_t& ray, const surface_hit_t& hit) const
    {
        return hit.instance && hit.instance->near_edge(ray, hit, width);
    }
};

} // namespace quorvel
