// Painting a plot input into a rectangle of any device context, from the layout of plot_layout.h.
#pragma once

#include <wx/colour.h>

#include "widgets/plots/plot_layout.h"

class wxDC;

namespace OstrandWidgets {

wxColour plot_wx_colour(const plot_colour& colour);

// Background, frame, title, axis legends, zero lines and curves clipped to the plot area, value markers
// and their labels, legends. The layout is computed afresh, into `out` when one is given.
// The caller sets a transparent pen first.
void draw_plot(wxDC& dc, const wxRect& whole, const plot_input_ptr& input, const unit_system_ptr& units,
               const plot_precomputation_ptr& out = plot_precomputation_ptr());

} // namespace OstrandWidgets
