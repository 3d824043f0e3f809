// The one entry of the image writers: the file name's extension picks the writer.
#include <cctype>
#include <regex>

#include "image_files/output_file.h"
#include "image_files/writers.h"

namespace image_files {

std::string writer_extension(const std::string& name)
{
    // compiled once; the static's initialisation is thread-safe
    static const std::regex pattern("(.+)(\\.)((png$)|(jpg$)|(jpeg$)|(bmp$)|(tif$)|(tiff$)|(hdr$)|(exr$)|(IES$)|(ies$))",
                                    std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_match(name, match, pattern))
        return {};
    std::string extension = match[3].str();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "ies" ? std::string() : extension;
}

void write_image_file(const std::string& name, const pixel_view_t& view)
{
    const std::string extension = writer_extension(name);
    if (extension == "hdr")
        return hdr_writer(name, view);
    if (extension == "exr")
        return exr_writer(name, view);
    if (extension == "bmp")
        return bmp_writer(name, view);
    if (extension == "png")
        return png_writer(name, view);
    if (extension == "jpg" || extension == "jpeg")
        return jpeg_writer(name, view);
    if (extension == "tif" || extension == "tiff")
        return tiff_writer(name, view);
    fail("Syntax error in file name or format not supported: " + name);
}

} // namespace image_files
