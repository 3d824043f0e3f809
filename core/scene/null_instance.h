// The null instance: an instance placed nowhere, without geometry, emission or edges. One shared null
// instance keys the scene's medium in the per-path medium tables of the integrators; it never enters a scene.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/framework/allocation.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

class null_instance_t final : public i_instance_t, public aligned_object_t {
public:
    // A new null instance holds no reference: whoever receives it adds one.
    null_instance_t() = default;
    null_instance_t(const null_instance_t&) = delete;
    null_instance_t& operator=(const null_instance_t&) = delete;

    // i_unknown_t and i_instance_t, both the object itself.
    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::int32_t release() override;

    bool is_point() const override { return false; }
    bool is_emissive() const override { return false; }
    bool is_environment() const override { return false; }
    std::uint32_t flags() const override { return 0; }
    const affine_matrix_t* transform() const override { return &object_to_world_; }
    // Nothing to complete: the hit is left as it is.
    void fill_hit(const ray_t&, surface_hit_t&, const render_context_t&) const override {}
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return false; }

    const affine_matrix_t& world_to_object() const { return world_to_object_; }
    const linear_matrix_t& normal_matrix() const { return normal_matrix_; }

private:
    ~null_instance_t() override = default;

    // The identity in the layout every placed object keeps; the fourth lanes carry nothing.
    affine_matrix_t object_to_world_{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
    affine_matrix_t world_to_object_{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
    linear_matrix_t normal_matrix_{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}};
    std::atomic<std::int32_t> count_{0};
};

// The one null instance of the process: made while the library loads, before any node, and released at
// exit. Users take the pointer without adding a reference.
i_instance_t* shared_null_instance();

} // namespace quorvel
