// The dynamic-lag results dialog: a notebook with one chart page per heat transfer matrix element and a
// read-only parameter panel of the dynamic thermal characteristics.
#pragma once

#include "widgets/results/dynamic_lag_chart.h"

#include <wx/dialog.h>

class wxNotebook;
class wxPanel;

namespace OstrandWidgets {

class OstraParamsPanel;

// The generated layout.
class OstraHC2DDynamicLagResultsDlgBase : public wxDialog {
public:
    OstraHC2DDynamicLagResultsDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                      const wxSize& size, long style);

    wxNotebook* notebook = nullptr;
    wxPanel* pages[4] = {};
    OstraHC2DDynamicLagResultsControl* charts[4] = {};
    OstraParamsPanel* params_panel = nullptr;
};

class OstraHC2DDynamicLagResultsDlg : public OstraHC2DDynamicLagResultsDlgBase {
public:
    OstraHC2DDynamicLagResultsDlg(wxWindow* parent, boost::shared_ptr<kx::heat_conduction_2d::DynamicLagResults> results,
                                  unit_system_ptr units);
};

} // namespace OstrandWidgets
