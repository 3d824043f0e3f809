// The medium stack read as vacuum until the integrators define what its entries hold.
#include "core/scene/standins/medium_stack_reader.h"

namespace quorvel::standins {

medium_stack_top_t read_medium_stack(const medium_stack_t&) { return medium_stack_top_t{}; }

} // namespace quorvel::standins
