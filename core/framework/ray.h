// The ray that every ray query of the render core takes: origin, direction and the valid interval of
// distances along it. A query that needs the reciprocal direction computes it itself (`reciprocal`):
// most rays (a camera's, most of those spawned at hits) never reach one, and filling it cost a third of a
// camera ray.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/framework/vector.h"

namespace quorvel {

struct alignas(16) ray_t {
    vector4_t origin;
    // Not required to be of unit length: a ray carried into object space keeps the carried direction, so
    // that distances along it are the same in both spaces.
    vector4_t direction;
    float t_near = 0.0f;
    float t_far = INFINITY;
    // Set to 0 by every maker of a ray; nothing reads it.
    std::int32_t reserved = 0;
};

static_assert(alignof(ray_t) == 16 && offsetof(ray_t, direction) == 16 && offsetof(ray_t, t_near) == 32,
              "origin and direction are aligned SIMD registers, then the interval");

// A ray from its parts.
inline ray_t make_ray(const vector4_t& origin, const vector4_t& direction, float t_near = 0.0f, float t_far = INFINITY)
{
    ray_t ray;
    ray.origin = origin;
    ray.direction = direction;
    ray.t_near = t_near;
    ray.t_far = t_far;
    ray.reserved = 0;
    return ray;
}

// A world ray carried into an object's space by its world-to-object matrix: the origin as a point, the
// direction as a direction and not renormalised (distances stay those of the world ray), the interval
// copied.
inline ray_t ray_to_object(const ray_t& world, const affine_matrix_t& world_to_object)
{
    return make_ray(apply_to_point(world_to_object, world.origin), apply_to_direction(world_to_object, world.direction),
                    world.t_near, world.t_far);
}

} // namespace quorvel
