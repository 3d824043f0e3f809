/*
 * Turns a file name into a decoded picture and its gamma. The name must match a pattern of
 * accepted extensions, and the lower-cased extension selects the reader. Each branch decodes into
 * a picture of its own and assigns the caller's outputs last, so an exception on the way leaves
 * them untouched. The hdr, exr and ies formats report gamma 1.0, the others 2.2.
 */
#include "app/image_io/read_image_file.h"

#include <cctype>

#include <boost/regex.hpp>

#include "app/image_io/bmp_reader.h"
#include "app/image_io/codec_readers.h"
#include "app/image_io/exr_reader.h"
#include "app/image_io/hdr_reader.h"
#include "app/image_io/ies_reader.h"
#include "app/image_io/reader_support.h"
#include "app/image_io/tga_reader.h"

namespace gil = boost::gil;

namespace {

// Group 3 holds the extension. The first group needs at least one character before the dot, so
// ".png" fails while "/nowhere/.png" passes with the folder as that text. Case is ignored, hence
// the lower-casing in read_image_file.
const boost::regex& file_name_pattern()
{
    // compiled once, on first use (thread-safe static)
    static const boost::regex pattern(
        "(.+)(\\.)((png$)|(jpg$)|(jpeg$)|(bmp$)|(tga$)|(tif$)|(tiff$)|(hdr$)|(exr$)|(IES$)|(ies$))",
        boost::regex::perl | boost::regex::icase);
    return pattern;
}

[[noreturn]] void refuse_name(const std::string& name)
{
    image_files::throw_stream_failure("Syntax error in file name or format not supported: " + name);
}

// The reader fills a local picture, because read_image may throw after it has already switched the
// image to a new type.
template <typename Reader>
void read_with(const std::string& name, std::shared_ptr<any_image>& image, float& gamma, float format_gamma)
{
    auto picture = std::make_shared<any_image>();
    Reader reader(name);
    reader.read_image(*picture);
    gamma = format_gamma;
    image = std::move(picture);
}

}  // namespace

void read_image_file(const std::string& name, std::shared_ptr<any_image>& image, float& gamma)
{
    boost::smatch match;
    if (!boost::regex_match(name, match, file_name_pattern()))
        refuse_name(name);
    std::string extension = match[3].str();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    if (extension == "hdr") {
        read_with<hdr_reader_dynamic>(name, image, gamma, 1.0f);
    } else if (extension == "exr") {
        gil::rgb16f_image_t decoded;
        exr_read_and_convert_image(name, decoded);
        auto picture = std::make_shared<any_image>(std::move(decoded));
        gamma = 1.0f;
        image = std::move(picture);
    } else if (extension == "png") {
        read_with<png_reader_dynamic>(name, image, gamma, 2.2f);
    } else if (extension == "jpg" || extension == "jpeg") {
        read_with<jpeg_reader_dynamic>(name, image, gamma, 2.2f);
    } else if (extension == "tif" || extension == "tiff") {
        read_with<tiff_reader_dynamic>(name, image, gamma, 2.2f);
    } else if (extension == "bmp") {
        read_with<bmp_reader_dynamic>(name, image, gamma, 2.2f);
    } else if (extension == "tga") {
        read_with<tga_reader_dynamic>(name, image, gamma, 2.2f);
    } else if (extension == "ies") {
        std::shared_ptr<goniometric_table_t> table;
        {
            const ies_file_t file(name);
            ies_to_goniometric_table(file, table);
        }
        // A null table is how a refused IES file shows; the return leaves image and gamma as the
        // caller had them.
        if (!table)
            return;
        const auto source = gil::const_view(*table);
        gil::rgb32f_image_t rgb(source.width(), source.height(), 0);
        const auto target = gil::view(rgb);
        for (std::ptrdiff_t y = 0; y < source.height(); ++y)
            for (std::ptrdiff_t x = 0; x < source.width(); ++x) {
                // The table has one value per position; repeating it in all three channels gives a
                // neutral gray RGB picture.
                const float value = gil::at_c<0>(source(x, y));
                target(x, y) = gil::rgb32f_pixel_t(value, value, value);
            }
        auto picture = std::make_shared<any_image>(std::move(rgb));
        gamma = 1.0f;
        image = std::move(picture);
    } else {
        // An extension added to the pattern also needs a branch in this chain, or it ends here.
        refuse_name(name);
    }
}
