/*
 * Decodes an image file and converts it, by parallel bands of rows, into a freshly created 8-bit
 * RGB wxImage. The caller's image is assigned only as the last step, so a failure earlier on
 * leaves it as it was.
 */
#include "app/pixel_conversion/display_image.h"

#include <new>

#include "app/image_io/read_image_file.h"
#include "app/pixel_conversion/row_functors.h"
#include "image_files/stream_failure.h"

namespace gil = boost::gil;

void load_image_to_wx_image(const wxString& name, wxImage& image)
{
    // a name that does not convert becomes the empty text, which the name check refuses
    const std::string utf8 = name.utf8_string();
    std::shared_ptr<any_image> picture;
    float gamma = 1.0f;
    read_image_file(utf8, picture, gamma);
    if (!picture)
        image_files::throw_stream_failure("load_image_to_wx_image: the file holds no picture");
    const std::ptrdiff_t width = picture->width(), height = picture->height();
    // The upper bounds keep the casts to int below from losing digits.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        image_files::throw_stream_failure("load_image_to_wx_image: the picture is empty");
    wxImage display;
    if (!display.Create(int(width), int(height), false) || !display.GetData())
        throw std::bad_alloc();
    // wxImage keeps its rows as packed RGB triples without padding, so the row stride is exactly
    // three bytes per pixel.
    const auto target = gil::interleaved_view(width, height, reinterpret_cast<gil::rgb8_pixel_t*>(display.GetData()),
                                              width * 3);
    gil::apply_operation(gil::const_view(*picture), [&target](const auto& view) {
        // Capturing the target by reference works because the copy joins its workers before it
        // returns.
        gilext::parallel_copy_view(view, target, gilext::clamped_rgb8_converter{0.0f, 1.0f});
    });
    image = display;
}
