// Library thumbnails.
#include "app/library/library_thumbnail.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <wx/filefn.h>

#include "app/library/library_node_file.h"
#include "app/pixel_conversion/display_image.h"
#include "app/pixel_conversion/parallel_for.h"
#include "core/api/image_texture.h"

namespace dorevezuvi {

using iface::iptr;

namespace {

std::vector<unsigned char> image_bytes(const wxImage& image)
{
    const auto* data = image.GetData();
    return std::vector<unsigned char>(data, data + std::size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// A texture's pixels, its last row on top, each channel c as trunc(clamp(c^p * 255)) with p its gamma / 2.2.
wxImage texture_picture(quorvel::api::i_image_texture_t& texture)
{
    const int width = static_cast<int>(texture.get_width()), height = static_cast<int>(texture.get_height());
    std::vector<float> rgb(std::size_t(width) * height * 3);
    texture.get_float_rgb(rgb.data());
    const float exponent = texture.get_gamma() / 2.2f;
    wxImage picture(width, height, false);
    unsigned char* out = picture.GetData();
    qtbb::parallel_for(qtbb::blocked_range<int>(0, height, 1), [&](const qtbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y) {
            const float* source = rgb.data() + std::size_t(height - 1 - y) * width * 3;
            unsigned char* target = out + std::size_t(y) * width * 3;
            for (int i = 0; i < width * 3; ++i) {
                float x = std::pow(source[i], exponent) * 255.0f;
                x = x >= 0.0f ? (x < 255.0f ? x : 255.0f) : 0.0f; // NaN gives 0
                target[i] = static_cast<unsigned char>(x);
            }
        }
    });
    return picture;
}

void read_header_from(std::istream& file, library_node_header& header)
{
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    if (header.magic != 0xA0F0AEFF || header.header_size != 36)
        throw unrecognized_format();
}

} // namespace

std::vector<unsigned char> make_library_thumbnail(const node_set& nodes,
                                                  const std::vector<iptr<quorvel::api::i_node1_t>>& core_nodes,
                                                  int width, int height)
{
    wxImage picture;
    auto texture = core_nodes.size() == 1 ? iface::query<quorvel::api::i_image_texture_t>(core_nodes.front()) : nullptr;
    if (texture && texture->get_width() > 0 && texture->get_height() > 0) {
        picture = texture_picture(*texture);
    } else {
        const char* icon = nodes.size() != 1                                   ? "icons/LibraryGlob.png"
                           : iface::query<GraphEditor::i_graph_t>(*nodes.begin()) ? "icons/LibraryContainer.png"
                                                                                 : "icons/LibraryNode.png";
        // read by our own readers (no toolkit handler to register); a missing or unreadable icon leaves the
        // picture black
        try {
            if (wxFileExists(icon))
                load_image_to_wx_image(icon, picture);
        } catch (const std::exception&) {
            picture = wxImage();
        }
    }
    if (!picture.IsOk())
        return std::vector<unsigned char>(std::size_t(width) * height * 3, 0);
    picture.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
    return image_bytes(picture);
}

namespace {

// The bytes from the stream's position to its end.
std::uint64_t bytes_left(std::istream& file)
{
    const auto here = file.tellg();
    file.seekg(0, std::ios::end);
    const auto end = file.tellg();
    file.seekg(here);
    return here < 0 || end < here ? 0 : std::uint64_t(end - here);
}

} // namespace

void read_library_thumbnail(const std::string& path, wxImage& image)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        throw std::runtime_error("Can't open file!");
    library_node_header header;
    read_header_from(file, header);
    file.clear();
    if (header.thumbnail_width == 0 || header.thumbnail_height == 0)
        return;
    // a stored size is believed only as far as the file holds its pixels: a damaged header must not make
    // a picture of hundreds of megabytes
    const std::uint64_t bytes = std::uint64_t(header.thumbnail_width) * header.thumbnail_height * 3;
    if (header.thumbnail_width > 1u << 14 || header.thumbnail_height > 1u << 14 || bytes > bytes_left(file))
        throw std::runtime_error("The library thumbnail is larger than its file");
    image.Create(static_cast<int>(header.thumbnail_width), static_cast<int>(header.thumbnail_height), false);
    file.read(reinterpret_cast<char*>(image.GetData()), static_cast<std::streamsize>(bytes));
}

void replace_library_thumbnail(const std::string& path, const wxImage& image)
{
    library_node_header header;
    std::string rest; // everything after the header and the stored pixels
    {
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open())
            throw std::runtime_error("Can't open file!");
        read_header_from(file, header);
        file.clear();
        if (!image.IsOk())
            return;
        const std::uint64_t bytes = std::uint64_t(header.thumbnail_width) * header.thumbnail_height * 3;
        const bool pixels = header.thumbnail_width != 0 && header.thumbnail_height != 0;
        // a stored size larger than the file is damaged: nothing is scaled to it and nothing is written
        if (pixels && (header.thumbnail_width > 1u << 14 || header.thumbnail_height > 1u << 14 || bytes > bytes_left(file)))
            return;
        if (pixels)
            file.seekg(static_cast<std::streamoff>(sizeof header + bytes));
        rest.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // the new file is written beside the old one and renamed over it only when complete
    const std::string temporary = path + ".tmp~";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.is_open())
            return;
        file.write(reinterpret_cast<const char*>(&header), sizeof header);
        if (header.thumbnail_width != 0 && header.thumbnail_height != 0) {
            wxImage scaled = image.Scale(static_cast<int>(header.thumbnail_width),
                                         static_cast<int>(header.thumbnail_height), wxIMAGE_QUALITY_HIGH);
            file.write(reinterpret_cast<const char*>(scaled.GetData()),
                       static_cast<std::streamsize>(std::size_t(header.thumbnail_width) * header.thumbnail_height * 3));
        }
        file.write(rest.data(), static_cast<std::streamsize>(rest.size()));
        file.flush();
        if (!file) {
            file.close();
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
}

} // namespace dorevezuvi
