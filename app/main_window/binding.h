// Binding and unbinding with one call, so that a layout's destructor undoes exactly what its constructor
// bound.
#pragma once

#include <wx/event.h>

namespace dorevezuvi {

template <class Tag, class Class, class Event, class Receiver>
void bind_handler(wxEvtHandler& source, bool bind, const Tag& type, void (Class::*handler)(Event&), Receiver* receiver,
                  int id = wxID_ANY)
{
    if (bind)
        source.Bind(type, handler, receiver, id);
    else
        source.Unbind(type, handler, receiver, id);
}

} // namespace dorevezuvi
