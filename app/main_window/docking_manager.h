// The main window's docking manager: the toolkit's, except that a pane maximized and restored again gives
// the docks back the sizes they had. The toolkit drops the docks that a maximized pane empties and makes
// them anew at restore, sized from their panes' best sizes and no wider than its dock constraint, so a
// column that the user or the start-up widened came back narrower.
#pragma once

#include <vector>

#include <wx/aui/framemanager.h>

namespace dorevezuvi {

class docking_manager_t : public wxAuiManager {
public:
    explicit docking_manager_t(wxWindow* managed = nullptr, unsigned int flags = wxAUI_MGR_DEFAULT);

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
