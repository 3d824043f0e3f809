// Points of a title-bar tool bar that the floating panels' tests press (client coordinates of the bar).
#pragma once

#include <wx/aui/auibar.h>

namespace dorevezuvi::testing {

// Right of the panel's own tools and left of the frame tools: empty title-bar space.
inline wxPoint empty_title_space(const wxAuiToolBar* bar)
{
    return wxPoint(bar->GetClientSize().x - 120, bar->GetClientSize().y / 2);
}

inline wxPoint tool_centre(const wxAuiToolBar* bar, int id)
{
    const wxRect rect = bar->GetToolRect(id);
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
}

} // namespace dorevezuvi::testing
