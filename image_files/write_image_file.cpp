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

pixel_view_t view_of(const any_image& image)
{
    struct format_t {
        int channels;
        channel_kind_t kind;
        bool rgbe;
    };
    static const format_t formats[12] = {
        {1, channel_kind_t::u8, false},  {4, channel_kind_t::u8, true},   {3, channel_kind_t::u8, false},
        {4, channel_kind_t::u8, false},  {1, channel_kind_t::u16, false}, {3, channel_kind_t::u16, false},
        {4, channel_kind_t::u16, false}, {3, channel_kind_t::f16, false}, {4, channel_kind_t::f16, false},
        {1, channel_kind_t::f32, false}, {3, channel_kind_t::f32, false}, {4, channel_kind_t::f32, false}};
    const format_t& format = formats[static_cast<std::size_t>(kind_of(image))];
    pixel_view_t view;
    view.channels = format.channels;
    view.kind = format.kind;
    view.rgbe = format.rgbe;
    boost::gil::apply_operation(boost::gil::const_view(image), [&view](const auto& source) {
        view.width = source.width();
        view.height = source.height();
        if (view.width > 0 && view.height > 0) {
            view.row_bytes = static_cast<std::ptrdiff_t>(source.pixels().row_size());
            view.pixels = &source(0, 0);
        }
    });
    return view;
}

void write_image_file(const std::string& name, const boost::shared_ptr<any_image>& image)
{
    if (!image)
        fail("write_image_file: no image: " + name);
    write_image_file(name, view_of(*image));
}

} // namespace image_files
