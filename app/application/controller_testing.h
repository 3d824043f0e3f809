// A controller as the application object holds it (one reference), for tests under the toolkit: its main
// window, if any, and its engine go with it.
#pragma once

#include "app/application/app_manager.h"
#include "app/main_window/main_frame.h"

namespace dorevezuvi::testing {

struct controller_holder_t {
    controller_holder_t() : controller(new app_manager_t(nullptr)) { controller->add_ref(); }
    ~controller_holder_t()
    {
        if (controller->main_frame())
            delete controller->main_frame();
        controller->shutdown();
        controller->release();
    }
    controller_holder_t(const controller_holder_t&) = delete;
    controller_holder_t& operator=(const controller_holder_t&) = delete;
    app_manager_t* operator->() const { return controller; }
    app_manager_t* controller;
};

} // namespace dorevezuvi::testing
