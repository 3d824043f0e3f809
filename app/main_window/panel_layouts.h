// The generated layouts of five dockable panels: an HTML view; the library's tool bar; the outliner's and
// the attribute editor's tool bars with a name filter; the browser's filter and icon-size tools above a
// notebook. Tool clicks and the browser's page change reach virtual handlers that only skip the event;
// the panels derive from these layouts and add their content.
#pragma once

#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/html/htmlwin.h>
#include <wx/panel.h>
#include <wx/statbmp.h>

#include "app/main_window/custom_caret_text_ctrl.h"

namespace dorevezuvi {

class HtmlPanelGUI : public wxPanel {
public:
    HtmlPanelGUI(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxCLIP_CHILDREN);

protected:
    wxHtmlWindow* m_htmlWindow;
};

// The library panel binds its four tools itself.
class LibraryPanelGUI : public wxPanel {
public:
    LibraryPanelGUI(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxSize(500, 400), long style = wxTAB_TRAVERSAL | wxCLIP_CHILDREN);

protected:
    wxAuiToolBar* m_toolBar;
};

class OutlinerGUI : public wxPanel {
public:
    OutlinerGUI(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxSize(500, 337), long style = wxTAB_TRAVERSAL);
    ~OutlinerGUI() override;

protected:
    wxAuiToolBar* m_toolBar;
    wxStaticBitmap* m_filterLeft;
    CustomCaretTextCtrl* m_filterText;
    wxStaticBitmap* m_filterRight;

    virtual void OnCollapseAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFilterItems(wxCommandEvent& event) { event.Skip(); }

private:
    void bind_handlers(bool bind);
};

class AttributeEditor2GUI : public wxPanel {
public:
    AttributeEditor2GUI(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxSize(500, 337), long style = wxTAB_TRAVERSAL);
    ~AttributeEditor2GUI() override;

protected:
    wxAuiToolBar* m_toolBar;
    wxStaticBitmap* m_filterLeft;
    CustomCaretTextCtrl* m_filterText;
    wxStaticBitmap* m_filterRight;

    virtual void OnLockView(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAutoExpand(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCollapseAll(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFilterItems(wxCommandEvent& event) { event.Skip(); }

private:
    void bind_handlers(bool bind);
};

class BrowserGUI : public wxPanel {
public:
    BrowserGUI(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxSize(500, 300), long style = wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE);
    ~BrowserGUI() override;

protected:
    wxAuiToolBar* m_toolBar;
    wxStaticBitmap* m_filterLeft;
    CustomCaretTextCtrl* m_filterText;
    wxStaticBitmap* m_filterRight;
    wxAuiNotebook* m_notebook;

    // every icon-size tool; the event carries the clicked tool's id
    virtual void OnIconSize(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNotebookPageChanged(wxAuiNotebookEvent& event) { event.Skip(); }

private:
    void bind_handlers(bool bind);
};

} // namespace dorevezuvi
