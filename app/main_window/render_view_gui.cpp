// The render view layout.
#include "app/main_window/render_view_gui.h"

#include <wx/sizer.h>

#include "app/main_window/binding.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"

namespace dorevezuvi {
namespace {

namespace ids = window_ids;

// Builds the render view panel's column of tool bar, notebook and status strip and connects their
// events. The table below feeds add_tools, which makes one tool per row in this order, so the
// rows' order is the order on screen, while the ids tie a tool to its handler. The constructor
// creates the windows first and calls bind_handlers last, since binding needs the notebook; the
// destructor calls it again to undo the same bindings. The handlers are virtual members bound by
// pointer, so a click reaches the derived panel's override.
const tool_row_t tools[] = {
    {ids::lock_view, "Lock View", "icons/DorevezUviLockView16Minimal.png", wxITEM_CHECK, "Lock View", "Lock View", true},
    {ids::new_tab, "New Tab", "icons/DorevezUviNewTab16Minimal.png", wxITEM_NORMAL, "New Tab", "New Tab", true},
    {ids::resume, "Resume", "icons/DorevezUviResumeRendering16Minimal.png", wxITEM_CHECK, "Resume rendering", "", false},
    {ids::pause, "Pause", "icons/DorevezUviPauseRendering16Minimal.png", wxITEM_CHECK, "Pause rendering", "", true},
    {ids::save_image, "SaveImage", "icons/DorevezUviSaveImage16Minimal.png", wxITEM_NORMAL, "Save Image", "", true},
    {ids::choose_renderer, "tool", "icons/DorevezUviChooseRenderer16Minimal.png", wxITEM_NORMAL, "Renderer...", "Renderer...", false},
    {ids::change_render_mode, "Change Render Mode", "icons/DorevezUviChangeRenderMode16Minimal.png", wxITEM_NORMAL,
     "Change Render Mode", "Change Render Mode", false},
    {ids::change_resolution, "Change Resolution", "icons/DorevezUviChangeRes16Minimal.png", wxITEM_NORMAL,
     "Change Resolution", "Change Resolution", false},
    {ids::fit_viewport, "Fit viewport", "icons/DorevezUviFitViewport16Minimal.png", wxITEM_CHECK, "Fit viewport", "Fit viewport", false},
    {ids::change_camera, "Camera...", "icons/DorevezUviChangeCamera16Minimal.png", wxITEM_NORMAL, "Camera...", "Camera...", true},
    {ids::output, "Output...", "icons/DorevezUviOutput16Minimal.png", wxITEM_NORMAL, "Output...", "Output...", false},
    {ids::red_channel, "Toggle Red Channel", "icons/DorevezUviRedChannel16Minimal.png", wxITEM_CHECK, "Toggle Red Channel",
     "Toggle Red Channel", false},
    {ids::green_channel, "Toggle Green Channel", "icons/DorevezUviGreenChannel16Minimal.png", wxITEM_CHECK,
     "Toggle Green Channel", "Toggle Green Channel", false},
    {ids::blue_channel, "Toggle Blue Channel", "icons/DorevezUviBlueChannel16Minimal.png", wxITEM_CHECK, "Toggle Blue Channel",
     "Toggle Blue Channel", false},
    {ids::alpha_channel, "Toggle Alpha Channel", "icons/DorevezUviAlphaChannel16Minimal.png", wxITEM_CHECK,
     "Toggle Alpha Channel", "Toggle Alpha Channel", true},
    {ids::rotation_mode, "tool", "icons/DorevezUviRotateView16.png", wxITEM_CHECK, "Toggle rotation mode", "Toggle rotation mode", false},
    {ids::pan_mode, "tool", "icons/DorevezUviPan16.png", wxITEM_CHECK, "Toggle pan mode", "Toggle pan mode", false},
    {ids::zoom_mode, "tool", "icons/DorevezUviZoom16.png", wxITEM_CHECK, "Toggle zoom mode", "Toggle zoom mode", true},
    {ids::zoom_extents, "Zoom Extents", "icons/DorevezUviZoomExtents16.png", wxITEM_NORMAL, "Zoom Extents", "Zoom Extents", false},
    {ids::zoom_extents_selected, "Zoom Extents Selected", "icons/DorevezUviZoomExtentsSelected16.png", wxITEM_NORMAL,
     "Zoom Extents Selected", "Zoom Extents Selected", false},
};

using tool_handler_t = void (RenderViewGUI::*)(wxCommandEvent&);

} // namespace

// The three child windows belong to this panel, which destroys them with itself; the sizer only
// places them.
RenderViewGUI::RenderViewGUI(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style)
{
    SetBackgroundColour(wxColour(20, 20, 20));
    auto* column = new wxBoxSizer(wxVERTICAL);

    // the tools that a narrow view has no room for stay at hand behind the overflow button
    m_toolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_OVERFLOW);
    // The packing and the tools have to be in place before Realize, which works out the bar's
    // layout from them.
    m_toolBar->SetToolPacking(4);
    add_tools(*m_toolBar, tools);
    m_toolBar->Realize();
    // Proportion 0 keeps the bar at its own height, and wxEXPAND stretches it across the panel.
    column->Add(m_toolBar, 0, wxEXPAND, 0);

    m_notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_CLOSE_ON_ACTIVE_TAB |
                                       wxBORDER_NONE | wxCLIP_CHILDREN);
    // Only the notebook has a proportion above 0, so it takes the height the other two leave: with
    // a client height of 206 and a bar of 30 it gets 206 - 30 - 16 = 160. The border of 5 adds
    // nothing, as no side flag such as wxALL is given.
    column->Add(m_notebook, 1, wxEXPAND, 5);

    m_statusPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 16), wxTAB_TRAVERSAL, "panel");
    column->Add(m_statusPanel, 0, wxEXPAND, 1);

    // The panel owns the sizer from here on; true deletes a sizer set earlier.
    SetSizer(column, true);
    Layout();
    bind_handlers(true);
}

// The notebook still exists at this point, because wxWidgets destroys child windows in the base
// class destructor, after this body.
RenderViewGUI::~RenderViewGUI() { bind_handlers(false); }

// One routine serves both directions, so that each unbind names the same event, handler, sink and
// id as its bind.
void RenderViewGUI::bind_handlers(bool bind)
{
    // tools 1032 to 1050 in order; the lock tool only keeps its state
    static const tool_handler_t handlers[] = {
        &RenderViewGUI::OnNewTab,           &RenderViewGUI::OnResume,
        &RenderViewGUI::OnPause,            &RenderViewGUI::OnSaveImage,
        &RenderViewGUI::OnChooseRenderer,   &RenderViewGUI::OnChangeRenderMode,
        &RenderViewGUI::OnChangeResolution, &RenderViewGUI::OnFitViewport,
        &RenderViewGUI::OnChangeCamera,     &RenderViewGUI::OnOutput,
        &RenderViewGUI::OnToggleRedChannel, &RenderViewGUI::OnToggleGreenChannel,
        &RenderViewGUI::OnToggleBlueChannel, &RenderViewGUI::OnToggleAlphaChannel,
        &RenderViewGUI::OnToggleRotationMode, &RenderViewGUI::OnTogglePanMode,
        &RenderViewGUI::OnToggleZoomMode,   &RenderViewGUI::OnZoomExtents,
        &RenderViewGUI::OnZoomExtentsSelected,
    };
    // 1050 - 1032 + 1 = 19 entries. This catches a missing or extra handler but not two in the
    // wrong order.
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == window_ids::zoom_extents_selected - window_ids::new_tab + 1);
    // Entry i serves id new_tab + i: entry 3 is OnSaveImage for id 1035. Tool events are command
    // events and travel up from the bar, so they are bound on the panel and told apart by id.
    for (int i = 0; i < int(sizeof(handlers) / sizeof(handlers[0])); ++i)
        bind_handler(*this, bind, wxEVT_TOOL, handlers[i], this, window_ids::new_tab + i);
    bind_handler(*m_notebook, bind, wxEVT_AUINOTEBOOK_PAGE_CHANGED, &RenderViewGUI::OnNotebookPageChanged, this);
    bind_handler(*m_notebook, bind, wxEVT_AUINOTEBOOK_PAGE_CLOSE, &RenderViewGUI::OnNotebookPageClose, this);
}

} // namespace dorevezuvi
