// The render-time object of one copy that an Instancer places: it shares its source surface instance's
// geometry, Embree scene and materials and carries only its own matrices, world box and shading record.
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/scene/surface_instance_base.h"

namespace quorvel {

// A node in form only: no plugs, no class id, never registered or stored. Its node part exists so that
// the copy looks like every other surface instance to whoever inspects it.
class instancer_instance_imp_t final : public surface_instance_base_imp_t, public node_imp_t {
public:
    // The source's geometry, materials, owner, emitter, flags, scale and counts, placed by `matrix`
    // (object to world). `source` and `source_base` are the same object.
    instancer_instance_imp_t(iface::i_unknown_t* controller, quorvel::i_surface_instance_t* source,
                             const surface_instance_base_imp_t& source_base, const affine_matrix_t& matrix);

    // Both bases forward to the controlling object; these make the one answer explicit.
    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override;
    std::int32_t release() override;

    // The render-time interfaces only: the node id is answered by the source (see the outer object), and
    // a copy cannot be stored.
    void* find_interface(const iface::guid_t& iid) noexcept { return surface_instance_base_imp_t::find_interface(iid); }

    // The source's emissive primitives when it emits: copies share them instead of each listing its own.
    const std::vector<light_element_t>& light_elements() const override;

    // i_node1_t
    const iface::guid_set& supported_interfaces() const override;

    quorvel::i_surface_instance_t* source() const { return source_; }

private:
    // held without a reference: the Instancer's connection keeps the source (and the source its geometry
    // and materials) alive for as long as the copy exists
    quorvel::i_surface_instance_t* source_;
};

class instancer_instance_t final : public core_object_t<instancer_instance_imp_t> {
public:
    using instancer_instance_imp_t = quorvel::instancer_instance_imp_t;
    using core_object_t::core_object_t;

    // A copy of `source` placed by `matrix` (object to world, four columns: x, y and z axes, then the
    // translation), answering `iid`. False, with nothing made, when an outer object is given for an id
    // other than i_unknown_t, when the source is not a surface instance of this core (every one derives
    // from surface_instance_base_imp_t) or when the copy does not answer `iid`.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, i_surface_instance_t* source,
                       const affine_matrix_t& matrix, const iface::guid_t& iid, void* out);

    // api::i_node1_t is passed to the source, so that picking a copy reports the source's node (for a
    // copy of a copy, the node at the end of the chain).
    bool query_interface(const iface::guid_t& iid, void* out) override;
};

} // namespace quorvel
