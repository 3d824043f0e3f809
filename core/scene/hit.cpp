// The record of hits that no instance's material table describes.
#include "core/scene/hit.h"

namespace quorvel::detail {

const shading_record_t default_shading_record{nullptr, nullptr, std::vector<face_group_t>(1), 0};

} // namespace quorvel::detail
