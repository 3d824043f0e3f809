// The section-lines results dialog: the chart, the month, width-type and label-type choices and the step
// slider, each shown only for the kinds of record it serves.
#pragma once

#include "widgets/results/section_lines_chart.h"

#include <wx/dialog.h>

class wxBoxSizer;
class wxChoice;
class wxSlider;
class wxStaticText;

namespace OstrandWidgets {

// The generated layout; its handlers only skip their events.
class OstraSectionLinesResultsDlgBase : public wxDialog {
public:
    OstraSectionLinesResultsDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                    const wxSize& size, long style);
    ~OstraSectionLinesResultsDlgBase() override;

    wxBoxSizer* main_sizer = nullptr;
    OstraSectionLinesResultsControl* results_control = nullptr;
    wxBoxSizer* choices_sizer = nullptr;
    wxStaticText* month_label = nullptr;
    wxChoice* month_choice = nullptr;
    wxStaticText* width_type_label = nullptr;
    wxChoice* width_type_choice = nullptr;
    wxStaticText* label_type_label = nullptr;
    wxChoice* label_type_choice = nullptr;
    wxBoxSizer* slider_sizer = nullptr;
    wxStaticText* start_time_label = nullptr;
    wxSlider* step_slider = nullptr;
    wxStaticText* end_time_label = nullptr;
    wxStaticText* time_label = nullptr;

protected:
    virtual void OnMonthChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnWidthTypeChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLabelTypeChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSliderScroll(wxScrollEvent& event) { event.Skip(); }

private:
    // The handlers are virtual; the bound functions forward to them.
    void month_choice_selected(wxCommandEvent& event) { OnMonthChoice(event); }
    void width_type_choice_selected(wxCommandEvent& event) { OnWidthTypeChoice(event); }
    void label_type_choice_selected(wxCommandEvent& event) { OnLabelTypeChoice(event); }
    void slider_scrolled(wxScrollEvent& event) { OnSliderScroll(event); }
};

class OstraSectionLinesResultsDlg : public OstraSectionLinesResultsDlgBase {
public:
    // The record must outlive the dialog.
    OstraSectionLinesResultsDlg(wxWindow* parent, hc::SectionElementResultsInput* record, unit_system_ptr units);

protected:
    void OnMonthChoice(wxCommandEvent& event) override;
    void OnWidthTypeChoice(wxCommandEvent& event) override;
    void OnLabelTypeChoice(wxCommandEvent& event) override;
    void OnSliderScroll(wxScrollEvent& event) override;
};

} // namespace OstrandWidgets
