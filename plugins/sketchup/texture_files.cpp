// Texture file names and the bmp_image readers and writer.
#include "texture_files.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "integration/text.h"

namespace QuorvelSketchUp {

using QuorvelIntegration::wide_to_utf8;

// Rewrites the name in place. Either slash ends the directory part, so with folder F both
// a/b/wood.png and a\b\wood.png become F/wood.png, and a name with neither slash is kept whole.
void path_in_texture_folder(std::wstring& name, const std::wstring& folder)
{
    const std::size_t slash = name.find_last_of(L"/\\");
    name = folder + L"/" + (slash == std::wstring::npos ? name : name.substr(slash + 1));
}

// Only tests the path against the set and does not add it, so the caller must insert the result
// before asking for the next one.
std::wstring unique_texture_path(const std::wstring& path, std::int32_t export_number,
                                 const std::set<std::wstring>& used_paths)
{
    const std::size_t dot = path.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? path : path.substr(0, dot);
    std::wstring extension = dot == std::wstring::npos ? std::wstring() : path.substr(dot);
    // The extension is put in small letters before the first lookup, so the set is searched for
    // the path exactly as it will be returned.
    for (wchar_t& c : extension)
        c = wchar_t(std::towlower(wint_t(c)));
    const std::wstring number = std::to_wstring(export_number);
    std::wstring candidate = stem + number + extension;
    // With f/wood.png and export number 3 the first try is f/wood3.png; if that is taken,
    // f/wood03.png and then f/wood13.png follow, the counter standing before the export number.
    for (unsigned long counter = 0; used_paths.count(candidate); ++counter)
        candidate = stem + std::to_wstring(counter) + number + extension;
    return candidate;
}

// Works in three steps: pick the extension, move the name into the folder, then make it unique.
// Only the names and the record change here; no file is written.
void assign_texture_file(material_record_t& record, texture_names_t& names, const std::wstring& folder,
                         std::int32_t export_number, int pass)
{
    // A record without a source texture keeps its output as it is and takes no name.
    if (record.source_texture.empty())
        return;
    // Only the first pass looks up an earlier path. Other passes fall through and take a new one
    // even for a source already met.
    if (pass == 0) {
        const auto found = names.path_of_source.find(record.source_texture);
        if (found != names.path_of_source.end()) {
            record.output_texture = found->second;
            return;
        }
    }
    std::wstring name = record.source_texture;
    // Only a name ending in small-letter .jpg, with something before it, keeps its extension.
    // Others lose their last four characters and get .png, so wood.bmp becomes wood.png.
    const bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, L".jpg") == 0;
    if (!jpeg)
        name = (name.size() >= 4 ? name.substr(0, name.size() - 4) : name) + L".png";
    path_in_texture_folder(name, folder);
    // The folder has to be in place by now, because the used set holds full paths and a bare name
    // would match none of them.
    const std::wstring path = unique_texture_path(name, export_number, names.used_paths);
    record.output_texture = path;
    names.used_paths.insert(path);
    // In a later pass this replaces the path remembered for the source, while the earlier path
    // stays in the used set and is not given out again.
    names.path_of_source[record.source_texture] = path;
}

// Zero marks an unsupported format; set() relies on that to reject it before any size is computed.
int bmp_image::bytes_per_pixel(std::int32_t format)
{
    switch (format) {
    case rgb: return 3;
    case rgba: return 4;
    case gray: return 1;
    default: return 0;
    }
}

void bmp_image::set(std::int32_t new_format, std::int32_t new_type, std::int32_t new_width, std::int32_t new_height,
                    const unsigned char* bytes)
{
    // All checks come before the first assignment, so a throw for a bad argument leaves the image
    // as it was.
    if (bytes_per_pixel(new_format) == 0)
        throw std::runtime_error("bmp_image::set - unsupported format");
    if (new_type != 1)
        throw std::runtime_error("bmp_image::set - unsupported type");
    if (new_width < 0 || new_height < 0)
        throw std::runtime_error("bmp_image::set - negative size");
    // The rows are taken as packed, without padding: a 3 by 2 rgb image reads 3 * 2 * 3 = 18
    // bytes. The buffer must hold that many.
    const std::size_t count = std::size_t(new_width) * std::size_t(new_height) * std::size_t(bytes_per_pixel(new_format));
    pixels.assign(bytes, bytes + count);
    format = new_format;
    type = new_type;
    width = new_width;
    height = new_height;
}

namespace {

bool ends_with(const std::wstring& name, const wchar_t* ending)
{
    const std::size_t n = std::wcslen(ending);
    return name.size() >= n && name.compare(name.size() - n, n, ending) == 0;
}

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct file_closer_t {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_t = std::unique_ptr<std::FILE, file_closer_t>;

file_t open_file(const std::wstring& name, const char* mode) { return file_t(std::fopen(wide_to_utf8(name).c_str(), mode)); }

// Starts at the highest byte and shifts down to the first, so the bytes 2C 01 give 0x012C, which
// is 300. Up to four bytes fit the result.
std::uint32_t little_endian(const unsigned char* at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

} // namespace

bool bmp_image::load(const std::wstring& file_name)
{
    if (file_name.size() < 4)
        return false;
    // The ending is compared without its dot, and only in all capitals or all small letters. A
    // mixed form such as Png returns false before any file is opened.
    if (ends_with(file_name, L"BMP") || ends_with(file_name, L"bmp"))
        return read_bmp(file_name);
    if (ends_with(file_name, L"PNG") || ends_with(file_name, L"png"))
        return read_png(file_name);
    return false;
}

bool bmp_image::save(const std::wstring& file_name)
{
    if (file_name.size() < 4)
        return false;
    if (ends_with(file_name, L"PNG") || ends_with(file_name, L"png"))
        return write_png(file_name);
    return false;
}

bool bmp_image::read_bmp(const std::wstring& file_name)
{
    std::ifstream in(wide_to_utf8(file_name), std::ios::binary);
    return in && read_bmp(in);
}

bool bmp_image::read_bmp(std::istream& in)
{
    unsigned char header[54];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    if (header[0] != 'B' || header[1] != 'M')
        return false;
    // The offset says where the pixel rows begin, which need not be right after these 54 bytes;
    // the reader seeks there later.
    const std::uint32_t offset = little_endian(header + 10, 4);
    const std::int32_t new_width = std::int32_t(little_endian(header + 18, 4));
    const std::int32_t new_height = std::int32_t(little_endian(header + 22, 4));
    const std::uint32_t bits = little_endian(header + 28, 2);
    const std::uint32_t compression = little_endian(header + 30, 4);
    if (compression != 0 || (bits != 24 && bits != 32))
        return false;
    // Top-down files (negative height) and empty pictures are not read.
    if (new_width <= 0 || new_height <= 0 ||
        std::uint64_t(new_width) * std::uint64_t(new_height) > image_pixel_limit)
        return false;
    const std::size_t channels = bits / 8;
    const std::size_t row_bytes = std::size_t(new_width) * channels;
    // Rows in a BMP are padded to a multiple of four bytes. A 24-bit row of 3 pixels has 9 bytes
    // of colour and takes 12 in the file.
    const std::size_t padded_row = (row_bytes + 3) / 4 * 4;

    // The rows must all be in the file before anything is sized after them.
    in.seekg(0, std::ios::end);
    const std::streamoff file_size = in.tellg();
    // The offset is compared first, so the unsigned subtraction cannot wrap. The last row may lack
    // its padding: a 3 by 2 picture of 24 bits needs 12 + 9 = 21 bytes after the offset.
    if (file_size < 0 || std::uint64_t(file_size) < offset ||
        std::uint64_t(file_size) - offset < std::uint64_t(padded_row) * std::uint64_t(new_height - 1) + row_bytes)
        return false;
    in.clear();
    in.seekg(offset);

    std::vector<unsigned char> read_pixels(row_bytes * std::size_t(new_height));
    std::vector<unsigned char> row(padded_row);
    for (std::int32_t y = 0; y < new_height; ++y) {
        // Asks for the padding on all rows but the last, matching the size check above.
        const std::size_t wanted = y + 1 < new_height ? padded_row : row_bytes;
        if (!in.read(reinterpret_cast<char*>(row.data()), std::streamsize(wanted)))
            return false;
        // File rows already run from the bottom up, the order this image keeps, so row y goes to
        // row y. Only the channels are swapped, from B, G, R to R, G, B.
        unsigned char* to = read_pixels.data() + std::size_t(y) * row_bytes;
        for (std::size_t x = 0; x < std::size_t(new_width); ++x) {
            const unsigned char* from = row.data() + x * channels;
            to[x * channels + 0] = from[2];
            to[x * channels + 1] = from[1];
            to[x * channels + 2] = from[0];
            if (channels == 4)
                to[x * channels + 3] = from[3];
        }
    }
    width = new_width;
    height = new_height;
    format = channels == 4 ? rgba : rgb;
    type = 1;
    pixels = std::move(read_pixels);
    return true;
}

namespace {

// The libpng steps of a read, in a frame that holds nothing with a destructor: libpng leaves by a long
// jump. The pixels and rows live in the caller.
bool read_png_rows(std::FILE* file, png_structp png, png_infop info, std::int32_t* width, std::int32_t* height,
                   std::int32_t* format, std::vector<unsigned char>* pixels, std::vector<png_bytep>* rows)
{
    // A libpng error in any later call comes back here and returns false. The caller then frees
    // whatever rows had been allocated.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    // The caller has already read the eight signature bytes to check them, so libpng must be told
    // not to expect them again.
    png_set_sig_bytes(png, 8);
    // Set before the header is read, so that a picture wider or higher than 32768 ends in a libpng
    // error there.
    png_set_user_limits(png, 1u << 15, 1u << 15);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int colour_type = png_get_color_type(png, info);
    int channels = 0;
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: *format = bmp_image::gray; channels = 1; break;
    case PNG_COLOR_TYPE_RGB: *format = bmp_image::rgb; channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: *format = bmp_image::rgba; channels = 4; break;
    // Palette pictures and gray ones with alpha are refused.
    default: return false;
    }
    if (w == 0 || h == 0 || std::uint64_t(w) * h > image_pixel_limit)
        return false;
    // 16-bit channels become 8-bit ones, and gray of fewer bits a byte per pixel.
    png_set_strip_16(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(png);
    png_set_interlace_handling(png);
    // Must follow the conversions asked for above: only then does the row size below describe the
    // converted rows.
    png_read_update_info(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    const std::size_t used = std::size_t(w) * std::size_t(channels);
    if (row_bytes < used)
        return false;
    *width = std::int32_t(w);
    *height = std::int32_t(h);
    pixels->resize(used * h);
    // The null entries matter when an allocation fails halfway: the caller passes the whole list
    // to png_free, which ignores null.
    rows->assign(h, nullptr);
    for (png_uint_32 y = 0; y < h; ++y)
        (*rows)[y] = static_cast<png_bytep>(png_malloc(png, row_bytes));
    png_read_image(png, rows->data());
    // PNG rows come top first, so they are stored in reverse: with a height of 3, row 0 goes to
    // index 2.
    for (png_uint_32 y = 0; y < h; ++y)
        std::memcpy(pixels->data() + std::size_t(h - 1 - y) * used, (*rows)[y], used);
    return true;
}

bool write_png_rows(std::FILE* file, png_structp png, png_infop info, const bmp_image* image, int colour_type,
                    int channels, std::vector<png_bytep>* rows)
{
    // Errors while allocating or writing land here. The row list belongs to the caller, so the
    // rows can still be freed after the jump.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), 8, colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const std::size_t row_bytes = std::size_t(image->width) * std::size_t(channels);
    const std::size_t height = std::size_t(image->height);
    rows->assign(height, nullptr);
    for (std::size_t y = 0; y < height; ++y) {
        (*rows)[y] = static_cast<png_bytep>(png_malloc(png, row_bytes));
        // Turns the picture over again, since index 0 holds the bottom row and a PNG starts with
        // the top one.
        std::memcpy((*rows)[y], image->pixels.data() + (height - 1 - y) * row_bytes, row_bytes);
    }
    png_set_rows(png, info, rows->data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace

bool bmp_image::read_png(const std::wstring& file_name)
{
    const file_t file = open_file(file_name, "rb");
    if (!file)
        return false;
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::int32_t new_width = 0, new_height = 0, new_format = 0;
    std::vector<unsigned char> read_pixels;
    std::vector<png_bytep> rows;
    const bool read = read_png_rows(file.get(), png, info, &new_width, &new_height, &new_format, &read_pixels, &rows);
    // Runs after success and failure alike, and before the read struct is destroyed because
    // png_free needs it.
    for (png_bytep row : rows)
        png_free(png, row);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read)
        return false;
    // Reached only after a complete read; until here the results sit in locals and the image keeps
    // its old contents.
    width = new_width;
    height = new_height;
    format = new_format;
    type = 1;
    pixels = std::move(read_pixels);
    return true;
}

bool bmp_image::write_png(const std::wstring& file_name) const
{
    int colour_type = 0;
    switch (format) {
    case rgb: colour_type = PNG_COLOR_TYPE_RGB; break;
    case rgba: colour_type = PNG_COLOR_TYPE_RGB_ALPHA; break;
    case gray: colour_type = PNG_COLOR_TYPE_GRAY; break;
    default: return false;
    }
    const int channels = bytes_per_pixel(format);
    // The members are public and can disagree, so the buffer is measured against the size before
    // rows are copied from it. A longer buffer is accepted.
    if (width <= 0 || height <= 0 ||
        pixels.size() < std::size_t(width) * std::size_t(height) * std::size_t(channels))
        return false;
    file_t file = open_file(file_name, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows;
    const bool written = write_png_rows(file.get(), png, info, this, colour_type, channels, &rows);
    for (png_bytep row : rows)
        png_free(png, row);
    png_destroy_write_struct(&png, &info);
    // The file is closed by hand, not by its owner, because buffered data may fail to reach the
    // disk only at this point; such a failure makes the result false.
    const bool closed = std::fclose(file.release()) == 0;
    return written && closed;
}

} // namespace QuorvelSketchUp
