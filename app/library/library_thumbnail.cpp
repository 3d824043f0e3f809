// Library thumbnails.
#include "app/library/library_thumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

namespace {

// Reads up to `size` bytes at `offset`; the count read, short when the file ends first, or -1 when it
// cannot be read.
long read_up_to(int fd, void* target, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<char*>(target);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return long(done);
}

// Reads `size` bytes at `offset`; false when the file ends first or cannot be read.
bool read_at(int fd, void* target, std::size_t size, std::uint64_t offset)
{
    return read_up_to(fd, target, size, offset) == long(size);
}

// An open library file with its checked header; read with the system's calls, so that a list of thousands
// of files reads each once, with no stream buffer filled and dropped on the way.
struct thumbnail_file_t {
    explicit thumbnail_file_t(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd < 0)
            throw std::runtime_error("Can't open file!");
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            throw std::runtime_error("Can't open file!");
        }
        // the stored words lie over the default header: what a short file leaves out keeps its default
        // (an empty file is a valid one without a thumbnail)
        if (read_up_to(fd, &header, sizeof header, 0) < 0) {
            ::close(fd);
            throw std::runtime_error("Can't open file!");
        }
        if (header.magic != 0xA0F0AEFF || header.header_size != 36) {
            ::close(fd);
            throw unrecognized_format();
        }
        // a stored size is believed only as far as the file holds its pixels: a damaged header must not
        // make a picture of hundreds of megabytes
        bytes = std::uint64_t(header.thumbnail_width) * header.thumbnail_height * 3;
        const std::uint64_t size = std::uint64_t(status.st_size);
        const std::uint64_t left = size > sizeof header ? size - sizeof header : 0;
        if (header.thumbnail_width > 1u << 14 || header.thumbnail_height > 1u << 14 || bytes > left) {
            ::close(fd);
            throw std::runtime_error("The library thumbnail is larger than its file");
        }
    }
    ~thumbnail_file_t() { ::close(fd); }
    thumbnail_file_t(const thumbnail_file_t&) = delete;
    thumbnail_file_t& operator=(const thumbnail_file_t&) = delete;

    int fd;
    library_node_header header;
    std::uint64_t bytes = 0;
};

} // namespace

wxSize stored_thumbnail_size(const std::string& path)
{
    const thumbnail_file_t file(path);
    if (file.bytes == 0)
        return wxSize(0, 0);
    return wxSize(static_cast<int>(file.header.thumbnail_width), static_cast<int>(file.header.thumbnail_height));
}

void read_library_thumbnail(const std::string& path, wxImage& image)
{
    const thumbnail_file_t file(path);
    if (file.bytes == 0)
        return;
    wxImage picture(static_cast<int>(file.header.thumbnail_width), static_cast<int>(file.header.thumbnail_height), false);
    if (!read_at(file.fd, picture.GetData(), static_cast<std::size_t>(file.bytes), sizeof file.header))
        throw std::runtime_error("Library node stream ends inside its thumbnail");
    image = picture;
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
