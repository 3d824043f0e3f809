#include "app/application/import_dialogs.h"

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/progdlg.h>

#include "app/application/app_manager.h"
#include "app/application/dorevezuvi_app.h"
#include "app/application/message_box.h"
#include "app/import/import_ui.h"
#include "app/main_window/main_frame.h"
#include "app/main_window/units_dialog.h"

namespace dorevezuvi {
namespace {

// A modal dialog asks the window manager, once it is on the screen, to stand it above its parent and give
// it the focus: shown just as the main window comes up (a first start with a model), it could otherwise
// stay behind that window, which then ignores every click while the dialog waits unseen.
void present_when_shown(wxDialog& dialog)
{
    dialog.Bind(wxEVT_SHOW, [&dialog](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            dialog.CallAfter([&dialog] {
                dialog.Raise();
                if (wxWindow* button = dialog.FindWindow(dialog.GetAffirmativeId()))
                    button->SetFocus();
            });
    });
}

class toolkit_progress_t final : public import_progress_t {
public:
    toolkit_progress_t(const std::string& title, int maximum)
        : maximum_(std::max(maximum, 1)),
          dialog_(wxString::FromUTF8(title), wxEmptyString, maximum_, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE)
    {
        dialog_.Raise(); // shown by its constructor: above the main window it blocks
    }
    void update(int value, const std::string& message) override
    {
        dialog_.Update(std::clamp(value, 0, maximum_), wxGetTranslation(wxString::FromUTF8(message)));
    }
    bool cancelled() const override { return dialog_.WasCancelled(); }

private:
    int maximum_;
    wxProgressDialog dialog_;
};

class toolkit_import_ui_t final : public import_ui_t {
public:
    float ask_units(const std::array<float, 3>& size, const std::string& unit_name, bool detected) override
    {
        wxWindow* parent = nullptr;
        if (app_manager_t* controller = running_controller())
            parent = controller->main_frame();
        if (!parent && wxTheApp)
            parent = wxTheApp->GetTopWindow();
        UnitsDialog dialog(parent, size[0], size[1], size[2], unit_name, detected);
        present_when_shown(dialog);
        dialog.ShowModal();
        return dialog.m_scale;
    }
    std::unique_ptr<import_progress_t> open_progress(const std::string& title, int maximum) override
    {
        return std::make_unique<toolkit_progress_t>(title, maximum);
    }
    void message(const std::string& text, const std::string& caption, message_icon icon) override
    {
        show_message(wxGetTranslation(wxString::FromUTF8(text)).utf8_string(),
                     wxGetTranslation(wxString::FromUTF8(caption)).utf8_string(),
                     message_ok | message_centre | icon_style(icon));
    }
    void log(const std::string& line) override
    {
        if (app_manager_t* controller = running_controller())
            controller->log_line(line);
        else
            import_ui_t::log(line);
    }
    std::filesystem::path log_folder() override
    {
        app_manager_t* controller = running_controller();
        return controller ? controller->tmp_folder() : std::filesystem::path();
    }

private:
    static long icon_style(message_icon icon)
    {
        switch (icon) {
        case message_icon::information: return message_icon_information;
        case message_icon::warning: return message_icon_warning;
        case message_icon::error: return message_icon_error;
        }
        return 0;
    }
    // The program's controller, once the application object holds one.
    static app_manager_t* running_controller()
    {
        auto* app = dynamic_cast<DorevezUvi*>(wxTheApp);
        return app ? app->controller() : nullptr;
    }
};

} // namespace

void install_import_dialogs() { install_import_ui(std::make_shared<toolkit_import_ui_t>()); }

} // namespace dorevezuvi
