// Class data and registration of "SRTTransform - Deprecated".
#include "core/values/srt_transform.h"

#include "core/framework/node_class.h"

namespace quorvel {

// Registers the z-first class under an id of its own, taken from `clsids`; the description text is
// shared with the current class, so the id is what separates them.
const node_class_data_t& srt_transform_deprecated_imp_t::class_data()
{
    static const node_class_data_t data(describe(clsids::SRTTransform_Deprecated, desc));
    return data;
}

QUORVEL_NODE_CLASS(clsids::SRTTransform_Deprecated, srt_transform_deprecated_t::create_registered,
                   srt_transform_deprecated_t::deserialize, &srt_transform_deprecated_t::class_info);

} // namespace quorvel
