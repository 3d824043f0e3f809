// The docking manager that keeps its docks' sizes across a maximized pane.
#include "app/main_window/docking_manager.h"

namespace dorevezuvi {

docking_manager_t::docking_manager_t(wxWindow* managed, unsigned int flags) : wxAuiManager(managed, flags)
{
    // the manager's own handlers run before its window's: each lets the event go on to the default action
    Bind(wxEVT_AUI_PANE_MAXIMIZE, &docking_manager_t::on_maximize, this);
    Bind(wxEVT_AUI_PANE_RESTORE, &docking_manager_t::on_restore, this);
    Bind(wxEVT_AUI_PANE_CLOSE, &docking_manager_t::on_close, this);
}

void docking_manager_t::on_maximize(wxAuiManagerEvent& event)
{
    event.Skip();
    // a second maximize, from a pane that was made while one was maximized, keeps the first sizes
    for (std::size_t i = 0; i < m_panes.GetCount(); ++i)
        if (m_panes[i].IsMaximized())
            return;
    kept_.clear();
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i) {
        wxAuiDockInfo& dock = m_docks[i];
        kept_.push_back({dock.dock_direction, dock.dock_layer, dock.dock_row, dock.size});
    }
    // The panes of a dock share it by their proportions, which need not be how it is shared now: the
    // start-up's minimum sizes, lowered since, placed them. Their lengths become their proportions, each
    // pane's whole, caption and border included, as the dock shares it (a pane's rectangle is its window's
    // alone, and those lengths would move the sash a little at every restore).
    for (std::size_t i = 0; i < m_uiParts.GetCount(); ++i) {
        wxAuiDockUIPart& part = m_uiParts[i];
        if (part.type != wxAuiDockUIPart::typePaneBorder || !part.pane || !part.dock || part.dock->toolbar ||
            part.dock->fixed || part.dock->panes.GetCount() < 2)
            continue;
        const int length = part.dock->IsHorizontal() ? part.rect.width : part.rect.height;
        if (length > 0)
            part.pane->dock_proportion = length;
    }
}

void docking_manager_t::on_restore(wxAuiManagerEvent& event)
{
    event.Skip();
    if (event.GetPane() && event.GetPane()->IsMaximized())
        restore(*event.GetPane());
}

void docking_manager_t::on_close(wxAuiManagerEvent& event)
{
    event.Skip();
    // the toolkit restores a maximized pane that closes, without telling
    if (event.GetPane() && event.GetPane()->IsMaximized())
        restore(*event.GetPane());
}

void docking_manager_t::restore(wxAuiPaneInfo& pane)
{
    // The default action that follows restores the pane again, which changes nothing more, and lays out:
    // a dock that exists then keeps its size, and one that its panes fill again is found in place.
    RestorePane(pane);
    for (const dock_size_t& kept : kept_) {
        wxAuiDockInfo* found = nullptr;
        for (std::size_t i = 0; i < m_docks.GetCount(); ++i)
            if (m_docks[i].dock_direction == kept.direction && m_docks[i].dock_layer == kept.layer &&
                m_docks[i].dock_row == kept.row)
                found = &m_docks[i];
        if (!found) {
            m_docks.Add(wxAuiDockInfo());
            found = &m_docks.Last();
            found->dock_direction = kept.direction;
            found->dock_layer = kept.layer;
            found->dock_row = kept.row;
        }
        found->size = kept.size;
    }
    kept_.clear();
}

} // namespace dorevezuvi
