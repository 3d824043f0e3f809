// The node browser: panel, pages, list and items.
#include "app/LibraryPanel/Browser.h"

#include <algorithm>
#include <unordered_set>

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/GraphEditor/events.h"
#include "app/LibraryPanel/panel_title_bar.h"
#include "app/application/app_manager.h"
#include "app/attribute_editor/icon_recolouring.h"
#include "app/commands/commands.h"
#include "app/commands/graph_commands.h"
#include "app/library/duplication.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"
#include "core/api/ids.h"
#include "core/api/image_preview.h"
#include "object_model/basic_unknown_map.h"
#include "widgets/ostra_scroll_bar.h"

namespace dorevezuvi {

using GraphEditor::i_item_t;
using GraphEditor::i_node_t;
using iface::iptr;

// Shows the project's nodes that answer a page's interface as thumbnails, and keeps them in step
// with the graph. Application events reach br_event_handler_t, which hands them to the pages; a
// page then adds, removes, renames or selects items. Each page holds two maps, node to item and
// item to node, which must change together with its list. Pictures arrive late: a cell asks at its
// first paint, and pictures off screen are let go beyond a limit. In the other direction, a
// selection in the list becomes a command, and a drag out of it hands copies to the drag handler.
wxIMPLEMENT_CLASS(wxBrowserThumbnailItem, wxThumbnailItem);

namespace {

// Gives an empty string when the node has no property map or holds no string under "name", so
// callers need no check of their own.
std::string name_of(const iptr<i_node_t>& node)
{
    const auto map = iface::query<iface::i_unknown_map_t>(node);
    // the text is copied while it is held here: a node may hand out a new text object at each request
    const auto name = map ? iface::query<iface::i_string_t>(map->get("name")) : iptr<iface::i_string_t>();
    return name ? static_cast<const iface::i_string_t&>(*name).str() : std::string();
}

// A null node answers nothing. Only the success counts; the pointer received is dropped on return.
bool answers(const iptr<i_node_t>& node, const iface::guid_t& iid)
{
    iptr<iface::i_unknown_t> answer;
    return node && node->query_interface(iid, answer.slot());
}

// Tries an event against the known types in turn and acts on the first match; other events pass
// without effect. Pages are looked up afresh for each event, so no page pointer is kept between
// events.
class br_event_handler_t final : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    explicit br_event_handler_t(Browser* browser) : browser_(browser) {}
    void handle(const iptr<iface::i_event_t>& event) override
    {
        const auto each_page = [this](auto&& act) {
            for (std::size_t i = 0; i < browser_->page_count(); ++i)
                act(browser_->page(i));
        };
        if (auto renamed = iface::query<GraphEditor::i_renamed_event_t>(event)) {
            if (auto item = iface::query<i_item_t>(renamed->item()))
                each_page([&](BrowserPage* page) { page->on_renamed(item); });
        } else if (iface::query<i_file_opened_event_t>(event)) {
            // A rebuild adds nodes that are not shown yet and takes none away.
            each_page([](BrowserPage* page) { page->rebuild(); });
        } else if (iface::query<i_file_new_event_t>(event)) {
            each_page([](BrowserPage* page) { page->clear_nodes(); });
        } else if (auto removed = iface::query<GraphEditor::i_node_removed_event_t>(event)) {
            if (auto item = iface::query<i_item_t>(removed->item()))
                each_page([&](BrowserPage* page) { page->on_nodes_removed(item); });
        } else if (auto added = iface::query<GraphEditor::i_node_added_event_t>(event)) {
            if (auto item = iface::query<i_item_t>(added->item()))
                each_page([&](BrowserPage* page) { page->on_nodes_added(item); });
        } else if (auto changed = iface::query<GraphEditor::i_selection_changed_event_t>(event)) {
            each_page([&](BrowserPage* page) { page->on_graph_selection_changed(changed->items()); });
        }
    }

private:
    Browser* browser_; // not owned
};

} // namespace

// --- items

bool wxBrowserThumbnailItem::Draw(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& rect, int)
{
    // The first paint is what asks for the picture. This comes before the bitmap test because a
    // picture delivered inside the request is already in m_bitmap and can be drawn at once.
    if (!m_pictureAsked)
        if (auto* page = ctrl ? dynamic_cast<BrowserPage*>(ctrl->GetParent()) : nullptr)
            page->picture_wanted(*this);
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, rect.x + (rect.width - m_bitmap.GetWidth()) / 2,
                      rect.y + (rect.height - m_bitmap.GetHeight()) / 2, false);
    return true;
}

bool wxBrowserThumbnailItem::SetPreview(wxThumbnailCtrl* ctrl, int width, int height, const std::vector<unsigned char>& rgb)
{
    // The copy below trusts this check: three bytes a pixel, so 64 x 64 needs exactly 12288. The
    // cast comes first so that the product is not computed in int.
    if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * height * 3)
        return false;
    // The picture is kept at its delivered size beside the fitted bitmap, so a later change of
    // cell size can rescale it without a new request. The pixels are left unset because the copy
    // fills them all.
    m_picture = wxImage(width, height, false);
    std::copy(rgb.begin(), rgb.end(), m_picture.GetData());
    FitPreview(ctrl);
    return true;
}

void wxBrowserThumbnailItem::FitPreview(wxThumbnailCtrl* ctrl)
{
    if (!m_picture.IsOk())
        return;
    const int width = m_picture.GetWidth(), height = m_picture.GetHeight();
    const wxSize box = ctrl->GetThumbnailImageSize();
    const double sx = double(box.x) / width, sy = double(box.y) / height;
    // Pictures are shrunk but not enlarged, with one factor for both sides: 256 x 64 in a box of
    // 128 takes min(0.5, 2) and becomes 128 x 32. The floor of 1 keeps a very thin picture from
    // being scaled to nothing.
    if (sx < 1 || sy < 1) {
        const double m = std::min(sx, sy);
        m_bitmap = wxBitmap(m_picture.Scale(std::max(1, int(width * m)), std::max(1, int(height * m)), wxIMAGE_QUALITY_NORMAL));
    } else {
        m_bitmap = wxBitmap(m_picture);
    }
}

// Both go together: if the picture stayed, the next FitPreview would bring the bitmap back. The
// caller also has to clear m_pictureAsked, or no later paint asks again.
void wxBrowserThumbnailItem::DropPreview()
{
    m_picture = wxImage();
    m_bitmap = wxNullBitmap;
}

// --- the list and its drag

BrowserListCtrl::BrowserListCtrl(wxWindow* parent, Browser* browser)
    : wxThumbnailCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0x410070),
      m_status(std::make_shared<blc_idle_t>()), m_browser(browser)
{
    SetDoubleBuffered(true);
    SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_THUMB_LEFT_DOWN, &BrowserListCtrl::on_item_left_down, this);
    Bind(wxEVT_THUMB_LEFT_UP, &BrowserListCtrl::on_item_left_up, this);
    Bind(wxEVT_LEAVE_WINDOW, &BrowserListCtrl::on_leave_window, this);
}

BrowserListCtrl::~BrowserListCtrl() = default;

// A press only arms the drag by remembering the item. The drag starts when the pointer leaves the
// list, and a release inside it puts the state back to idle.
void BrowserListCtrl::on_item_left_down(wxThumbnailEvent& event)
{
    // The index is -1 when the press hit no item.
    if (event.GetIndex() == -1)
        return;
    if (auto item = std::dynamic_pointer_cast<wxBrowserThumbnailItem>(GetItem(event.GetIndex())))
        m_status = std::make_shared<blc_dragging_item_t>(item);
}

void BrowserListCtrl::on_item_left_up(wxThumbnailEvent&)
{
    if (std::dynamic_pointer_cast<blc_dragging_item_t>(m_status))
        m_status = std::make_shared<blc_idle_t>();
}

void BrowserListCtrl::on_leave_window(wxMouseEvent&)
{
    const auto dragging = std::dynamic_pointer_cast<blc_dragging_item_t>(m_status);
    if (!dragging)
        return;
    // Back to idle before anything is handed over, so that leaving the window again during or
    // after the drag does not start a second one.
    m_status = std::make_shared<blc_idle_t>();
    auto* page = dynamic_cast<BrowserPage*>(GetParent());
    const auto node = page ? iface::query<i_item_t>(page->node_of(dragging->m_item.get())) : nullptr;
    if (!node || !m_browser->m_dragHandler)
        return; // the page dropped the node since the press: no drag
    GraphEditor::item_set copies;
    // The drag event carries the set filled here and not the node in the list, which stays where
    // it is.
    duplicate_items(*m_browser->m_manager, node, copies);
    const iptr<iface::i_event_t> drag(
        static_cast<iface::i_event_t*>(new GraphEditor::drag_nodes_event_t(this, nullptr, copies)));
    m_browser->m_dragHandler->handle(drag);
}

// --- the page

BrowserPage::BrowserPage(wxWindow* parent, Browser* browser, const iface::guid_t& interface_id, const std::array<int, 5>& limits)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0x690000, "panel"), m_browser(browser), m_limits(limits),
      m_interfaceId(interface_id)
{
    SetBackgroundColour(wxColour(20, 20, 20));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(sizer);
    m_list = new BrowserListCtrl(this, browser);
    m_scrollBar = new OstrandWidgets::OstraScrollBar(this, true, m_list, true, wxID_ANY, wxDefaultPosition, wxSize(9, -1), 0,
                                                     "scrollBar");
    m_scrollBar->SetBackgroundColour(GetBackgroundColour());
    m_scrollBar->set_colours(wxColour(100, 100, 100), wxColour(0, 0, 0));
    sizer->Add(m_list, 1, wxEXPAND, 5);
    sizer->Add(m_scrollBar, 0, wxEXPAND | wxALL, 1);
    // Fills the page for the first time. It needs m_list, and also the browser's manager and
    // filter box, so those must exist before a page is made. The selection handlers are bound
    // further down, so filling the list here cannot reach on_item_selection.
    set_size_index(2);
    m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        fit_cells();
        // Lets the grid's own size handling run as well.
        event.Skip();
    });
    m_list->SetUnselectedThumbnailBackgroundColour(wxColour(20, 20, 20));
    m_list->SetFocussedSelectionColour(wxColour(120, 120, 120));
    m_list->SetSelectionColour(wxColour(120, 120, 120));
    m_list->SetTextColour(wxColour(200, 200, 200));
    m_list->SetSelectedTextColour(wxColour(255, 255, 255));
    m_list->SetExtraColour(wxColour(200, 200, 200));
    m_list->SetSpacing(0);
    m_list->Bind(wxEVT_THUMB_ITEM_SELECTED, &BrowserPage::on_item_selection, this);
    m_list->Bind(wxEVT_THUMB_ITEM_DESELECTED, &BrowserPage::on_item_selection, this);
    Layout();
}

BrowserPage::~BrowserPage()
{
    // Open requests are cancelled while the list still exists, as the child windows go only later,
    // in the base class. Dropping m_alive then tells posted callbacks that the page is gone.
    clear_nodes();
    m_alive.reset();
}

// The pointer serves only as a key and is not followed, so an item the page has already dropped
// simply gives null.
iptr<i_node_t> BrowserPage::node_of(const wxThumbnailItem* item) const
{
    const auto found = m_itemNodes.find(item);
    return found == m_itemNodes.end() ? nullptr : found->second;
}

std::shared_ptr<wxBrowserThumbnailItem> BrowserPage::item_of(const iptr<i_node_t>& node) const
{
    const auto found = m_nodeItems.find(node);
    return found == m_nodeItems.end() ? nullptr : found->second;
}

void BrowserPage::request_preview(const iptr<i_node_t>& node, const std::shared_ptr<wxBrowserThumbnailItem>& item)
{
    // Set before the node is asked for its interface, so that a node without pictures is asked
    // once and not at each paint.
    item->m_pictureAsked = true;
    const auto preview = iface::query<quorvel::api::i_image_preview_t>(node);
    if (!preview)
        return; // a thumbnail without a picture
    const std::int32_t size[2] = {picture_side(), picture_side()};
    // A weak pointer lets a callback outlive the page. The posted part checks it on the main
    // thread, where the page is also destroyed, so the page cannot vanish between check and use.
    std::weak_ptr<int> alive = m_alive;
    BrowserPage* page = this;
    // runs on the preview manager's thread (or inside the request): it copies the pixels and posts the rest
    const quorvel::preview_callback_t deliver = [alive, page, item](const std::int32_t* delivered, const float* pixels) {
        auto rgb = std::make_shared<std::vector<unsigned char>>(preview_to_rgb(delivered, pixels));
        // Nothing is shown for a picture that converts to no bytes; the cell keeps its name alone.
        if (rgb->empty())
            return;
        const int width = delivered[0], height = delivered[1];
        // handed over inside the request that a paint makes: the paint draws it next
        if (wxThread::IsMain() && page->m_itemPaintAsksFor == item.get()) {
            item->SetPreview(page->m_list, width, height, *rgb);
            return;
        }
        // Windows may be touched only on the main thread. The lambda holds the item by shared
        // pointer, so the item survives even if the page drops it before this runs.
        wxTheApp->CallAfter([alive, page, item, rgb, width, height] {
            if (alive.expired())
                return; // the page is gone
            const int n = page->m_list->FindItem(item);
            if (n < 0 || !item->m_pictureAsked)
                return; // dropped, or its picture let go since
            item->SetPreview(page->m_list, width, height, *rgb);
            wxRect rect;
            if (page->m_list->GetItemRect(n, rect))
                page->m_list->RefreshRect(rect, false);
        });
    };
    item->m_previewId = preview->request_preview(size, deliver);
    // New entries go to the end, so the list runs from the oldest request to the newest;
    // let_go_of_unshown_pictures relies on that order.
    m_pictured.push_back(node);
}

// A negative id, as let_go_of_unshown_pictures leaves behind, means there is nothing to cancel.
void BrowserPage::cancel_preview(const iptr<i_node_t>& node, const wxBrowserThumbnailItem& item)
{
    if (auto preview = iface::query<quorvel::api::i_image_preview_t>(node); preview && item.m_previewId >= 0)
        preview->cancel_preview(static_cast<std::uint32_t>(item.m_previewId));
}

void BrowserPage::picture_wanted(const wxBrowserThumbnailItem& wanted)
{
    const auto node = node_of(&wanted);
    const auto item = item_of(node);
    // Ignores an item the page no longer holds, or one whose request is already made.
    if (!item || item.get() != &wanted || item->m_pictureAsked)
        return;
    m_itemPaintAsksFor = item.get();
    try {
        request_preview(node, item);
    } catch (...) {
        // The mark has to go even when the request throws. If it stayed, a later delivery for this
        // item on the main thread would take the painting path and no refresh would follow.
        m_itemPaintAsksFor = nullptr;
        throw;
    }
    m_itemPaintAsksFor = nullptr;
    // One clean-up at a time is posted, however many cells a paint asks for. This counts all
    // pictures, while the clean-up counts only those out of sight, so it may find nothing to drop.
    if (m_letGoPosted || m_pictured.size() <= std::size_t(current_limit()))
        return;
    // The work waits until the paint is over, so no bitmap is dropped while cells are being drawn.
    m_letGoPosted = true;
    std::weak_ptr<int> alive = m_alive;
    wxTheApp->CallAfter([alive, page = this] {
        if (alive.expired())
            return; // the page is gone
        page->m_letGoPosted = false;
        page->let_go_of_unshown_pictures();
    });
}

void BrowserPage::let_go_of_unshown_pictures()
{
    int first = 0, last = 0;
    m_list->GetVisibleItems(first, last);
    std::unordered_set<const wxThumbnailItem*> shown;
    // The end of the visible range is exclusive.
    for (int n = first; n < last; ++n)
        shown.insert(m_list->GetItem(n).get());
    // The pictures of the cells shown stay; of the others, those asked for last, as many as the limit. A
    // shown cell whose node makes no picture holds none: only the pictures away count.
    const std::size_t away = std::size_t(std::count_if(m_pictured.begin(), m_pictured.end(), [&](const auto& node) {
        const auto item = item_of(node);
        return !item || !shown.count(item.get());
    }));
    // The comparison keeps the unsigned subtraction from wrapping. With a limit of 50 and 70
    // pictures, 12 of them on screen, 58 are away and the 8 oldest of those go.
    std::size_t excess = away > std::size_t(current_limit()) ? away - std::size_t(current_limit()) : 0;
    for (auto it = m_pictured.begin(); excess > 0 && it != m_pictured.end();) {
        const auto item = item_of(*it);
        if (item && shown.count(item.get())) {
            ++it;
            continue;
        }
        if (item) {
            // Cancelled while the id is still known; the resets after it let the next paint of
            // this cell ask again.
            cancel_preview(*it, *item);
            item->m_previewId = -1;
            item->m_pictureAsked = false;
            item->DropPreview();
        }
        // erase returns the following entry, so the iterator is stepped by hand only for entries
        // that stay.
        it = m_pictured.erase(it);
        --excess;
    }
}

void BrowserPage::fit_cells()
{
    // The chosen size is the upper bound. The lower bound is capped by it too, because std::clamp
    // requires that its bounds are not the wrong way round.
    const int side = picture_side();
    // the grid's height less what a cell holds beside its picture (its name and margins) and the spacing
    const int room = m_list->GetClientSize().y - (m_list->GetCellHeight() - m_list->GetThumbnailImageSize().y) -
                     2 * m_list->GetSpacing();
    // a grid too low even for the smallest pictures shows them at that size all the same
    const int fitted = std::clamp(room, std::min(side, browser_thumbnail_sizes[0]), side);
    // Size events come often; without a change of side there is nothing to lay out or rescale.
    if (fitted == m_list->GetThumbnailImageSize().y)
        return;
    m_list->SetThumbnailImageSize(wxSize(fitted, fitted));
    // Scales again from the pictures already held, so no new requests go out.
    for (const auto& entry : m_nodeItems)
        entry.second->FitPreview(m_list);
    m_list->Refresh(false);
}

std::shared_ptr<wxBrowserThumbnailItem> BrowserPage::new_item(const iptr<i_node_t>& node)
{
    // Turns away nodes of another kind and nodes already on the page. The second test is what lets
    // rebuild and fill_from walk the whole project again without making duplicates.
    if (!answers(node, m_interfaceId) || m_nodeItems.count(node))
        return nullptr;
    const wxString name = wxString::FromUTF8(name_of(node));
    if (!m_browser->passes_filter(name))
        return nullptr;
    // the picture is asked for when the grid first draws the cell
    auto item = std::make_shared<wxBrowserThumbnailItem>(name);
    // Both maps are filled here but the list is not: the caller has to insert the item, or the
    // page would count as shown a node that nobody sees.
    m_nodeItems[node] = item;
    m_itemNodes[item.get()] = node;
    return item;
}

void BrowserPage::show_node(const iptr<i_node_t>& node)
{
    if (auto item = new_item(node))
        m_list->InsertSorted(item);
}

void BrowserPage::hide_node(const iptr<i_node_t>& node)
{
    const auto found = m_nodeItems.find(node);
    if (found == m_nodeItems.end())
        return;
    // The cancel needs the item's request id, so it comes before the item is let go.
    cancel_preview(node, *found->second);
    if (found->second->m_previewId >= 0)
        m_pictured.remove(node);
    m_list->Delete(m_list->FindItem(found->second));
    m_itemNodes.erase(found->second.get());
    // This ends `found`, so it has to follow the lines that still read the item through it.
    m_nodeItems.erase(found);
}

void BrowserPage::clear_nodes()
{
    for (const auto& [node, item] : m_nodeItems)
        cancel_preview(node, *item);
    // Once the maps and the list are empty, a picture still on its way finds no place in the list
    // and is thrown away.
    m_nodeItems.clear();
    m_itemNodes.clear();
    m_pictured.clear();
    m_list->Clear();
}

void BrowserPage::fill_from(const iptr<GraphEditor::i_graph_t>& graph)
{
    // Appending everything and sorting once is cheaper than finding the right place for each node
    // of a large project.
    append_from(graph);
    m_list->Sort();
}

void BrowserPage::append_from(const iptr<GraphEditor::i_graph_t>& graph)
{
    if (!graph)
        return;
    const auto nodes = graph->nodes(); // a copy: showing nodes changes nothing of the graph, but be safe
    m_walkedNodes += nodes.size();
    for (const auto& node : nodes) {
        if (auto item = new_item(node))
            m_list->Append(item); // sorted once the walk is over
        // A node that is itself a graph is walked whether or not it got an item, so matching nodes
        // are found at any depth.
        if (auto inner = iface::query<GraphEditor::i_graph_t>(node))
            append_from(inner);
    }
}

// Adds what is missing and clears nothing, so a caller that wants nodes to disappear must call
// clear_nodes first, as on_filter_text does.
void BrowserPage::rebuild()
{
    wxBusyCursor busy;
    m_list->Freeze();
    fill_from(m_browser->m_manager->root_graph());
    m_list->Thaw();
    Layout();
}

// Does nothing for a node without an item on this page, so callers may pass nodes of other kinds.
void BrowserPage::select_shown(const iptr<i_node_t>& node)
{
    const auto item = item_of(node);
    if (!item)
        return;
    const int n = m_list->FindItem(item);
    if (n >= 0 && m_browser->passes_filter(item->m_filename)) {
        m_list->Select(n, true);
        m_list->EnsureVisible(n);
        m_scrollBar->Refresh(true);
    }
}

void BrowserPage::set_size_index(int index)
{
    // The size already in use and indices outside 0 to 4 change nothing, so a repeated click does
    // not discard the pictures.
    if (index == m_sizeIndex || index < 0 || index > 4)
        return;
    const edit_scope_t edit{m_browser->m_manager->get_core()};
    m_sizeIndex = index;
    m_list->Freeze();
    // shown again at the new size: the nodes on the page, then any others of the project
    std::vector<iptr<i_node_t>> shown;
    shown.reserve(m_nodeItems.size());
    for (const auto& entry : m_nodeItems)
        shown.push_back(entry.first);
    // The selection is remembered as nodes, because clear_nodes throws away the items and new ones
    // take their place.
    std::vector<iptr<i_node_t>> selected;
    for (const int n : m_list->GetSelections())
        if (auto node = node_of(m_list->GetItem(n).get()))
            selected.push_back(node);
    clear_nodes();
    m_list->SetThumbnailImageSize(wxSize(picture_side(), picture_side()));
    // The full size was just set, so it has to be reduced again if the panel is too low for it.
    fit_cells();
    for (const auto& node : shown)
        if (auto item = new_item(node))
            m_list->Append(item);
    // Skips the nodes put back above, adds the rest and does the single sort for both.
    fill_from(m_browser->m_manager->root_graph());
    m_list->Thaw();
    for (const auto& node : selected)
        select_shown(node);
}

void BrowserPage::collect(const iptr<i_item_t>& item, node_set& found) const
{
    collect_nodes_by_interface(iface::query<iface::i_unknown_t>(item), m_interfaceId, found, true);
}

void BrowserPage::on_nodes_added(const iptr<i_item_t>& item)
{
    node_set found;
    collect(item, found);
    if (found.empty())
        return; // nothing of this page's kind: the list is left alone
    m_list->Freeze();
    for (const auto& node : found)
        show_node(node); // each at its place in the name order: no sort
    m_list->Thaw();
}

void BrowserPage::on_nodes_removed(const iptr<i_item_t>& item)
{
    node_set found;
    collect(item, found);
    if (found.empty())
        return; // nothing of this page's kind: the list is left alone
    m_list->Freeze();
    for (const auto& node : found)
        hide_node(node); // the others keep their order: no sort
    m_list->Thaw();
}

void BrowserPage::on_renamed(const iptr<i_item_t>& item)
{
    m_list->Freeze();
    node_set found;
    collect(item, found);
    for (const auto& node : found) {
        const wxString name = wxString::FromUTF8(name_of(node));
        const auto shown = item_of(node);
        // Renaming can change whether a node passes the filter. With the filter "wood", "oak"
        // renamed to "woodgrain" has no item yet and is added, where new_item tests the filter;
        // the reverse rename removes it. An item that still passes only gets its new text.
        if (!shown)
            on_nodes_added(iface::query<i_item_t>(node));
        else if (m_browser->passes_filter(name))
            shown->m_filename = shown->m_label = name;
        else
            on_nodes_removed(iface::query<i_item_t>(node));
    }
    // A renamed item is still at the place of its old name until this sort.
    m_list->Sort();
    m_list->Thaw();
}

void BrowserPage::on_graph_selection_changed(const GraphEditor::item_set& selection)
{
    m_list->DeselectAll();
    node_set found;
    // Gathers nodes by the preview interface and not by the page's own. show_node then turns away
    // those of another kind and select_shown ignores them, so each page ends up with its own
    // share.
    for (const auto& item : selection)
        collect_nodes_by_interface(iface::query<iface::i_unknown_t>(item), quorvel::api::i_image_preview_t::iid, found, true);
    for (const auto& node : found) {
        // Before selecting, a node the page does not hold yet gets an item, provided the filter
        // lets it through.
        show_node(node);
        select_shown(node);
    }
}

void BrowserPage::on_item_selection(wxThumbnailEvent&)
{
    GraphEditor::item_set next;
    for (const int n : m_list->GetSelections())
        if (auto node = iface::query<i_item_t>(node_of(m_list->GetItem(n).get())))
            next.insert(node);
    app_manager_t* controller = m_browser->m_manager;
    const GraphEditor::item_set& current = controller->selection();
    // For two sets of equal size, finding each member of one in the other proves them equal. A
    // list that already agrees with the graph pushes no command, so a selection that came from the
    // graph is not sent back as a new one.
    if (current.size() == next.size() &&
        std::all_of(next.begin(), next.end(), [&current](const auto& item) { return current.count(item) != 0; }))
        return;
    controller->execute_and_push(make_app_command<selection_change_command_t>(controller, current, next));
    GraphEditor::post_event<GraphEditor::focus_event_t>(controller, next);
}

// --- the panel

Browser::Browser(wxWindow* parent, app_manager_t* controller, app_manager_t* drag_handler, bool title_bar_mode)
    : BrowserGUI(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 300), 0x490000), m_manager(controller),
      m_dragHandler(static_cast<iface::i_event_handler_t*>(drag_handler)),
      event_handler(static_cast<iface::i_event_handler_t*>(new br_event_handler_t(this)))
{
    SetDoubleBuffered(true);
    SetBackgroundColour(wxColour(20, 20, 20));
    m_filterText->SetBackgroundColour(wxColour(20, 20, 20));
    m_filterText->SetForegroundColour(wxColour(200, 200, 200));
    m_notebook->SetBackgroundColour(parent->GetBackgroundColour());
    m_notebook->SetArtProvider(m_manager->new_aui_tab_art());
    m_notebook->GetAuiManager().GetArtProvider()->SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 0);
    // Each page fills itself while it is being made, using m_manager and the filter box, both of
    // which are set up by now.
    m_notebook->AddPage(new BrowserPage(m_notebook, this, quorvel::api::iids::i_material_t, browser_material_limits),
                        wxGetTranslation("Materials"), false);
    m_notebook->AddPage(new BrowserPage(m_notebook, this, quorvel::api::iids::i_texture_t, browser_texture_limits),
                        wxGetTranslation("Textures"), false);
    for (wxStaticBitmap* end : {m_filterLeft, m_filterRight}) {
        if (!end->GetBitmap().IsOk())
            continue; // a picture that could not be loaded stays as it is
        wxImage image = end->GetBitmap().ConvertToImage();
        if (image.IsOk()) {
            // The recolouring works on an image copy, which is why the bitmap has to be set again
            // after it.
            tint_icon_image(image, wxColour(20, 20, 20), wxColour(70, 70, 70));
            end->SetBitmap(wxBitmap(image));
        }
    }
    if (title_bar_mode)
        m_titleBar = std::make_unique<panel_title_bar_t>(this, m_toolBar, title_bar_space::outside_items);
    m_filterText->Bind(wxEVT_TEXT, &Browser::on_filter_text, this);
    recolour_tools(*m_toolBar);
    m_toolBar->SetArtProvider(m_manager->new_aui_tool_bar_art());
    sync_size_tools();
    for (std::size_t i = 0; i < page_count(); ++i)
        page(i)->rebuild();
    // Comes last, when the pages and the tool bar are complete; the destructor undoes it first for
    // the same reason.
    m_manager->register_panel(this);
}

Browser::~Browser()
{
    m_manager->unregister_panel(this);
    // The title bar was built around m_toolBar, so it goes while the tool bar still exists.
    m_titleBar.reset();
}

std::size_t Browser::page_count() const { return m_notebook->GetPageCount(); }
BrowserPage* Browser::page(std::size_t n) const { return dynamic_cast<BrowserPage*>(m_notebook->GetPage(n)); }

// An empty filter lets each name through. Otherwise the text must occur somewhere in the name with
// the same case: "wood" finds "plywood" but not "Wood".
bool Browser::passes_filter(const wxString& name) const
{
    const wxString filter = m_filterText->GetValue();
    return filter.empty() || name.find(filter) != wxString::npos;
}

// SetValue sends the text event, so the pages are filtered again through on_filter_text.
void Browser::set_filter_text(const wxString& text) { m_filterText->SetValue(text); }

void Browser::on_filter_text(wxCommandEvent& event)
{
    for (std::size_t i = 0; i < page_count(); ++i) {
        // Clearing comes first because a rebuild would leave items that no longer match in place.
        page(i)->clear_nodes();
        page(i)->rebuild();
    }
    event.Skip();
}

void Browser::OnIconSize(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Relies on the five ids being consecutive; an id outside them counts as the first size.
    const int index = id >= window_ids::icon_size_0 && id <= window_ids::icon_size_4 ? id - window_ids::icon_size_0 : 0;
    if (auto* current = dynamic_cast<BrowserPage*>(m_notebook->GetCurrentPage()))
        current->set_size_index(index);
    // Also runs when the size did not change, so that exactly the tool of the current size stays
    // down after any click.
    sync_size_tools();
}

void Browser::OnNotebookPageChanged(wxAuiNotebookEvent&) { sync_size_tools(); }

void Browser::sync_size_tools()
{
    auto* current = dynamic_cast<BrowserPage*>(m_notebook->GetCurrentPage());
    // With no page in front, the middle size is shown, the same one a new page starts with.
    const int index = current ? current->get_size_index() : 2;
    for (int k = 0; k < 5; ++k)
        m_toolBar->ToggleTool(window_ids::icon_size_0 + k, k == index);
    m_toolBar->Refresh(true);
}

} // namespace dorevezuvi
