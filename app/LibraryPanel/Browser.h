// The node browser: "Materials" and "Textures" pages of rendered thumbnails of the project's nodes, a
// shared name filter and five thumbnail sizes. Every node of a page's kind that passes the filter has its
// thumbnail in the page's grid; pictures are asked of the render core's preview manager for the cells
// the grid shows, and kept for at most a number of cells per size beyond those. They come on the manager's
// own thread and are applied on the GUI thread only while their page lives.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <unordered_map>

#include <wx/panel.h>

#include "app/GraphEditor/interfaces.h"
#include "app/LibraryPanel/browser_preview.h"
#include "app/LibraryPanel/wxThumbnailCtrl/wxThumbnailCtrl.h"
#include "app/commands/node_helpers.h"
#include "app/main_window/panel_layouts.h"
#include "app/main_window/usable_pane.h"
#include "object_model/commands.h"
#include "object_model/object.h"

namespace OstrandWidgets {
class OstraScrollBar;
}

namespace dorevezuvi {

class app_manager_t;
class Browser;
class BrowserPage;
class panel_title_bar_t;

class wxBrowserThumbnailItem : public wxThumbnailItem {
public:
    wxBrowserThumbnailItem(const wxString& name) : wxThumbnailItem(name, wxEmptyString, name) {}
    // Draws the picture; an item without one asked for has its page ask for it first, and draws a picture
    // that is handed over at once.
    bool Draw(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& rect, int style) override;
    // Makes the bitmap from 8-bit RGB rows (top first), scaled down to the control's size when larger.
    bool SetPreview(wxThumbnailCtrl* ctrl, int width, int height, const std::vector<unsigned char>& rgb);
    // Makes the bitmap again from the picture for the control's size now.
    void FitPreview(wxThumbnailCtrl* ctrl);
    // Drops the picture and its bitmap.
    void DropPreview();

    wxBitmap m_bitmap;
    // the picture as it was delivered, which the bitmap is made from at the control's size
    wxImage m_picture;
    std::int64_t m_previewId = -1;
    // Its page has asked for its picture (or found that its node makes none); false again once the page
    // lets the picture go.
    bool m_pictureAsked = false;
    wxDECLARE_CLASS(wxBrowserThumbnailItem);
};

// The drag state of a browser list.
class blc_status_t {
public:
    virtual ~blc_status_t() = default;
};
class blc_idle_t final : public blc_status_t {};
class blc_dragging_item_t final : public blc_status_t {
public:
    explicit blc_dragging_item_t(std::shared_ptr<wxBrowserThumbnailItem> item) : m_item(std::move(item)) {}
    std::shared_ptr<wxBrowserThumbnailItem> m_item;
};

class BrowserListCtrl : public wxThumbnailCtrl {
public:
    BrowserListCtrl(wxWindow* parent, Browser* browser);
    ~BrowserListCtrl() override;
    void on_item_left_down(wxThumbnailEvent& event);
    void on_item_left_up(wxThumbnailEvent& event);
    void on_leave_window(wxMouseEvent& event);
    const std::shared_ptr<blc_status_t>& status() const { return m_status; }

private:
    std::shared_ptr<blc_status_t> m_status;
    Browser* m_browser;
};

class BrowserPage : public wxPanel {
public:
    BrowserPage(wxWindow* parent, Browser* browser, const iface::guid_t& interface_id, const std::array<int, 5>& limits);
    ~BrowserPage() override;

    void set_size_index(int index);
    int get_size_index() const { return m_sizeIndex; }
    void clear_nodes();
    void rebuild();
    void on_renamed(const iface::iptr<GraphEditor::i_item_t>& item);
    void on_nodes_removed(const iface::iptr<GraphEditor::i_item_t>& item);
    void on_nodes_added(const iface::iptr<GraphEditor::i_item_t>& item);
    void on_graph_selection_changed(const GraphEditor::item_set& selection);
    // Gives a node of the page's kind that passes the filter its thumbnail, at its place in the name order.
    void show_node(const iface::iptr<GraphEditor::i_node_t>& node);
    void hide_node(const iface::iptr<GraphEditor::i_node_t>& node);
    // Shows the nodes of a graph and of the graphs inside it that are not shown yet, and sorts the grid once.
    void fill_from(const iface::iptr<GraphEditor::i_graph_t>& graph);
    void on_item_selection(wxThumbnailEvent& event);

    BrowserListCtrl* list() const { return m_list; }
    // The node a thumbnail shows, or empty.
    iface::iptr<GraphEditor::i_node_t> node_of(const wxThumbnailItem* item) const;
    std::shared_ptr<wxBrowserThumbnailItem> item_of(const iface::iptr<GraphEditor::i_node_t>& node) const;
    std::size_t node_count() const { return m_nodeItems.size(); }
    // The most pictures the page keeps, at the current size, for cells the list does not show.
    int current_limit() const { return m_limits[std::size_t(m_sizeIndex)]; }
    // The side of the pictures asked for at the current size; the grid shows them smaller when a cell of
    // that size, with its name, would be taller than the grid.
    int picture_side() const { return browser_thumbnail_sizes[std::size_t(m_sizeIndex)]; }
    // How many pictures the page holds or waits for.
    std::size_t picture_count() const { return m_pictured.size(); }
    // How many nodes the walks of the project have visited since the page was made.
    std::size_t walked_nodes() const { return m_walkedNodes; }
    // Called when the cell of an item without a picture asked for is drawn: asks for it at once (a finished
    // picture that the preview manager hands over inside the request is the item's before the call
    // returns), and on the next turn of the event loop lets go of pictures beyond the limit.
    void picture_wanted(const wxBrowserThumbnailItem& item);

private:
    void collect(const iface::iptr<GraphEditor::i_item_t>& item, node_set& found) const;
    // The item of a node that should be shown and is not, kept with the node but not yet in the grid;
    // empty for any other node.
    std::shared_ptr<wxBrowserThumbnailItem> new_item(const iface::iptr<GraphEditor::i_node_t>& node);
    // fill_from's walk: appends the items, unsorted.
    void append_from(const iface::iptr<GraphEditor::i_graph_t>& graph);
    void request_preview(const iface::iptr<GraphEditor::i_node_t>& node, const std::shared_ptr<wxBrowserThumbnailItem>& item);
    void cancel_preview(const iface::iptr<GraphEditor::i_node_t>& node, const wxBrowserThumbnailItem& item);
    void select_shown(const iface::iptr<GraphEditor::i_node_t>& node);
    // Lets the pictures go that were asked for longest ago, of cells the list does not show, beyond the
    // current limit.
    void let_go_of_unshown_pictures();
    // Sizes the grid's pictures so that a whole cell, its name included, fits the grid's height, up to the
    // side of the pictures asked for.
    void fit_cells();

    BrowserListCtrl* m_list = nullptr;
    OstrandWidgets::OstraScrollBar* m_scrollBar = nullptr;
    Browser* m_browser;
    std::map<iface::iptr<GraphEditor::i_node_t>, std::shared_ptr<wxBrowserThumbnailItem>, GraphEditor::by_pointer<GraphEditor::i_node_t>>
        m_nodeItems;
    // the other way of m_nodeItems: the node of each item
    std::unordered_map<const wxThumbnailItem*, iface::iptr<GraphEditor::i_node_t>> m_itemNodes;
    // the nodes whose pictures were asked for and not let go, the longest asked first
    std::list<iface::iptr<GraphEditor::i_node_t>> m_pictured;
    std::array<int, 5> m_limits;
    iface::guid_t m_interfaceId;
    int m_sizeIndex = 0;
    bool m_letGoPosted = false;
    // the item whose picture a paint is asking for now: one handed over inside the request is its at once
    const wxBrowserThumbnailItem* m_itemPaintAsksFor = nullptr;
    std::size_t m_walkedNodes = 0;
    // Lives as long as the page: a picture posted to the GUI thread is applied only while it does.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class Browser final : public BrowserGUI, public usable_pane_t {
public:
    Browser(wxWindow* parent, app_manager_t* controller, app_manager_t* drag_handler, bool title_bar_mode);
    ~Browser() override;
    // its tool bar, the tabs and the top of the thumbnails
    wxSize usable_size() const override { return usable_below({m_toolBar}, 240, 90); }

    bool passes_filter(const wxString& name) const;
    void set_filter_text(const wxString& text);
    BrowserPage* page(std::size_t n) const;
    std::size_t page_count() const;
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    // the frame tools and the drag by the tool bar; none outside title-bar mode
    const panel_title_bar_t* title_bar() const { return m_titleBar.get(); }

    app_manager_t* m_manager;
    iface::iptr<iface::i_event_handler_t> m_dragHandler;
    iface::iptr<iface::i_event_handler_t> event_handler;

protected:
    void OnIconSize(wxCommandEvent& event) override;
    void OnNotebookPageChanged(wxAuiNotebookEvent& event) override;

private:
    void on_filter_text(wxCommandEvent& event);
    void sync_size_tools();

    std::unique_ptr<panel_title_bar_t> m_titleBar;
};

} // namespace dorevezuvi
