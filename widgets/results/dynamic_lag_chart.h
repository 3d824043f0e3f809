// The chart of one heat transfer matrix element of the dynamic-lag results: temperatures and heat flow
// rates over one period with their peaks, an hour grid and a legend; and the window that paints it.
#pragma once

#include "widgets/params/param_descriptor_gui.h"
#include "widgets/results/dynamic_lag_results.h"

#include <boost/shared_ptr.hpp>

#include <wx/dc.h>
#include <wx/window.h>

namespace OstrandWidgets {

// The series an element's page shows (bits of dynamic_lag_series_t).
enum dynamic_lag_series_t : unsigned {
    series_external_temperature = 1,
    series_internal_temperature = 2,
    series_internal_flow = 4,
    series_external_flow = 8,
};
// Z11 and Z22 show all four series, Z12 the external ones, Z21 the internal ones.
unsigned dynamic_lag_series(int element_index);

void draw_dynamic_lag_chart(wxDC& dc, const wxRect& rect, const kx::heat_conduction_2d::DynamicLagResults& results,
                            const unit_system_ptr& units, int element_index);

class OstraHC2DDynamicLagResultsControl : public wxWindow {
public:
    OstraHC2DDynamicLagResultsControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                      long style, const wxString& name, int element_index);
    ~OstraHC2DDynamicLagResultsControl() override;

    void set_results(boost::shared_ptr<kx::heat_conduction_2d::DynamicLagResults> results) { results_ = std::move(results); }
    void set_unit_system(unit_system_ptr units) { units_ = std::move(units); }
    int element_index() const { return element_index_; }
    // Paints what OnPaint paints into any DC, over the given client size.
    void paint(wxDC& dc, const wxSize& client);

private:
    void OnPaint(wxPaintEvent& event);

    boost::shared_ptr<kx::heat_conduction_2d::DynamicLagResults> results_;
    unit_system_ptr units_;
    int element_index_;
};

} // namespace OstrandWidgets
