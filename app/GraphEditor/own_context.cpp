// Making a canvas's own context current to free its objects.
#include "app/GraphEditor/own_context.h"

namespace GraphEditor {

bool make_current_to_free(const wxGLCanvas& canvas, const wxGLContext& context)
{
    // The canvas's SetCurrent refuses a hidden window; the context's own takes any window it has.
    return canvas.GetXWindow() != 0 && context.SetCurrent(canvas);
}

} // namespace GraphEditor
