// Tool tables and tool recolouring.
#include "app/main_window/tool_bar_items.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/attribute_editor/icon_recolouring.h"

namespace dorevezuvi {

namespace {

// False for a PNG file one of whose chunks claims more bytes than the file holds: the toolkit's reader goes
// on reading such a chunk past the end, for half a minute when it claims a gigabyte. Other files pass.
bool png_chunks_fit(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    unsigned char signature[8];
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!in.read(reinterpret_cast<char*>(signature), sizeof signature) || std::memcmp(signature, png, 8) != 0)
        return true;
    in.seekg(0, std::ios::end);
    const std::uint64_t size = std::uint64_t(in.tellg());
    std::uint64_t at = 8;
    while (at + 8 <= size) {
        unsigned char header[8];
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(header), sizeof header))
            return false;
        const std::uint64_t length = std::uint64_t(header[0]) << 24 | std::uint64_t(header[1]) << 16 |
                                     std::uint64_t(header[2]) << 8 | header[3];
        if (length + 12 > size - at)
            return false;
        if (std::memcmp(header + 4, "IEND", 4) == 0)
            return true;
        at += length + 12;
    }
    return true; // what is left is the toolkit's to refuse
}

} // namespace

wxBitmapBundle load_icon(const wxString& path)
{
    wxLogNull quiet;
    if (!png_chunks_fit(path))
        return wxBitmapBundle();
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
    // the disabled image is read through its bundle: the item's accessor answers the normal one. A tool
    // added without one has none (the toolkit makes none), so it is made from the normal image's shape.
    wxImage normal = image_of(item.GetBitmapBundle());
    wxImage disabled = item.GetDisabledBitmapBundle().IsOk() ? image_of(item.GetDisabledBitmapBundle()) : normal.Copy();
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
