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

// The largest icon side that is read: a tool's icon is tens of pixels, and the toolkit's readers make the
// whole picture before they read its pixels.
constexpr std::uint64_t largest_icon_side = 1024;

// True for a PNG file whose header gives a picture of at most `largest_icon_side` a side and whose chunks
// fit the file. Icons are PNG files: any other file is refused, since the toolkit's readers of other formats
// make a picture as large as a few bytes of header claim (a targa file of 22 bytes took 1.8 GB). A chunk that
// claims more bytes than the file holds would send the toolkit's PNG reader on past the end, for half a
// minute when it claims a gigabyte.
bool png_fits(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    unsigned char head[24];
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, png, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const auto word = [](const unsigned char* at) {
        return std::uint64_t(at[0]) << 24 | std::uint64_t(at[1]) << 16 | std::uint64_t(at[2]) << 8 | at[3];
    };
    const std::uint64_t width = word(head + 16), height = word(head + 20);
    if (width == 0 || height == 0 || width > largest_icon_side || height > largest_icon_side)
        return false;
    in.seekg(0, std::ios::end);
    const std::uint64_t size = std::uint64_t(in.tellg());
    std::uint64_t at = 8;
    while (at + 8 <= size) {
        unsigned char header[8];
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(header), sizeof header))
            return false;
        const std::uint64_t length = word(header);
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
    if (!png_fits(path))
        return wxBitmapBundle();
    wxBitmap bitmap;
    if (!bitmap.LoadFile(path, wxBITMAP_TYPE_PNG) || !bitmap.IsOk())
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
