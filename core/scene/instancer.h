// The Instancer node: copies of its source objects scattered over a grid of cells, jittered from a seed,
// optionally dropped onto a ground, under one global transform. The copies are remade from the plugs at
// every update and never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/scene/instancer_source_order.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/bool.h"
#include "core/values/float.h"
#include "core/values/int.h"
#include "core/values/transform.h"

namespace quorvel {

class instancer_imp_t final : public node_t<instancer_imp_t, i_multi_surface_instance_t> {
public:
    static constexpr std::int32_t instances_plug = 0;
    static constexpr std::int32_t num_instances_plug = 1;
    static constexpr std::int32_t seed_plug = 2;
    static constexpr std::int32_t translation_plug = 3;
    static constexpr std::int32_t translation_variance_plug = 4;
    static constexpr std::int32_t rotation_plug = 5;
    static constexpr std::int32_t rotation_variance_plug = 6;
    static constexpr std::int32_t uniform_scale_plug = 7;
    static constexpr std::int32_t uniform_scale_variance_plug = 8;
    static constexpr std::int32_t scale_plug = 9;
    static constexpr std::int32_t scale_variance_plug = 10;
    static constexpr std::int32_t ground_plug = 11;
    static constexpr std::int32_t normal_align_plug = 12;
    static constexpr std::int32_t transform_plug = 13;

    // A build visits at most this many cells and tries at most this many placements (each makes a copy or
    // misses the ground), whatever "num instances" asks for and however many surface instances a source
    // holds; it stops at the first limit it reaches. The copies it makes are then the first ones that the
    // whole grid would give. At about a kilobyte a copy with the Scene's Embree instance of it, this many
    // take some 2 GB, ten times the hundreds of thousands that instancing is meant for.
    static constexpr std::size_t max_copies = std::size_t{1} << 21;

    explicit instancer_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    // Leaves the sources it watches before the plugs let them go.
    ~instancer_imp_t() override;
    static const node_class_data_t& class_data();

    // The node base has connected a default to an unconnected value plug before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t context) override;
    // Throws the copies away and scatters them again.
    void on_update(api::i_node1_t::update_context_t context) override;

    // The copies in the order they were made; replaced by every update.
    const std::vector<i_surface_instance_t*>& surface_instances() const override { return copies_; }

    // Lowers the limit of cells and placements below `max_copies` (tests of the limit).
    void set_copy_limit(std::size_t limit) { copy_limit_ = limit < max_copies ? limit : max_copies; }

    // How many times a source's stored-order key has been made (tests of the key's keeping).
    std::size_t keys_made() const { return keys_made_; }

private:
    struct ground_t;
    // A source's stored-order key, kept from build to build until the source updates again (its update
    // follows every change of it or of anything upstream of it, the mesh arrays included): making it
    // serializes all of that.
    struct kept_key_t {
        // keeps the source's address from being taken by another node while the key is kept
        iface::iptr<api::i_node1_t> node;
        std::int32_t observer = 0;
        bool current = false;
        stored_order_key_t key;
    };
    // `inputs` in the order of their stored-order keys, made only for sources without a current key;
    // keys of sources no longer among the inputs are dropped.
    std::vector<i_multi_surface_instance_t*> in_stored_order_kept(const std::vector<i_multi_surface_instance_t*>& inputs);
    void forget_key(const void* identity);
    // The sources of a plug in the order the plug holds them; none when the node lacks the plug.
    const api::i_plug1_t::connections_t& connections_of(std::int32_t index) const;
    // Makes the copies of every cell into `copies`; `ground` is null when no ground instance is listed.
    void scatter(const std::vector<i_multi_surface_instance_t*>& inputs, ground_t* ground,
                 std::vector<iface::iptr<i_surface_instance_t>>& copies) const;

    // the forward matrix of the "transform" plug's source, as last read
    transform_data_t transform_ = identity_transform_data;
    // The value plugs' sources, without references (the connections keep them). Null until the plug is
    // first updated, or when the source does not answer (only a crafted stream connects such a node):
    // the build then reads the plug's default value.
    const i_int3_t* num_instances_ = nullptr;
    const i_int_t* seed_ = nullptr;
    const i_float3_t* translation_ = nullptr;
    const i_float3_t* translation_variance_ = nullptr;
    const i_float3_t* rotation_ = nullptr;
    const i_float3_t* rotation_variance_ = nullptr;
    const i_float_t* uniform_scale_ = nullptr;
    const i_float_t* uniform_scale_variance_ = nullptr;
    const i_float3_t* scale_ = nullptr;
    const i_float3_t* scale_variance_ = nullptr;
    const i_bool_t* normal_align_ = nullptr;

    std::size_t copy_limit_ = max_copies;
    // by the source's identity
    std::unordered_map<const void*, kept_key_t> kept_keys_;
    std::size_t keys_made_ = 0;
    // The list handed out, and the same copies with one reference each.
    std::vector<i_surface_instance_t*> copies_;
    std::vector<iface::iptr<i_surface_instance_t>> owned_copies_;
};

class instancer_t final : public node_object_t<instancer_imp_t> {
public:
    using instancer_imp_t = quorvel::instancer_imp_t;
    using core_object_t::core_object_t;

    // A new Instancer with its fourteen plugs. With an outer object only i_unknown_t may be asked for.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<instancer_t>(outer, iid, out);
    }
};

} // namespace quorvel
