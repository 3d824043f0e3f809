// The menus' shortcuts without a modifier (P, G, I, T, Up, Down) yield to a focused text field: the field
// keeps the key and no command runs.
#pragma once

class wxKeyEvent;

namespace dorevezuvi {

// Whether the key is one of the plain shortcuts and a text field holds the keyboard.
bool plain_shortcut_for_text_field(const wxKeyEvent& key);

} // namespace dorevezuvi
