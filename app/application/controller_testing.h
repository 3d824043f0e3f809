// A controller as the application object holds it (one reference), for tests under the toolkit: its main
// window, if any, and its engine go with it; its filter of every event of the program, as the application
// object installs it; and the importers' questions answered without a window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/eventfilter.h>

#include "app/application/app_manager.h"
#include "app/import/import_ui.h"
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

// The controller's filter of every event while the object lives (the release that ends a drag, the keys the
// views own), as the application object installs it.
struct application_filter_t final : wxEventFilter {
    explicit application_filter_t(app_manager_t* controller) : controller(controller) { wxEvtHandler::AddFilter(this); }
    ~application_filter_t() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override { return controller->filter_event(event); }
    app_manager_t* controller;
};

// The importers' questions answered without a window: one metre per unit (the units as proposed), no
// progress; the units asked about and the messages are kept.
struct answering_import_ui_t final : import_ui_t {
    float ask_units(const std::array<float, 3>&, const std::string& unit, bool) override
    {
        asked.push_back(unit);
        return 1.0f;
    }
    std::unique_ptr<import_progress_t> open_progress(const std::string&, int) override
    {
        struct quiet_t final : import_progress_t {
            void update(int, const std::string&) override {}
        };
        return std::make_unique<quiet_t>();
    }
    void message(const std::string& text, const std::string&, message_icon) override { shown.push_back(text); }
    // the model library's log: not into the program's folder, where these tests run
    std::filesystem::path log_folder() override { return std::filesystem::temp_directory_path(); }
    std::vector<std::string> asked, shown;
};

} // namespace dorevezuvi::testing
