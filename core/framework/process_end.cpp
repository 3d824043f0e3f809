// The engines stop before the core's static objects go. Every program and library that holds the core's
// objects is linked with `--wrap=__cxa_atexit` (core/CMakeLists.txt), so each destructor that a static object
// registers, at its construction, comes here first and is registered in a form that first stops the
// engines. Static destruction runs the last registered first, whichever object that is; the first destructor
// to run, at the process's end or at the library's unload, stops every engine before anything is destroyed,
// so that no render thread still reads what static destruction frees, and a root released later releases
// nothing (core_t::exit).
#include <cstdlib>

#include "core/framework/core.h"

namespace {

struct registered_destructor_t {
    void (*destroy)(void*);
    void* object;
};

void stop_engines_then_destroy(void* record)
{
    const registered_destructor_t registered = *static_cast<registered_destructor_t*>(record);
    std::free(record);
    quorvel::core().end_of_process();
    registered.destroy(registered.object);
}

} // namespace

extern "C" int __real___cxa_atexit(void (*destroy)(void*), void* object, void* library);

extern "C" int __wrap___cxa_atexit(void (*destroy)(void*), void* object, void* library)
{
    // plain malloc: this runs during static initialisation, perhaps before the C++ runtime's own is done
    auto* record = static_cast<registered_destructor_t*>(std::malloc(sizeof(registered_destructor_t)));
    if (!record)
        return __real___cxa_atexit(destroy, object, library);
    *record = registered_destructor_t{destroy, object};
    const int result = __real___cxa_atexit(&stop_engines_then_destroy, record, library);
    if (result != 0)
        std::free(record);
    return result;
}
