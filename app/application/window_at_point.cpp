// The window that shows a point of the screen.
#include "app/application/window_at_point.h"

#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace dorevezuvi {

namespace {

// The window, or the deepest of its descendants, that shows the point within `clip`, the part of the screen
// the window's parents leave it; nullptr when the window does not show it.
wxWindow* shown_at(wxWindow* window, const wxPoint& screen, const wxRect& clip)
{
    if (!window->IsShown())
        return nullptr;
    const wxRect visible = window->GetScreenRect().Intersect(clip);
    if (!visible.Contains(screen))
        return nullptr;
    // children stand in the client area, but for a top-level window's bars, which stand beside it
    const wxRect inner = window->IsTopLevel()
                             ? visible
                             : wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()).Intersect(visible);
    const wxWindowList& children = window->GetChildren();
    for (auto node = children.GetLast(); node; node = node->GetPrevious()) {
        wxWindow* child = node->GetData();
        if (child->IsTopLevel()) // dialogs and floating frames are tried as top-level windows
            continue;
        if (wxWindow* found = shown_at(child, screen, inner))
            return found;
    }
    return window;
}

} // namespace

wxWindow* window_at_point(const wxPoint& screen)
{
    for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
        wxWindow* top = node->GetData();
        if (wxWindow* found = shown_at(top, screen, top->GetScreenRect()))
            return found;
    }
    return nullptr;
}

wxWindow* window_at_pointer() { return window_at_point(wxGetMousePosition()); }

} // namespace dorevezuvi
