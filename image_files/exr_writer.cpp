// The OpenEXR writer: half RGBA, ZIP, increasing Y, through the library's RGBA output file over a stream of
// our own on the checked temporary file.
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "image_files/exr_streams.h"
#include "image_files/output_file.h"
#include "image_files/writers.h"

namespace image_files {

namespace {

// The shared stream throws on a short write; this one also remembers it, because the library's output file
// swallows errors in its destructor (where it writes the line offsets) and the writer must ask afterwards.
class checked_exr_stream_t final : public Imf::OStream {
public:
    explicit checked_exr_stream_t(std::FILE* file) : Imf::OStream(""), stream_(file) {}

    void write(const char c[], int n) override { checked([&] { stream_.write(c, n); }); }
    uint64_t tellp() override
    {
        uint64_t position = 0;
        checked([&] { position = stream_.tellp(); });
        return position;
    }
    void seekp(uint64_t position) override { checked([&] { stream_.seekp(position); }); }
    bool failed() const { return failed_; }

private:
    template <class Call>
    void checked(Call call)
    {
        try {
            call();
        } catch (...) {
            failed_ = true;
            throw;
        }
    }

    boost::gil::detail::imfOStream stream_;
    bool failed_ = false;
};

} // namespace

void exr_writer(const std::string& name, const pixel_view_t& view)
{
    if (view.rgbe)
        fail("exr_writer: RGBE pixels have no OpenEXR conversion: " + name);
    output_file_t file(name);
    const int width = static_cast<int>(view.width);
    const int height = static_cast<int>(view.height);
    std::vector<Imf::Rgba> pixels(static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height));
    const bool integer = view.kind == channel_kind_t::u8 || view.kind == channel_kind_t::u16;
    const float divisor = view.kind == channel_kind_t::u8 ? 255.0f : 65535.0f;
    for (std::int64_t y = 0; y < view.height; ++y) {
        const unsigned char* in = view.row(y);
        Imf::Rgba* out = &pixels[static_cast<std::size_t>(y * view.width)];
        if (view.kind == channel_kind_t::f32 && view.channels == 4) {
            for (std::int64_t x = 0; x < view.width; ++x, ++out) {
                float v[4];
                std::memcpy(v, in + x * 16, 16);
                *out = Imf::Rgba(v[0], v[1], v[2], v[3]);
            }
            continue;
        }
        for (std::int64_t x = 0; x < view.width; ++x, ++out) {
            auto value = [&](int c) {
                const float v = view.raw(in, x, c);
                return integer ? v / divisor : v;
            };
            const float r = value(0);
            out->r = r;
            out->g = view.channels == 1 ? r : value(1);
            out->b = view.channels == 1 ? r : value(2);
            out->a = view.channels == 4 ? half(value(3)) : half(1.0f);
        }
    }
    checked_exr_stream_t stream(file.file());
    {
        Imf::Header header(width, height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
        Imf::RgbaOutputFile output(stream, header, Imf::WRITE_RGBA, Imf::globalThreadCount());
        output.setFrameBuffer(pixels.data(), 1, static_cast<std::size_t>(view.width));
        output.writePixels(height);
    }
    if (stream.failed())
        fail("exr_writer: write failed: " + name);
    file.commit();
}

} // namespace image_files
