// The render view panel's generated layout: a tool bar of twenty tools, the notebook of render tabs and
// the status strip, in one column. Tool clicks and two notebook events reach virtual handlers that only
// skip the event; the render view panel overrides them.
#pragma once

#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/panel.h>

namespace dorevezuvi {

class RenderViewGUI : public wxPanel {
public:
    RenderViewGUI(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                  const wxSize& size = wxSize(644, 206), long style = wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    ~RenderViewGUI() override;

protected:
    wxAuiToolBar* m_toolBar;
    wxAuiNotebook* m_notebook;
    wxPanel* m_statusPanel;

    virtual void OnNewTab(wxCommandEvent& event) { event.Skip(); }
    virtual void OnResume(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPause(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveImage(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChooseRenderer(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChangeRenderMode(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChangeResolution(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFitViewport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChangeCamera(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOutput(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleRedChannel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleGreenChannel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleBlueChannel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleAlphaChannel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleRotationMode(wxCommandEvent& event) { event.Skip(); }
    virtual void OnTogglePanMode(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleZoomMode(wxCommandEvent& event) { event.Skip(); }
    virtual void OnZoomExtents(wxCommandEvent& event) { event.Skip(); }
    virtual void OnZoomExtentsSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNotebookPageChanged(wxAuiNotebookEvent& event) { event.Skip(); }
    virtual void OnNotebookPageClose(wxAuiNotebookEvent& event) { event.Skip(); }

private:
    void bind_handlers(bool bind);
};

} // namespace dorevezuvi
