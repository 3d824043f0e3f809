// The room a docked panel declares it needs.
#include "app/main_window/usable_pane.h"

#include <wx/window.h>

namespace dorevezuvi {

// Adds the bars' best heights to a content height, skipping null bars, and asks a window for its
// declared size through a cross-cast.
wxSize usable_below(std::initializer_list<const wxWindow*> bars, int width, int content)
{
    int height = content;
    for (const wxWindow* bar : bars)
        if (bar)
            height += bar->GetBestSize().y;
    return wxSize(width, height);
}

wxSize declared_usable_size(const wxWindow* window)
{
    // A null window also gives 0 x 0.
    const auto* pane = dynamic_cast<const usable_pane_t*>(window);
    return pane ? pane->usable_size() : wxSize(0, 0);
}

} // namespace dorevezuvi
