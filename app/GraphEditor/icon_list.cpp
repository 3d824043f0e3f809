// The icon list.
#include "app/GraphEditor/icon_list.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/GraphEditor/icon_outline.h"

namespace GraphEditor {

icon_list_t icon_list_make(std::int32_t width, std::int32_t height)
{
    icon_list_t list;
    list.width = width;
    list.height = height;
    list.image_list = std::make_shared<wxImageList>(width, height, true, 1);
    return list;
}

void icon_list_add_image(icon_list_t& list, std::int32_t key, const std::string& file_name, const wxColour& fill,
                         const wxColour& outline)
{
    wxImage image;
    {
        wxLogNull quiet; // a missing picture is replaced below
        image.LoadFile(wxString::FromUTF8(file_name), wxBITMAP_TYPE_ANY);
    }
    if (!image.IsOk()) {
        image.Create(list.width, list.height, true);
        image.InitAlpha();
        std::fill_n(image.GetAlpha(), static_cast<std::size_t>(list.width) * list.height, 0);
    }
    unsigned char* rgb = image.GetData();
    const std::size_t pixels = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = fill.Red();
        rgb[3 * i + 1] = fill.Green();
        rgb[3 * i + 2] = fill.Blue();
    }
    image.Rescale(list.width, list.height, wxIMAGE_QUALITY_HIGH);
    if (image.HasAlpha())
        outline_pixels(list.width, list.height, image.GetData(), image.GetAlpha(),
                       {outline.Red(), outline.Green(), outline.Blue()});
    auto bitmap = std::make_shared<wxBitmap>(image);
    wxIcon icon;
    icon.CopyFromBitmap(*bitmap);
    const int position = list.image_list->Add(icon);
    list.index_by_key[key] = position;
    list.bitmaps.push_back(std::move(bitmap));
}

} // namespace GraphEditor
