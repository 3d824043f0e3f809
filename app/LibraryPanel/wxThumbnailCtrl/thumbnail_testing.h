// What the panel tests send a thumbnail grid in place of the grid's own mouse handling, and the plain
// window that the grid's benchmarks paint beside it.
#pragma once

#include <wx/dcclient.h>
#include <wx/window.h>

#include "app/LibraryPanel/wxThumbnailCtrl/wxThumbnailCtrl.h"

namespace dorevezuvi::testing {

// Hands the grid one of its item events for item `index` (-1: beside the items), as a press or release
// over the grid raises it.
inline void send_thumbnail_event(wxThumbnailCtrl& grid, wxEventType type, int index)
{
    wxThumbnailEvent event(type, grid.GetId());
    event.SetEventObject(&grid);
    event.SetIndex(index);
    grid.ProcessWindowEvent(event);
}

// A window that paints a page of the same bitmaps and nothing else: the same paint path as the grid (a
// repaint forced by Update, drawn into the window's own buffer and handed to the X server), without cells.
class plain_page_t : public wxWindow {
public:
    plain_page_t(wxWindow* parent, const wxSize& size, const wxBitmap& bitmap, int per_row, int per_page, wxSize cell)
        : wxWindow(parent, wxID_ANY, wxPoint(0, 0), size), bitmap_(bitmap), per_row_(per_row), per_page_(per_page), cell_(cell)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            for (int i = 0; i < per_page_; ++i)
                dc.DrawBitmap(bitmap_, (i % per_row_) * cell_.x, (i / per_row_) * cell_.y, false);
        });
    }

private:
    wxBitmap bitmap_;
    int per_row_, per_page_;
    wxSize cell_;
};

} // namespace dorevezuvi::testing
