// The docking manager that keeps its docks' sizes across a maximized pane.
#include "app/main_window/docking_manager.h"

#include <algorithm>

#include <wx/aui/floatpane.h>

namespace dorevezuvi {

namespace {

// The toolkit's floating window, whose moves ask the docking manager first.
class floating_frame_t final : public wxAuiFloatingFrame {
public:
    floating_frame_t(wxWindow* parent, docking_manager_t* owner, const wxAuiPaneInfo& pane)
        : wxAuiFloatingFrame(parent, owner, pane), owner_(owner), pane_window_(pane.window)
    {
    }

protected:
    void OnMoving(const wxRect& rect, wxDirection direction) override
    {
        if (!owner_->carry_to_side(pane_window_, false))
            wxAuiFloatingFrame::OnMoving(rect, direction);
    }
    void OnMoveFinished() override
    {
        if (!owner_->carry_to_side(pane_window_, true))
            wxAuiFloatingFrame::OnMoveFinished();
    }

private:
    docking_manager_t* owner_;
    wxWindow* pane_window_;
};

// How far inside a side of the managed window's client area a carried pane docks at that side: 40
// pixels, at most a fifth of the area across that side (the depth of the toolkit's own zones along a
// centre pane's sides).
int side_zone_depth(int across) { return std::min(40, across / 5); }

// The point on the side of a client area of `size` nearest to `at` that the toolkit docks a pane at
// (its outer few pixels), when `at` lies in the area and in that side's zone; nothing otherwise.
std::optional<wxPoint> side_drop_point(wxPoint at, wxSize size)
{
    if (at.x < 0 || at.y < 0 || at.x >= size.x || at.y >= size.y || size.x < 3 || size.y < 3)
        return std::nullopt;
    // distance to the left, right, top and bottom side, each with the point the toolkit docks at there
    const int along_x = std::clamp(at.x, 1, size.x - 2), along_y = std::clamp(at.y, 1, size.y - 2);
    const std::pair<int, wxPoint> sides[] = {{at.x, wxPoint(0, along_y)},
                                             {size.x - 1 - at.x, wxPoint(size.x - 1, along_y)},
                                             {at.y, wxPoint(along_x, 0)},
                                             {size.y - 1 - at.y, wxPoint(along_x, size.y - 1)}};
    const int depths[] = {side_zone_depth(size.x), side_zone_depth(size.x), side_zone_depth(size.y), side_zone_depth(size.y)};
    std::optional<wxPoint> nearest;
    int nearest_distance = 0;
    for (int i = 0; i < 4; ++i)
        if (sides[i].first < depths[i] && (!nearest || sides[i].first < nearest_distance)) {
            nearest = sides[i].second;
            nearest_distance = sides[i].first;
        }
    return nearest;
}

} // namespace

docking_manager_t::docking_manager_t(wxWindow* managed, unsigned int flags) : wxAuiManager(managed, flags)
{
    // the manager's own handlers run before its window's: each lets the event go on to the default action
    Bind(wxEVT_AUI_PANE_MAXIMIZE, &docking_manager_t::on_maximize, this);
    Bind(wxEVT_AUI_PANE_RESTORE, &docking_manager_t::on_restore, this);
    Bind(wxEVT_AUI_PANE_CLOSE, &docking_manager_t::on_close, this);
}

wxAuiFloatingFrame* docking_manager_t::CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane)
{
    return new floating_frame_t(parent, this, pane);
}

bool docking_manager_t::carry_to_side(wxWindow* pane_window, bool finished)
{
    wxAuiPaneInfo& pane = GetPane(pane_window);
    if (!m_frame || !pane.IsOk() || !pane.frame || !CanDockPanel(pane))
        return false;
    const wxPoint pointer = ::wxGetMousePosition(), at = m_frame->ScreenToClient(pointer);
    const wxPoint offset = pointer - pane.frame->GetPosition();
    // where the toolkit docks the pane by itself, it does
    if (!CalculateHintRect(pane_window, at, offset).IsEmpty())
        return false;
    const std::optional<wxPoint> side = side_drop_point(at, m_frame->GetClientSize());
    if (!side)
        return false;
    if (!finished) {
        const wxRect hint = CalculateHintRect(pane_window, *side, offset);
        if (hint.IsEmpty())
            return false;
        ShowHint(hint);
        return true;
    }
    DoDrop(m_docks, m_panes, pane, *side, offset);
    if (pane.IsFloating())
        pane.floating_pos = pane.frame->GetPosition();
    else if (m_hasMaximized)
        RestoreMaximizedPane();
    Update();
    HideHint();
    return true;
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
