// The one place that owns the Embree device. Embree errors are recorded by the callback (which must
// not throw) and raised as "Embree error: " + message once the failing call has returned.
#pragma once

#include <embree3/rtcore.h>

namespace quorvel::embree {

void init_device();
void release_device();
RTCDevice device();

// Throws the error recorded since the last check, if any.
void check_error();

} // namespace quorvel::embree
