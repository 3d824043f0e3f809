// The chooser of the value column when an imported spectrum file holds more than one.
#pragma once

#include <string>
#include <vector>
#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxStaticText;
class wxStdDialogButtonSizer;

namespace OstrandWidgets {

class OstraSpectrumMultiImportDlgBase : public wxDialog {
public:
    OstraSpectrumMultiImportDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                    const wxSize& size, long style);

    wxStaticText* message_text = nullptr;
    wxChoice* column_choice = nullptr;
    wxStdDialogButtonSizer* dialog_buttons = nullptr;
    wxButton* ok_button = nullptr;
    wxButton* cancel_button = nullptr;
};

class OstraSpectrumMultiImportDlg : public OstraSpectrumMultiImportDlgBase {
public:
    OstraSpectrumMultiImportDlg(wxWindow* parent, const std::vector<std::wstring>& names);
    // Entry k stands for value column k + 1 of the file; -1 when nothing is selected.
    int get_selection() const;
};

} // namespace OstrandWidgets
