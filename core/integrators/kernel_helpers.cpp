// Ray steps shared by the integrator kernels.
#include "core/integrators/kernel_helpers.h"

#include "core/media/vacuum_medium.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"
#include "core/scene/surface_instance_base.h"
#include "core/values/transform.h"

namespace quorvel {

// Answers scene-wide questions that let kernels skip work, and carries ray segments into an
// instance's own space. Both scene scans walk the instance list, pass over null entries and
// environments, and stop at the first surface that settles the matter. An instance whose surface
// data cannot be reached gets the cautious answer: media present, or shadows not blocked.
bool is_vacuum(const i_medium_t* medium) { return !medium || dynamic_cast<const vacuum_imp_t*>(medium); }

bool scene_has_media(const i_scene_t& scene)
{
    if (!is_vacuum(scene.medium()))
        return true;
    for (const i_instance_t* instance : scene.instances()) {
        if (!instance || instance->is_environment())
            continue;
        const auto* surface = dynamic_cast<const surface_instance_base_imp_t*>(instance);
        if (!surface)
            return true;
        for (const face_group_t& group : surface->shading().face_groups)
            if (!is_vacuum(group.medium))
                return true;
    }
    return false;
}

bool scene_blocks_shadows(const i_scene_t& scene)
{
    for (const i_instance_t* instance : scene.instances()) {
        if (!instance || instance->is_environment())
            continue;
        const auto* surface = dynamic_cast<const surface_instance_base_imp_t*>(instance);
        if (!surface)
            return false;
        // a group without a material makes no scattering function, and a shadow ray stops there
        for (const face_group_t& group : surface->shading().face_groups)
            if (group.material && group.material->may_pass_straight())
                return false;
    }
    // A scene with no instances, or with environments alone, also ends here: nothing in it could
    // let a shadow ray through.
    return true;
}

ray_t medium_space_ray(const ray_t& world, const i_instance_t* instance)
{
    // No instance and an instance without a transform are treated alike, so the common case skips
    // the matrix inversion.
    const affine_matrix_t* to_world = instance ? instance->transform() : nullptr;
    if (!to_world)
        return world;
    const transform_data_t data = make_transform_data(identity_affine_matrix, *to_world);
    return ray_to_object(world, data.inverse_matrix);
}

} // namespace quorvel
