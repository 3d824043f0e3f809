// Pictures for the user to look at: any readable image file as an 8-bit RGB wxImage (values clamped to
// 0..1, no gamma), and the per-pixel function of library thumbnails.
#pragma once

#include <wx/image.h>
#include <wx/string.h>

#include "image_files/any_image.h"

// Replaces the image with the file's picture, top row first; the reader's failures pass unchanged and an
// IES file that is refused fails too, before the image is touched.
void load_image_to_wx_image(const wxString& name, wxImage& image);

namespace dorevezuvi {

// Each channel times the scale, clamped to 0..255 and truncated; NaN gives 0.
struct scale_and_convert_to_uchar_t {
    explicit scale_and_convert_to_uchar_t(float scale_) : scale(scale_) {}
    boost::gil::rgb8_pixel_t operator()(const boost::gil::rgb32f_pixel_t& pixel) const
    {
        boost::gil::rgb8_pixel_t out;
        for (int i = 0; i < 3; ++i) {
            float x = float(pixel[i]) * scale;
            x = x >= 0.0f ? (x < 255.0f ? x : 255.0f) : 0.0f;  // NaN fails the test and gives 0
            out[i] = static_cast<unsigned char>(x);
        }
        return out;
    }
    float scale;
};

}  // namespace dorevezuvi
