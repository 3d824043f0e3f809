// The section-line results charts on a wxDC: the strip of layer columns with their names, labels kept
// clear of each other, shadowed lines, the monthly and simulation vapour-pressure diagrams and the sample
// curve; and the owner-drawn window that paints one record with them.
#pragma once

#include "widgets/params/param_descriptor_gui.h"
#include "widgets/results/section_layout.h"

#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/window.h>

namespace OstrandWidgets {

namespace hc = kx::heat_conduction_2d;

// The label types of the monthly chart, in the order of the dialog's choice.
enum label_type_t : int {
    label_accumulated = 0,
    label_total = 1,
    label_max = 2,
    label_temperature = 3,
    label_pressure = 4,
    label_saturation = 5,
};

void compute_columns(const wxRect& chart, double total_width, const std::vector<double>& values,
                     const std::vector<double>& real_widths, std::int32_t width_type, std::int32_t& sum,
                     const std::vector<hc::layer_group>& groups, std::vector<std::int32_t>& weights,
                     std::vector<float>& scales);
// The coloured columns of the groups over the band rect.y + b .. rect.bottom - b, and their rotated names.
void draw_layers(wxDC& dc, const wxRect& rect, hc::SectionElementResultsInput& record, int u, int band_margin,
                 const std::vector<hc::layer_group>& groups, const std::vector<std::int32_t>& weights,
                 const std::vector<float>& scales);
// Draws a label centred on `centre` at row y, moved clear of the previous one (whose right edge, top and
// bottom the caller keeps, starting from rect.x, rect.y, rect.y).
void place_label(wxDC& dc, const wxString& text, int centre, int y, int& last_right, int& last_top, int& last_bottom,
                 const wxRect& rect);
// The line over its shadow one pixel lower; the pen stays selected.
void draw_shadowed_line(wxDC& dc, const wxPen& pen, const wxPen& shadow, int x1, int y1, int x2, int y2);

// What the pressure chart hands back to the monthly and the simulation chart.
struct pressure_chart_t {
    wxRect chart;
    hc::value_axis_t axis;
    int text_row = 0;
    std::vector<std::int32_t> weights;
    std::vector<float> scales;
};
void draw_pressure_chart(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInput& record,
                         const std::vector<double>& column_values, const std::vector<double>& saturation,
                         const std::vector<double>& partial, double balance, const std::wstring& unit,
                         const unit_system_ptr& units, int width_type, pressure_chart_t& out);
// A negative month shows the record's month of the largest accumulated amount.
void draw_monthly_chart(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInputGlaser13788& record,
                        const unit_system_ptr& units, int width_type, int label_type, int month);
void draw_simulation_chart(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInputGlaserSimulation& record,
                           const unit_system_ptr& units, int width_type, int label_type, int step);
void draw_sample_chart(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInputSample& record,
                       const unit_system_ptr& units);
// The record as the first kind that answers: monthly, simulation, sample; any other draws nothing.
void draw_results(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInput* record, const unit_system_ptr& units,
                  int width_type, int label_type, int period);

// The drawing area of the section-lines results dialog.
class OstraSectionLinesResultsControl : public wxWindow {
public:
    OstraSectionLinesResultsControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                                    const wxSize& size = wxDefaultSize, long style = 0,
                                    const wxString& name = "Temperature results control");
    ~OstraSectionLinesResultsControl() override;

    // The record is not owned: the dialog's caller keeps it alive. Takes the initial width and label types
    // of monthly and simulation records.
    void set_results(hc::SectionElementResultsInput* record);
    // Paints what OnPaint paints into any DC, over the given client size.
    void paint(wxDC& dc, const wxSize& client);

    hc::SectionElementResultsInput* results = nullptr;
    unit_system_ptr units;
    std::int32_t period = 0;
    std::int32_t width_type = 0;
    std::int32_t label_type = 0;

private:
    void OnPaint(wxPaintEvent& event);
};

} // namespace OstrandWidgets
