// Class data and registration of SRTTransform.
#include "core/values/srt_transform.h"

#include "core/framework/node_class.h"

namespace quorvel {

// Describes the class once, on the first call, with the text `desc` inherited from the shared
// template, and registers its create and deserialize functions.
const node_class_data_t& srt_transform_imp_t::class_data()
{
    static const node_class_data_t data(describe(api::clsids::SRTTransform, desc));
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::SRTTransform, srt_transform_t::create_registered, srt_transform_t::deserialize,
                   &srt_transform_t::class_info);

} // namespace quorvel
