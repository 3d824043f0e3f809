// Shape filling for the owner-drawn controls.
#include "widgets/shape_painter.h"

#include <cmath>
#include <vector>

namespace OstrandWidgets {

// Draws filled shapes through a graphics context if one was asked for and could be made, and
// otherwise on the device context with coordinates turned into whole pixels. The constructor makes
// that choice once and sets the transparent pen; the shape methods then select their colour
// through brush and draw. Since the last colour is remembered, other code must not change the pen
// or brush of the target in use between calls. The device context is held by reference and must
// outlive the painter.
shape_painter_t::shape_painter_t(wxDC& dc, bool use_context, rounding_t rounding)
    : dc_(dc), context_(use_context ? wxGraphicsContext::CreateFromUnknownDC(dc) : nullptr), rounding_(rounding)
{
    if (context_) {
        context_->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        context_->SetPen(*wxTRANSPARENT_PEN);
    } else {
        dc_.SetPen(*wxTRANSPARENT_PEN);
    }
}

int shape_painter_t::whole(double value) const
{
    // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2. Truncation moves towards
    // zero, so 2.9 becomes 2 and -2.9 becomes -2.
    return truncate_to_int(rounding_ == nearest_half_up ? std::floor(value + 0.5) : value);
}

void shape_painter_t::brush(const wxColour& colour)
{
    // a brush is made only for a new colour: shapes of one colour in a row share it
    if (brush_colour_.IsOk() && colour == brush_colour_ && colour.Alpha() == brush_colour_.Alpha())
        return;
    brush_colour_ = colour;
    if (context_)
        context_->SetBrush(wxBrush(colour));
    else
        dc_.SetBrush(wxBrush(colour));
}

void shape_painter_t::rectangle(const rect_t& r, const wxColour& colour)
{
    brush(colour);
    if (context_)
        context_->DrawRectangle(r.x, r.y, r.width, r.height);
    else
        dc_.DrawRectangle(whole(r.x), whole(r.y), whole(r.width), whole(r.height));
}

void shape_painter_t::rounded_rectangle(const rect_t& r, double radius, const wxColour& colour)
{
    brush(colour);
    if (context_)
        context_->DrawRoundedRectangle(r.x, r.y, r.width, r.height, radius);
    else
        dc_.DrawRoundedRectangle(whole(r.x), whole(r.y), whole(r.width), whole(r.height), radius);
}

void shape_painter_t::ellipse(const rect_t& r, const wxColour& colour)
{
    brush(colour);
    if (context_)
        context_->DrawEllipse(r.x, r.y, r.width, r.height);
    else
        dc_.DrawEllipse(whole(r.x), whole(r.y), whole(r.width), whole(r.height));
}

void shape_painter_t::polygon(const point_t* points, std::size_t count, const wxColour& colour)
{
    // Without this return an empty polygon would read points[0] on the context path.
    if (count == 0)
        return;
    brush(colour);
    if (context_) {
        wxGraphicsPath path = context_->CreatePath();
        path.MoveToPoint(points[0].x, points[0].y);
        for (std::size_t i = 1; i < count; ++i)
            path.AddLineToPoint(points[i].x, points[i].y);
        path.CloseSubpath();
        context_->FillPath(path, wxODDEVEN_RULE);
        return;
    }
    // The device context takes integer corners, so each point is rounded by itself. DrawPolygon
    // joins the last corner to the first, as CloseSubpath does above.
    std::vector<wxPoint> corners;
    corners.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        corners.emplace_back(whole(points[i].x), whole(points[i].y));
    dc_.DrawPolygon(static_cast<int>(corners.size()), corners.data(), 0, 0, wxODDEVEN_RULE);
}

} // namespace OstrandWidgets
