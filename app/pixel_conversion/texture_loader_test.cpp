/*
 * Writes small pictures into a scratch folder, loads them through load_image_texture against a
 * registry over a real core build, and compares what the nodes hand back. Most checks run through
 * load, which makes a node with load_node and has received_by copy its class, size, gamma and
 * samples into a plain struct. Compression has no such reading, so it is inferred from the bytes
 * the node saves. The registry is shared by the whole process, while the folder and the controller
 * are made anew. The last test covers the loads that must throw.
 */
#include "app/pixel_conversion/texture_loader.h"

#include <gtest/gtest.h>

#include <png.h>
#include <sstream>
#include <tiffio.h>

#include "app/image_io/fixture_writers.h"
#include "app/image_io/reader_testing.h"
#include "app/commands/commands_testing.h"
#include "app/commands/core_library_testing.h"
#include "app/commands/node_helpers.h"
#include "core/api/ids.h"
#include "core/api/image_texture.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"

namespace {

namespace api = quorvel::api;
using namespace image_io::testing;

// The application's class registry over a real core build: the loader makes real texture nodes, wrapped
// as node-graph items.
iface::iptr<iface::i_object_factory_t> application_registry()
{
    // Built at the first call and kept to the end of the process, so nodes that outlive their
    // controller still have their registry.
    static const iface::iptr<iface::i_object_factory_t> registry = dorevezuvi::testing::chained_registry();
    return registry;
}

// What a loaded node holds: its core class, gamma and pixels as its pixel interface hands them out.
struct received_t {
    iface::guid_t clsid{};
    std::uint32_t width = 0, height = 0;
    float gamma = 0;
    // A double holds every 8-bit, 16-bit and float sample exactly, so one list type serves all the
    // pixel interfaces and can be compared with ==.
    std::vector<double> samples;
};

// Reads the pixels if the node answers to Interface; otherwise returns false and leaves `out` as
// it was, so the caller can try the next interface. The width and height in `out` must be set
// beforehand, because they size the buffer: 3 x 2 with 3 channels gives 18 values.
template <typename Interface, typename Channel>
bool samples_of(const iface::iptr<iface::i_unknown_t>& node, std::size_t channels, received_t& out)
{
    const auto pixels = iface::query<Interface>(node);
    if (!pixels)
        return false;
    std::vector<Channel> data(std::size_t(out.width) * out.height * channels);
    pixels->get_data(data.data());
    out.samples.assign(data.begin(), data.end());
    return true;
}

// Asks the node for its wrapper and texture interfaces first, then tries the pixel interfaces in
// turn.
received_t received_by(const iface::iptr<iface::i_unknown_t>& node)
{
    received_t r;
    const auto wrapper = iface::query<dorevezuvi::i_quorvel_node_t>(node);
    const auto texture = iface::query<api::i_image_texture_t>(node);
    if (!wrapper || !texture) {
        // ADD_FAILURE records the failure without stopping the test, so a default result still has
        // to be returned.
        ADD_FAILURE() << "the loader returned no wrapped texture";
        return r;
    }
    r.clsid = wrapper->core_class_id();
    r.width = texture->get_width();
    r.height = texture->get_height();
    r.gamma = texture->get_gamma();
    // The || chain stops at the first interface the node answers to. The number is the channel
    // count of that interface and must match it, since it sizes the buffer that get_data fills;
    // rgbe8 has four. If none answers, the samples stay empty and the comparisons fail.
    samples_of<api::i_image_texture_gray8_t, std::uint8_t>(node, 1, r) ||
        samples_of<api::i_image_texture_rgb8_t, std::uint8_t>(node, 3, r) ||
        samples_of<api::i_image_texture_gray16_t, std::uint16_t>(node, 1, r) ||
        samples_of<api::i_image_texture_rgb16_t, std::uint16_t>(node, 3, r) ||
        samples_of<api::i_image_texture_rgbe8_t, std::uint8_t>(node, 4, r) ||
        samples_of<api::i_image_texture_rgb32f_t, float>(node, 3, r);
    return r;
}

std::string saved(const iface::iptr<iface::i_unknown_t>& node)
{
    auto stream = std::make_shared<std::stringstream>();
    // The writer is held only by a temporary, let go at the end of this statement, before the text
    // is taken from the stream.
    iface::make_writer(stream, 0x10204)->write_object(iface::query<iface::i_serializable_t>(node));
    return stream->str();
}

// An 8-bit RGB texture is saved as JPEG when asking for JPEG changes nothing in what it saves.
bool saves_jpeg(const iface::iptr<iface::i_unknown_t>& node)
{
    // The first save has to come before the mode is set, since setting it changes the node itself.
    // The node keeps mode 3 afterwards, so this is the last thing to ask of it.
    const std::string before = saved(node);
    iface::query<api::i_image_texture_t>(node)->set_compression_mode(3);
    return saved(node) == before;
}

iface::iptr<iface::i_unknown_t> load_node(const std::string& path, bool alpha = false)
{
    // The controller dies when this function returns while the node lives on; the registry it
    // points to is kept by application_registry.
    dorevezuvi::testing::host_t controller;
    controller.registry = application_registry();
    std::pair<float, float> position{10.0f, 20.0f};
    return load_image_texture(path, &controller, position, nullptr, alpha);
}

// The node is a temporary, released once received_by has copied its values.
received_t load(const std::string& path, bool alpha = false) { return received_by(load_node(path, alpha)); }

TEST(TextureLoader, ClassGammaAndCompressionFollowThePicture)
{
    scratch_folder folder;
    // Six pixels of three bytes, all different, so a swapped row or channel shows in the sample
    // check at the end.
    const std::uint8_t rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const float floats[8] = {0.5f, 0.25f, 1.0f, 1.0f, 0.5f, 0.25f, 1.0f, 0.0f};
    write_png(folder.file("plain.png"), 3, 2, 8, PNG_COLOR_TYPE_RGB, rgb);
    // The upper-case extension checks that the format is recognised whatever the case of the
    // letters.
    write_jpeg(folder.file("wood.JPG"), 8, 8, 3, std::vector<std::uint8_t>(192, 99).data());
    write_jpeg(folder.file("grey.jpg"), 8, 8, 1, std::vector<std::uint8_t>(64, 99).data());
    write_tiff(folder.file("float.tif"), 2, 1, 32, PHOTOMETRIC_RGB, 4, floats, SAMPLEFORMAT_IEEEFP);
    write_exr(folder.file("a.exr"), 0, 0, 1, 1, {Imf::Rgba(half(2.0f), half(1.0f), half(0.5f), half(1.0f))});
    // One pixel whose four bytes, 1, 2, 3 and 0x80, are expected back unchanged as 1, 2, 3 and
    // 128.
    folder.write("a.hdr", std::string("#?RADIANCE\n\n-Y 1 +X 1\n") + "\x01\x02\x03\x80");
    folder.write("a.ies", std::string("IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 100\n0 180\n0\n5 5\n"));
    // In the compression column 3 stands for a texture already set to JPEG and -1 for one that is
    // not. The column is compared for the RGB8 rows alone.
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
        const auto node = load_node(folder.file(c.file));
        ASSERT_NE(node, nullptr) << c.file;
        const received_t r = received_by(node);
        EXPECT_EQ(r.clsid, c.clsid) << c.file;
        EXPECT_EQ(r.gamma, c.gamma) << c.file;
        // named after the file without its extension, placed where asked
        EXPECT_EQ(dorevezuvi::get_node_display_name(node), std::filesystem::path(c.file).stem().string()) << c.file;
        const GraphEditor::vector2f at = iface::query<GraphEditor::i_shape_t>(node)->position();
        EXPECT_TRUE(at[0] == 10.0f && at[1] == 20.0f) << c.file;
        if (c.clsid == api::clsids::ImageTextureRGB8) {
            // Comes last in the loop because saves_jpeg alters the node.
            EXPECT_EQ(saves_jpeg(node), c.compression == 3) << c.file;
        }
    }
    // a 3 x 2 picture: six pixels, the lower row first
    const received_t plain = load(folder.file("plain.png"));
    EXPECT_EQ(plain.width, 3u);
    EXPECT_EQ(plain.height, 2u);
    // The picture's second row holds 10 to 18 and comes first, as the texture's rows run
    // bottom-up.
    EXPECT_EQ(plain.samples, (std::vector<double>{10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // a Radiance pixel goes in as it was stored
    EXPECT_EQ(load(folder.file("a.hdr")).samples, (std::vector<double>{1, 2, 3, 128}));
}

TEST(TextureLoader, AlphaRequest)
{
    scratch_folder folder;
    const std::uint16_t rgba16[8] = {1000, 2000, 3000, 40000, 4000, 5000, 6000, 65535};
    write_png(folder.file("alpha.png"), 2, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, rgba16);
    // The pixel is the last four bytes, stored blue, green, red, alpha: the checks below expect 77
    // from the alpha and 30, 20, 10 from the colour.
    folder.write("alpha.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 10, 20, 30, 77});
    folder.write("colour.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30});

    const received_t alpha = load(folder.file("alpha.png"), true);
    EXPECT_EQ(alpha.clsid, api::clsids::ImageTextureRGB16);
    // Each alpha value is repeated over the three channels at its full 16 bits.
    EXPECT_EQ(alpha.samples, (std::vector<double>{40000, 40000, 40000, 65535, 65535, 65535}));
    EXPECT_EQ(alpha.gamma, 1.0f) << "an alpha picture is linear";
    const received_t colour = load(folder.file("alpha.png"), false);
    // Without the alpha request the colour is multiplied by alpha: 1000 * 40000 / 65535 is 610
    // after the integer division.
    EXPECT_EQ(colour.samples[0], std::uint16_t(1000 * 40000u / 65535u));
    EXPECT_EQ(colour.gamma, 2.2f);

    const received_t alpha8 = load(folder.file("alpha.tga"), true);
    EXPECT_EQ(alpha8.clsid, api::clsids::ImageTextureRGB8);
    EXPECT_EQ(alpha8.samples, (std::vector<double>{77, 77, 77}));
    // Asking for alpha of a picture that has none gives its colours, with the colour gamma.
    const received_t colour8 = load(folder.file("colour.tga"), true);
    EXPECT_EQ(colour8.samples, (std::vector<double>{30, 20, 10}));
    EXPECT_EQ(colour8.gamma, 2.2f);
}

TEST(TextureLoader, FailuresMakeNoNode)
{
    scratch_folder folder;
    // A light distribution whose two intensities are both 0, which the loader must refuse.
    folder.write("dark.ies", std::string("IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2 1 1 2 0 0 0\n1 1 100\n0 180\n0\n0 0\n"));
    // No such file is written here, so the message shows that the name alone is enough to refuse
    // the format.
    EXPECT_EQ(stream_failure_of([&] { load_node("photo.gif"); }), "Syntax error in file name or format not supported: photo.gif");
    EXPECT_NE(stream_failure_of([&] { load_node(folder.file("dark.ies")); }), "");
    EXPECT_NE(stream_failure_of([&] { load_node(folder.file("missing.png")); }), "");

    // a registry without the class: the factory's exception passes; without a registry no node is made
    folder.write("a.tga", bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3});
    // `none` keeps the registry it was made with, and `empty` gets a factory without the texture
    // classes, so the two fail at different steps with different exceptions.
    dorevezuvi::testing::host_t empty, none;
    empty.registry = iface::make_basic_factory();
    std::pair<float, float> position{0, 0};
    EXPECT_THROW(load_image_texture(folder.file("a.tga"), &empty, position, nullptr, false),
                 iface::i_object_factory_t::class_not_registered);
    EXPECT_THROW(load_image_texture(folder.file("a.tga"), &none, position, nullptr, false), std::runtime_error);
    // A null controller ends in the same exception type as a controller without a registry.
    EXPECT_THROW(load_image_texture(folder.file("a.tga"), nullptr, position, nullptr, false), std::runtime_error);
}

}  // namespace
