// The preferences dialog and its one check box.
#include "app/main_window/preferences_dialog.h"

#include <boost/any.hpp>
#include <wx/intl.h>

#include "app/main_window/dialog_layout.h"

namespace dorevezuvi {

PrefDlgGUI::PrefDlgGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* main_sizer = new wxBoxSizer(wxVERTICAL);
    m_notifyCheck = new wxCheckBox(this, wxID_ANY, wxGetTranslation("Send anonymous statistical data"),
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    main_sizer->Add(m_notifyCheck, 0, wxALL, 5);

    m_buttonSizer = standard_buttons(this, m_okButton, &m_cancelButton);
    main_sizer->Add(m_buttonSizer, 1, wxEXPAND | wxALL, 5);

    finish_layout(this, main_sizer);
}

PrefDlg::PrefDlg(wxWindow* parent, const iface::any_map& settings)
    : PrefDlgGUI(parent, wxID_ANY, wxGetTranslation("Preferences"), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE)
{
    // start-up puts "notify" (true) into every running application's settings; a map that lost it or holds
    // another type there shows that default instead of failing to open
    bool notify = true;
    try {
        notify = iface::any_map_get<bool>(settings, "notify");
    } catch (const iface::key_not_found&) {
    } catch (const boost::bad_any_cast&) {
    }
    m_notifyCheck->SetValue(notify);
}

} // namespace dorevezuvi
