// Class data and registration of UVWMapping.
#include "core/values/uvw_mapping.h"

#include "core/framework/node_class.h"

namespace quorvel {

const node_class_data_t& uvw_mapping_imp_t::class_data()
{
    // Built on the first call and shared by later ones, which get the same reference; initialising
    // a local static is thread-safe in C++. The plug declarations are not listed here but come
    // with `describe`.
    static const node_class_data_t data(describe(api::clsids::UVWMapping,
                                                 "Maps a point on the surface (UVW space) to a point in 3d. ",
                                                 {"http://en.wikipedia.org/wiki/UVW_mapping"}, "UVW Mapping"));
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::UVWMapping, uvw_mapping_t::create_registered, uvw_mapping_t::deserialize,
                   &uvw_mapping_t::class_info);

} // namespace quorvel
