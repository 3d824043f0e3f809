// A user's drag of a page slider's thumb as the slider reports it, for the tests of the page and of the
// views beside it.
#pragma once

#include <wx/event.h>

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

} // namespace dorevezuvi::testing
