// The main window's docking manager: the toolkit's, except that a pane maximized and restored again gives
// the docks back the sizes they had. The toolkit drops the docks that a maximized pane empties and makes
// them anew at restore, sized from their panes' best sizes and no wider than its dock constraint, so a
// column that the user or the start-up widened came back narrower. And a floating pane carried by its
// caption docks at a side of the window also when the pointer is a little inside that side, not only
// on its outer few pixels.
#pragma once

#include <optional>
#include <vector>

#include <wx/aui/framemanager.h>

namespace dorevezuvi {

class docking_manager_t : public wxAuiManager {
public:
    explicit docking_manager_t(wxWindow* managed = nullptr, unsigned int flags = wxAUI_MGR_DEFAULT);

    wxAuiFloatingFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) override;

    // The floating window of `pane_window` moves with the pointer, or was let go (`finished`): where the
    // toolkit finds nowhere to dock it and the pointer is in a side's zone, shows the hint of that side,
    // or docks it there, and answers true; answers false when the toolkit's own handling is to run.
    bool carry_to_side(wxWindow* pane_window, bool finished);

private:
    struct dock_size_t {
        int direction, layer, row, size;
    };
    void on_maximize(wxAuiManagerEvent& event);
    void on_restore(wxAuiManagerEvent& event);
    void on_close(wxAuiManagerEvent& event);
    // Restores the maximized pane and gives the docks the sizes kept when it was maximized.
    void restore(wxAuiPaneInfo& pane);

    std::vector<dock_size_t> kept_;
};

} // namespace dorevezuvi
