// Plain shortcuts and the focused window.
#include "app/main_window/plain_keys.h"

#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/window.h>

namespace dorevezuvi {

namespace {

// The focused window, or the window it is part of (a tree's inner window), is a list.
bool focus_is_list()
{
    // The climb ends at the top-level window, so a list in the frame behind a dialog does not
    // count. Without a focused window the loop never runs and the answer is false.
    for (wxWindow* window = wxWindow::FindFocus(); window && !window->IsTopLevel(); window = window->GetParent())
        if (dynamic_cast<arrow_keys_list_t*>(window) || dynamic_cast<wxDataViewCtrl*>(window) ||
            dynamic_cast<wxListBox*>(window) || dynamic_cast<wxListCtrl*>(window) || dynamic_cast<wxTreeCtrl*>(window))
            return true;
    return false;
}

} // namespace

bool focus_is_text_field() { return dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) != nullptr; }

bool key_goes_to_text_field(const wxKeyEvent& key)
{
    // Null when the event names no object or one that is not a window; the focus decides then.
    auto* window = dynamic_cast<wxWindow*>(key.GetEventObject());
    return dynamic_cast<wxTextEntry*>(window ? window : wxWindow::FindFocus()) != nullptr;
}

bool modal_dialog_up()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsShown() && (dialog->IsModal() || dynamic_cast<wxGenericProgressDialog*>(dialog)))
            return true;
    }
    return false;
}

bool focus_walks_with_arrows()
{
    // A field of one line does not count here, though plain_shortcut_kept_by_focus lets it keep Up
    // and Down.
    const auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    return (field && field->IsMultiLine()) || focus_is_list();
}

bool plain_shortcut_kept_by_focus(const wxKeyEvent& key)
{
    // Shift counts as a modifier too, so Shift+P is not kept here.
    if (key.HasAnyModifiers())
        return false;
    // Letters are listed in both cases, as key events can carry either. With a tree focused, P
    // gives false and Up gives true.
    switch (key.GetKeyCode()) {
    case 'P': case 'G': case 'I': case 'T': case 'p': case 'g': case 'i': case 't':
        return focus_is_text_field();
    case WXK_UP: case WXK_DOWN:
        return focus_is_text_field() || focus_is_list();
    default: return false;
    }
}

} // namespace dorevezuvi
