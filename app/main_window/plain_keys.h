// The menus' shortcuts without a modifier (P, G, I, T, Up, Down) yield to the focused window that has a use
// for them: a text field keeps them all, a list that walks its items with the arrows keeps Up and Down.
// What it keeps runs no command.
#pragma once

class wxKeyEvent;

namespace dorevezuvi {

// A window that walks its own items with the arrow keys (the library's and browser's grids); the toolkit's
// trees and lists are known without it.
class arrow_keys_list_t {
public:
    virtual ~arrow_keys_list_t() = default;
};

// Whether the focused window is a text field, which types every letter it is given.
bool focus_is_text_field();

// Whether the key goes to a text field: the window it was sent to, or the focused window when it names none.
// (While a popup menu's entry runs, as a dialog it opened waits, the toolkit names the menu's window as the
// focused one, not the dialog's field that holds the keyboard.)
bool key_goes_to_text_field(const wxKeyEvent& key);

// Whether a modal dialog is up: one shown modally, or a progress dialog, which also keeps the keyboard from
// every other window. The project and the views behind it then take no key.
bool modal_dialog_up();

// Whether the key is one of the plain shortcuts and the focused window keeps it.
bool plain_shortcut_kept_by_focus(const wxKeyEvent& key);

// Whether the focused window moves in itself with Up and Down: a list, or a text field of several lines.
bool focus_walks_with_arrows();

} // namespace dorevezuvi
