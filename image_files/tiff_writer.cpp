// The TIFF writer on libtiff: uncompressed 8-bit gray or RGB in one contiguous plane, top-left orientation,
// through the checked temporary file (libtiff reads back and seeks, so it is given the file's own calls).
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "image_files/output_file.h"
#include "image_files/writers.h"

namespace image_files {

namespace {

struct tiff_io_t {
    output_file_t* file;
    std::string error;
};

tmsize_t on_read(thandle_t handle, void* data, tmsize_t size)
{
    auto* io = static_cast<tiff_io_t*>(handle);
    return static_cast<tmsize_t>(std::fread(data, 1, static_cast<std::size_t>(size), io->file->file()));
}
tmsize_t on_write(thandle_t handle, void* data, tmsize_t size)
{
    auto* io = static_cast<tiff_io_t*>(handle);
    try {
        io->file->write(data, static_cast<std::size_t>(size));
    } catch (const std::exception& e) {
        if (io->error.empty())
            io->error = e.what();
        return -1;
    }
    return size;
}
toff_t on_seek(thandle_t handle, toff_t offset, int whence)
{
    auto* io = static_cast<tiff_io_t*>(handle);
    std::FILE* file = io->file->file();
    if (::fseeko(file, static_cast<off_t>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(::ftello(file));
}
int on_close(thandle_t) { return 0; }
toff_t on_size(thandle_t handle)
{
    auto* io = static_cast<tiff_io_t*>(handle);
    std::FILE* file = io->file->file();
    const off_t here = ::ftello(file);
    ::fseeko(file, 0, SEEK_END);
    const off_t size = ::ftello(file);
    ::fseeko(file, here, SEEK_SET);
    return static_cast<toff_t>(size);
}
int on_map(thandle_t, void**, toff_t*) { return 0; }
void on_unmap(thandle_t, void*, toff_t) {}

// libtiff reports through process-wide handlers; the last message of this thread is kept for the failure.
thread_local std::string last_tiff_error;
void on_tiff_error(const char* module, const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    last_tiff_error = std::string(module ? module : "tiff") + ": " + message;
}

} // namespace

void tiff_writer(const std::string& name, const pixel_view_t& view)
{
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        TIFFSetErrorHandler(on_tiff_error);
        TIFFSetWarningHandler(nullptr);
    });
    output_file_t file(name);
    tiff_io_t io{&file, {}};
    last_tiff_error.clear();
    TIFF* tiff = TIFFClientOpen(name.c_str(), "w", &io, on_read, on_write, on_seek, on_close, on_size, on_map, on_unmap);
    if (!tiff)
        fail("tiff_writer: fail to open file");
    const int channels = view.channels == 1 ? 1 : 3;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(view.width) * channels);
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(view.width)) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(view.height)) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels) && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    for (std::int64_t y = 0; ok && y < view.height; ++y) {
        row_to_8bit(view, y, channels, row.data());
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff) == 1;
    TIFFClose(tiff);
    if (!ok || !io.error.empty())
        fail("tiff_writer: " + (!io.error.empty() ? io.error : last_tiff_error));
    file.commit();
}

} // namespace image_files
