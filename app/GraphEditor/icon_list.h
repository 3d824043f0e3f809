// The pictures that mark the kinds of item: one per icon key, all of one size, filled with one colour and
// softly outlined. Tree controls read the image list, the graph canvas turns the bitmaps into textures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/imaglist.h>

namespace GraphEditor {

struct icon_list_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::shared_ptr<wxImageList> image_list;
    // for each key, the position of its picture in the image list and the bitmaps
    std::unordered_map<std::int32_t, std::int32_t> index_by_key;
    std::vector<std::shared_ptr<wxBitmap>> bitmaps;
};

// An empty list of pictures of width x height pixels.
icon_list_t icon_list_make(std::int32_t width, std::int32_t height);

// Loads the picture, fills it with `fill` (its shape comes from its alpha), scales it to the list's size,
// outlines it and appends it; the key then names the new position. A file that cannot be read adds a
// transparent picture, so that every key handed out has a picture.
void icon_list_add_image(icon_list_t& list, std::int32_t key, const std::string& file_name, const wxColour& fill,
                         const wxColour& outline);

} // namespace GraphEditor
