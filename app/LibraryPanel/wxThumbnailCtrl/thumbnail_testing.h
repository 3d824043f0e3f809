// What the panel tests send a thumbnail grid in place of the grid's own mouse handling.
#pragma once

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

} // namespace dorevezuvi::testing
