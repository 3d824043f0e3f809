// The docking manager that keeps its docks' sizes across a maximized pane.
#include "app/main_window/docking_manager.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <wx/aui/floatpane.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "app/main_window/dock_zone.h"

namespace dorevezuvi {

namespace {

// How often a carried window looks at the pointer while it rests, and for its release: the window
// manager moves the window and holds the pointer meanwhile, so no button event comes.
constexpr int carry_poll_milliseconds = 20;

// The toolkit's floating window, whose carry the docking manager follows.
class floating_frame_t final : public wxAuiFloatingFrame {
public:
    floating_frame_t(wxWindow* parent, docking_manager_t* owner, const wxAuiPaneInfo& pane)
        : wxAuiFloatingFrame(parent, owner, pane), owner_(owner), pane_window_(pane.window), poll_(this)
    {
        // before the toolkit's own handler, which goes on to keep its floating position
        Bind(wxEVT_MOVE, &floating_frame_t::on_move, this);
        Bind(wxEVT_MOVING, &floating_frame_t::on_move, this);
        Bind(wxEVT_TIMER, &floating_frame_t::on_poll, this, poll_.GetId());
    }

protected:
    // The toolkit looks at the pointer only after moves of a few pixels: the carry is followed here instead.
    void OnMoving(const wxRect&, wxDirection) override {}
    void OnMoveFinished() override {}

private:
    // Only a press on the caption moves the window (its resize grip keeps its corner in place).
    void on_move(wxMoveEvent& event)
    {
        event.Skip();
        if (!wxGetMouseState().LeftIsDown())
            return;
        if (!carrying_) {
            carrying_ = true;
            poll_.Start(carry_poll_milliseconds);
        }
        owner_->carry(pane_window_, false);
    }
    void on_poll(wxTimerEvent&)
    {
        if (wxGetMouseState().LeftIsDown()) {
            owner_->carry(pane_window_, false);
            return;
        }
        poll_.Stop();
        carrying_ = false;
        // may dock the pane, which destroys this window once the event is handled
        owner_->carry(pane_window_, true);
    }

    docking_manager_t* owner_;
    wxWindow* pane_window_;
    wxTimer poll_;
    bool carrying_ = false;
};

// Copies docks and panes, each copied dock holding the copies of its panes.
void copy_docks_and_panes(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, const wxAuiDockInfoArray& from_docks,
                          const wxAuiPaneInfoArray& from_panes)
{
    docks = from_docks;
    panes = from_panes;
    for (std::size_t i = 0; i < docks.GetCount(); ++i)
        for (std::size_t j = 0; j < docks[i].panes.GetCount(); ++j)
            for (std::size_t k = 0; k < from_panes.GetCount(); ++k)
                if (docks[i].panes[j] == &from_panes[k])
                    docks[i].panes[j] = &panes[k];
}

// A docked pane that cannot be moved, the tool bar, keeps its row for itself and stays outside every other
// pane: a pane dropped in its row, or in a row before it at its side and layer, goes to a row of its own
// just inside it, and once a pane docks in a layer outside it (a pane at a side's outer pixels makes one),
// the bar goes out to a layer of its own beyond that one, with its dock and the dock's size.
void keep_immovable_panes_outside(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, wxAuiPaneInfo& dropped)
{
    if (!dropped.IsDocked())
        return;
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        wxAuiPaneInfo& bar = panes[i];
        if (&bar == &dropped || bar.IsMovable() || !bar.IsDocked() || bar.dock_direction == wxAUI_DOCK_CENTER)
            continue;
        if (dropped.dock_direction == bar.dock_direction && dropped.dock_layer == bar.dock_layer &&
            dropped.dock_row <= bar.dock_row) {
            for (std::size_t j = 0; j < panes.GetCount(); ++j) {
                wxAuiPaneInfo& other = panes[j];
                if (&other != &bar && &other != &dropped && other.IsDocked() &&
                    other.dock_direction == bar.dock_direction && other.dock_layer == bar.dock_layer &&
                    other.dock_row > bar.dock_row)
                    ++other.dock_row;
            }
            dropped.dock_row = bar.dock_row + 1;
            dropped.dock_pos = 0;
        }
        // (the dropped pane is not among `panes` while a hint is measured)
        int outside = dropped.dock_direction == wxAUI_DOCK_CENTER ? bar.dock_layer : std::max(bar.dock_layer, dropped.dock_layer + 1);
        for (std::size_t j = 0; j < panes.GetCount(); ++j) {
            const wxAuiPaneInfo& other = panes[j];
            if (&other != &bar && other.IsDocked() && other.dock_direction != wxAUI_DOCK_CENTER)
                outside = std::max(outside, other.dock_layer + 1);
        }
        if (outside == bar.dock_layer)
            continue;
        for (std::size_t d = 0; d < docks.GetCount(); ++d)
            if (docks[d].panes.GetCount() == 1 && docks[d].panes[0] == &bar)
                docks[d].dock_layer = outside;
        bar.dock_layer = outside;
    }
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
    // The menus' shortcuts reach it from its parent: the toolkit looks for a floating pane's accelerators in
    // its parent's table too.
    return new floating_frame_t(parent, this, pane);
}

void docking_manager_t::carry(wxWindow* pane_window, bool released)
{
    wxAuiPaneInfo& pane = GetPane(pane_window);
    if (!m_frame || !pane.IsOk() || !pane.frame)
        return;
    const wxPoint pointer = ::wxGetMousePosition(), at = m_frame->ScreenToClient(pointer);
    const wxPoint offset = pointer - pane.frame->GetPosition();
    // where the toolkit docks the pane by itself, else at the side whose zone the pointer is in
    std::optional<wxPoint> drop;
    wxRect hint;
    if (CanDockPanel(pane)) {
        hint = drop_hint(pane_window, at, offset);
        if (!hint.IsEmpty()) {
            drop = at;
        } else if (const auto side = side_drop_point({at.x, at.y}, m_frame->GetClientSize().x, m_frame->GetClientSize().y)) {
            hint = drop_hint(pane_window, wxPoint(side->x, side->y), offset);
            if (!hint.IsEmpty())
                drop = wxPoint(side->x, side->y);
        }
    }
    if (!released) {
        if (!hint.IsEmpty())
            ShowHint(hint);
        else if (!m_lastHint.IsEmpty())
            HideHint();
        return;
    }
    // as the toolkit ends a carry, with the drop where the hint showed
    if (drop)
        drop_pane(m_docks, m_panes, pane, *drop, offset);
    if (pane.IsFloating()) {
        pane.floating_pos = pane.frame->GetPosition();
        if (m_flags & wxAUI_MGR_TRANSPARENT_DRAG)
            pane.frame->SetTransparent(255);
    } else if (m_hasMaximized) {
        RestoreMaximizedPane();
    }
    Update();
    HideHint();
}

bool docking_manager_t::drop_pane(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, wxAuiPaneInfo& pane,
                                  wxPoint at, wxPoint offset)
{
    if (!DoDrop(docks, panes, pane, at, offset))
        return false;
    keep_immovable_panes_outside(docks, panes, pane);
    return true;
}

wxRect docking_manager_t::drop_hint(wxWindow* pane_window, wxPoint at, wxPoint offset)
{
    // as the toolkit measures its hint: the drop made in a copy of the layout, laid out with spacers
    wxAuiPaneInfo hint = GetPane(pane_window);
    if (!hint.IsOk())
        return wxRect();
    hint.name = "__HINT__";
    hint.PaneBorder(true);
    hint.Show();
    wxAuiDockInfoArray docks;
    wxAuiPaneInfoArray panes;
    copy_docks_and_panes(docks, panes, m_docks, m_panes);
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        if (panes[i].window != pane_window)
            continue;
        for (std::size_t d = 0; d < docks.GetCount(); ++d)
            if (const int index = docks[d].panes.Index(&panes[i]); index != wxNOT_FOUND)
                docks[d].panes.RemoveAt(index);
        panes.RemoveAt(i);
        break;
    }
    if (!drop_pane(docks, panes, hint, at, offset))
        return wxRect();
    panes.Add(hint);
    wxAuiDockUIPartArray parts;
    const std::unique_ptr<wxSizer> sizer(LayoutAll(panes, docks, parts, true));
    const wxSize client = m_frame->GetClientSize();
    sizer->SetDimension(0, 0, client.x, client.y);
    sizer->Layout();
    for (std::size_t i = 0; i < parts.GetCount(); ++i) {
        const wxAuiDockUIPart& part = parts[i];
        if (part.type == wxAuiDockUIPart::typePaneBorder && part.pane && part.pane->name == "__HINT__") {
            const wxRect rect(part.sizer_item->GetPosition(), part.sizer_item->GetSize());
            return rect.IsEmpty() ? rect : wxRect(m_frame->ClientToScreen(rect.GetPosition()), rect.GetSize());
        }
    }
    return wxRect();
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
    // start-up's minimum sizes, lowered since, placed them. Their proportions become their lengths, each
    // pane's whole, caption and border included (a pane's rectangle is its window's alone, and those lengths
    // would move the sash a little at every restore), times one factor that keeps about the sum they had,
    // the toolkit's scale: a pane docked there later comes with the toolkit's proportion and takes a share
    // beside them, where lengths alone gave it nearly the whole dock and the others their captions only.
    // With one whole factor the sizer's division gives back each length exactly, whichever way it rounds.
    std::map<wxAuiDockInfo*, std::vector<std::pair<wxAuiPaneInfo*, int>>> lengths;
    for (std::size_t i = 0; i < m_uiParts.GetCount(); ++i) {
        wxAuiDockUIPart& part = m_uiParts[i];
        if (part.type != wxAuiDockUIPart::typePaneBorder || !part.pane || !part.dock || part.dock->toolbar ||
            part.dock->fixed || part.dock->panes.GetCount() < 2)
            continue;
        const int length = part.dock->IsHorizontal() ? part.rect.width : part.rect.height;
        if (length > 0)
            lengths[part.dock].emplace_back(part.pane, length);
    }
    for (const auto& [dock, panes] : lengths) {
        long long proportions = 0, total = 0;
        for (const auto& [pane, length] : panes) {
            proportions += pane->dock_proportion;
            total += length;
        }
        const long long factor = std::max(1LL, (proportions + total / 2) / total);
        for (const auto& [pane, length] : panes)
            pane->dock_proportion = int(length * factor);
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
