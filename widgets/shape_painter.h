// Fills the controls' shapes through an anti-aliased graphics context made for a device context, or on
// the device context itself where no context can be made, with a transparent pen throughout.
#pragma once

#include <memory>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/graphics.h>

#include "widgets/geometry_support.h"

namespace OstrandWidgets {

class shape_painter_t {
public:
    // How fractional coordinates become whole pixels on a plain device context.
    enum rounding_t { truncate, nearest_half_up };

    shape_painter_t(wxDC& dc, bool use_context, rounding_t rounding);
    bool has_context() const { return context_ != nullptr; }

    void rectangle(const rect_t& r, const wxColour& colour);
    void rounded_rectangle(const rect_t& r, double radius, const wxColour& colour);
    void ellipse(const rect_t& r, const wxColour& colour);
    // Filled by the odd-even rule.
    void polygon(const point_t* points, std::size_t count, const wxColour& colour);

private:
    int whole(double value) const;
    void brush(const wxColour& colour);

    wxDC& dc_;
    std::unique_ptr<wxGraphicsContext> context_;
    rounding_t rounding_;
    wxColour brush_colour_;
};

} // namespace OstrandWidgets
