// The Scene node: gathers the surface instances of the nodes on its "instances" plug into one top-level
// Embree scene (geometry ids in placement order), with the environment on the "environment" plug and the
// medium on "medium", and answers the ray queries.
//
// What holds still is traced in the scene's own hierarchy: an untransformed geometry in place, a
// transformed triangle mesh as a copy moved into world space. A geometry that several surface instances
// place, a transformed shape, and a surface instance that moved since the scene was built are Embree
// instances of the geometry's own scene. The hierarchy is built once, over what the scene holds when it is
// placed: a move hides the moved instance there and places it as an instance in a second, small hierarchy
// that keeps its pieces from commit to commit, which rebuilds nothing else. Once no move has come for
// `rebuild_quiet_time`, the first hierarchy is built again in the background over everything where it now
// stands, moved instances back in it, and taken in between two passes (see `rebuild_t`); a change of which
// instances the scene holds places the scene anew at once.
// A mesh traced in the hierarchy needs no hierarchy of its own: its scene builds one when it is first
// placed as an instance (moved, or placed a second time).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "core/framework/core_object.h"
#include "core/framework/embree_device.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"
#include "core/media/medium.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

class scene_imp_t final : public node_t<scene_imp_t, i_scene_t, api::i_scene_t> {
public:
    static constexpr std::int32_t instances_plug = 0;
    static constexpr std::int32_t environment_plug = 1;
    static constexpr std::int32_t medium_plug = 2;

    explicit scene_imp_t(iface::i_unknown_t* controller);
    ~scene_imp_t() override;
    static const node_class_data_t& class_data();

    // How long the scene waits after its last move before it builds its first hierarchy again, and how long
    // after its first try that build gives way to threads that wait for the edit gate.
    static constexpr std::chrono::milliseconds rebuild_quiet_time{500};
    static constexpr std::chrono::milliseconds rebuild_patience{2000};

    // The node base has connected a default to an unconnected plug before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t context) override;
    // Places the moves in the kept Embree scene, or builds it anew (see above).
    void on_update(api::i_node1_t::update_context_t context) override;

    // How a placed surface instance is traced.
    enum class placement_t : std::uint8_t { in_place, world_copy, instance };
    // Entry i for the i-th placed surface instance; empty before the first update. The background build
    // changes them under the edit gate: read them under it.
    std::vector<placement_t> placements() const;
    // Whether moved instances wait outside the first hierarchy for its background build; read under the gate.
    bool holds_moves() const { return embree_scene_ && embree_scene_->holds_changes(); }

    const std::vector<i_surface_instance_t*>& surface_instances() const override { return surface_instances_; }
    const instance_list_t& instances() const override { return instances_; }
    const emitter_list_t& emitters() const override { return emitters_; }
    i_environment_emission_t* environment() const override { return environment_; }
    bounding_box_t bounds() const override { return bounds_; }
    bounding_sphere_t bounding_sphere() const override { return sphere_; }
    float total_area() const override { return total_area_; }
    std::int32_t max_material_count_0() const override { return max_counts_[0]; }
    std::int32_t max_material_count_1() const override { return max_counts_[1]; }
    std::int32_t max_material_count_2() const override { return max_counts_[2]; }
    void intersect(const ray_t& ray, surface_hit_t& hit, const render_context_t& context) const override;
    void intersect_ids(const ray_t& ray, surface_hit_t& hit) const override;
    bool occluded(const ray_t& ray) const override;
    // On the sphere about the scene that the render's camera enlarges to hold itself (the scene's own
    // bounding sphere when the context has no camera).
    void intersect_environment(const ray_t& ray, surface_hit_t& hit, const render_context_t& context) const override;
    i_medium_t* medium() const override { return medium_; }
    std::shared_mutex* hierarchy_lock() const override { return &*hierarchy_lock_; }
    // What a pick writes while the passes read the hierarchy, on lines of its own.
    std::vector<member_place_t> own_line_members() const
    {
        return {place_of("the scene's hierarchy lock", hierarchy_lock_)};
    }

private:
    // What Embree finds for the ray; no hit for a ray that Embree would not accept.
    embree::query_hit_t trace(const ray_t& ray) const;

    struct placed_t {
        i_surface_instance_t* surface;
        embree::scene_hold_t geometry;
        affine_matrix_t transform;
        placement_t placement;
        // its geometry is placed by other surface instances too
        bool shared;
    };
    // Moves of the placed surface instances, made in the kept scene; false when the scene must be built
    // anew instead (another list of instances or geometries), which may leave the kept scene half changed.
    // `moved` tells whether any instance moved.
    bool place_moves(const std::vector<i_surface_instance_t*>& candidates, const std::vector<bool>& shared,
                     bool& moved);
    // A new Embree scene of every placeable candidate, and the placed instances in `placed_`.
    void place_anew(const std::vector<i_surface_instance_t*>& candidates, const std::vector<bool>& shared);
    // Places `geometry` under `transform` at id `id` of `scene`, as it holds still unless `as_instance`;
    // empty when Embree takes nothing.
    static std::optional<placement_t> place_in(embree::scene_t& scene, RTCScene geometry,
                                               const affine_matrix_t& transform, std::uint32_t id, bool as_instance);

    // The background build: a first hierarchy of every placed instance where it stands, with the way each
    // is placed; empty when `cancelled` answered true. Reads `placed_` only.
    struct still_scene_t {
        embree::scene_t scene;
        std::vector<placement_t> placements;
    };
    std::optional<still_scene_t> build_still(const std::function<bool()>& cancelled) const;
    // Whether `placed_` is the scene as it is: nothing upstream changed since the update that placed it.
    bool placement_current() const;
    // Takes the background build in, while no pass reads the scene, under the exclusive side of
    // `hierarchy_lock_`.
    void take_still(still_scene_t&& built);
    struct rebuild_t;

    bounding_box_t bounds_;
    bounding_sphere_t sphere_;
    std::optional<embree::scene_t> embree_scene_;
    // Shared by the queries that trace beside the renders, exclusive while the background build's
    // hierarchy is taken in (see hierarchy_lock). A pick takes it while a pass runs: a line of its own,
    // apart from the hierarchy every ray reads.
    mutable own_lines_t<std::shared_mutex> hierarchy_lock_;
    // by geometry id: how each placed surface instance was placed
    std::vector<placed_t> placed_;
    instance_list_t instances_;
    emitter_list_t emitters_;
    // Gathered from the "instances" plug; after a build, only those placed, in placement order.
    std::vector<i_surface_instance_t*> surface_instances_;
    i_environment_emission_t* environment_ = nullptr;
    // The environment's entry of `instances_` (its last), or null when the scene has none.
    i_instance_t* environment_instance_ = nullptr;
    i_medium_t* medium_ = nullptr;
    // Defaults the scene keeps alive itself when one could not be connected to its plug.
    std::vector<iface::iptr<api::i_node1_t>> held_defaults_;
    float total_area_ = 0.0f;
    std::int32_t max_counts_[3] = {1, 1, 1};
    // made at the first move
    std::unique_ptr<rebuild_t> rebuild_;
};

class scene_t final : public node_object_t<scene_imp_t> {
public:
    using scene_imp_t = quorvel::scene_imp_t;
    using core_object_t::core_object_t;

    // A new Scene with its three plugs, for callers outside the class registry (renderers, previews).
    // With an outer object only i_unknown_t may be asked for.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<scene_t>(outer, iid, out);
    }
};

// Whether the scene can place a surface instance: a box that is not empty and finite, finite matrices, an
// Embree scene of its geometry and an instance interface. Anything else is left out without a message, and
// so is a transform that the Embree adapter refuses (one that no ray could be traced against).
bool placeable(i_surface_instance_t& instance);

// A placement by its name, in messages and tests' failures.
inline std::ostream& operator<<(std::ostream& out, scene_imp_t::placement_t placement)
{
    static const char* const names[] = {"in place", "world copy", "instance"};
    return out << names[static_cast<int>(placement)];
}

} // namespace quorvel
