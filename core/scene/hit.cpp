// The default shading record that hits filled by geometry alone point to.
#include "core/scene/hit.h"

namespace quorvel {

const shading_record_t& default_shading_record()
{
    static const shading_record_t record{nullptr, nullptr, std::vector<face_group_t>(1), 0};
    return record;
}

} // namespace quorvel
