// The order in which the Instancer takes its sources. A plug holds its sources by address, in memory and
// when written, so that order differs between a session and the same project read back; the Instancer
// orders them by what is stored of them instead, so that its random choices survive saving and loading.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/scene/scene_interfaces.h"

namespace quorvel {

// Digests of what a stream stores of objects and of everything upstream of them: class ids, the index and
// name of each active plug with the digests of its sources (sorted, so that their order in memory does not
// count) and the fields a class stores beyond the node body. Identities, dependents and the dirty and
// changed flags are left out, so that a node and its copy read back from a stream have equal digests.
// Digests are kept for the digester's life: make one per build.
class stored_content_digests_t {
public:
    // Throws whatever the object's own serialization throws.
    std::uint64_t of(iface::i_unknown_t* object);

private:
    std::uint64_t compute(iface::i_unknown_t* identity);

    std::unordered_map<const void*, std::uint64_t> done_;
    // objects whose digest is being computed: met again, they are a cycle that a crafted stream brought in
    std::unordered_set<const void*> open_;
};

// What a source is ordered by: the digests of the geometry that each of its surface instances places (so
// that editing a material or a transform reorders only sources that share a geometry), then the digest of
// everything stored upstream of it. A source whose serialization fails has the key of one that stores
// nothing.
struct stored_order_key_t {
    std::vector<std::uint64_t> geometries;
    std::uint64_t content = 0;
};

stored_order_key_t stored_order_key(i_multi_surface_instance_t* source, stored_content_digests_t& digests);

// `sources` ordered by their keys (`keys[i]` is that of `sources[i]`). Sources of equal keys keep their order
// in `sources`; they differ in nothing that a stream keeps.
std::vector<i_multi_surface_instance_t*> in_stored_order(const std::vector<i_multi_surface_instance_t*>& sources,
                                                         const std::vector<stored_order_key_t>& keys);

// The same with keys made afresh.
std::vector<i_multi_surface_instance_t*> in_stored_order(const std::vector<i_multi_surface_instance_t*>& sources);

} // namespace quorvel
