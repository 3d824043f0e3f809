// Style rules given straight to the toolkit's own widgets (GTK) where the wx calls would show the page in
// more than one state: a colour set on a new text field fades in from the theme's white, and every SetFont
// makes wxGTK send the whole main window a size event one frame later, which lays out and draws every
// panel again while the page's new windows are still being placed.
#pragma once

class wxWindow;

namespace dorevezuvi {

// The native controls of a window, the window included, show the colours they are given from their first
// drawing on: the theme's colour transitions are switched off for them.
void show_colours_at_once(wxWindow* window);

// A control's text is drawn at a size in points through its style rules; wx's own font of the control stays
// the default one, so measure its text with the font it is meant to have, not with its GetFont().
void set_font_size(wxWindow* control, int points);

} // namespace dorevezuvi
