// One library node file of the item list: the thumbnail stored in the file, its size and its name.
#pragma once

#include <filesystem>
#include <memory>

#include <wx/bitmap.h>

#include "app/LibraryPanel/wxThumbnailCtrl/wxThumbnailCtrl.h"

namespace dorevezuvi {

class wxQVNThumbnailItem : public wxThumbnailItem {
public:
    wxQVNThumbnailItem(const wxString& filename, const wxString& info, const wxString& label)
        : wxThumbnailItem(filename, info, label)
    {
    }
    bool Draw(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& rect, int style) override;
    // Checks the stored thumbnail; a damaged file leaves the item without a picture. The pixels are read
    // (and made a bitmap of the display) when the item is first drawn, so a long list fills without
    // reading pictures it may never show; `forceLoad` reads them at once.
    bool Load(wxThumbnailCtrl* ctrl, bool forceLoad) override;
    // The item for a file: its size as text ("Not available" when empty or unknown) and its stem.
    static std::shared_ptr<wxQVNThumbnailItem> for_file(const std::filesystem::path& path);

    bool has_picture() const { return m_cachedBitmap.IsOk() || m_pending; }

    wxBitmap m_cachedBitmap;

private:
    void read_picture(wxThumbnailCtrl* ctrl);

    bool m_pending = false; // a picture checked in the file, not yet read

    wxDECLARE_CLASS(wxQVNThumbnailItem);
};

} // namespace dorevezuvi
