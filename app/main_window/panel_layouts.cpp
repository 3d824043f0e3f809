// The five panel layouts.
#include "app/main_window/panel_layouts.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/main_window/binding.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"

namespace dorevezuvi {
namespace {

namespace ids = window_ids;

// Builds the fixed part of five dockable panels: tables of tool rows feed a tool bar, which goes
// on top of a vertical sizer, with a notebook below it in the browser. Each constructor with a
// tool bar fills it first and lets column_with realize it afterwards. The panels that have
// handlers bind them as the constructor's last step and unbind the same set in the destructor,
// through one bind_handlers that takes the direction as a flag.
const tool_row_t library_tools[] = {
    {ids::new_user_library, "NewUserLibrary", "icons/DorevezUviNewUserLibrary16Minimal.png", wxITEM_NORMAL, "New User Library", "", false},
    {ids::new_library_folder, "NewLibraryFolder", "icons/DorevezUviNewLibraryFolder16Minimal.png", wxITEM_NORMAL, "New Folder", "", false},
    {ids::delete_library_folder, "DeleteLibraryFolder", "icons/DorevezUviDeleteLibraryFolder16Minimal.png", wxITEM_NORMAL,
     "Delete Folder", "", true},
    {ids::library_share, "LibraryShare", "icons/DorevezUviLibraryShare16Minimal.png", wxITEM_NORMAL, "Share", "", true},
};
const tool_row_t lock_and_expand_tools[] = {
    {ids::attribute_lock_view, "LockView", "icons/DorevezUviLockView16Minimal.png", wxITEM_CHECK, "Lock View", "", false},
    {ids::auto_expand, "AutoExpand", "icons/DorevezUviAutoExpand16Minimal.png", wxITEM_CHECK, "Auto Expand", "", false},
};
// Shared by the outliner and the attribute editor: a row added here appears in both bars and needs
// a binding in both bind_handlers.
const tool_row_t outline_tools[] = {
    {ids::collapse_all, "CollapseAll", "icons/DorevezUviOutlinerCollapseAll16Minimal.png", wxITEM_NORMAL, "Collapse All", "", true},
    {ids::filter_items, "FilterItems", "icons/DorevezUviOutlinerFilterItems16Minimal.png", wxITEM_NORMAL, "Filter Items", "", false},
};
// The ids count up from icon_size_0 because BrowserGUI::bind_handlers binds them as a range ending
// at icon_size_4. A size whose id falls outside that range would show a button without a handler.
const tool_row_t icon_size_tools[] = {
    {ids::icon_size_0, "tool", "icons/DorevezUviIconSize0.png", wxITEM_CHECK, "Show extra small icons", "", false},
    {ids::icon_size_0 + 1, "tool", "icons/DorevezUviIconSize1.png", wxITEM_CHECK, "Show small icons", "", false},
    {ids::icon_size_0 + 2, "tool", "icons/DorevezUviIconSize2.png", wxITEM_CHECK, "Show medium icons", "", false},
    {ids::icon_size_0 + 3, "tool", "icons/DorevezUviIconSize3.png", wxITEM_CHECK, "Show large icons", "", false},
    {ids::icon_size_4, "tool", "icons/DorevezUviIconSize4.png", wxITEM_CHECK, "Show extra large icons", "", true},
};

// A panel's tool bar: horizontal layout, the given packing, and where asked the system window colour for
// its text and ground.
wxAuiToolBar* make_tool_bar(wxWindow* panel, int packing, bool window_colours)
{
    // The panel is the bar's parent and destroys it, so no destructor here deletes it.
    auto* bar = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_HORZ_LAYOUT);
    bar->SetToolPacking(packing);
    if (window_colours) {
        bar->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        bar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    }
    return bar;
}

// The name filter: the field between its two rounded ends, each added to the bar as a control.
void add_filter_group(wxAuiToolBar* bar, wxStaticBitmap*& left, CustomCaretTextCtrl*& field, wxStaticBitmap*& right)
{
    // The three pointers are references to the panel's own members, set here so that derived
    // panels can reach the controls. The bar is the parent of all three and owns them.
    left = new wxStaticBitmap(bar, wxID_ANY, load_icon("icons/DorevezUviFilterLeft.png"), wxDefaultPosition, wxDefaultSize, 0,
                              "staticBitmap");
    bar->AddControl(left, wxEmptyString);
    field = new CustomCaretTextCtrl(bar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(120, 20), wxBORDER_NONE,
                                    wxDefaultValidator, "text");
    field->SetToolTip(wxGetTranslation("Filter items by name"));
    field->SetHelpText(wxGetTranslation("Filter items by name"));
    bar->AddControl(field, wxEmptyString);
    right = new wxStaticBitmap(bar, wxID_ANY, load_icon("icons/DorevezUviFilterRight.png"), wxDefaultPosition, wxDefaultSize, 0,
                               "staticBitmap");
    bar->AddControl(right, wxEmptyString);
}

// The panel's column: the tool bar on top, with the layout's border.
wxBoxSizer* column_with(wxWindow* panel, wxAuiToolBar* bar, int border)
{
    // Realize lays out what the bar holds at this moment, so callers add every tool and control
    // before they call column_with. A tool added later needs another Realize to get its place.
    bar->Realize();
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 keeps the bar at its own height while wxEXPAND stretches it across the panel,
    // which leaves the remaining height to whatever is added to the column next.
    column->Add(bar, 0, wxEXPAND, border);
    return column;
}

} // namespace

HtmlPanelGUI::HtmlPanelGUI(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_htmlWindow = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow");
    // The view takes the whole panel less 2 pixels on each side: a panel of 300 by 200 leaves it
    // 296 by 196.
    column->Add(m_htmlWindow, 1, wxEXPAND | wxALL, 2);
    SetSizer(column, true);
    Layout();
}

LibraryPanelGUI::LibraryPanelGUI(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style)
{
    SetBackgroundColour(wxColour(20, 20, 20));
    m_toolBar = make_tool_bar(this, 4, true);
    add_tools(*m_toolBar, library_tools);
    SetSizer(column_with(this, m_toolBar, 2), true);
    Layout();
}

OutlinerGUI::OutlinerGUI(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style)
{
    m_toolBar = make_tool_bar(this, 0, true);
    add_tools(*m_toolBar, outline_tools);
    add_filter_group(m_toolBar, m_filterLeft, m_filterText, m_filterRight);
    SetSizer(column_with(this, m_toolBar, 2), true);
    Layout();
    bind_handlers(true);
}

// The derived panel's part is already gone when this runs, while the child windows still exist, as
// the base class destroys them later.
OutlinerGUI::~OutlinerGUI() { bind_handlers(false); }

void OutlinerGUI::bind_handlers(bool bind)
{
    // Tool events are command events and travel from the bar up to its parent, so binding on the
    // panel is enough. The pointers name virtual methods, so a derived panel's override is what
    // runs.
    bind_handler(*this, bind, wxEVT_TOOL, &OutlinerGUI::OnCollapseAll, this, ids::collapse_all);
    bind_handler(*this, bind, wxEVT_TOOL, &OutlinerGUI::OnFilterItems, this, ids::filter_items);
}

AttributeEditor2GUI::AttributeEditor2GUI(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                         long style)
    : wxPanel(parent, id, position, size, style)
{
    m_toolBar = make_tool_bar(this, 0, true);
    // The order of these calls is the order in the bar: lock and expand, then collapse and filter,
    // then the name field.
    add_tools(*m_toolBar, lock_and_expand_tools);
    add_tools(*m_toolBar, outline_tools);
    add_filter_group(m_toolBar, m_filterLeft, m_filterText, m_filterRight);
    SetSizer(column_with(this, m_toolBar, 2), true);
    Layout();
    bind_handlers(true);
}

AttributeEditor2GUI::~AttributeEditor2GUI() { bind_handlers(false); }

void AttributeEditor2GUI::bind_handlers(bool bind)
{
    bind_handler(*this, bind, wxEVT_TOOL, &AttributeEditor2GUI::OnLockView, this, ids::attribute_lock_view);
    bind_handler(*this, bind, wxEVT_TOOL, &AttributeEditor2GUI::OnAutoExpand, this, ids::auto_expand);
    bind_handler(*this, bind, wxEVT_TOOL, &AttributeEditor2GUI::OnCollapseAll, this, ids::collapse_all);
    bind_handler(*this, bind, wxEVT_TOOL, &AttributeEditor2GUI::OnFilterItems, this, ids::filter_items);
}

BrowserGUI::BrowserGUI(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style)
{
    // Unlike the other bars this one keeps the tool bar's own colours, and its name field comes
    // before the tools.
    m_toolBar = make_tool_bar(this, 0, false);
    add_filter_group(m_toolBar, m_filterLeft, m_filterText, m_filterRight);
    m_toolBar->AddSeparator();
    add_tools(*m_toolBar, icon_size_tools);
    wxBoxSizer* column = column_with(this, m_toolBar, 5);
    // Tabs can be dragged to another place or split off beside each other; no close button style
    // is set.
    m_notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxBORDER_NONE);
    column->Add(m_notebook, 1, wxEXPAND, 5);
    SetSizer(column, true);
    Layout();
    // Has to follow the creation of m_notebook, which bind_handlers dereferences.
    bind_handlers(true);
}

BrowserGUI::~BrowserGUI() { bind_handlers(false); }

void BrowserGUI::bind_handlers(bool bind)
{
    // The end is inclusive, so the largest size is bound too; one handler serves them all and
    // tells them apart by the event's id.
    for (int id = ids::icon_size_0; id <= ids::icon_size_4; ++id)
        bind_handler(*this, bind, wxEVT_TOOL, &BrowserGUI::OnIconSize, this, id);
    // Bound on the notebook, not the panel, so the notebook has to be alive when the destructor
    // unbinds.
    bind_handler(*m_notebook, bind, wxEVT_AUINOTEBOOK_PAGE_CHANGED, &BrowserGUI::OnNotebookPageChanged, this);
}

} // namespace dorevezuvi
