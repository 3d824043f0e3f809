// What a panel declares of the room it needs docked: the smallest window in which its bars and a little of
// its content show. The docking manager never gives a docked pane less to make room for another one.
#pragma once

#include <initializer_list>

#include <wx/gdicmn.h>

class wxWindow;

namespace dorevezuvi {

class usable_pane_t {
public:
    virtual wxSize usable_size() const = 0;

protected:
    ~usable_pane_t() = default;
};

// The usable size of a panel `width` wide that shows `bars` (a tool bar, a status strip: each as high as
// its best size) and `content` pixels of its content.
wxSize usable_below(std::initializer_list<const wxWindow*> bars, int width, int content);

// What `window` declares, or nothing (0 x 0) when it is no such panel.
wxSize declared_usable_size(const wxWindow* window);

} // namespace dorevezuvi
