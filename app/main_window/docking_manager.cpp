// The docking manager that keeps its docks' sizes across a maximized pane.
#include "app/main_window/docking_manager.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <wx/aui/floatpane.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "app/main_window/dock_zone.h"
#include "app/main_window/usable_pane.h"

namespace dorevezuvi {

namespace {

// How often a carried window looks at the pointer while it rests, and for its release: the window
// manager moves the window and holds the pointer meanwhile, so no button event comes.
constexpr int carry_poll_milliseconds = 20;
// How far outside the main window's client area a carried pane can still dock at one of its sides.
constexpr int carry_reach_pixels = 40;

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

// Moves `pane`, docked beside others, into a row of its own just inside theirs; false when it shares its row
// with no other pane.
bool move_into_a_row_beside(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, wxAuiPaneInfo& pane)
{
    const auto same_side = [&](int direction, int layer) {
        return direction == pane.dock_direction && layer == pane.dock_layer;
    };
    bool shared = false;
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        shared |= &panes[i] != &pane && panes[i].IsDocked() && panes[i].IsShown() &&
                  same_side(panes[i].dock_direction, panes[i].dock_layer) && panes[i].dock_row == pane.dock_row;
    if (!shared)
        return false;
    // every side's rows count from its outer edge in, so the row inside is the next one; the docks move
    // with their panes, keeping their sizes
    const int row = pane.dock_row + 1;
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        if (&panes[i] != &pane && panes[i].IsDocked() && same_side(panes[i].dock_direction, panes[i].dock_layer) &&
            panes[i].dock_row >= row)
            ++panes[i].dock_row;
    for (std::size_t d = 0; d < docks.GetCount(); ++d)
        if (same_side(docks[d].dock_direction, docks[d].dock_layer) && docks[d].dock_row >= row)
            ++docks[d].dock_row;
    pane.dock_row = row;
    pane.dock_pos = 0;
    keep_immovable_panes_outside(docks, panes, pane);
    return true;
}

// A layout part's rectangle in the client area as the toolkit measures it, its border included.
wxRect part_rect(const wxAuiDockUIPart& part)
{
    wxRect rect = part.sizer_item->GetRect();
    const int flag = part.sizer_item->GetFlag(), border = part.sizer_item->GetBorder();
    if (flag & wxTOP) {
        rect.y -= border;
        rect.height += border;
    }
    if (flag & wxLEFT) {
        rect.x -= border;
        rect.width += border;
    }
    if (flag & wxBOTTOM)
        rect.height += border;
    if (flag & wxRIGHT)
        rect.width += border;
    return rect;
}

area_t area_of(const wxRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

wxAuiPaneInfo* find_pane(wxAuiPaneInfoArray& panes, wxWindow* window)
{
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        if (panes[i].window == window)
            return &panes[i];
    return nullptr;
}

} // namespace

docking_manager_t::docking_manager_t(wxWindow* managed, unsigned int flags) : wxAuiManager(managed, flags)
{
    // the manager's own handlers run before its window's: each lets the event go on to the default action
    Bind(wxEVT_AUI_PANE_MAXIMIZE, &docking_manager_t::on_maximize, this);
    Bind(wxEVT_AUI_PANE_RESTORE, &docking_manager_t::on_restore, this);
    Bind(wxEVT_AUI_PANE_CLOSE, &docking_manager_t::on_close, this);
    Bind(wxEVT_AUI_PANE_BUTTON, &docking_manager_t::on_button, this);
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
    // A pane carried over the window while another is maximized ends the maximize first, so that its hint,
    // and its drop, are those of the layout the user gets back, with each pane where it stands: the
    // maximized layout hides the other panes and lacks their docks, and a drop measured there left them
    // without their places, captions and buttons. The toolkit docks a pane let go a little outside the
    // window's sides too, hence the reach beyond the client area.
    if (m_hasMaximized && CanDockPanel(pane) &&
        wxRect(m_frame->GetClientSize()).Inflate(carry_reach_pixels).Contains(at))
        end_maximize();
    // where the toolkit docks the pane by itself, else at the side whose zone the pointer is in
    std::optional<wxPoint> drop;
    wxRect hint;
    if (CanDockPanel(pane) && !m_hasMaximized) {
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
        place_pane(m_docks, m_panes, pane_window, *drop, offset);
    if (pane.IsFloating()) {
        pane.floating_pos = pane.frame->GetPosition();
        if (m_flags & wxAUI_MGR_TRANSPARENT_DRAG)
            pane.frame->SetTransparent(255);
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

bool docking_manager_t::place_pane(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, wxWindow* pane_window,
                                   wxPoint at, wxPoint offset)
{
    // The pane docks at no more than its kind declares usable: the toolkit's minimum, kept for the floating
    // window, stands no longer. A dock made for it is as deep as its best size, or, where that leaves
    // another pane without its room, as deep as it declares usable.
    const wxSize usable = declared_usable_size(pane_window);
    const auto fit = [&](wxAuiPaneInfo& pane, bool fitted) {
        const extent_t minimum = docked_minimum({usable.x, usable.y}, {pane.min_size.x, pane.min_size.y});
        if (pane.min_size.x > minimum.width || pane.min_size.y > minimum.height)
            pane.min_size = wxSize(minimum.width, minimum.height);
        if (fitted)
            pane.best_size = usable;
    };
    // each way tried on a copy, then made in `docks` and `panes` alike
    for (const bool beside : {false, true}) {
        for (const bool fitted : {false, true}) {
            if (fitted && (usable.x <= 0 || usable.y <= 0))
                continue;
            wxAuiDockInfoArray trial_docks;
            wxAuiPaneInfoArray trial_panes;
            copy_docks_and_panes(trial_docks, trial_panes, docks, panes);
            wxAuiPaneInfo* trial = find_pane(trial_panes, pane_window);
            if (!trial || !drop_pane(trial_docks, trial_panes, *trial, at, offset))
                return false;
            if (beside && !move_into_a_row_beside(trial_docks, trial_panes, *trial))
                return false;
            fit(*trial, fitted);
            settled_t settled;
            if (!settle(trial_docks, trial_panes, pane_window, settled))
                continue;
            wxAuiPaneInfo& pane = *find_pane(panes, pane_window);
            drop_pane(docks, panes, pane, at, offset);
            if (beside)
                move_into_a_row_beside(docks, panes, pane);
            fit(pane, fitted);
            keep(docks, panes, settled);
            return true;
        }
    }
    return false;
}

void docking_manager_t::keep(wxAuiDockInfoArray& docks, wxAuiPaneInfoArray& panes, const settled_t& settled)
{
    for (const auto& [window, proportion] : settled.proportions)
        if (wxAuiPaneInfo* docked = find_pane(panes, window))
            docked->dock_proportion = proportion;
    for (const dock_size_t& size : settled.sizes) {
        wxAuiDockInfo* found = nullptr;
        for (std::size_t d = 0; d < docks.GetCount(); ++d)
            if (docks[d].dock_direction == size.direction && docks[d].dock_layer == size.layer &&
                docks[d].dock_row == size.row)
                found = &docks[d];
        if (!found) {
            docks.Add(wxAuiDockInfo());
            found = &docks.Last();
            found->dock_direction = size.direction;
            found->dock_layer = size.layer;
            found->dock_row = size.row;
        }
        found->size = size.size;
    }
}

bool docking_manager_t::settle(const wxAuiDockInfoArray& from_docks, const wxAuiPaneInfoArray& from_panes,
                               wxWindow* dropped, settled_t& settled)
{
    wxAuiDockInfoArray docks;
    wxAuiPaneInfoArray panes;
    copy_docks_and_panes(docks, panes, from_docks, from_panes);
    std::map<const wxAuiPaneInfo*, extent_t> least;
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        wxAuiPaneInfo& pane = panes[i];
        // the tool bar keeps its own measure
        if (!pane.IsDocked() || !pane.IsShown() || !pane.window || !pane.IsMovable())
            continue;
        const wxSize usable = declared_usable_size(pane.window);
        const extent_t minimum{std::max(0, pane.min_size.x), std::max(0, pane.min_size.y)};
        std::optional<extent_t> now;
        if (pane.window != dropped && !pane.rect.IsEmpty())
            now = extent_t{pane.rect.width, pane.rect.height};
        const extent_t keeps = least_window(now, {usable.x, usable.y}, minimum);
        least[&pane] = keeps;
        // raised to what it keeps, and lowered there from a minimum larger than its kind declares usable
        if (keeps.width != minimum.width || keeps.height != minimum.height)
            pane.min_size = wxSize(keeps.width, keeps.height);
    }
    wxAuiDockUIPartArray parts;
    const std::unique_ptr<wxSizer> sizer(LayoutAll(panes, docks, parts, true));
    const wxSize client = m_frame->GetClientSize();
    sizer->SetDimension(0, 0, client.x, client.y);
    sizer->Layout();

    // every shown pane's whole (caption and border) and window
    std::map<const wxAuiPaneInfo*, std::pair<wxRect, wxRect>> placed;
    for (std::size_t i = 0; i < parts.GetCount(); ++i) {
        const wxAuiDockUIPart& part = parts[i];
        if (!part.pane || !part.sizer_item)
            continue;
        auto& [whole, window] = placed[part.pane];
        const wxRect rect = part_rect(part);
        if (part.type == wxAuiDockUIPart::typePane)
            window = rect;
        if (part.type == wxAuiDockUIPart::typePane || part.type == wxAuiDockUIPart::typeCaption ||
            part.type == wxAuiDockUIPart::typePaneBorder)
            whole = whole.IsEmpty() ? rect : whole.Union(rect);
    }
    std::vector<pane_room_t> rooms;
    for (const auto& [pane, rects] : placed)
        rooms.push_back({area_of(rects.first), area_of(rects.second), least.count(pane) ? least[pane] : extent_t{}});
    if (first_squeezed(rooms, client.x, client.y))
        return false;

    // The same layout with the panes' own minimums, as the drop lays it out: where a dock's panes have the
    // same lengths there, their proportions share it as laid out and stay, so that the panes that share a
    // dock with the dropped one get back their lengths to the pixel when it goes again.
    std::map<const wxWindow*, wxRect> own;
    {
        wxAuiDockInfoArray own_docks;
        wxAuiPaneInfoArray own_panes;
        copy_docks_and_panes(own_docks, own_panes, from_docks, from_panes);
        wxAuiDockUIPartArray own_parts;
        const std::unique_ptr<wxSizer> own_sizer(LayoutAll(own_panes, own_docks, own_parts, true));
        own_sizer->SetDimension(0, 0, client.x, client.y);
        own_sizer->Layout();
        for (std::size_t i = 0; i < own_parts.GetCount(); ++i) {
            const wxAuiDockUIPart& part = own_parts[i];
            if (!part.pane || !part.sizer_item ||
                (part.type != wxAuiDockUIPart::typePane && part.type != wxAuiDockUIPart::typeCaption &&
                 part.type != wxAuiDockUIPart::typePaneBorder))
                continue;
            wxRect& whole = own[part.pane->window];
            whole = whole.IsEmpty() ? part_rect(part) : whole.Union(part_rect(part));
        }
    }
    // the lengths of the docks' panes and the docks' sizes as laid out
    settled = settled_t();
    for (std::size_t d = 0; d < docks.GetCount(); ++d) {
        const wxAuiDockInfo& dock = docks[d];
        if (dock.fixed || dock.toolbar || dock.dock_direction == wxAUI_DOCK_CENTER)
            continue;
        settled.sizes.push_back({dock.dock_direction, dock.dock_layer, dock.dock_row, 0});
        if (dock.panes.GetCount() < 2)
            continue;
        std::vector<int> lengths;
        bool as_own = true;
        for (std::size_t j = 0; j < dock.panes.GetCount(); ++j) {
            const wxRect whole = placed[dock.panes[j]].first;
            lengths.push_back(dock.IsHorizontal() ? whole.width : whole.height);
            const auto found = own.find(dock.panes[j]->window);
            as_own = as_own && found != own.end() &&
                     (dock.IsHorizontal() ? found->second.width : found->second.height) == lengths.back();
        }
        if (as_own)
            continue;
        const std::vector<int> proportions = proportions_for_lengths(lengths, 100000LL * long(lengths.size()));
        for (std::size_t j = 0; j < dock.panes.GetCount(); ++j)
            settled.proportions.emplace_back(dock.panes[j]->window, proportions[j]);
    }
    for (std::size_t i = 0; i < parts.GetCount(); ++i) {
        const wxAuiDockUIPart& part = parts[i];
        if (part.type != wxAuiDockUIPart::typeDock || !part.dock)
            continue;
        const wxRect rect = part_rect(part);
        for (dock_size_t& size : settled.sizes)
            if (size.direction == part.dock->dock_direction && size.layer == part.dock->dock_layer &&
                size.row == part.dock->dock_row)
                size.size = part.dock->IsHorizontal() ? rect.height : rect.width;
    }
    return true;
}

wxRect docking_manager_t::drop_hint(wxWindow* pane_window, wxPoint at, wxPoint offset)
{
    // as the toolkit measures its hint: the drop made in a copy of the layout, laid out with spacers
    wxAuiPaneInfo hint = GetPane(pane_window);
    if (!hint.IsOk())
        return wxRect();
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
    panes.Add(hint);
    if (!place_pane(docks, panes, pane_window, at, offset))
        return wxRect();
    wxAuiDockUIPartArray parts;
    const std::unique_ptr<wxSizer> sizer(LayoutAll(panes, docks, parts, true));
    const wxSize client = m_frame->GetClientSize();
    sizer->SetDimension(0, 0, client.x, client.y);
    sizer->Layout();
    for (std::size_t i = 0; i < parts.GetCount(); ++i) {
        const wxAuiDockUIPart& part = parts[i];
        if (part.type == wxAuiDockUIPart::typePaneBorder && part.pane && part.pane->window == pane_window) {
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
    // The toolkit numbers the shown panes of each dock anew at every layout, so the maximized pane, alone in
    // its dock, comes back first in it, tied with the pane that stood first: the sort then put either first,
    // and a pane at a column's foot came back above the others with its length, the others' lengths shifted.
    kept_positions_.clear();
    for (std::size_t i = 0; i < m_panes.GetCount(); ++i)
        if (m_panes[i].IsDocked() && m_panes[i].window)
            kept_positions_.emplace_back(m_panes[i].window, m_panes[i].dock_pos);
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
        long long proportions = 0;
        std::vector<int> kept;
        for (const auto& [pane, length] : panes) {
            proportions += pane->dock_proportion;
            kept.push_back(length);
        }
        const std::vector<int> shares = proportions_for_lengths(kept, proportions);
        for (std::size_t i = 0; i < panes.size(); ++i)
            panes[i].first->dock_proportion = shares[i];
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

void docking_manager_t::on_button(wxAuiManagerEvent& event)
{
    wxAuiPaneInfo* pane = event.GetPane();
    if (event.GetButton() != wxAUI_BUTTON_PIN || !pane || !pane->IsDocked() || !pane->IsFloatable() ||
        !(m_flags & wxAUI_MGR_ALLOW_FLOATING) || !m_frame) {
        event.Skip();
        return;
    }
    // the toolkit's pin, with the floating window's place and size: where it stands once restored
    if (pane->IsMaximized() && !end_maximize())
        return;
    const wxAuiDockUIPart* part = GetPanePart(pane->window);
    if (!part)
        return;
    const wxPoint corner = m_frame->ClientToScreen(part->rect.GetPosition());
    const wxPoint client_corner = m_frame->ClientToScreen(wxPoint(0, 0));
    const int index = wxDisplay::GetFromWindow(m_frame);
    const wxRect display = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
    const area_t place = pinned_place({corner.x, corner.y, part->rect.width, part->rect.height},
                                      {client_corner.x, client_corner.y, m_frame->GetClientSize().x, m_frame->GetClientSize().y},
                                      {display.x, display.y, display.width, display.height});
    pane->FloatingPosition(place.x, place.y).FloatingSize(place.width, place.height).Float();
    Update();
}

bool docking_manager_t::end_maximize()
{
    for (std::size_t i = 0; i < m_panes.GetCount(); ++i) {
        wxAuiPaneInfo& pane = m_panes[i];
        if (!pane.IsMaximized())
            continue;
        // as the maximize button restores it: told first, which keeps the docks' sizes (on_restore)
        wxAuiManagerEvent restoring(wxEVT_AUI_PANE_RESTORE);
        restoring.SetManager(this);
        restoring.SetPane(&pane);
        ProcessMgrEvent(restoring);
        if (restoring.GetVeto())
            return false;
        RestorePane(pane);
        Update();
        return true;
    }
    return true;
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
    for (const auto& [window, position] : kept_positions_) {
        wxAuiPaneInfo& kept = GetPane(window);
        if (kept.IsOk() && kept.IsDocked())
            kept.dock_pos = position;
    }
    kept_positions_.clear();
}

} // namespace dorevezuvi
