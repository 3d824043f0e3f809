#include "widgets/params/controls/control_icons.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "widgets/prompts/resources.h"

namespace OstrandWidgets {

wxBitmap load_control_icon(const wxString& folder, const char* relative)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxString base = folder.empty() ? wxString::FromUTF8(resources_folder()) : folder;
    const wxString path = base + wxFILE_SEP_PATH + wxString::FromUTF8(relative);
    wxBitmap bitmap;
    if (wxFileName::FileExists(path)) {
        wxLogNull quiet; // a damaged file leaves the button without a picture, not a message box
        bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    return bitmap;
}

} // namespace OstrandWidgets
