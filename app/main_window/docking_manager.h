// The main window's docking manager: the toolkit's, except that a pane maximized and restored again gives the docks
// back the sizes they had and their panes their order. The toolkit drops the docks that a maximized pane empties and
// makes them anew at restore, sized from their panes' best sizes and no wider than its dock constraint, so a column
// that the user or the start-up widened came back narrower. And a floating pane carried by its caption shows, wherever
// the pointer is and however fast it came there, the hint of where it would dock, and docks where that hint shows when
// it is let go: at a side of the window also with the pointer a few tens of pixels inside that side. The toolkit takes
// only a side's outer few pixels, and looks at the pointer only after slow moves, so that a pane carried fast showed a
// stale hint or none. The tool bar keeps its row across the window's top: a pane let go over it docks in a row of its
// own below it, and one docked at a side's outer pixels stays inside it, where the toolkit put the first into the tool
// bar's row and the second beside or above the tool bar. A pane carried over the window while another is maximized ends
// the maximize before any hint shows, and docks in the layout the user gets back. A pane docks only where every docked
// pane keeps its caption and the room its kind declares usable (usable_pane_t): in the dock the toolkit chooses, else
// in a row of its own beside it, else nowhere and no hint shows; the toolkit took the room from the panes beside it,
// down to a caption over a strip or no caption at all. What a kind declares usable is all a pane asks for docked: a
// larger minimum of its own (an outliner's 380 x 300, for its floating window) does not count, and a dock made for
// it is only as deep as that where its best size would leave another pane without its room. A docked pane pinned out
// floats where it stood, where the toolkit left its place to the window manager, which put it at the display's corner
// over the menus.
#pragma once

#include <utility>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

namespace dorevezuvi {

class docking_manager_t : public wxAuiManager {
public:
    explicit docking_manager_t(wxWindow* managed = nullptr, unsigned int flags = wxAUI_MGR_DEFAULT);

    // The floating window, which runs the menu shortcuts of the managed window as the managed window does.
    wxAuiFloatingFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) override;

    // The floating window of `pane_window` is carried with the pointer: shows the hint of where it would
    // dock if let go now, or none. Once it is let go (`released`): docks it where that hint shows, or
    // leaves it floating where it is.
    void carry(wxWindow* pane_window, bool released);
    // The window that shows the hint (null when the toolkit shows it otherwise).
    wxWindow* hint_window() const { return m_hintWnd; }

private:
    struct dock_size_t {
        int direction, layer, row, size;
    };
    // What a drop leaves: each docked pane's proportion of its dock, by its window, and each dock's size.
    struct settled_t {
        std::vector<std::pair<wxWindow*, int>> proportions;
        std::vector<dock_size_t> sizes;
    };
    // The toolkit's drop of `pane` at the client point `at`, into `docks` and `panes`, then the tool bar kept
    // outside it; false when the pane docks nowhere there.
    bool drop_pane(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, wxAuiPaneInfo& pane, wxPoint at, wxPoint offset);
    // The drop of the pane of `pane_window` (one of `panes`) at `at`, where every pane keeps its caption
    // and the least window `least_window` gives it: into the dock the toolkit chooses, or, where that dock
    // has no room for one more, into a row of its own beside it; each pane then has its length of its dock
    // and each dock its size as they were laid out. False, and nothing changed, where it has no room.
    bool place_pane(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, wxWindow* pane_window, wxPoint at, wxPoint offset);
    // Gives each docked pane of `panes` its proportion of its dock and each of `docks` its size, as `settled`.
    static void keep(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, const settled_t& settled);
    // Lays out `docks` and `panes` (not changed) with every docked pane's minimum set to the least window it
    // keeps, `dropped`'s as the pane that docks: false when a pane lacks room, else what the layout gives (the
    // proportions only of the docks whose panes the layout with their own minimums gives other lengths).
    bool settle(const wxAuiDockInfoArray& docks, const wxAuiPaneInfoArray& panes, wxWindow* dropped, settled_t& settled);
    // Where on the screen the drop of `drop_pane` puts the pane's window with its caption and border; empty
    // when it docks nowhere.
    wxRect drop_hint(wxWindow* pane_window, wxPoint at, wxPoint offset);
    void on_maximize(wxAuiManagerEvent& event);
    void on_restore(wxAuiManagerEvent& event);
    void on_close(wxAuiManagerEvent& event);
    void on_button(wxAuiManagerEvent& event);
    // Ends the maximize, if a pane is maximized, as its restore button does, and lays out; false when the
    // restore was vetoed.
    bool end_maximize();
    // Restores the maximized pane and gives the docks the sizes, and the panes the places in them, kept when
    // it was maximized.
    void restore(wxAuiPaneInfo& pane);

    std::vector<dock_size_t> kept_;
    // each docked pane's place in its dock when one was maximized, by its window
    std::vector<std::pair<wxWindow*, int>> kept_positions_;
};

} // namespace dorevezuvi
