#include "app/pixel_conversion/texture_loader.h"

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include "app/image_io/fixture_writers.h"
#include "app/image_io/reader_testing.h"
#include "object_model/object.h"
#include "object_model/object_factory.h"

namespace {

namespace api = quorvel::api;
using namespace image_io::testing;

// What a texture node received, shared by every node of the test's registry.
struct received_t {
    iface::guid_t clsid{};
    int width = 0, height = 0;
    float gamma = 0;
    std::vector<double> samples;
    int compression = -1;
    int nodes = 0;
};
received_t received;

// A stand-in texture node: every pixel interface, recording what it is given.
class texture_imp_t
    : public iface::inner_t<api::i_image_texture_t, api::i_image_texture_gray8_t, api::i_image_texture_rgb8_t,
                            api::i_image_texture_gray16_t, api::i_image_texture_rgb16_t,
                            api::i_image_texture_rgb32f_t, api::i_image_texture_rgbe8_t> {
public:
    explicit texture_imp_t(iface::i_unknown_t* controller) : inner_t(controller) {}
    void set_compression_mode(std::int32_t mode) override { received.compression = mode; }
    // what the loader never calls
    std::uint32_t get_width() override { return 0; }
    std::uint32_t get_height() override { return 0; }
    float get_gamma() override { return 0.0f; }
    void get_float_rgb(float*) override {}
    void share_with(const iface::iptr<api::i_image_texture_t>&) override {}
    void get_data(std::uint8_t*) override {}
    void get_data(std::uint16_t*) override {}
    void get_data(float*) override {}
    template <typename Channel>
    void record(std::uint32_t width, std::uint32_t height, const Channel* pixels, float gamma, int channels)
    {
        received.width = width;
        received.height = height;
        received.gamma = gamma;
        received.samples.assign(pixels, pixels + std::size_t(width) * height * channels);
    }
    void set_data(std::uint32_t w, std::uint32_t h, const std::uint8_t* p, float g) override { record(w, h, p, g, channels); }
    void set_data(std::uint32_t w, std::uint32_t h, const std::uint16_t* p, float g) override { record(w, h, p, g, channels); }
    void set_data(std::uint32_t w, std::uint32_t h, const float* p, float g) override { record(w, h, p, g, 3); }
    int channels = 1;
};
using texture_t = iface::outer_t<texture_imp_t>;

struct controller_t : dorevezuvi::app_manager_t {
    iface::iptr<iface::i_object_factory_t> factory = iface::make_basic_factory();
    controller_t()
    {
        const std::pair<iface::guid_t, int> classes[] = {
            {api::clsids::ImageTextureGray8, 1}, {api::clsids::ImageTextureRGB8, 3}, {api::clsids::ImageTextureGray16, 1},
            {api::clsids::ImageTextureRGB16, 3}, {api::clsids::ImageTextureRGB32F, 3}, {api::clsids::ImageTextureRGBE8, 4}};
        for (const auto& [clsid, channels] : classes) {
            const iface::guid_t id = clsid;
            const int per_pixel = channels;
            factory->register_class(
                clsid,
                [id, per_pixel](const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>&,
                                const iface::guid_t& iid, void* out) {
                    received.clsid = id;
                    ++received.nodes;
                    iface::iptr<iface::i_unknown_t> object(new texture_t(outer.get()));
                    static_cast<texture_t*>(object.get())->imp().channels = per_pixel;
                    return object->query_interface(iid, out);
                },
                iface::make_class_info("ImageTexture", {}), nullptr, nullptr);
        }
    }
    iface::iptr<iface::i_object_factory_t> get_object_factory() override { return factory; }
};

iface::iptr<iface::i_unknown_t> load(const std::string& path, bool alpha = false)
{
    received = received_t();
    controller_t controller;
    std::pair<float, float> position{10.0f, 20.0f};
    return load_image_texture(path, &controller, position, nullptr, alpha);
}

TEST(TextureLoader, ClassGammaAndCompressionFollowThePicture)
{
    scratch_folder folder;
    const std::uint8_t rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const float floats[8] = {0.5f, 0.25f, 1.0f, 1.0f, 0.5f, 0.25f, 1.0f, 0.0f};
    write_png(folder.file("plain.png"), 3, 2, 8, PNG_COLOR_TYPE_RGB, rgb);
    write_jpeg(folder.file("wood.JPG"), 8, 8, 3, std::vector<std::uint8_t>(192, 99).data());
    write_jpeg(folder.file("grey.jpg"), 8, 8, 1, std::vector<std::uint8_t>(64, 99).data());
    write_tiff(folder.file("float.tif"), 2, 1, 32, PHOTOMETRIC_RGB, 4, floats, SAMPLEFORMAT_IEEEFP);
    write_exr(folder.file("a.exr"), 0, 0, 1, 1, {Imf::Rgba(half(2.0f), half(1.0f), half(0.5f), half(1.0f))});
    folder.write("a.hdr", std::string("#?RADIANCE\n\n-Y 1 +X 1\n") + "\x01\x02\x03\x80");
    folder.write("a.ies", std::string("IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 100\n0 180\n0\n5 5\n"));
    const struct {
        const char* file;
        iface::guid_t clsid;
        float gamma;
        int compression;
    } cases[] = {
        {"plain.png", api::clsids::ImageTextureRGB8, 2.2f, -1},
        {"wood.JPG", api::clsids::ImageTextureRGB8, 2.2f, 3},
        {"grey.jpg", api::clsids::ImageTextureGray8, 2.2f, -1},
        {"float.tif", api::clsids::ImageTextureRGB32F, 2.2f, -1},
        {"a.exr", api::clsids::ImageTextureRGB32F, 1.0f, -1},
        {"a.hdr", api::clsids::ImageTextureRGBE8, 1.0f, -1},
        {"a.ies", api::clsids::ImageTextureRGB32F, 1.0f, -1},
    };
    for (const auto& c : cases) {
        const auto node = load(folder.file(c.file));
        EXPECT_NE(node, nullptr) << c.file;
        EXPECT_EQ(received.clsid, c.clsid) << c.file;
        EXPECT_EQ(received.gamma, c.gamma) << c.file;
        EXPECT_EQ(received.compression, c.compression) << c.file;
    }
    // a 3 x 2 picture: six pixels, the lower row first
    load(folder.file("plain.png"));
    EXPECT_EQ(received.samples, (std::vector<double>{10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // a Radiance pixel goes in as it was stored
    load(folder.file("a.hdr"));
    EXPECT_EQ(received.samples, (std::vector<double>{1, 2, 3, 128}));
}

TEST(TextureLoader, AlphaRequest)
{
    scratch_folder folder;
    const std::uint16_t rgba16[8] = {1000, 2000, 3000, 40000, 4000, 5000, 6000, 65535};
    write_png(folder.file("alpha.png"), 2, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, rgba16);
    folder.write("alpha.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 10, 20, 30, 77});
    folder.write("colour.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30});

    load(folder.file("alpha.png"), true);
    EXPECT_EQ(received.clsid, api::clsids::ImageTextureRGB16);
    EXPECT_EQ(received.samples, (std::vector<double>{40000, 40000, 40000, 65535, 65535, 65535}));
    EXPECT_EQ(received.gamma, 1.0f) << "an alpha picture is linear";
    load(folder.file("alpha.png"), false);
    EXPECT_EQ(received.samples[0], std::uint16_t(1000 * 40000u / 65535u));
    EXPECT_EQ(received.gamma, 2.2f);

    load(folder.file("alpha.tga"), true);
    EXPECT_EQ(received.clsid, api::clsids::ImageTextureRGB8);
    EXPECT_EQ(received.samples, (std::vector<double>{77, 77, 77}));
    load(folder.file("colour.tga"), true);
    EXPECT_EQ(received.samples, (std::vector<double>{30, 20, 10}));
    EXPECT_EQ(received.gamma, 2.2f);
}

TEST(TextureLoader, FailuresMakeNoNode)
{
    scratch_folder folder;
    folder.write("dark.ies", std::string("IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 100\n0 180\n0\n0 0\n"));
    EXPECT_EQ(stream_failure_of([&] { load("photo.gif"); }), "Syntax error in file name or format not supported: photo.gif");
    EXPECT_EQ(received.nodes, 0);
    EXPECT_NE(stream_failure_of([&] { load(folder.file("dark.ies")); }), "");
    EXPECT_EQ(received.nodes, 0);
    EXPECT_NE(stream_failure_of([&] { load(folder.file("missing.png")); }), "");
    EXPECT_EQ(received.nodes, 0);

    // an unregistered class: the factory's exception passes
    folder.write("a.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3});
    struct empty_controller_t : dorevezuvi::app_manager_t {
        iface::iptr<iface::i_object_factory_t> get_object_factory() override { return iface::make_basic_factory(); }
    } empty;
    std::pair<float, float> position{0, 0};
    EXPECT_THROW(load_image_texture(folder.file("a.tga"), &empty, position, nullptr, false),
                 iface::i_object_factory_t::class_not_registered);
}

}  // namespace
