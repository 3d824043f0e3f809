// The library item list's items.
#include "app/LibraryPanel/wxThumbnailCtrl/wxQVNThumbnailItem.h"

#include <wx/dc.h>
#include <wx/filename.h>

#include "app/library/library_thumbnail.h"

namespace fs = std::filesystem;

namespace dorevezuvi {

wxIMPLEMENT_CLASS(wxQVNThumbnailItem, wxThumbnailItem);

std::shared_ptr<wxQVNThumbnailItem> wxQVNThumbnailItem::for_file(const fs::path& path)
{
    // The error code overload keeps a missing or unreadable file from throwing; the error is
    // tested before the size, which means nothing after a failure.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    const wxString info = error || size == 0 ? wxGetTranslation("Not available")
                                             : wxFileName::GetHumanReadableSize(wxULongLong(size), wxEmptyString, 1,
                                                                                wxSIZE_CONV_TRADITIONAL);
    return std::make_shared<wxQVNThumbnailItem>(wxString::FromUTF8(path.string()), info,
                                                wxString::FromUTF8(path.stem().string()));
}

bool wxQVNThumbnailItem::Draw(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& rect, int)
{
    // The first paint of a checked item reads its picture here, so that paint waits on the file;
    // later paints use the bitmap.
    if (!m_cachedBitmap.IsOk() && m_pending)
        read_picture(ctrl);
    if (m_cachedBitmap.IsOk())
        dc.DrawBitmap(m_cachedBitmap, rect.x + (rect.width - m_cachedBitmap.GetWidth()) / 2,
                      rect.y + (rect.height - m_cachedBitmap.GetHeight()) / 2, false);
    return true;
}

void wxQVNThumbnailItem::read_picture(wxThumbnailCtrl* ctrl)
{
    // Cleared before the read, so a file that fails is tried once and not again at every paint;
    // Load can set it again.
    m_pending = false;
    wxImage image;
    try {
        read_library_thumbnail(m_filename.utf8_string(), image);
    } catch (const std::exception&) {
        return; // changed or gone since the list was filled: no picture
    }
    if (!image.IsOk())
        return;
    // Without a control the picture keeps its own size.
    const wxSize box = ctrl ? ctrl->GetThumbnailImageSize() : image.GetSize();
    const double sx = double(box.x) / image.GetWidth(), sy = double(box.y) / image.GetHeight();
    // Pictures are only shrunk, by the tighter ratio: 512x256 in a 128x128 box gives ratios 0.25
    // and 0.5, so 128x64. A very thin picture keeps at least one pixel each way.
    if (sx < 1 || sy < 1) {
        const double s = std::min(sx, sy);
        image.Rescale(std::max(1, int(image.GetWidth() * s)), std::max(1, int(s * image.GetHeight())), wxIMAGE_QUALITY_NORMAL);
    }
    m_cachedBitmap = wxBitmap(image);
}

bool wxQVNThumbnailItem::Load(wxThumbnailCtrl* ctrl, bool forceLoad)
{
    if (has_picture() && !forceLoad)
        return true;
    m_cachedBitmap = wxBitmap();
    m_pending = false;
    try {
        // the header is checked now; the pixels are read when the item is first drawn
        const wxSize size = stored_thumbnail_size(m_filename.utf8_string());
        m_pending = size.x > 0 && size.y > 0;
    } catch (const std::exception&) {
        return false; // an absent, damaged or foreign file is listed without a picture
    }
    if (forceLoad && m_pending)
        read_picture(ctrl);
    // After a forced read the flag is down, so the bitmap alone tells whether the pixels could be
    // read.
    return m_pending || m_cachedBitmap.IsOk();
}

} // namespace dorevezuvi
