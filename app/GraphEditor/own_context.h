// A canvas's OpenGL objects are names in its own context, which no other context shares: a canvas frees
// them there or not at all, never in whichever context another canvas left current.
#pragma once

#include <wx/glcanvas.h>

namespace GraphEditor {

// Makes `context` current on `canvas` to free the canvas's objects, also while the canvas is hidden, as a
// pane that closes is before it goes. False when the canvas has no window (never realised, or gone): then
// nothing may be freed, since another canvas's context may be current, and the objects go with their
// context when it is destroyed.
bool make_current_to_free(const wxGLCanvas& canvas, const wxGLContext& context);

} // namespace GraphEditor
