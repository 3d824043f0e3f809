// The image writers: names, byte-exact HDR and BMP fixtures, decoding by readers not ours (libpng, libjpeg,
// libtiff, OpenEXR, ImageMagick, PIL), and failures that leave the previous file whole and no temporary.
#include "image_files/writers.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <OpenEXR/ImfCompression.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "image_files/stream_failure.h"
#include "image_files/test_files.h"

namespace {

using namespace image_files;
using image_files::testing::read_all;
using image_files::testing::scratch_folder;
using ::testing::HasSubstr;

// A float image of `channels` channels whose pixels the test lists, row after row.
struct float_image_t {
    std::int64_t width, height;
    int channels;
    std::vector<float> values;
    pixel_view_t view() const { return packed_view(width, height, channels, channel_kind_t::f32, values.data()); }
};

std::string bytes_of(const std::vector<unsigned char>& data) { return std::string(data.begin(), data.end()); }

// The output of a shell command, and whether it succeeded.
std::pair<bool, std::string> run(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {false, {}};
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    return {::pclose(pipe) == 0, output};
}

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteImageFile, ExtensionsPickTheWriterWhateverTheirCase)
{
    const std::pair<const char*, const char*> rows[] = {
        {"Render.PNG", "png"}, {"photo.Jpeg", "jpeg"}, {"scan.TiFf", "tiff"}, {"a.b.c.hdr", "hdr"},
        {"x.EXR", "exr"},      {"dir.v2/x.bmp", "bmp"}, {"y.jpg", "jpg"},       {"z.tif", "tif"},
        {".png", ""},          {"image", ""},           {"image.png.tmp", ""},  {"image.gif", ""},
        {"light.ies", ""},     {"light.IES", ""},       {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(writer_extension(row.first), row.second) << row.first;
}

TEST(WriteImageFile, RefusedNamesFailWithTheNameAndWriteNothing)
{
    scratch_folder folder;
    const float_image_t image{1, 1, 3, {1, 1, 1}};
    for (const char* name : {"image", "image.gif", "image.png.tmp", "light.IES"}) {
        const std::string path = folder.file(name);
        try {
            write_image_file(path, image.view());
            ADD_FAILURE() << name;
        } catch (const std::ios_base::failure& e) {
            EXPECT_EQ(std::string(e.what()), "Syntax error in file name or format not supported: " + path);
        }
    }
    EXPECT_TRUE(folder_entries(folder.file("")).empty());
}

TEST(WriteImageFile, AMissingFolderFailsAndLeavesNoFile)
{
    scratch_folder folder;
    const float_image_t image{1, 1, 3, {1, 1, 1}};
    for (const char* name : {"missing/x.png", "missing/x.hdr", "missing/x.tif", "missing/x.exr"}) {
        try {
            write_image_file(folder.file(name), image.view());
            ADD_FAILURE() << name;
        } catch (const std::ios_base::failure& e) {
            EXPECT_EQ(std::string(e.what()), "file_mgr: failed to open file") << name;
        }
    }
    EXPECT_TRUE(folder_entries(folder.file("")).empty());
}

TEST(HdrWriter, FlatRgbeRowsByteForByte)
{
    scratch_folder folder;
    // 1, 1, 1 / 0.5, 0.25, 0 / 2, 1, 0.5 / 0.3, 0.2, 0.1 / black / below 1e-32 / negative and NaN (as 0)
    const float_image_t image{7, 1, 3, {1, 1, 1, 0.5f, 0.25f, 0, 2, 1, 0.5f, 0.3f, 0.2f, 0.1f, 0, 0, 0, 1e-33f, 0, 0,
                                        -1, NAN, 0.5f}};
    const std::string path = folder.file("x.hdr");
    write_image_file(path, image.view());
    const std::string expected = std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 7\n") +
                                 std::string("\x80\x80\x80\x81\x80\x40\x00\x80\x80\x40\x20\x82\x99\x66\x33\x7f", 16) +
                                 std::string(8, '\0') + std::string("\x00\x00\x80\x80", 4);
    EXPECT_EQ(bytes_of(read_all(path)), expected);

    // RGBA with alpha 0 is stored like RGB; a gray value repeats
    const float_image_t rgba{1, 1, 4, {1, 1, 1, 0}};
    write_image_file(path, rgba.view());
    const std::string one = bytes_of(read_all(path));
    EXPECT_EQ(one.substr(one.size() - 4), std::string("\x80\x80\x80\x81", 4));
    const float_image_t empty{0, 3, 3, {}};
    write_image_file(path, empty.view());
    EXPECT_EQ(bytes_of(read_all(path)), "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 3 +X 0\n");
}

TEST(HdrWriter, DecodedByImageMagick)
{
    scratch_folder folder;
    const float_image_t image{2, 1, 3, {1, 0.5f, 0.25f, 0, 0, 0}};
    const std::string path = folder.file("x.hdr");
    write_image_file(path, image.view());
    const auto [ok, output] =
        run("/usr/bin/convert '" + path + "' -format '%m %w %h %[fx:p{0,0}.r] %[fx:p{0,0}.g] %[fx:p{0,0}.b]' info:");
    ASSERT_TRUE(ok) << output;
    EXPECT_EQ(output.substr(0, output.find(' ')), "HDR");
    float w, h, r, g, b;
    ASSERT_EQ(std::sscanf(output.c_str() + 4, "%f %f %f %f %f", &w, &h, &r, &g, &b), 5) << output;
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_NEAR(r, 1.0f, 0.01f);
    EXPECT_NEAR(g, 0.5f, 0.01f);
    EXPECT_NEAR(b, 0.25f, 0.01f);
}

TEST(BmpWriter, HeaderRowsAndPaddingByteForByte)
{
    scratch_folder folder;
    // 3 x 2: top row red, green, blue; bottom row white, gray 0.5, black
    const float_image_t image{3, 2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0, 0, 0}};
    const std::string path = folder.file("x.bmp");
    write_image_file(path, image.view());
    const unsigned char expected[] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
        0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0,
        // bottom row first: white, 128 gray, black, 3 padding bytes
        255, 255, 255, 128, 128, 128, 0, 0, 0, 0, 0, 0,
        // top row: red, green, blue as B, G, R
        0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
    EXPECT_EQ(read_all(path), std::vector<unsigned char>(std::begin(expected), std::end(expected)));

    for (int width = 1; width <= 4; ++width) {
        const float_image_t row{width, 1, 1, std::vector<float>(width, 0.0f)};
        write_image_file(path, row.view());
        const int padding = (4 - (3 * width) % 4) % 4;
        EXPECT_EQ(read_all(path).size(), std::size_t(54 + 3 * width + padding)) << width;
    }
}

TEST(BmpWriter, ConvertsEveryChannelKindToEightBits)
{
    scratch_folder folder;
    const std::string path = folder.file("x.bmp");
    auto first_pixel = [&](const pixel_view_t& view) {
        write_image_file(path, view);
        const auto bytes = read_all(path);
        return std::vector<int>{bytes[54], bytes[55], bytes[56]};
    };
    const std::uint16_t gray16[] = {65535, 128, 129};
    EXPECT_EQ(first_pixel(packed_view(1, 1, 1, channel_kind_t::u16, &gray16[0])), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(first_pixel(packed_view(1, 1, 1, channel_kind_t::u16, &gray16[1])), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(first_pixel(packed_view(1, 1, 1, channel_kind_t::u16, &gray16[2])), (std::vector<int>{1, 1, 1}));
    const std::uint8_t rgba8[] = {10, 20, 30, 0};
    EXPECT_EQ(first_pixel(packed_view(1, 1, 4, channel_kind_t::u8, rgba8)), (std::vector<int>{30, 20, 10}));
    // out-of-range and NaN floats are limited instead of wrapping around
    const float wild[] = {2.0f, -1.0f, NAN};
    EXPECT_EQ(first_pixel(packed_view(1, 1, 3, channel_kind_t::f32, wild)), (std::vector<int>{0, 0, 255}));
}

TEST(BmpWriter, DecodedByImageMagickAndPil)
{
    scratch_folder folder;
    const float_image_t image{3, 2, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0, 0, 0}};
    const std::string path = folder.file("x.bmp");
    write_image_file(path, image.view());
    const auto magick = run("/usr/bin/convert '" + path + "' -format '%m %w %h %[pixel:p{2,0}] %[pixel:p{1,1}]' info:");
    ASSERT_TRUE(magick.first) << magick.second;
    EXPECT_EQ(magick.second, "BMP3 3 2 srgb(0,0,255) srgb(128,128,128)");
    const auto pil = run("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + path +
                         "'); print(im.size, im.getpixel((0, 0)), im.getpixel((1, 1)))\"");
    ASSERT_TRUE(pil.first) << pil.second;
    EXPECT_EQ(pil.second, "(3, 2) (255, 0, 0) (128, 128, 128)\n");
}

// PNG read back through libpng's simplified reader, in the file's own format.
std::vector<unsigned char> read_png(const std::string& path, int& channels)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
    channels = PNG_IMAGE_PIXEL_CHANNELS(png.format);
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    EXPECT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
    return pixels;
}

TEST(PngWriter, GrayRgbAndRgbaByChannelCountDecodedByLibpng)
{
    scratch_folder folder;
    const std::string path = folder.file("Render.PNG");
    struct row_t {
        float_image_t image;
        int channels;
        std::vector<unsigned char> expected;
    };
    const row_t rows[] = {
        {{2, 1, 1, {1.0f, 0.5f}}, 1, {255, 128}},
        {{1, 1, 3, {1.0f, 0.5f, 0.0f}}, 3, {255, 128, 0}},
        {{1, 1, 4, {1.0f, 0.5f, 0.0f, 0.25f}}, 4, {255, 128, 0, 64}},
    };
    for (const row_t& row : rows) {
        write_image_file(path, row.image.view());
        int channels = 0;
        EXPECT_EQ(read_png(path, channels), row.expected);
        EXPECT_EQ(channels, row.channels);
    }
}

TEST(JpegWriter, GrayOrRgbDecodedByLibjpeg)
{
    scratch_folder folder;
    for (int channels : {1, 3, 4}) {
        const std::string path = folder.file("photo.Jpeg");
        float_image_t image{16, 8, channels, std::vector<float>(16 * 8 * channels, 0.5f)};
        write_image_file(path, image.view());
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(file);
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
        jpeg_start_decompress(&info);
        EXPECT_EQ(info.output_components, channels == 1 ? 1 : 3);
        EXPECT_EQ(info.output_width, 16u);
        std::vector<JSAMPLE> row(16 * info.output_components);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (JSAMPLE v : row)
            EXPECT_NEAR(v, 128, 1);
        jpeg_abort_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
    }
}

TEST(TiffWriter, UncompressedGrayOrRgbDecodedByLibtiff)
{
    scratch_folder folder;
    for (int channels : {1, 3, 4}) {
        const std::string path = folder.file("scan.TiFf");
        float_image_t image{3, 2, channels, {}};
        for (int i = 0; i < 3 * 2 * channels; ++i)
            image.values.push_back(i % channels == 3 ? 0.0f : (i % 5) / 4.0f);
        write_image_file(path, image.view());
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        ASSERT_TRUE(tiff);
        std::uint32_t width = 0, height = 0;
        std::uint16_t samples = 0, bits = 0, compression = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(width, 3u);
        EXPECT_EQ(height, 2u);
        EXPECT_EQ(samples, channels == 1 ? 1 : 3);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(compression, COMPRESSION_NONE);
        std::vector<std::uint8_t> row(3 * samples);
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 1, 0), 1);
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < samples; ++c) {
                const float v = image.values[(3 + x) * channels + c];
                EXPECT_EQ(row[x * samples + c], static_cast<int>(255 * v + 0.5f));
            }
        TIFFClose(tiff);
    }
}

TEST(ExrWriter, HalfRgbaZipDecodedByOpenExr)
{
    scratch_folder folder;
    const std::string path = folder.file("x.EXR");
    struct row_t {
        pixel_view_t view;
        std::array<float, 4> expected;
    };
    const float rgb[] = {0.5f, 0.25f, 2.0f};
    const float gray[] = {0.75f};
    const float rgba[] = {3.0f, 0.0f, 100.0f, 0.25f};
    const std::uint8_t rgba8[] = {255, 0, 128, 64};
    const row_t rows[] = {
        {packed_view(1, 1, 3, channel_kind_t::f32, rgb), {0.5f, 0.25f, 2.0f, 1.0f}},
        {packed_view(1, 1, 1, channel_kind_t::f32, gray), {0.75f, 0.75f, 0.75f, 1.0f}},
        {packed_view(1, 1, 4, channel_kind_t::f32, rgba), {3.0f, 0.0f, 100.0f, 0.25f}},
        {packed_view(1, 1, 4, channel_kind_t::u8, rgba8),
         {1.0f, 0.0f, float(half(128 / 255.0f)), float(half(64 / 255.0f))}},
    };
    for (const row_t& row : rows) {
        write_image_file(path, row.view);
        Imf::RgbaInputFile file(path.c_str());
        const Imath::Box2i window = file.dataWindow();
        EXPECT_EQ(window.min, Imath::V2i(0, 0));
        EXPECT_EQ(window.max, Imath::V2i(0, 0));
        EXPECT_EQ(file.header().compression(), Imf::ZIP_COMPRESSION);
        EXPECT_EQ(file.header().lineOrder(), Imf::INCREASING_Y);
        Imf::Rgba pixel;
        file.setFrameBuffer(&pixel, 1, 1);
        file.readPixels(0, 0);
        EXPECT_EQ((std::array<float, 4>{pixel.r, pixel.g, pixel.b, pixel.a}), row.expected);
    }
}

// Runs `write` with the process's file size limit at `bytes`: writes beyond it fail with EFBIG, as on a
// full disk.
void with_file_size_limit(rlim_t bytes, const std::function<void()>& write)
{
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    try {
        write();
    } catch (...) {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        throw;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
}

TEST(Writers, AFailedWriteLeavesThePreviousFileWholeAndNoTemporary)
{
    scratch_folder folder;
    float_image_t image{256, 256, 4, {}};
    for (int i = 0; i < 256 * 256 * 4; ++i)
        image.values.push_back(float((i * 7919) % 1000) / 1000.0f);
    for (const char* name : {"x.hdr", "x.bmp", "x.png", "x.jpg", "x.tif", "x.exr"}) {
        const std::string path = folder.file(name);
        const std::string previous = "the previous file, whole";
        folder.write(name, previous);
        EXPECT_THROW(with_file_size_limit(4096, [&] { write_image_file(path, image.view()); }), std::exception)
            << name;
        EXPECT_EQ(bytes_of(read_all(path)), previous) << name;
        EXPECT_EQ(folder_entries(folder.file("")), std::vector<std::string>{name}) << name;
        std::filesystem::remove(path);
    }
}

TEST(Writers, DynamicImagesAreWrittenThroughTheirView)
{
    scratch_folder folder;
    boost::gil::rgb32f_image_t pixels(2, 1);
    boost::gil::view(pixels)(0, 0) = boost::gil::rgb32f_pixel_t(1.0f, 0.0f, 0.0f);
    boost::gil::view(pixels)(1, 0) = boost::gil::rgb32f_pixel_t(0.0f, 0.0f, 1.0f);
    const boost::shared_ptr<any_image> image(new any_image(std::move(pixels)));
    const std::string path = folder.file("x.bmp");
    write_image_file(path, image);
    const auto bytes = read_all(path);
    EXPECT_EQ(std::vector<int>(bytes.begin() + 54, bytes.begin() + 60), (std::vector<int>{0, 0, 255, 255, 0, 0}));
    EXPECT_THROW(write_image_file(path, boost::shared_ptr<any_image>()), std::ios_base::failure);
}

} // namespace
