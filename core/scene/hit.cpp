// The record of hits that no instance's material table describes.
#include "core/scene/hit.h"

namespace quorvel::detail {

const own_lines_t<shading_record_t> default_shading_record(
    shading_record_t{nullptr, nullptr, line_vector<face_group_t>(1), 0});

} // namespace quorvel::detail
