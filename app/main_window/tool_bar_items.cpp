// Tool tables and tool recolouring.
#include "app/main_window/tool_bar_items.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/attribute_editor/icon_recolouring.h"

namespace dorevezuvi {

wxBitmapBundle load_icon(const wxString& path)
{
    wxLogNull quiet;
    wxBitmap bitmap;
    if (!bitmap.LoadFile(path, wxBITMAP_TYPE_ANY) || !bitmap.IsOk())
        return wxBitmapBundle();
    return wxBitmapBundle(bitmap);
}

void add_tools(wxAuiToolBar& bar, const tool_row_t* rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const tool_row_t& row = rows[i];
        bar.AddTool(row.id, wxGetTranslation(row.label), load_icon(row.icon), wxBitmapBundle(), row.kind,
                    wxGetTranslation(row.short_help), *row.long_help ? wxGetTranslation(row.long_help) : wxString(),
                    nullptr);
        if (row.separator_after)
            bar.AddSeparator();
    }
}

namespace {

wxImage image_of(const wxBitmapBundle& bundle)
{
    return bundle.IsOk() ? bundle.GetBitmap(bundle.GetDefaultSize()).ConvertToImage() : wxImage();
}

} // namespace

void recolour_tool(wxAuiToolBarItem& item)
{
    if (!item.GetBitmapBundle().IsOk())
        return;
    // the disabled image is read through its bundle: the item's accessor answers the normal one
    wxImage normal = image_of(item.GetBitmapBundle());
    wxImage disabled = image_of(item.GetDisabledBitmapBundle());
    colourize_icon_images(normal, disabled, wxColour(240, 240, 240), wxColour(), wxColour(200, 200, 200));
    item.SetBitmap(normal.IsOk() ? wxBitmapBundle(wxBitmap(normal)) : wxBitmapBundle());
    item.SetDisabledBitmap(disabled.IsOk() ? wxBitmapBundle(wxBitmap(disabled)) : wxBitmapBundle());
}

void recolour_tools(wxAuiToolBar& bar)
{
    for (int i = 0; i < int(bar.GetToolCount()); ++i)
        if (wxAuiToolBarItem* item = bar.FindToolByIndex(i))
            recolour_tool(*item);
}

} // namespace dorevezuvi
