// The PNG writer on libpng: 8-bit gray, RGB or RGBA rows through the checked temporary file.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "image_files/output_file.h"
#include "image_files/writers.h"

namespace image_files {

namespace {

struct png_state_t {
    output_file_t* file;
    std::string error;
    std::jmp_buf jump;
};

void on_error(png_structp png, png_const_charp message)
{
    auto* state = static_cast<png_state_t*>(png_get_error_ptr(png));
    if (state->error.empty())
        state->error = message;
    std::longjmp(state->jump, 1);
}
void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t size)
{
    auto* state = static_cast<png_state_t*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        state->file->write(data, size);
    } catch (const std::exception& e) {
        state->error = e.what();
        failed = true;
    }
    // the jump leaves libpng from outside the handler
    if (failed)
        png_error(png, "write failed");
}
void on_flush(png_structp) {}

// Runs libpng between its jump points only; the rows are converted before, one row buffer per row.
bool write_rows(png_state_t& state, const pixel_view_t& view, int channels, std::vector<png_byte>& row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!png) {
        state.error = "png_writer: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(state.jump)) {
        png_destroy_write_struct(&png, &info);
        if (state.error.empty())
            state.error = "png_writer: out of memory";
        return false;
    }
    png_set_write_fn(png, &state, on_write, on_flush);
    const int colour = channels == 1 ? PNG_COLOR_TYPE_GRAY : (channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA);
    png_set_IHDR(png, info, static_cast<png_uint_32>(view.width), static_cast<png_uint_32>(view.height), 8, colour,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, png_compression_level);
    png_write_info(png, info);
    for (std::int64_t y = 0; y < view.height; ++y) {
        row_to_8bit(view, y, channels, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void png_writer(const std::string& name, const pixel_view_t& view)
{
    output_file_t file(name);
    const int channels = view.channels == 1 ? 1 : (view.channels == 3 ? 3 : 4);
    std::vector<png_byte> row(static_cast<std::size_t>(view.width) * channels);
    png_state_t state{&file, {}, {}};
    if (!write_rows(state, view, channels, row))
        fail("png_writer: " + state.error);
    file.commit();
}

} // namespace image_files
