#include "app/application/import_dialogs.h"

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/progdlg.h>

#include "app/application/message_box.h"
#include "app/import/import_ui.h"
#include "app/main_window/units_dialog.h"

namespace dorevezuvi {
namespace {

class toolkit_progress_t final : public import_progress_t {
public:
    toolkit_progress_t(const std::string& title, int maximum)
        : maximum_(std::max(maximum, 1)),
          dialog_(wxString::FromUTF8(title), wxEmptyString, maximum_, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE)
    {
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
        UnitsDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, size[0], size[1], size[2], unit_name, detected);
        dialog.ShowModal();
        return dialog.m_scale;
    }
    std::unique_ptr<import_progress_t> open_progress(const std::string& title, int maximum) override
    {
        return std::make_unique<toolkit_progress_t>(title, maximum);
    }
    void message(const std::string& text, const std::string& caption, message_icon) override
    {
        show_message(wxGetTranslation(wxString::FromUTF8(text)).utf8_string(),
                     wxGetTranslation(wxString::FromUTF8(caption)).utf8_string(), message_ok | message_centre);
    }
};

} // namespace

void install_import_dialogs() { install_import_ui(std::make_shared<toolkit_import_ui_t>()); }

} // namespace dorevezuvi
