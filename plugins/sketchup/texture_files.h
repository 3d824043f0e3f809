// The texture files the SketchUp extension hands the application: how they are named in the texture folder,
// and bmp_image, the small image that reads a texture SketchUp wrote (BMP by its own reader, PNG through
// libpng) and writes the gray opaqueness picture of a PNG texture.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ruby_api.h"

namespace QuorvelSketchUp {

// One use of a material in a build, as the material collection makes it.
struct material_record_t {
    std::wstring source_texture;
    std::wstring output_texture;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float opacity = 1.0f;
    std::string name;
    VALUE sketchup_material = Qnil;
    std::int32_t sketchup_material_id = -1;
};

// The names one texture export has given out: every path, and the path given to each source.
struct texture_names_t {
    std::set<std::wstring> used_paths;
    std::map<std::wstring, std::wstring> path_of_source;
};

// Sets the record's output texture to a file in `folder` named after its source texture; records with
// the same source share one file in the first pass (`pass` 0), and every later call gives a new path.
void assign_texture_file(material_record_t& record, texture_names_t& names, const std::wstring& folder,
                         std::int32_t export_number, int pass);
// The path with the export number before its extension, and a counter before that while it is taken.
std::wstring unique_texture_path(const std::wstring& path, std::int32_t export_number,
                                 const std::set<std::wstring>& used_paths);
// The folder, "/" and the part of `name` after its last slash or backslash.
void path_in_texture_folder(std::wstring& name, const std::wstring& folder);

// Pixels bottom row first, channels in R, G, B, A order.
class bmp_image {
public:
    enum format_t : std::int32_t { rgb = 1, rgba = 2, gray = 3 };

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t format = 0;
    std::int32_t type = 0;
    std::vector<unsigned char> pixels;

    static int bytes_per_pixel(std::int32_t format);

    // Throws std::runtime_error for a format other than 1, 2 or 3 or a type other than 1.
    void set(std::int32_t format, std::int32_t type, std::int32_t width, std::int32_t height,
             const unsigned char* bytes);
    // By the name's ending: "BMP"/"bmp" or "PNG"/"png" for reading; only PNG for writing.
    bool load(const std::wstring& file_name);
    bool save(const std::wstring& file_name);

    bool read_bmp(const std::wstring& file_name);
    bool read_png(const std::wstring& file_name);
    bool write_png(const std::wstring& file_name) const;

    // The BMP reader over any stream (the file's bytes); the image is changed only when it succeeds.
    bool read_bmp(std::istream& in);
};

// Images with more pixels than this are refused by the readers.
constexpr std::uint64_t image_pixel_limit = std::uint64_t(1) << 26;

} // namespace QuorvelSketchUp
