// The dynamic-lag results dialog (see ostra_hc2d_dynamic_lag_results_dlg.h).
#include "widgets/results/ostra_hc2d_dynamic_lag_results_dlg.h"

#include "widgets/params/ostra_params_panel.h"

#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace OstrandWidgets {

// Builds a dialog with four charts of one set of results above a parameter panel, then fills it.
// The base constructor creates the notebook pages, the charts and the panel, and keeps plain
// pointers to them that the derived constructor relies on. That constructor passes the same
// results and unit system to the four charts, which differ only in the index given at creation. It
// then has the results write their values into a map for the panel and fits the dialog to the
// finished contents.
OstraHC2DDynamicLagResultsDlgBase::OstraHC2DDynamicLagResultsDlgBase(wxWindow* parent, wxWindowID id,
                                                                     const wxString& title, const wxPoint& position,
                                                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    const char* const titles[] = {"Z11", "Z12", "Z21", "Z22"};
    // The index ties together the title, the page, the chart and the two member arrays, so the
    // order of titles must match what the chart draws for that index.
    for (int index = 0; index < 4; ++index) {
        wxPanel* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
        auto* page_sizer = new wxBoxSizer(wxVERTICAL);
        auto* chart = new OstraHC2DDynamicLagResultsControl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                            wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE,
                                                            "Results control", index);
        chart->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        // The minimum size is what the Fit calls work from; without it a chart would claim hardly
        // any room.
        chart->SetMinSize(wxSize(500, 400));
        page_sizer->Add(chart, 1, wxEXPAND | wxALL, 5);
        page->SetSizer(page_sizer);
        page->Layout();
        page_sizer->Fit(page);
        notebook->AddPage(page, wxGetTranslation(titles[index]), index == 0);
        pages[index] = page;
        charts[index] = chart;
    }
    // Proportion 1 here against 0 for the panel gives the notebook the extra height when the
    // dialog grows.
    sizer->Add(notebook, 1, wxEXPAND | wxALL, 5);
    PanelOptions options;
    options.direction = 0;
    options.map_style = in_place;
    options.border = 5;
    options.notebook_border = 5;
    options.set_flags(15);
    params_panel = new OstraParamsPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, 15, 0, 0, 1,
                                        5, "OstraParamsPanel", options, callback_button_function());
    sizer->Add(params_panel, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);
}

OstraHC2DDynamicLagResultsDlg::OstraHC2DDynamicLagResultsDlg(
    wxWindow* parent, boost::shared_ptr<kx::heat_conduction_2d::DynamicLagResults> results, unit_system_ptr units)
    : OstraHC2DDynamicLagResultsDlgBase(parent, wxID_ANY, wxGetTranslation("Results"), wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    for (OstraHC2DDynamicLagResultsControl* chart : charts) {
        chart->set_results(results);
        chart->set_unit_system(units);
    }
    // With null results the map stays empty, but the panel still gets its descriptor.
    parameter_map values;
    if (results)
        results->write_values(values);
    params_panel->set_unit_system(units);
    params_panel->set_descriptor(kx::heat_conduction_2d::dynamic_lag_results_descriptor(), values);
    // The base constructor fitted the dialog before the panel had a descriptor, so the size is
    // worked out again.
    Layout();
    GetSizer()->Fit(this);
}

} // namespace OstrandWidgets
