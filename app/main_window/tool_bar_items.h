// What every generated layout does with its tool bar: tools added from a table with their icon files,
// and the tool icons recoloured for the dark interface.
#pragma once

#include <cstddef>

#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>

namespace dorevezuvi {

// One tool of a layout's table. Label and helps pass through the translation lookup; the icon path is
// relative to the application folder.
struct tool_row_t {
    int id;
    const char* label;
    const char* icon;
    wxItemKind kind;
    const char* short_help;
    const char* long_help;
    bool separator_after;
};

// The icon file's picture, or an empty bundle when the file is missing or unreadable (nothing is shown).
wxBitmapBundle load_icon(const wxString& path);

// Adds the rows' tools in order, each followed by a separator where its row says so.
void add_tools(wxAuiToolBar& bar, const tool_row_t* rows, std::size_t count);
template <std::size_t N>
void add_tools(wxAuiToolBar& bar, const tool_row_t (&rows)[N])
{
    add_tools(bar, rows, N);
}

// Recolours the tool's image to (240, 240, 240) with a (200, 200, 200) rim and its disabled image to
// (247, 247, 247); a tool without an image is left as it is.
void recolour_tool(wxAuiToolBarItem& item);
// The same for every tool of the bar, in order.
void recolour_tools(wxAuiToolBar& bar);

} // namespace dorevezuvi
