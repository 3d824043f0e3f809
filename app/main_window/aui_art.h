// The application's dark look over the toolkit's docking frame, tool bars, notebook tabs and three
// primitives of its native renderer. Each class keeps the toolkit's default for everything it does not
// draw itself (layout, metrics, hit tests, built-in button bitmaps).
#pragma once

#include <wx/aui/aui.h>
#include <wx/bitmap.h>
#include <wx/renderer.h>

namespace dorevezuvi {

// The renderer the application's traits hand to the toolkit: tree expanders from two icon files, flat
// splitter sashes and flat selected rows.
class AuiArtRenderer : public wxDelegateRendererNative {
public:
    AuiArtRenderer();
    ~AuiArtRenderer() override;

    void DrawTreeItemButton(wxWindow* window, wxDC& dc, const wxRect& rect, int flags = 0) override;
    void DrawSplitterSash(wxWindow* window, wxDC& dc, const wxSize& size, wxCoord position, wxOrientation orientation,
                          int flags = 0) override;
    void DrawItemSelectionRect(wxWindow* window, wxDC& dc, const wxRect& rect, int flags = 0) override;

private:
    wxBitmap collapsed_;
    wxBitmap expanded_;
};

// The main window's docking art: flat (33, 33, 33) captions, (70, 70, 70) sashes, hover squares and a
// drawn cross on pane buttons.
class AuiDockArt : public wxAuiDefaultDockArt {
public:
    AuiDockArt();
    ~AuiDockArt() override;

    void DrawSash(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) override;
    void DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) override;
    void DrawPaneButton(wxDC& dc, wxWindow* window, int button, int state, const wxRect& rect, wxAuiPaneInfo& pane) override;
};

// Every tool bar's art: a (70, 70, 70) ground with a darker outline, rounded highlights, thin separators.
class AuiToolBarArt : public wxAuiDefaultToolBarArt {
public:
    AuiToolBarArt();
    ~AuiToolBarArt() override;

    void DrawBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;
    void DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;
    void DrawSeparator(wxDC& dc, wxWindow* window, const wxRect& rect) override;
};

// The notebooks' tab art: grey tabs with cut corners on a (70, 70, 70) strip and a drawn close cross.
class AuiTabArt : public wxAuiSimpleTabArt {
public:
    AuiTabArt();

    wxAuiTabArt* Clone() override;
    void DrawBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;
    void DrawTab(wxDC& dc, wxWindow* window, const wxAuiNotebookPage& page, const wxRect& in_rect, int close_button_state,
                 wxRect* out_tab_rect, wxRect* out_button_rect, int* x_extent) override;
};

// The factories the controller offers; whoever installs the art owns it.
AuiDockArt* new_aui_dock_art();
AuiToolBarArt* new_aui_tool_bar_art();
AuiTabArt* new_aui_tab_art();

} // namespace dorevezuvi
