// The docking, tool bar and tab art and the application's native renderer.
#include "app/main_window/aui_art.h"

#include <memory>

#include <wx/dcmirror.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/window.h>

#include "app/main_window/caption_shortening.h"

namespace dorevezuvi {
namespace {

const wxColour sash_grey(70, 70, 70);
const wxColour highlight_grey(120, 120, 120);
constexpr double corner_radius = 1.5;

// An anti-aliased context over the device context, or none, in which case the caller draws the same
// shapes on the device context itself.
std::unique_ptr<wxGraphicsContext> graphics_for(wxDC& dc)
{
    return std::unique_ptr<wxGraphicsContext>(wxGraphicsContext::CreateFromUnknownDC(dc));
}

// A rounded square filled with `colour` and no outline.
void fill_rounded(wxDC& dc, wxGraphicsContext* gc, const wxRect& rect, const wxColour& colour)
{
    if (gc) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(colour));
        gc->DrawRoundedRectangle(rect.x, rect.y, rect.width, rect.height, corner_radius);
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRoundedRectangle(rect, corner_radius);
    }
}

void white_line(wxDC& dc, wxGraphicsContext* gc, int x0, int y0, int x1, int y1)
{
    if (gc) {
        gc->SetPen(*wxWHITE_PEN);
        gc->StrokeLine(x0, y0, x1, y1);
    } else {
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(x0, y0, x1, y1);
    }
}

wxBitmap bitmap_for(const wxBitmapBundle& bundle, wxWindow* window)
{
    if (!bundle.IsOk())
        return wxBitmap();
    return window ? bundle.GetBitmapFor(window) : bundle.GetBitmap(bundle.GetDefaultSize());
}

} // namespace

// --- the renderer

AuiArtRenderer::AuiArtRenderer() : wxDelegateRendererNative(wxRendererNative::GetDefault())
{
    wxLogNull quiet; // a missing icon leaves its bitmap invalid, and nothing is drawn for it
    collapsed_.LoadFile("icons/NodePanelArrowRight.png", wxBITMAP_TYPE_PNG);
    expanded_.LoadFile("icons/NodePanelArrowDown.png", wxBITMAP_TYPE_PNG);
}

AuiArtRenderer::~AuiArtRenderer() = default;

void AuiArtRenderer::DrawTreeItemButton(wxWindow*, wxDC& dc, const wxRect& rect, int flags)
{
    const wxBitmap& bitmap = (flags & wxCONTROL_EXPANDED) ? expanded_ : collapsed_;
    // both icons are placed by the expanded one's size
    const wxSize size = expanded_.IsOk() ? expanded_.GetSize() : wxSize(0, 0);
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, rect.x + (rect.width - size.x) / 2, rect.y + (rect.height - size.y) / 2, false);
}

void AuiArtRenderer::DrawSplitterSash(wxWindow*, wxDC& dc, const wxSize& size, wxCoord position, wxOrientation orientation,
                                      int)
{
    wxMirrorDC mirror(dc, orientation != wxVERTICAL);
    mirror.SetPen(*wxTRANSPARENT_PEN);
    mirror.SetBrush(wxBrush(sash_grey));
    mirror.DrawRectangle(position, 0, 4, orientation == wxVERTICAL ? size.y : size.x);
}

void AuiArtRenderer::DrawItemSelectionRect(wxWindow* window, wxDC& dc, const wxRect& rect, int)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(highlight_grey));
    dc.DrawRectangle(rect);
    // corners halfway to the ground behind the row
    wxWindow* ground = window && window->GetParent() ? window->GetParent() : window;
    const wxColour behind = ground ? ground->GetBackgroundColour() : highlight_grey;
    const wxColour corner((behind.Red() + highlight_grey.Red()) / 2, (behind.Green() + highlight_grey.Green()) / 2,
                          (behind.Blue() + highlight_grey.Blue()) / 2);
    dc.SetPen(wxPen(corner));
    dc.DrawPoint(rect.x, rect.y);
    dc.DrawPoint(rect.x, rect.y + rect.height - 1);
    dc.DrawPoint(rect.x + rect.width - 1, rect.y + rect.height - 1);
    dc.DrawPoint(rect.x + rect.width - 1, rect.y);
}

// --- docking art

AuiDockArt::AuiDockArt()
{
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, wxColour(33, 33, 33));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, wxColour(33, 33, 33));
    SetColour(wxAUI_DOCKART_SASH_COLOUR, sash_grey);
    SetColour(wxAUI_DOCKART_BORDER_COLOUR, wxColour(60, 60, 60));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, wxColour(200, 200, 200));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, wxColour(200, 200, 200));
    SetMetric(wxAUI_DOCKART_SASH_SIZE, 4);
    SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, wxAUI_GRADIENT_NONE);
}

AuiDockArt::~AuiDockArt() = default;

void AuiDockArt::DrawSash(wxDC& dc, wxWindow*, int, const wxRect& rect)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(m_sashBrush);
    dc.DrawRectangle(rect);
}

void AuiDockArt::DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane)
{
    wxAuiDefaultDockArt::DrawBorder(dc, window, rect, pane);
}

void AuiDockArt::DrawPaneButton(wxDC& dc, wxWindow* window, int button, int state, const wxRect& rect, wxAuiPaneInfo& pane)
{
    if (!pane.IsOk())
        return;
    const bool active = (pane.state & wxAuiPaneInfo::optionActive) != 0;
    const wxBitmapBundle* bundle = nullptr;
    switch (button) {
    case wxAUI_BUTTON_PIN: bundle = active ? &m_activePinBitmap : &m_inactivePinBitmap; break;
    case wxAUI_BUTTON_MAXIMIZE_RESTORE:
        if (pane.IsMaximized())
            bundle = active ? &m_activeRestoreBitmap : &m_inactiveRestoreBitmap;
        else
            bundle = active ? &m_activeMaximizeBitmap : &m_inactiveMaximizeBitmap;
        break;
    default: bundle = active ? &m_activeCloseBitmap : &m_inactiveCloseBitmap; break;
    }

    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    {
        auto gc = graphics_for(dc);
        if (state == wxAUI_BUTTON_STATE_HOVER || state == wxAUI_BUTTON_STATE_PRESSED)
            fill_rounded(dc, gc.get(), rect, (active ? m_activeCaptionColour : m_inactiveCaptionColour).ChangeLightness(150));
        if (button == wxAUI_BUTTON_CLOSE) {
            white_line(dc, gc.get(), x + 3, y + h - 5, x + w - 4, y + 4);
            white_line(dc, gc.get(), x + 3, y + 4, x + w - 4, y + h - 5);
            return;
        }
    } // the context is flushed before the bitmap goes onto the device context
    const wxBitmap bitmap = bitmap_for(*bundle, window);
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, x + (w - bitmap.GetWidth()) / 2, y + (h - bitmap.GetHeight()) / 2, true);
}

// --- tool bar art

AuiToolBarArt::AuiToolBarArt() { m_highlightColour = highlight_grey; }

AuiToolBarArt::~AuiToolBarArt() = default;

void AuiToolBarArt::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect)
{
    dc.SetBrush(wxBrush(sash_grey));
    dc.SetPen(wxPen(wxColour(50, 50, 50)));
    dc.DrawRectangle(rect);
}

void AuiToolBarArt::DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect)
{
    int text_width = 0, text_height = 0;
    if (m_flags & wxAUI_TB_TEXT) {
        dc.SetFont(m_font);
        int ignored = 0;
        dc.GetTextExtent("ABCDHgj", &ignored, &text_height);
        dc.GetTextExtent(item.GetLabel(), &text_width, &ignored);
    }
    const wxBitmap normal = bitmap_for(item.GetBitmapBundle(), window);
    const wxSize b = normal.IsOk() ? normal.GetSize() : wxSize(0, 0);
    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    wxPoint bitmap_at(0, 0), text_at(0, 0);
    if (m_textOrientation == wxAUI_TBTOOL_TEXT_BOTTOM) {
        bitmap_at = wxPoint(x + w / 2 - b.x / 2, y + (h - text_height) / 2 - b.y / 2);
        text_at = wxPoint(x + w / 2 - text_width / 2 + 1, y + h - text_height - 1);
    } else if (m_textOrientation == wxAUI_TBTOOL_TEXT_RIGHT) {
        bitmap_at = wxPoint(x + 3, y + h / 2 - b.y / 2);
        text_at = wxPoint(x + 3 + b.x + 3, y + h / 2 - text_height / 2);
    }

    const int state = item.GetState();
    const bool disabled = (state & wxAUI_BUTTON_STATE_DISABLED) != 0;
    if (!disabled) {
        wxColour ground;
        if (state & wxAUI_BUTTON_STATE_PRESSED)
            ground = m_highlightColour;
        else if ((state & wxAUI_BUTTON_STATE_HOVER) || item.IsSticky())
            ground = (state & wxAUI_BUTTON_STATE_CHECKED) ? m_highlightColour.ChangeLightness(150) : m_highlightColour;
        else if (state & wxAUI_BUTTON_STATE_CHECKED)
            ground = m_highlightColour;
        if (ground.IsOk()) {
            auto gc = graphics_for(dc);
            fill_rounded(dc, gc.get(), rect, ground);
        }
    }

    // the disabled image through its bundle: the item's own accessor answers the normal one
    const wxBitmap bitmap = disabled ? bitmap_for(item.GetDisabledBitmapBundle(), window) : normal;
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, bitmap_at, true);

    dc.SetTextForeground(disabled ? wxColour(100, 100, 100) : *wxBLACK);
    if ((m_flags & wxAUI_TB_TEXT) && !item.GetLabel().empty())
        dc.DrawText(item.GetLabel(), text_at);
}

void AuiToolBarArt::DrawSeparator(wxDC& dc, wxWindow*, const wxRect& rect)
{
    dc.SetBrush(wxBrush(sash_grey));
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (!(m_flags & wxAUI_TB_VERTICAL)) {
        const int length = (3 * rect.height) / 4;
        dc.DrawRectangle(rect.x + rect.width / 2, rect.y + rect.height / 2 - length / 2, 1, length);
    } else {
        const int length = (3 * rect.width) / 4;
        dc.DrawRectangle(rect.x + rect.width / 2 - length / 2, rect.y + rect.height / 2, length, 1);
    }
}

// --- tab art

AuiTabArt::AuiTabArt()
{
    SetColour(wxColour(80, 80, 80));
    SetActiveColour(wxColour(100, 100, 100));
}

wxAuiTabArt* AuiTabArt::Clone() { return new AuiTabArt(*this); }

void AuiTabArt::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect)
{
    dc.SetBrush(wxBrush(sash_grey));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
}

void AuiTabArt::DrawTab(wxDC& dc, wxWindow* window, const wxAuiNotebookPage& page, const wxRect& in_rect,
                        int close_button_state, wxRect* out_tab_rect, wxRect* out_button_rect, int* x_extent)
{
    const wxString caption = page.caption.empty() ? wxString("Xj") : page.caption;
    wxCoord selected_width = 0, selected_height = 0, normal_width = 0, normal_height = 0;
    dc.SetFont(m_selectedFont);
    dc.GetTextExtent(caption, &selected_width, &selected_height);
    dc.SetFont(m_normalFont);
    dc.GetTextExtent(caption, &normal_width, &normal_height);

    const wxSize tab_size = GetTabSize(dc, window, page.caption, page.bitmap, page.active, close_button_state, x_extent);
    const wxCoord tab_width = tab_size.x, tab_height = tab_size.y;
    const wxCoord tab_x = in_rect.x, tab_y = in_rect.y + in_rect.height - tab_height;

    wxCoord text_width = normal_width, text_height = normal_height;
    if (page.active) {
        dc.SetPen(m_selectedBkPen);
        dc.SetBrush(m_selectedBkBrush);
        dc.SetTextForeground(wxColour(200, 200, 200));
        text_width = selected_width;
        text_height = selected_height;
    } else {
        dc.SetPen(m_normalBkPen);
        dc.SetBrush(m_normalBkBrush);
        dc.SetTextForeground(wxColour(20, 20, 20));
    }
    // placed by the selected font's extent when active, drawn in the normal font either way
    dc.SetFont(m_normalFont);

    dc.SetClippingRegion(in_rect);
    const wxCoord bottom = in_rect.y + in_rect.height - 1;
    const wxPoint points[6] = {{tab_x, bottom},
                               {tab_x, tab_y + 1},
                               {tab_x + 1, tab_y},
                               {tab_x + tab_width - 1, tab_y},
                               {tab_x + tab_width, tab_y + 1},
                               {tab_x + tab_width, bottom}};
    dc.DrawPolygon(6, points, 0, 0, wxODDEVEN_RULE);

    const bool close_shown = close_button_state != wxAUI_BUTTON_STATE_HIDDEN;
    const int close_width = close_shown ? bitmap_for(m_activeCloseBmp, window).GetWidth() : 0;
    const wxCoord text_x = close_shown ? tab_x + (tab_width - close_width) / 2 - text_width / 2
                                       : tab_x + tab_width / 2 - text_width / 2;
    const wxCoord text_y = (in_rect.y + in_rect.height) / 2 - text_height / 2 + 1;
    const wxString shown = shorten_caption(page.caption, tab_x + tab_width - text_x - close_width,
                                           [&dc](const wxString& text) { return dc.GetTextExtent(text).x; });
    dc.DrawText(shown, text_x, text_y);

    if (page.active && window && wxWindow::FindFocus() == window) {
        wxRect focus(text_x, text_y, selected_width, selected_height);
        focus.Inflate(2, 2);
        wxRendererNative::Get().DrawFocusRect(window, dc, focus, 0);
    }

    if (close_shown) {
        const wxCoord cx = tab_x + tab_width - close_width;
        const wxRect button(cx - 1, tab_y + 3, close_width, tab_height - 6);
        auto gc = graphics_for(dc);
        if (close_button_state == wxAUI_BUTTON_STATE_HOVER || close_button_state == wxAUI_BUTTON_STATE_PRESSED)
            fill_rounded(dc, gc.get(), button, highlight_grey.ChangeLightness(150));
        // the plain device context draws its lines one pixel longer, as its lines leave out their end
        const int end = gc ? 8 : 7;
        white_line(dc, gc.get(), cx + 3, tab_y + tab_height - end, tab_x + tab_width - 6, tab_y + 7);
        white_line(dc, gc.get(), cx + 3, tab_y + 7, tab_x + tab_width - 6, tab_y + tab_height - end);
        *out_button_rect = button;
    }
    *out_tab_rect = wxRect(tab_x, tab_y, tab_width, tab_height);
    dc.DestroyClippingRegion();
}

AuiDockArt* new_aui_dock_art() { return new AuiDockArt; }
AuiToolBarArt* new_aui_tool_bar_art() { return new AuiToolBarArt; }
AuiTabArt* new_aui_tab_art() { return new AuiTabArt; }

} // namespace dorevezuvi
