// What a user's gestures on the attribute page deliver, for the tests of the page and of the views beside it:
// a drag of a slider's thumb as the slider reports it, a click on a section's header.
#pragma once

#include <wx/event.h>

#include "app/attribute_editor/node_panel.h"
#include "widgets/ostra_slider.h"

namespace dorevezuvi::testing {

// One report of a drag: the thumb stands at `position`, and the slider says so with an event of `type`.
inline void slide(OstrandWidgets::OstraSlider* slider, int position, wxEventType type)
{
    slider->set_value(position);
    wxScrollEvent event(type, slider->GetId(), position);
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
}

// A whole drag: the thumb brought to `position` and let go there.
inline void drag_slider(OstrandWidgets::OstraSlider* slider, int position)
{
    slide(slider, position, wxEVT_SCROLL_THUMBTRACK);
    slide(slider, position, wxEVT_SCROLL_THUMBRELEASE);
}

// A click in the middle of a section's header row, which opens or closes the section.
inline void click_header(NodePanel* section)
{
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(wxPoint(section->GetClientSize().x / 2, 2));
    section->on_header_up(up);
}

} // namespace dorevezuvi::testing
