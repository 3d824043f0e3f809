// The small picture buttons of the list controls (add, remove, up, down), loaded by absolute path from
// the resources folder; a missing or unreadable picture gives a button without one.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

class wxBitmapButton;
class wxWindow;

namespace OstrandWidgets {

// The picture at `relative` ("Icons/paramsPanelPlus.png") below `folder`, or below the program's
// resources folder when `folder` is empty. An invalid bitmap when the file is missing or unreadable.
wxBitmap load_control_icon(const wxString& folder, const char* relative);

} // namespace OstrandWidgets
