// The Ruby C API, without the macros by which its headers rename C library functions (memcpy, snprintf),
// which would break the C++ headers included after it.
#pragma once

#include <ruby.h>

#undef memcpy
#undef snprintf
#undef vsnprintf
