// The least of what the image-texture loader calls in a subsystem that has not landed yet: the application
// controller, of which the loader uses the class registry alone. It goes when the controller comes; the
// loader's call stays as it is.
#pragma once

#include "object_model/interfaces.h"
#include "object_model/unknown.h"

namespace dorevezuvi {

// The application controller as the loader sees it: its class registry, or empty when it holds none.
struct app_manager_t {
    virtual ~app_manager_t() = default;
    virtual iface::iptr<iface::i_object_factory_t> get_object_factory() = 0;
};

}  // namespace dorevezuvi
