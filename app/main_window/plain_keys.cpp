// Plain shortcuts and text fields.
#include "app/main_window/plain_keys.h"

#include <wx/event.h>
#include <wx/textentry.h>
#include <wx/window.h>

namespace dorevezuvi {

bool plain_shortcut_for_text_field(const wxKeyEvent& key)
{
    if (key.HasAnyModifiers())
        return false;
    switch (key.GetKeyCode()) {
    case 'P': case 'G': case 'I': case 'T': case 'p': case 'g': case 'i': case 't': case WXK_UP: case WXK_DOWN: break;
    default: return false;
    }
    return dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) != nullptr;
}

} // namespace dorevezuvi
