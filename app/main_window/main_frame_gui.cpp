// The main window layout.
#include "app/main_window/main_frame_gui.h"

#include <wx/intl.h>
#include <wx/settings.h>

#include "app/main_window/binding.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"

namespace dorevezuvi {
namespace {

namespace ids = window_ids;

// One item of a menu: its id, label, accelerator and help; an id of 0 is a separator, and the "Recent
// Files" row stands for the submenu.
struct menu_row_t {
    // Only real commands carry an id of their own here; the two marker values are caught by
    // fill_menu before a menu item with an id is made.
    int id;
    const char* label;
    // An empty string, not null, means no accelerator: fill_menu reads the first character of this
    // field and of `help` without a null check.
    const char* accelerator;
    const char* help;
};

constexpr int separator = 0;
// Selects the submenu branch of fill_menu; the item made there gets wxID_ANY, so this value is not
// passed on from the table.
constexpr int recent_files = -1;

// The order is the order on screen, and the test finds the Recent Files submenu by its position,
// 7, counting separators from 0.
const menu_row_t file_rows[] = {
    {ids::new_project, "New", "Ctrl+N", "Create a new project"},
    {ids::open, "Open", "Ctrl+O", "Open an existing project"},
    {ids::save, "Save", "Ctrl+S", "Save this project"},
    {ids::save_as, "Save As...", "", ""},
    {separator, "", "", ""},
    {ids::import_model, "Import", "", ""},
    {separator, "", "", ""},
    {recent_files, "Recent Files", "", ""},
    {separator, "", "", ""},
    {ids::exit, "Exit", "", ""},
};
const menu_row_t edit_rows[] = {
    {ids::undo, "Undo", "Ctrl+Z", "Undo last action"},
    {ids::redo, "Redo", "Ctrl+Y", "Redo last action"},
    {separator, "", "", ""},
    {ids::hide, "Hide", "Ctrl+H", "Hide selected"},
    {ids::unhide_all, "Unhide All", "Ctrl+Shift+H", "Unhide all hidden"},
    {separator, "", "", ""},
    {ids::parent_selected, "Parent", "P", "Parent Selected"},
    {separator, "", "", ""},
    {ids::preferences, "Preferences", "", ""},
};
const menu_row_t select_rows[] = {
    {ids::select_none, "None", "", "Select None"},
    {separator, "", "", ""},
    {ids::select_geometry, "Geometry", "G", "Select geometry node"},
    {ids::select_instance, "Instance", "I", "Select instance node"},
    {ids::select_transform, "Transform", "T", "Select transform node"},
    {separator, "", "", ""},
    {ids::select_parent, "Parent", "Up", "Select parent transform"},
    {ids::select_child, "Child", "Down", "Select child transform"},
};
// bind_handlers connects the first three ids only. A row added here does nothing until some class
// binds its id.
const menu_row_t window_rows[] = {
    {ids::new_attribute_editor, "New Attribute Editor", "", ""},
    {ids::new_graph_view, "New Graph View", "", ""},
    {ids::new_render_view, "New Render View", "", ""},
    {ids::new_library_view, "New Library View", "", ""},
    {ids::new_outliner, "New Outliner", "", ""},
    {ids::new_browser, "New Browser", "", ""},
};
const menu_row_t help_rows[] = {
    {ids::view_help, "View Help", "", ""},
    {ids::getting_started, "Getting Started", "", ""},
    {ids::tutorial_videos, "Tutorial Videos", "", ""},
    {ids::forums, "Forums", "", ""},
    {separator, "", "", ""},
    {ids::download_addons, "Download Addons", "", ""},
    {separator, "", "", ""},
    {ids::report_bug, "Report a bug/request a feature", "", ""},
    {separator, "", "", ""},
    {ids::about, "About Quorvel RT...", "", ""},
};

// The ids are those of the menu rows, so a tool and its menu item end in the same handler. The
// last field puts a separator after the tool: Save, New Render View, Redo and Tutorial Videos each
// close a group.
const tool_row_t tools[] = {
    {ids::new_project, "New", "icons/DorevezUviNew24Minimal.png", wxITEM_NORMAL, "New", "", false},
    {ids::open, "Open", "icons/DorevezUviOpen24Minimal.png", wxITEM_NORMAL, "Open", "", false},
    {ids::save, "Save", "icons/DorevezUviSave24Minimal.png", wxITEM_NORMAL, "Save", "", true},
    {ids::new_attribute_editor, "NewAttributeEditor", "icons/DorevezUviNewAttributeEditor24Minimal.png", wxITEM_NORMAL,
     "New Attribute Editor", "", false},
    {ids::new_graph_view, "NewGraphView", "icons/DorevezUviNewGraphView24Minimal.png", wxITEM_NORMAL, "New Graph View", "", false},
    {ids::new_render_view, "NewRenderView", "icons/DorevezUviNewRenderView24Minimal.png", wxITEM_NORMAL, "New Render View", "", true},
    {ids::undo, "Undo", "icons/undo24.png", wxITEM_NORMAL, "Undo last action", "", false},
    {ids::redo, "Redo", "icons/redo24.png", wxITEM_NORMAL, "Redo last action", "", true},
    {ids::tutorial_videos, "Tutorial Videos", "icons/tutorialVideos24.png", wxITEM_NORMAL, "Show tutorial videos", "", true},
};

// Appends the rows to `menu` in table order and returns the same menu, so a call can be nested in
// an assignment. `recent` is written only when the table has a Recent Files row and is otherwise
// left as it was.
template <std::size_t N>
wxMenu* fill_menu(wxMenu* menu, const menu_row_t (&rows)[N], wxMenu*& recent)
{
    for (const menu_row_t& row : rows) {
        if (row.id == separator) {
            menu->AppendSeparator();
        } else if (row.id == recent_files) {
            // The submenu starts empty and belongs to the menu item made next; `recent` is a
            // borrowed pointer that dies with that item.
            recent = new wxMenu;
            menu->Append(new wxMenuItem(menu, wxID_ANY, wxGetTranslation(row.label), wxEmptyString, wxITEM_NORMAL, recent));
        } else {
            // the accelerator after a tab, untranslated
            wxString label = wxGetTranslation(row.label);
            // "New" with "Ctrl+N" becomes "New\tCtrl+N", from which wxWidgets reads the shortcut.
            // The tab is wrapped in a wxString because two plain character pointers cannot be
            // added.
            if (*row.accelerator)
                label += wxString("\t") + row.accelerator;
            menu->Append(new wxMenuItem(menu, row.id, label, *row.help ? wxGetTranslation(row.help) : wxString(), wxITEM_NORMAL));
        }
    }
    return menu;
}

using command_handler_t = void (MainFrameGUI::*)(wxCommandEvent&);
using mouse_handler_t = void (MainFrameGUI::*)(wxMouseEvent&);

} // namespace

// The docking manager starts with no window, since the frame is still under construction, and is
// handed this frame in the body before any pane is added.
MainFrameGUI::MainFrameGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                           long style)
    : wxFrame(parent, id, title, position, size, style, "frame"), m_mgr(nullptr, wxAUI_MGR_DEFAULT)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_mgr.SetManagedWindow(this);

    m_menubar = new wxMenuBar(0);
    m_recentFilesMenu = nullptr;
    // Receives nothing: the four tables passed with it have no Recent Files row, but fill_menu
    // needs a reference to bind to.
    wxMenu* none = nullptr;
    m_fileMenu = fill_menu(new wxMenu, file_rows, m_recentFilesMenu);
    m_menubar->Append(m_fileMenu, wxGetTranslation("File"));
    m_editMenu = fill_menu(new wxMenu, edit_rows, none);
    m_menubar->Append(m_editMenu, wxGetTranslation("Edit"));
    m_selectMenu = fill_menu(new wxMenu, select_rows, none);
    m_menubar->Append(m_selectMenu, wxGetTranslation("Select"));
    m_windowMenu = fill_menu(new wxMenu, window_rows, none);
    m_menubar->Append(m_windowMenu, wxGetTranslation("Window"));
    m_helpMenu = fill_menu(new wxMenu, help_rows, none);
    m_menubar->Append(m_helpMenu, wxGetTranslation("Help"));
    SetMenuBar(m_menubar);

    m_toolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    m_toolBar->SetToolPacking(4);
    add_tools(*m_toolBar, tools);
    // Lays out the tools added so far; it has to follow add_tools and come before the bar is
    // docked, so that the pane gets the bar's real size.
    m_toolBar->Realize();
    // Fixes the bar in the first row at the top: no caption, close button or border, and it can be
    // neither moved nor floated.
    m_mgr.AddPane(m_toolBar, wxAuiPaneInfo()
                                 .Top()
                                 .CaptionVisible(false)
                                 .CloseButton(false)
                                 .PaneBorder(false)
                                 .Movable(false)
                                 .Dock()
                                 .Resizable()
                                 .FloatingSize(wxDefaultSize)
                                 .Floatable(false)
                                 .Layer(0)
                                 .Row(0));
    // AddPane only records the pane; this call does the layout and shows it.
    m_mgr.Update();
    Centre(wxBOTH);
    // The bound pointers name virtual members, so an override in a derived class is the one called
    // once events arrive.
    bind_handlers(true);
}

// Undoes the constructor while the frame still exists: the manager has put itself among the
// window's event handlers and must be taken out with UnInit before the wxFrame base is destroyed.
MainFrameGUI::~MainFrameGUI()
{
    bind_handlers(false);
    m_mgr.UnInit();
}

// Binds or unbinds from the same two tables, so the destructor removes exactly what the
// constructor connected. Mouse handlers take any id; each command handler is tied to one.
void MainFrameGUI::bind_handlers(bool bind)
{
    static const std::pair<const wxEventTypeTag<wxMouseEvent>*, mouse_handler_t> mouse[] = {
        {&wxEVT_LEFT_DOWN, &MainFrameGUI::OnLeftDown},
        {&wxEVT_LEFT_UP, &MainFrameGUI::OnLeftUp},
        {&wxEVT_MOTION, &MainFrameGUI::OnMotion},
    };
    static const std::pair<int, command_handler_t> commands[] = {
        {ids::new_attribute_editor, &MainFrameGUI::OnNewAttributeEditor},
        {ids::new_graph_view, &MainFrameGUI::OnNewGraphView},
        {ids::new_render_view, &MainFrameGUI::OnNewRenderView},
    };
    for (const auto& [type, handler] : mouse)
        bind_handler(*this, bind, *type, handler, this);
    for (const auto& [id, handler] : commands)
        bind_handler(*this, bind, wxEVT_MENU, handler, this, id);
}

} // namespace dorevezuvi
