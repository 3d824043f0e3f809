// The controller: identity, accessors, broadcast, project operations, panel openers.
#include "app/application/app_manager.h"

#include <algorithm>
#include <functional>
#include <wx/aui/aui.h>
#include <wx/display.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

#include "app/application/crash_hook.h"
#include "app/application/importers.h"
#include "app/application/recent_files.h"
#include "app/main_window/main_frame.h"
#include "app/application/message_box.h"
#include "app/application/panel_window.h"
#include "app/application/panels.h"
#include "app/application/project_file.h"
#include "app/application/screen_place.h"
#include "app/application/version.h"
#include "app/application/web_logger.h"
#include "app/GraphEditor/graph.h"
#include "app/graph_editing/graph_answers.h"
#include "app/graph_editing/graph_events.h"
#include "app/graph_editing/graph_operations.h"
#include "app/graph_editing/menu_binding.h"
#include "app/graph_editing/node_drop.h"
#include "app/graph_editing/node_icons.h"
#include "app/GraphEditor/MainPanel.h"
#include "app/GraphEditor/icon_list.h"
#include "app/application/graph_menu_target.h"
#include "app/graph_editing/selection_operations.h"
#include "app/graph_editing/wide_text.h"
#include "app/library/library_node_file.h"
#include "app/main_window/aui_art.h"
#include "app/commands/node_helpers.h"
#include "app/commands/view_helpers.h"
#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/integration/integration.h"
#include "core/api/output.h"
#include "core/api/renderer.h"

#include <tbb/global_control.h>

namespace dorevezuvi {
namespace fs = std::filesystem;
namespace api = quorvel::api;

// The length is passed on explicitly, so a zero character inside the text does not cut the result
// short. Where the conversion yields no buffer, the result is an empty string.
std::string wx_to_utf8(const wxString& text)
{
    const wxScopedCharBuffer converted = text.utf8_str();
    return converted.data() ? std::string(converted.data(), converted.length()) : std::string();
}

namespace {

// The File menu's recent files, each listed by its file name, with as many of the folders above it as tell
// it from another entry of that name, and its whole path as the entry's help text and tooltip. The
// toolkit's own form lists an entry by its whole path only where its folder differs from the first
// entry's, so that one list mixed the two; by the name alone, two projects of one name looked alike.
class recent_files_t final : public wxFileHistory {
public:
    // The base class gets room for 9 entries and the first menu id 5051. Entry i therefore owns id
    // 5051 + i: the third entry, i = 2, is item 5053. describe_entries finds the items by the same
    // sum.
    explicit recent_files_t(std::function<fs::path(const wxString&)> whole_path)
        : wxFileHistory(9, 5051), whole_path_(std::move(whole_path))
    {
        SetMenuPathStyle(wxFH_PATH_SHOW_NEVER);
    }
    // The base class must change its list first, since describe_entries reads the entries back
    // from it. The base also writes its own labels, which the second step then replaces. The three
    // overrides below follow the same order.
    void AddFileToHistory(const wxString& file) override
    {
        wxFileHistory::AddFileToHistory(file);
        describe_entries();
    }
    void RemoveFileFromHistory(size_t i) override
    {
        wxFileHistory::RemoveFileFromHistory(i);
        describe_entries();
    }
    void AddFilesToMenu() override
    {
        wxFileHistory::AddFilesToMenu();
        describe_entries();
    }
    void AddFilesToMenu(wxMenu* menu) override
    {
        wxFileHistory::AddFilesToMenu(menu);
        describe_entries();
    }

private:
    // The entries' places in the menus move with each change, and a name with them: every entry is
    // described again.
    void describe_entries()
    {
        // The paths are gathered in list order before any name is made, because a short name
        // depends on all the other entries. From here on, index i means the same entry in paths,
        // in names and in the menu ids.
        std::vector<fs::path> paths;
        for (std::size_t i = 0; i < GetCount(); ++i)
            paths.push_back(whole_path_(GetHistoryFile(i)));
        const std::vector<std::string> names = recent_file_names(paths);
        // The history may be attached to several menus, and each holds items of its own. FindItem
        // gives null for an entry that a menu does not show, and that entry is skipped there.
        for (auto node = GetMenus().GetFirst(); node; node = node->GetNext())
            for (std::size_t i = 0; i < GetCount(); ++i)
                if (wxMenuItem* item = static_cast<wxMenu*>(node->GetData())->FindItem(GetBaseId() + int(i))) {
                    wxString name = wxString::FromUTF8(names[i]);
                    // In a menu label a single ampersand marks the shortcut letter and is not
                    // drawn. Doubled, it shows as itself, so a file called "a&b" is labelled
                    // "a&&b". This has to happen before the number's own ampersand is put in
                    // front.
                    name.Replace("&", "&&");
                    // Entries are numbered from 1 and the digit is the shortcut: entry 0 becomes
                    // "&1 name".
                    item->SetItemLabel(wxString::Format("&%d %s", int(i) + 1, name));
                    item->SetHelp(wxString::FromUTF8(paths[i].string()));
                    // the window has no status bar for the help text: the item's tooltip shows the path
                    if (GtkWidget* widget = item->GetMenuItem())
                        gtk_widget_set_tooltip_text(widget, paths[i].string().c_str());
                }
    }
    std::function<fs::path(const wxString&)> whole_path_;
};

} // namespace

// The history's callback holds a plain pointer to this controller, while the history itself is
// shared. Whoever keeps a share of it must not add, remove or list entries after the controller is
// gone, because each of these calls canonical_path.
app_manager_t::app_manager_t(wxEvtHandler* owner)
    : owner_(owner), state_(std::make_shared<app_idle_t>()), file_name_(wxGetTranslation("untitled")), commands_(*this),
      file_history_(std::make_shared<recent_files_t>([this](const wxString& path) { return canonical_path(path); }))
{
    options_["project"] = std::string();
    options_["mode"] = std::string("normal");
    options_["host"] = std::string();
    options_["hostarch"] = std::string();
    options_["hostvers"] = std::string();
}

app_manager_t::~app_manager_t()
{
    // The link goes first, before any project object (members go in reverse order of declaration).
    host_link_.reset();
}

// The caller's slot is released before the search, so it may come in holding an older reference.
// On success the slot owns one new reference, which the caller has to release. The pointer stored
// is cast to the very interface asked for, because the bases of one object can lie at different
// addresses and a void pointer carries no way to correct that.
bool app_manager_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    void* found = nullptr;
    if (iid == iface::i_event_handler_t::iid)
        found = static_cast<iface::i_event_handler_t*>(this);
    else if (iid == GraphEditor::i_graph_manager_t::iid)
        found = static_cast<GraphEditor::i_graph_manager_t*>(this);
    else if (iid == iface::i_command_manager_t::iid)
        found = static_cast<iface::i_command_manager_t*>(this);
    if (!found)
        return false;
    *static_cast<void**>(out) = found;
    add_ref();
    return true;
}

// fetch_add gives the count before the change, so one is added to return the new count. Relaxed
// order is enough here: the caller already holds a reference, so the object cannot vanish
// meanwhile.
std::int32_t app_manager_t::add_ref() { return ref_count_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t app_manager_t::release()
{
    // With acquire and release order, whatever other threads wrote before they dropped their
    // references is visible to the thread that destroys the object.
    const std::int32_t left = ref_count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    // The count is returned from the local copy, since after the delete no member may be read.
    return left;
}

void app_manager_t::handle(const iface::iptr<iface::i_event_t>& event)
{
    modified_ = true; // every event marks the project, refreshes and views' events included
    // The controller reacts before the panels are told, so their handlers see the state that this
    // reaction left. Code that calls broadcast_event directly, as new_project does, skips both
    // this reaction and the modified mark.
    react_to_event(*this, event);
    broadcast_event(event);
}

// Without a host link everything may be deleted; with one, the link decides for the whole set.
bool app_manager_t::can_delete(const GraphEditor::item_set& items)
{
    return !host_link_ || host_link_->can_delete(items);
}

void app_manager_t::capture_mouse()
{
    // wxWidgets does not allow a window to capture the mouse again while it holds it, hence the
    // check. The capture is given back by drop_guard_t when the drag ends in a drop.
    if (main_frame_ && !main_frame_->HasCapture())
        main_frame_->CaptureMouse();
}

void app_manager_t::message_box(const std::string& text, const std::string& caption)
{
    show_message(text, caption, message_ok);
}

void app_manager_t::undo_command(const iface::iptr<iface::i_command_t>& command) { commands_.undo_command(command); }

iface::iptr<GraphEditor::i_graph_t> app_manager_t::root_graph() { return project_root_; }

bool app_manager_t::can_connect(const iface::iptr<GraphEditor::i_graph_t>&, const iface::iptr<GraphEditor::i_connection_point_t>& first,
                                const iface::iptr<GraphEditor::i_connection_point_t>& second)
{
    return can_connect_points(first, second);
}

std::array<float, 4> app_manager_t::item_colour(const iface::iptr<GraphEditor::i_item_t>& item)
{
    // The namespace must be named in this call. Without it the lookup would stop at the member of
    // the same name, which takes another argument type. The two methods below, and the selection
    // commands further down, need it for the same reason.
    return dorevezuvi::item_colour(iface::query<iface::i_unknown_t>(item));
}

std::string app_manager_t::item_caption(const iface::iptr<GraphEditor::i_item_t>& item)
{
    return dorevezuvi::item_caption(core_.object_factory, iface::query<iface::i_unknown_t>(item));
}

std::string app_manager_t::item_name(const iface::iptr<GraphEditor::i_item_t>& item)
{
    return dorevezuvi::item_name(iface::query<iface::i_unknown_t>(item));
}

void app_manager_t::set_selection(const GraphEditor::item_set& items)
{
    // A caller may hand in the state's own set, in which case there is nothing to copy. The
    // selection lives in the state object, so replacing that object, as new_project does, replaces
    // the set along with it.
    if (&items != &state_->selection)
        state_->selection = items;
}

// Sorts the window under the pointer into a kind and lets drag_cursor_for choose by that kind and
// the current state. A null window fails every cast and counts as "other". A null result means
// that the cursor stays as it is.
const wxCursor* app_manager_t::drag_cursor(wxWindow* under) const
{
    const drop_window window = dynamic_cast<Browser*>(under)                   ? drop_window::browser_panel
                               : dynamic_cast<LibraryListCtrl*>(under)         ? drop_window::library_list
                               : dynamic_cast<GraphEditor::GLCanvas*>(under)   ? drop_window::graph_canvas
                               : dynamic_cast<RenderViewGLCanvas*>(under)      ? drop_window::render_canvas
                                                                               : drop_window::other;
    switch (drag_cursor_for(*state_, window)) {
    case drag_cursor::nodes: return &cursor_dragging_nodes_;
    case drag_cursor::nodes_unavailable: return &cursor_dragging_nodes_unavailable_;
    case drag_cursor::image: return &cursor_dragging_image_;
    case drag_cursor::image_unavailable: return &cursor_dragging_image_unavailable_;
    case drag_cursor::unchanged: break;
    }
    return nullptr;
}

// Builds the entries for what was picked and appends them to a menu the caller made. The target
// that carries out the entries is shared, because it is needed after this method has returned,
// when the user chooses one.
void app_manager_t::fill_context_menu(wxWindow* panel, wxMenu* menu, const iface::iptr<GraphEditor::i_graph_t>& graph,
                                      const iface::iptr<GraphEditor::i_pickable_t>& picked)
{
    if (!panel || !menu)
        return;
    auto target = std::make_shared<app_menu_target_t>(*this, panel, graph);
    menu_id_cursor_t cursor(menu_ids_, new_menu_id);
    // additions from the menu of an empty canvas land under the pointer
    GraphEditor::vector2f mouse{{0.0f, 0.0f}};
    // Only a graph's main panel can give a position in graph coordinates. For any other panel the
    // position stays at the origin, 0, 0.
    if (auto* view = dynamic_cast<GraphEditor::MainPanel*>(panel))
        mouse = view->mouse_graph_position();
    append_menu_entries(*menu, node_context_menu(*this, target, graph, iface::query<iface::i_unknown_t>(picked), mouse, cursor),
                        *panel);
}

namespace {

// Whatever a drop does or throws, the main frame lets the mouse go, the normal cursor comes back and the
// controller is idle again afterwards.
class drop_guard_t {
public:
    // The mouse is let go at the start and not at the end, because a drop may open a message box
    // or a popup menu, and these need the mouse themselves.
    drop_guard_t(app_manager_t& controller, MainFrame* frame, const wxCursor& normal) : controller_(controller)
    {
        if (frame && frame->HasCapture())
            frame->ReleaseMouse();
        wxSetCursor(normal);
    }
    // The idle state is entered last, when the guard's scope ends. Until then the drag state stays
    // alive, which the drop code relies on: it keeps a plain pointer to the nodes inside that
    // state.
    ~drop_guard_t() { enter_state<app_idle_t>(controller_); }
    drop_guard_t(const drop_guard_t&) = delete;
    drop_guard_t& operator=(const drop_guard_t&) = delete;

private:
    app_manager_t& controller_;
};

} // namespace

namespace {

// The render view under a drop: what its shown tab picks under the pointer, its renderer, and the plug
// menu, popped up over the main window whose bindings it uses.
class render_view_drop_t final : public render_drop_view_t {
public:
    render_view_drop_t(RenderView& view, wxWindow* frame) : view_(view), frame_(frame) {}
    void tell(const std::string& why) override { view_.show_note(wxString::FromUTF8(why)); }
    // Fills the pick only if the pointer is over the canvas and something was hit there. Otherwise
    // the pick goes back as constructed, with no object set.
    render_pick_t pick_under_pointer() override
    {
        render_pick_t pick;
        wxPoint at;
        quorvel::api::screen_hit_t hit;
        // The order of the tests matters: pick_at needs the position that the first call fills in,
        // and the hit may be read only after pick_at has succeeded.
        if (view_.mouse_canvas_position(at) && view_.pick_at(at, hit) && hit.object) {
            pick.object = iface::query<iface::i_unknown_t>(hit.object);
            pick.part = hit.material_plug;
            pick.point = {hit.position[0], hit.position[1], hit.position[2]};
        }
        return pick;
    }
    iface::iptr<GraphEditor::i_node_t> current_renderer() override
    {
        return iface::query<GraphEditor::i_node_t>(view_.current_renderer());
    }
    void popup(const menu_entries_t& menu) override
    {
        if (!frame_)
            return;
        // PopupMenu returns once the user has dismissed the menu, so the menu can belong to this
        // scope and be destroyed right after it.
        std::unique_ptr<wxMenu> shown(make_menu(menu, *frame_));
        frame_->PopupMenu(shown.get());
    }

private:
    RenderView& view_;
    wxWindow* frame_;
};

} // namespace

// Ends a drag over the given window, which may be null. The target decides what happens: a library
// list stores the nodes or takes the image, a graph gets the nodes added, a render view passes
// them to drop_on_render_view. Over anything else the drag just ends. Called in any state but the
// two drag states, it does nothing and leaves capture, cursor and state alone.
void app_manager_t::drop_library_items(wxWindow* under)
{
    auto* nodes = dynamic_cast<app_dragging_nodes_t*>(state_.get());
    if (!nodes && !dynamic_cast<app_dragging_image_t*>(state_.get()))
        return;
    // The guard is declared ahead of everything else that needs cleaning up, so it is destroyed
    // last and the state changes only after the other locals are done with it. Each return below
    // passes through it.
    const drop_guard_t guard(*this, main_frame_, cursor_normal_);
    if (under)
        under->SetFocus();
    // The library list: nodes become a new library file of its folder (not on the list they came from),
    // an image the thumbnail of the item under the pointer.
    if (auto* list = dynamic_cast<LibraryListCtrl*>(under)) {
        // Nodes dropped on their own list fall through to the image branch, where the cast finds
        // no image drag, so nothing happens. An image drag must also hold a picture before it is
        // dereferenced.
        if (nodes && nodes->source_window != list) {
            try {
                // The busy cursor belongs to the try block, so it is already gone when the catch
                // block shows its message.
                wxBusyCursor busy;
                list->panel()->save_dropped_nodes(nodes->nodes, utf8_text(nodes->library_file));
            } catch (const std::exception&) {
                show_message("Can't open file!", "Message"); // as on the other drop targets
            }
        } else if (auto* image = dynamic_cast<app_dragging_image_t*>(state_.get()); image && image->image)
            list->panel()->replace_dropped_thumbnail(list->ScreenToClient(wxGetMousePosition()), *image->image);
        return;
    }
    // Images land on library lists only.
    if (!nodes)
        return;
    auto* canvas = dynamic_cast<GraphEditor::GLCanvas*>(under);
    // A graph canvas counts as a target only when its parent is a MainPanel. The parent supplies
    // the graph data and the pointer's position, while the canvas itself does the scrolling to
    // what landed.
    auto* view = canvas ? dynamic_cast<GraphEditor::MainPanel*>(canvas->GetParent()) : nullptr;
    auto* render_canvas = dynamic_cast<RenderViewGLCanvas*>(under);
    RenderView* render_view = render_canvas ? render_canvas->render_view() : nullptr;
    // The target is settled before the items are made, so a drop on any other window ends here
    // without reading anything and without a message.
    if (!view && !render_view)
        return;
    GraphEditor::item_set items;
    try {
        wxBusyCursor busy;
        items = dropped_items(core_.object_factory, *nodes);
    } catch (const std::exception&) {
        show_message("Can't open file!", "Message");
        return;
    }
    if (render_view) {
        render_view_drop_t port(*render_view, main_frame_);
        menu_id_cursor_t cursor(menu_ids_, new_menu_id);
        drop_on_render_view(*this, *nodes, items, port, wxGetKeyState(WXK_CONTROL), cursor);
        return;
    }
    // a file that holds nothing adds nothing, not even a selection change; what lands is shown whole, and
    // in a graph that was empty, where the view is the identity, at no more than the graph's own scale
    if (!items.empty() && drop_nodes_on_graph(*this, *nodes, items, view->main_panel_data(), view->mouse_graph_position()))
        canvas->show_box(items_bounding_rect(items));
}

void app_manager_t::save_to_library_file(const std::string& target, const GraphEditor::item_set& items,
                                         std::string& written, bool recentre)
{
    dorevezuvi::save_to_library_file(*this, target, items, written, recentre);
}

void app_manager_t::save_to_library(const std::string& target, const GraphEditor::item_set& items, bool recentre)
{
    // The caller has no use for what is reported through this string, so it is dropped here.
    std::string written;
    save_to_library_file(target, items, written, recentre);
}

// Lists are built on the first request for a size and kept: asking for 16 by 16 twice gives the
// same list, and 32 by 32 gets one of its own. The result is a reference to the stored pointer, so
// assigning to it changes what later callers of that size receive.
std::shared_ptr<GraphEditor::icon_list_t>& app_manager_t::icon_list(int width, int height)
{
    auto& list = icon_lists_[{width, height}];
    if (!list) {
        list = std::make_shared<GraphEditor::icon_list_t>(GraphEditor::icon_list_make(width, height));
        // The id is also the position in icon_files, so icon_count must not exceed the number of
        // files there.
        for (int id = 0; id < icon_count; ++id)
            GraphEditor::icon_list_add_image(*list, id, icon_files[std::size_t(id)], wxColour(240, 240, 240, 255),
                                             wxColour(200, 200, 200, 255));
    }
    return list;
}

// Gives the place of the item's icon within this list, which need not equal the icon id. The
// result is -1 if there is no list or if the list lacks that icon.
int app_manager_t::icon_index(GraphEditor::icon_list_t* icons, const iface::iptr<GraphEditor::i_item_t>& item)
{
    if (!icons)
        return -1;
    const auto found = icons->index_by_key.find(icon_id_for(iface::query<iface::i_unknown_t>(item)));
    return found == icons->index_by_key.end() ? -1 : found->second;
}

void app_manager_t::update_drag_cursor(wxWindow* under)
{
    if (const wxCursor* cursor = drag_cursor(under))
        wxSetCursor(*cursor);
}

// --- broadcast

namespace {

template <class Panel>
void deliver_event(Panel* panel, const iface::iptr<iface::i_event_t>& event)
{
    // A panel without an event handler is passed over.
    if (panel->event_handler)
        panel->event_handler->handle(event);
}

} // namespace

// Hands the event to the open panels, kind by kind, in the fixed order of the calls below. The
// null pointers carry only a type, from which the lambda works out the panel class, and are never
// dereferenced. A new kind of panel hears events only once it has a line here.
void app_manager_t::broadcast_event(const iface::iptr<iface::i_event_t>& event)
{
    auto pass = [this, &event](auto* kind) {
        using Panel = std::remove_pointer_t<decltype(kind)>;
        // The parameter is a reference, and a handler might reset the very pointer it refers to.
        // The copy holds a reference of its own until the pass is over.
        const iface::iptr<iface::i_event_t> held = event; // the event outlives every handler of the pass
        for_each_panel<Panel>([&held](Panel* panel) { deliver_event(panel, held); });
    };
    pass(static_cast<Browser*>(nullptr));
    pass(static_cast<Outliner*>(nullptr));
    pass(static_cast<OutlinerPanel*>(nullptr));
    pass(static_cast<GraphView*>(nullptr));
    pass(static_cast<RenderView*>(nullptr));
    pass(static_cast<AttributeEditor2*>(nullptr));
    pass(static_cast<AttributeEditorPanel*>(nullptr));
}

// --- project operations

void app_manager_t::set_window_title()
{
    // With a host link the title is left alone, as it is when there is no main frame.
    if (main_frame_ && !host_link_)
        main_frame_->SetTitle(wxString::FromUTF8(get_vers()->product_name()) + " - " + file_name_);
}

// A path with a root directory stays as it is, and any other is taken from the start folder: with
// "/work" as that folder, "a/b" becomes "/work/a/b". If the start folder is empty, a relative path
// stays relative to the process's current folder.
fs::path app_manager_t::resolve(const wxString& path) const
{
    fs::path resolved = fs::u8path(wx_to_utf8(path));
    if (!resolved.has_root_directory() && !start_folder_.empty())
        resolved = start_folder_ / resolved;
    return resolved;
}

// Brings different spellings of one file to a single form, so that it can serve as a key:
// "/work/a/../b" becomes "/work/b", and links are followed as far as the path exists. If the file
// system reports an error, the dots are still removed, by text alone.
fs::path app_manager_t::canonical_path(const wxString& path) const
{
    const fs::path resolved = resolve(path);
    std::error_code error;
    const fs::path file = fs::weakly_canonical(resolved, error);
    return error ? resolved.lexically_normal() : file;
}

void app_manager_t::remove_from_history(const wxString& path)
{
    for (std::size_t i = 0; i < file_history_->GetCount();) {
        // After a removal the next entry moves into place i, so i advances only when nothing was
        // removed. The comparison is by exact text, so another spelling of the same file stays
        // listed.
        if (file_history_->GetHistoryFile(i) == path)
            file_history_->RemoveFileFromHistory(i);
        else
            ++i;
    }
}

// Puts an empty, untitled project in place of the open one. Opening, importing and the host's
// project all go through here first and set their own root afterwards, so that renderers,
// selection and undo steps of the old project are gone by then.
void app_manager_t::new_project()
{
    // The renderers are paused while the old graph is still held, before the root and the lists
    // that refer to it are let go.
    for (const auto& node : renderers_)
        if (auto renderer = iface::query<api::i_renderer_t>(node))
            renderer->pause();
    iface::iptr<GraphEditor::i_graph_t> root;
    GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, root.slot());
    project_root_ = root;
    state_ = std::make_shared<app_idle_t>();
    renderers_.clear();
    output_lists_.clear();
    // The stored commands belong to the old project, and undoing one now would act on nodes that
    // are no longer part of the open graph.
    commands_.clear();
    file_name_ = wxGetTranslation("untitled");
    set_window_title();
    // The event goes out only when root, state, lists and title are all new, so the panels rebuild
    // themselves from the empty project.
    broadcast_event(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t)));
    // Cleared after the broadcast, because a handler that sends an event through handle would set
    // the mark again.
    modified_ = false;
    saved_over_.clear();
}

void app_manager_t::resume_renderers()
{
    // Only the first renderer of the collection is watched, whether or not it was paused.
    if (!renderers_.empty())
        test_frame_.watch(*renderers_.begin());
    for (const auto& node : renderers_) {
        auto renderer = iface::query<api::i_renderer_t>(node);
        // Renderers already running are neither resumed nor announced, so the panels get one
        // status event for each renderer that really changed.
        if (renderer && renderer->is_paused()) {
            renderer->resume();
            broadcast_event(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(
                new renderer_status_change_event_t(iface::query<iface::i_unknown_t>(node)))));
        }
    }
}

void app_manager_t::update_renderers()
{
    for (const auto& node : renderers_)
        if (auto core_node = iface::query<api::i_node1_t>(node))
            core_node->update(nullptr, false);
}

void app_manager_t::zoom_all_renderers()
{
    // every renderer's camera framed on the whole scene, the engines paused for all of it
    edit_scope_t scope(core_.engine_root);
    for (const auto& node : renderers_)
        zoom_extents(iface::query<iface::i_unknown_t>(node), GraphEditor::item_set());
}

void app_manager_t::on_host_project(const iface::iptr<GraphEditor::i_graph_t>& project_root,
                                    const iface::iptr<GraphEditor::i_node_t>& host_mesh_node,
                                    const material_number_map_t& material_numbers, const camera_node_map_t& camera_nodes)
{
    // This must come first, because it puts an empty graph in project_root_. The host's root
    // follows, and after_load then collects the renderers from it.
    new_project();
    project_root_ = project_root;
    if (host_link_)
        host_link_->set_host_objects(host_mesh_node, material_numbers, camera_nodes);
    after_load(true);
    broadcast_event(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_opened_event_t)));
    // Rendering starts by itself only if the project has exactly one renderer. With none there is
    // nothing to start, and with two or more none is resumed here. open_project, import_model and
    // on_host_scene follow the same rule.
    if (renderers_.size() == 1)
        resume_renderers();
}

// Merges the host's scene into the project through the link. An empty string means success;
// otherwise the text is the reason, which is also logged if it came from an exception.
std::string app_manager_t::on_host_scene(const iface::iptr<QuorvelIntegration::i_model_object_t>& model_object)
{
    if (!host_link_)
        return "the program has no host link";
    try {
        // The scope lies inside the try block, so it ends before the renderers are resumed and,
        // after a throw, before the failure is logged.
        edit_scope_t scope(core_.engine_root);
        // The undo steps go before the merge starts, so they are lost even if the merge then
        // fails.
        commands_.clear();
        host_link_->sync_scene(model_object);
        const auto mesh_graph = GraphEditor::owner_node_of(host_link_->host_mesh_node());
        broadcast_event(iface::iptr<iface::i_event_t>(
            static_cast<iface::i_event_t*>(new GraphEditor::node_added_event_t(mesh_graph))));
    } catch (const std::exception& error) {
        log_line(std::string("Host link: the scene was not merged: ") + error.what());
        return error.what();
    }
    if (renderers_.size() == 1)
        resume_renderers();
    return {};
}

wxEvtHandler* app_manager_t::link_event_target() { return main_frame_; }

void app_manager_t::log_line(const std::string& text)
{
    // The lock keeps lines from different threads from mixing. Each line is flushed at once, so it
    // has left the program's own buffer should the program crash right afterwards.
    std::lock_guard<std::mutex> hold(log_lock_);
    log_ << text << '\n' << std::flush;
}


bool app_manager_t::open_log()
{
    log_.close();
    // Closing a stream that has no file open puts it in a failed state, and clear takes that away
    // before the new opening. The file is then truncated, so the log covers only the time since
    // the last call.
    log_.clear();
    log_.open(tmp_folder_ / "quorvelrt.log", std::ios::out | std::ios::trunc);
    keep_log_on_crash(log_.is_open() ? (tmp_folder_ / "quorvelrt.log").string() : std::string());
    return log_.is_open();
}

void app_manager_t::hide_selected() { dorevezuvi::hide_selected(*this); }
void app_manager_t::unhide_all() { dorevezuvi::unhide_all(*this); }
void app_manager_t::parent_selected() { dorevezuvi::parent_selected(*this); }
void app_manager_t::select_none() { dorevezuvi::select_none(*this); }
void app_manager_t::select_geometry() { dorevezuvi::select_geometry(*this); }
void app_manager_t::select_instance() { dorevezuvi::select_instance(*this); }
void app_manager_t::select_transform() { dorevezuvi::select_transform(*this); }
void app_manager_t::select_parent() { dorevezuvi::select_parent(*this); }
void app_manager_t::select_child() { dorevezuvi::select_child(*this); }

// Rebuilds the lists of renderers and output lists from project_root_, which must already be the
// new graph. The lists are emptied first, so a second call does not keep nodes of an earlier
// graph. The update comes last because it walks the renderers just collected.
void app_manager_t::after_load(bool opened)
{
    renderers_.clear();
    output_lists_.clear();
    collect_nodes_by_interface(iface::query<iface::i_unknown_t>(project_root_), api::i_renderer_t::iid, renderers_, true);
    collect_nodes_by_interface(iface::query<iface::i_unknown_t>(project_root_), api::i_output_list_t::iid, output_lists_, true);
    update_renderers();
    (void)opened;
}

void app_manager_t::open_project(const wxString& path)
{
    try {
        // Read into a new root: a file that cannot be read leaves the open project as it was.
        iface::iptr<GraphEditor::i_graph_t> loaded;
        read_project_file(core_.object_factory, resolve(path), loaded);
        // The loaded graph is completed while it is still separate. If this step throws, the open
        // project has not been touched yet.
        add_missing_plug_points(iface::query<iface::i_unknown_t>(loaded));
        // The order from here on is fixed: new_project resets root, name and title, so the loaded
        // root and the file's name can be set only after it, and the opened event goes out once
        // both are in place.
        new_project();
        project_root_ = loaded;
        after_load(true);
        if (!host_link_) {
            file_name_ = path;
            set_window_title();
        }
        file_history_->AddFileToHistory(path);
        broadcast_event(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_opened_event_t)));
        if (renderers_.size() == 1)
            resume_renderers();
    } catch (const unrecognized_format&) {
        show_message("Unrecongnized file format", "Message");
        // A path that failed to open also leaves the recent files, whichever of the two handlers
        // caught the error. Handlers are tried from top to bottom, so the narrower one stands
        // first.
        remove_from_history(path);
    } catch (const std::exception&) {
        show_message("Can't open file!", "Message");
        remove_from_history(path);
    }
}

void app_manager_t::import_model(const wxString& path)
{
    try {
        const fs::path file = resolve(path);
        // The extension includes its dot and keeps its case: "mesh.obj" gives ".obj".
        const std::string extension = file.extension().string();
        if (web_logger_)
            web_logger_->log(4, extension);
        const model_importer_t importer = find_model_importer(extension);
        if (!importer) {
            show_message("File format not supported: " + wx_to_utf8(path), "Message");
            return;
        }
        iface::iptr<GraphEditor::i_graph_t> imported;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, imported.slot());
        // The importer fills a graph of its own, and new_project runs only after it returns. An
        // importer that throws therefore leaves the open project as it was.
        importer(file, *this, imported);
        // The project stays "untitled" after this, and the path is not added to the recent files,
        // since a model file is not a project file.
        new_project();
        project_root_ = imported;
        after_load(false);
        broadcast_event(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_opened_event_t)));
        if (renderers_.size() == 1)
            resume_renderers();
    } catch (const std::exception& error) {
        // the importer's reason below the fixed text, as Add > Objects > From file... says it
        show_message(model_import_failure(wx_to_utf8(path), error), "Message");
    }
}

// The result can be dropped because a failure has already been shown to the user.
void app_manager_t::save_project(const wxString& path) { save_project_checked(path); }

// Tells write_project_file whether this is still the first save over an existing file. For a file
// that exists, the first save passes true and records it, and the second passes false. For a new
// file the first save passes true but records nothing, so the second passes true as well and
// records it, and the third passes false. With a host link nothing is recorded, so true is passed
// each time.
bool app_manager_t::save_project_checked(const wxString& path)
{
    try {
        const fs::path file = canonical_path(path);
        std::error_code error;
        // This has to be asked before writing, since afterwards the file would exist in either
        // case.
        const bool replaces = fs::exists(file, error);
        write_project_file(resolve(path), !saved_over_.count(file), iface::query<iface::i_unknown_t>(project_root_));
        if (!host_link_) {
            file_name_ = path;
            set_window_title();
            modified_ = false;
            // A file that this save made is kept by the next save over it, as any other existing file is.
            if (replaces)
                saved_over_.insert(file);
        }
        file_history_->AddFileToHistory(path);
        return true;
    } catch (const std::exception&) {
        show_message("Can't save file!", "Message");
        remove_from_history(path);
        return false;
    }
}

// --- panels

wxString app_manager_t::pane_name(const char* prefix, pane_kind kind)
{
    // Each kind counts for itself and the number is taken before it is raised, so the names run
    // "Library 0", "Library 1" and so on. The docking manager tells panes apart by name. Closing a
    // panel does not lower the counter here, so its name is not given out again.
    auto& counter = pane_counters_[std::size_t(kind)];
    const wxString name = wxString(prefix) + wxString::Format("%i", int(std::uint32_t(counter)));
    ++counter;
    return name;
}

namespace {

// How one kind of panel opens. Side, layer, position, caption and minimum size describe the
// docking pane; the frame's title and size are used only when a host link is present and the panel
// gets a window of its own. A null caption means that the panel's own label is used.
struct opener_row_t {
    const char* prefix;
    const char* caption;
    int side, layer, position;
    wxSize minimum;
    const char* frame_title;
    wxSize frame_size;
};

const opener_row_t& opener_row(pane_kind kind)
{
    // The rows are picked by the numeric value of pane_kind, so their order must match the
    // enumeration exactly. A new kind needs its row at the same place.
    static const opener_row_t rows[] = {
        {"AttributeEditor2 ", "Attribute Editor", wxAUI_DOCK_RIGHT, 0, 0, {520, 200}, "AttributeEditor", {520, 200}},
        {"GraphView ", "Graph View", wxAUI_DOCK_BOTTOM, 1, 0, {200, 160}, "GraphView", {400, 200}},
        {"RenderView ", nullptr, wxAUI_DOCK_CENTER, 1, 1, {200, 200}, "RenderView", {800, 600}},
        {"Library ", "Library", wxAUI_DOCK_LEFT, 0, 0, {380, 300}, "Library", {520, 300}},
        {"Outliner ", "Outliner", wxAUI_DOCK_LEFT, 0, 0, {380, 300}, "Outliner", {380, 300}},
        {"Browser ", "Browser", wxAUI_DOCK_BOTTOM, 1, 1, {300, 160}, "Browser", {500, 300}},
        {"GettingStarted ", "GettingStarted", wxAUI_DOCK_RIGHT, 0, 0, {1060, 600}, "Getting Started", {1060, 600}},
    };
    return rows[std::size_t(kind)];
}

const char* const getting_started_page = "doc/en_US/gettingstarted/GettingStarted.html";

} // namespace

// Makes the panel as a child of the given parent, which destroys it along with itself, as
// wxWidgets does with child windows. The last argument tells the panel whether it fills a window
// of its own or sits in a docking pane. A value outside the enumeration gives null.
wxWindow* app_manager_t::make_panel(pane_kind kind, wxWindow* parent, bool own_window)
{
    const wxString standard = standard_library_folder_.wstring(), user = user_libraries_folder_.wstring();
    switch (kind) {
    case pane_kind::attribute_editor: return new AttributeEditor2(parent, this, this, own_window);
    case pane_kind::graph_view: return new GraphView(parent, this, this, fsaa_samples_, own_window);
    case pane_kind::render_view: return new RenderView(parent, this, this, fsaa_samples_, own_window);
    case pane_kind::library: return new LibraryPanel(parent, this, this, standard, user, own_window);
    case pane_kind::outliner: return new Outliner(parent, this, this, own_window);
    case pane_kind::browser: return new Browser(parent, this, this, own_window);
    case pane_kind::getting_started: {
        auto* page = new HtmlPanel(parent);
        page->html_window()->LoadPage(getting_started_page);
        return page;
    }
    }
    return nullptr;
}

// With a host link the panel gets a separate frame; otherwise it becomes a floating pane of the
// main window, which the user can dock. Without a main frame nothing opens, as both ways need it
// as parent.
void app_manager_t::open_panel(pane_kind kind)
{
    if (!main_frame_)
        return;
    const opener_row_t& row = opener_row(kind);
    if (host_link_) {
        // The getting-started page draws no title bar of its own: its frame gets a close box.
        auto* frame = new PanelWindow(main_frame_, row.frame_title, wxDefaultPosition, row.frame_size,
                                      kind == pane_kind::getting_started);
        wxWindow* panel = make_panel(kind, frame, true);
        // The panel is laid out in its frame before a graph view is fitted, since the fit depends
        // on the size the view has been given.
        put_into_frame(frame, panel);
        if (auto* view = dynamic_cast<GraphView*>(panel))
            view->zoom_extents();
        frame->Show();
        return;
    }
    wxWindow* panel = make_panel(kind, main_frame_, false);
    wxAuiPaneInfo pane = wxAuiPaneInfo().DefaultPane();
    // The pane's name must be unique, while the caption may repeat. DestroyOnClose makes closing
    // the pane destroy the panel, so a reopened panel is a new one.
    pane.Name(pane_name(row.prefix, kind))
        .Caption(row.caption ? wxString(row.caption) : panel->GetLabel())
        .DestroyOnClose(true)
        .Direction(row.side)
        .Layer(row.layer)
        .Position(row.position)
        .MaximizeButton(true)
        .PinButton(true)
        .MinSize(row.minimum)
        .Float();
    // Without a place of its own the floating pane opens at the screen's top-left corner, over the menus.
    // The first opens over the middle of the main window, below its menu bar; each next one a caption's
    // height and a little down and right of the last still floating, so that none hides another, and back
    // at the main window's top-left corner when that would leave the display. Its window, made by the
    // update, is larger than the pane by its caption and borders.
    wxAuiManager& docking = main_frame_->docking_manager();
    const wxRect client(main_frame_->ClientToScreen(wxPoint(0, 0)), main_frame_->GetClientSize());
    // The main window may lie on no display at all, and then the first display is used.
    const int display_index = wxDisplay::GetFromWindow(main_frame_);
    const wxRect display = wxDisplay(display_index == wxNOT_FOUND ? 0u : unsigned(display_index)).GetClientArea();
    wxWindow* last = nullptr;
    const wxAuiPaneInfoArray& panes = docking.GetAllPanes();
    // The loop keeps the last match in the manager's own order. It runs before the new pane is
    // added, so the new pane can never be taken for its own predecessor.
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        if (panes[i].IsFloating() && panes[i].IsShown() && panes[i].frame)
            last = panes[i].frame;
    const int step = docking.GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE) + 8;
    // For a client area at 100, 80 of 1200 by 800 and a pane of 520 by 200, the first place is x =
    // 100 + 340 = 440 and y = 80 + 300 = 380. With a step of 28 the next one goes to 468, 408. The
    // lower limits matter when the pane is larger than the window: it then starts at the client
    // area's top, or at x = 0, and not further out.
    const auto place = [&](const wxSize& size) {
        if (!last)
            return wxPoint(std::max(0, client.x + (client.width - size.x) / 2),
                           std::max(client.y, client.y + (client.height - size.y) / 2));
        const wxPoint next = screen_place(last).frame.GetTopLeft() + wxPoint(step, step);
        if (display.Contains(wxRect(next, size)))
            return next;
        return wxPoint(std::max(display.x, client.x), std::max(display.y, client.y));
    };
    // The panel's preferred size wins where it exceeds the row's minimum, separately for width and
    // height.
    const wxSize size(std::max(row.minimum.x, panel->GetBestSize().x), std::max(row.minimum.y, panel->GetBestSize().y));
    pane.FloatingSize(size).FloatingPosition(place(size));
    docking.AddPane(panel, pane);
    docking.Update();
    // The place is worked out a second time with the real window's size, which can be too large
    // for a spot that the bare pane would still have fitted.
    if (wxWindow* floating = docking.GetPane(panel).frame)
        floating->Move(place(floating->GetSize()));
    // As with the separate frame, the graph is fitted only now, when the docking manager has given
    // the view its size.
    if (auto* view = dynamic_cast<GraphView*>(panel))
        view->zoom_extents();
}

void app_manager_t::put_into_frame(wxWindow* frame, wxWindow* panel)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 and wxEXPAND let the panel fill the frame in both directions. The frame owns
    // the sizer from SetSizer on, and Layout gives the panel its size at once, without waiting for
    // a size event.
    sizer->Add(panel, 1, wxEXPAND, 0);
    frame->SetSizer(sizer);
    frame->Layout();
}

void app_manager_t::new_attribute_editor() { open_panel(pane_kind::attribute_editor); }
void app_manager_t::new_graph_view() { open_panel(pane_kind::graph_view); }
void app_manager_t::new_render_view() { open_panel(pane_kind::render_view); }
void app_manager_t::new_library_view() { open_panel(pane_kind::library); }
void app_manager_t::new_outliner() { open_panel(pane_kind::outliner); }
void app_manager_t::new_browser() { open_panel(pane_kind::browser); }
void app_manager_t::show_getting_started() { open_panel(pane_kind::getting_started); }

// Here the namespace is essential: the free function has the same name and also takes no
// arguments, so without the prefix the method would call itself without end. The same holds for
// the two below.
AuiDockArt* app_manager_t::new_aui_dock_art() { return dorevezuvi::new_aui_dock_art(); }
AuiToolBarArt* app_manager_t::new_aui_tool_bar_art() { return dorevezuvi::new_aui_tool_bar_art(); }
AuiTabArt* app_manager_t::new_aui_tab_art() { return dorevezuvi::new_aui_tab_art(); }

} // namespace dorevezuvi
