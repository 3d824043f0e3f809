// The JPEG writer on libjpeg: baseline 8-bit gray or RGB at quality 100, through the checked temporary file.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <memory>
#include <vector>

#include "image_files/output_file.h"
#include "image_files/writers.h"

namespace image_files {

namespace {

constexpr std::size_t jpeg_buffer_size = 65536;

// What the libjpeg callbacks need, reached through client_data. It outlives write_rows, so the
// error text can still be read after a jump.
struct jpeg_state_t {
    jpeg_error_mgr error_manager;
    jpeg_destination_mgr destination;
    output_file_t* file;
    std::string error;
    std::jmp_buf jump;
    JOCTET buffer[jpeg_buffer_size];
};

jpeg_state_t& state_of(j_common_ptr info) { return *static_cast<jpeg_state_t*>(info->client_data); }

// libjpeg's default error exit ends the process; this one leaves through the jump point instead
void on_error(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    jpeg_state_t& state = state_of(info);
    // Keeps the first text: when flush has stored the reason for a failed write, the ERREXIT that
    // follows would replace it with libjpeg's general message.
    if (state.error.empty())
        state.error = message;
    std::longjmp(state.jump, 1);
}
// Drops warnings and trace messages, which libjpeg would otherwise print to stderr.
void on_message(j_common_ptr, int) {}

void on_init(j_compress_ptr info)
{
    jpeg_state_t& state = state_of(reinterpret_cast<j_common_ptr>(info));
    info->dest->next_output_byte = state.buffer;
    info->dest->free_in_buffer = jpeg_buffer_size;
}

// Exceptions stop here, because they must not travel through libjpeg's C frames. The callers raise
// ERREXIT only after this has returned, so the longjmp skips no live C++ object.
bool flush(j_compress_ptr info, std::size_t size)
{
    jpeg_state_t& state = state_of(reinterpret_cast<j_common_ptr>(info));
    try {
        state.file->write(state.buffer, size);
    } catch (const std::exception& e) {
        state.error = e.what();
        return false;
    }
    return true;
}

boolean on_empty(j_compress_ptr info)
{
    // libjpeg calls this with the buffer full and expects all of it to be written, whatever
    // free_in_buffer says at that moment.
    const bool written = flush(info, jpeg_buffer_size);
    if (!written)
        ERREXIT(info, JERR_FILE_WRITE);
    on_init(info);
    return TRUE;
}

void on_term(j_compress_ptr info)
{
    // Only the used part is left to write: with 60000 bytes free, 65536 - 60000 = 5536 go out.
    const bool written = flush(info, jpeg_buffer_size - info->dest->free_in_buffer);
    if (!written)
        ERREXIT(info, JERR_FILE_WRITE);
}

// Returns false after a libjpeg error, with the text in state.error. The row buffer belongs to the
// caller, since a longjmp past a local vector's destructor would be undefined.
bool write_rows(jpeg_state_t& state, const pixel_view_t& view, int channels, std::vector<JSAMPLE>& row)
{
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&state.error_manager);
    state.error_manager.error_exit = on_error;
    state.error_manager.emit_message = on_message;
    // Set before jpeg_create_compress, because an error there already reaches on_error, which
    // finds the state and its jump point through this pointer.
    info.client_data = &state;
    // The first pass yields 0 and goes on; on_error comes back here with 1, and the compressor's
    // memory is released.
    if (setjmp(state.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.client_data = &state;
    state.destination.init_destination = on_init;
    state.destination.empty_output_buffer = on_empty;
    state.destination.term_destination = on_term;
    info.dest = &state.destination;
    info.image_width = static_cast<JDIMENSION>(view.width);
    info.image_height = static_cast<JDIMENSION>(view.height);
    info.input_components = channels;
    // Must agree with input_components, and jpeg_set_defaults reads it, so it is set first.
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (std::int64_t y = 0; y < view.height; ++y) {
        row_to_8bit(view, y, channels, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

void jpeg_writer(const std::string& name, const pixel_view_t& view)
{
    output_file_t file(name);
    // Gray stays one channel; four channels become three, and row_to_8bit drops the alpha.
    const int channels = view.channels == 1 ? 1 : 3;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(view.width) * channels);
    auto state = std::make_unique<jpeg_state_t>();
    state->file = &file;
    // Throws only once libjpeg's frames are gone; commit is then skipped and the target stays as
    // it was.
    if (!write_rows(*state, view, channels, row))
        fail("jpeg_writer: " + state->error);
    file.commit();
}

} // namespace image_files
