// Where a top-level window stands on the screen, read from the X server.
#include "app/application/screen_place.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace dorevezuvi {

// Reads a window's place through GDK after a round trip to the X server, and prepares a window's
// first layout before showing it. A null window gives empty rectangles; without an X11 window both
// are the toolkit's record.
screen_place_t screen_place(wxWindow* top_level)
{
    if (!top_level)
        return {};
    GtkWidget* widget = static_cast<GtkWidget*>(top_level->GetHandle());
    GdkWindow* shown = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!shown || !GDK_IS_X11_WINDOW(shown)) {
        const wxRect recorded = top_level->GetScreenRect();
        return {recorded, recorded};
    }
    // Waits until the server has handled every request sent so far, so a move just asked for
    // counts below.
    XSync(GDK_WINDOW_XDISPLAY(shown), False);
    gint x = 0, y = 0;
    gdk_window_get_origin(shown, &x, &y);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(shown, &frame);
    return {wxRect(wxPoint(x, y), top_level->GetSize()), wxRect(frame.x, frame.y, frame.width, frame.height)};
}

void show_at_its_size(wxTopLevelWindow& window)
{
    // Only an unrealized widget gets this allocation, and it must precede Show.
    if (auto* widget = static_cast<GtkWidget*>(window.GetHandle()); widget && !gtk_widget_get_realized(widget)) {
        const wxSize size = window.GetSize();
        GtkAllocation allocation{0, 0, size.x, size.y};
        gtk_widget_set_allocation(widget, &allocation);
    }
    window.Show();
}

} // namespace dorevezuvi
