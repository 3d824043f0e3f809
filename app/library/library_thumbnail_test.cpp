// Library thumbnails: from a single texture's pixels (flipped, with its gamma), from the three icons, and
// read and replaced in a stored file without touching its objects.
#include "app/library/library_thumbnail.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"
#include "app/library/library_node_file.h"
#include "core/api/image_texture.h"

namespace dorevezuvi {
namespace {

using namespace testing;

struct thumbnail_test : ::testing::Test, graph_fixture_t {
    void SetUp() override
    {
        ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY;
        // the test writes its icons through the toolkit's handler, removed (and freed) again afterwards
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }
    void TearDown() override { wxImage::RemoveHandler("PNG file"); }
    iptr<GraphEditor::i_node_t> texture(const std::vector<float>& rgb, std::uint32_t width, std::uint32_t height,
                                        float gamma)
    {
        auto made = node(api::clsids::ImageTextureRGB32F, "texture");
        iface::query<api::i_image_texture_rgb32f_t>(made)->set_data(width, height, rgb.data(), gamma);
        return made;
    }
    static std::vector<unsigned char> thumbnail_of(std::initializer_list<iptr<GraphEditor::i_node_t>> list)
    {
        node_set nodes(list.begin(), list.end());
        std::vector<iptr<api::i_node1_t>> cores;
        for (const auto& n : list)
            cores.push_back(iface::query<api::i_node1_t>(n));
        return make_library_thumbnail(nodes, cores, 128, 128);
    }
    static std::array<int, 3> pixel(const std::vector<unsigned char>& bytes, int x, int y)
    {
        const std::size_t at = (std::size_t(y) * 128 + x) * 3;
        return {bytes[at], bytes[at + 1], bytes[at + 2]};
    }
};

TEST_F(thumbnail_test, TextureRowsAreFlippedAndGammaApplied)
{
    // rows 0 to 7 red, rows 8 to 15 green, gamma 2.2: exponent 1, so values scale by 255 and truncate
    std::vector<float> rgb;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 2; ++column)
            rgb.insert(rgb.end(), {row < 8 ? 1.0f : 0.0f, row < 8 ? 0.0f : 1.0f, 0.0f});
    const auto bytes = thumbnail_of({texture(rgb, 2, 16, 2.2f)});
    ASSERT_EQ(bytes.size(), 128u * 128 * 3);
    // the last rows on top (the scaling filter blends only near the middle)
    const auto top = pixel(bytes, 0, 0), bottom = pixel(bytes, 127, 127);
    EXPECT_GE(top[1], 250);
    EXPECT_LE(top[0], 5);
    EXPECT_GE(bottom[0], 250);
    EXPECT_LE(bottom[1], 5);
    // gamma 1.0: exponent 1 / 2.2, so 0.5 becomes trunc(0.5^(1/2.2) * 255) = 186
    auto linear = texture(std::vector<float>(12, 0.5f), 2, 2, 1.0f);
    const auto grey = pixel(thumbnail_of({linear}), 64, 64);
    for (int c : grey)
        EXPECT_NEAR(c, 186, 1);
}

TEST_F(thumbnail_test, IconsByWhatIsSaved)
{
    // icons of three colours in a program folder of our own
    const auto folder = std::filesystem::path(::testing::TempDir()) / "thumbnail_test_program";
    std::filesystem::create_directories(folder / "icons");
    const std::pair<const char*, std::array<unsigned char, 3>> icons[] = {
        {"LibraryNode.png", {200, 0, 0}}, {"LibraryContainer.png", {0, 200, 0}}, {"LibraryGlob.png", {0, 0, 200}}};
    for (const auto& [name, colour] : icons) {
        wxImage icon(4, 4);
        icon.SetRGB(wxRect(0, 0, 4, 4), colour[0], colour[1], colour[2]);
        ASSERT_TRUE(icon.SaveFile((folder / "icons" / name).string(), wxBITMAP_TYPE_PNG));
    }
    auto material = node(api::clsids::GenericMaterial, "material");
    auto image = texture(std::vector<float>(12, 1.0f), 2, 2, 2.2f);
    auto box = iface::query<GraphEditor::i_node_t>(container("box"));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const auto node_icon = pixel(thumbnail_of({material}), 10, 10);
    const auto container_icon = pixel(thumbnail_of({box}), 10, 10);
    const auto glob_icon = pixel(thumbnail_of({material, image}), 10, 10); // a texture among several: the glob
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(node_icon, (std::array<int, 3>{200, 0, 0}));
    EXPECT_EQ(container_icon, (std::array<int, 3>{0, 200, 0}));
    EXPECT_EQ(glob_icon, (std::array<int, 3>{0, 0, 200}));
    // without the icons the picture is black
    EXPECT_EQ(pixel(thumbnail_of({material}), 10, 10), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(thumbnail_test, StoredThumbnailIsReadAndReplacedInPlace)
{
    auto a = texture({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, 2, 2, 2.2f);
    const std::string path = ::testing::TempDir() + "thumbnail_test.qvn";
    {
        auto stream = std::make_shared<std::stringstream>();
        write_library_nodes(host, stream, {iface::query<GraphEditor::i_item_t>(a)}, false);
        std::ofstream(path, std::ios::binary) << stream->str();
    }
    const auto length = std::filesystem::file_size(path);
    wxImage read;
    read_library_thumbnail(path, read);
    ASSERT_EQ(read.GetWidth(), 128);
    EXPECT_EQ(read.GetRed(5, 5), 255);

    wxImage wide(512, 256);
    wide.SetRGB(wxRect(0, 0, 512, 256), 0, 0, 255);
    replace_library_thumbnail(path, wide);
    EXPECT_EQ(std::filesystem::file_size(path), length);
    read_library_thumbnail(path, read);
    ASSERT_EQ(read.GetHeight(), 128); // stretched to the stored size
    EXPECT_EQ(read.GetBlue(100, 100), 255);
    EXPECT_EQ(read.GetRed(100, 100), 0);
    GraphEditor::item_set loaded;
    load_library_file(registry, path, loaded); // the objects are untouched
    EXPECT_EQ(loaded.size(), 1u);

    replace_library_thumbnail(path, wxImage()); // an invalid image changes nothing
    read_library_thumbnail(path, read);
    EXPECT_EQ(read.GetBlue(100, 100), 255);
    std::filesystem::remove(path);
    EXPECT_THROW(read_library_thumbnail(path, read), std::runtime_error);
}

// Stored sizes larger than the file: neither a read nor a replace believes them.
TEST(StoredThumbnail, SizesBeyondTheFileAreRefused)
{
    const std::string path = ::testing::TempDir() + "damaged_thumbnail.qvn";
    struct sizes_t {
        std::uint32_t width, height;
    };
    for (const sizes_t sizes : {sizes_t{16384, 16384}, sizes_t{128, 128}, sizes_t{0xFFFFFFFF, 2}}) {
        const std::array<std::uint32_t, 9> words = {0xA0F0AEFF, 1, 2, 4, 36, 0, sizes.width, sizes.height, 0};
        const std::string tail(300, 'x');
        {
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(words.data()), sizeof words);
            file << tail;
        }
        wxImage read;
        EXPECT_THROW(read_library_thumbnail(path, read), std::runtime_error) << sizes.width;
        EXPECT_FALSE(read.IsOk());
        wxImage picture(4, 4);
        replace_library_thumbnail(path, picture);
        EXPECT_EQ(std::filesystem::file_size(path), sizeof words + tail.size());
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
    }
    std::filesystem::remove(path);
}

// A file shorter than its header reads over the default header: no thumbnail, and the image given to the
// read stays as it was, as the header read that passes on the same file says.
TEST(StoredThumbnail, EmptyAndShortFilesHoldNone)
{
    const std::string path = ::testing::TempDir() + "short_thumbnail.qvn";
    const std::array<std::uint32_t, 9> full = {0xA0F0AEFF, 1, 2, 4, 36, 0, 0, 0, 0};
    const std::string header(reinterpret_cast<const char*>(full.data()), sizeof full);
    struct case_t {
        const char* what;
        std::string bytes;
    };
    const case_t cases[] = {
        {"empty", ""},
        {"the magic word only", header.substr(0, 4)},
        {"up to the header size", header.substr(0, 20)},
        {"a whole header without a thumbnail", header},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << c.bytes;
        }
        library_node_header read_header;
        ASSERT_NO_THROW(read_library_header(path, read_header));
        EXPECT_EQ(read_header.version(), library_stream_version);
        EXPECT_EQ(stored_thumbnail_size(path), wxSize(0, 0));
        wxImage kept(4, 4);
        kept.SetRGB(1, 1, 10, 20, 30);
        ASSERT_NO_THROW(read_library_thumbnail(path, kept));
        ASSERT_EQ(kept.GetWidth(), 4);
        EXPECT_EQ(kept.GetGreen(1, 1), 20);
    }
    // a short file with another first word is no library file, for either reader
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "QVN!";
    }
    library_node_header read_header;
    EXPECT_THROW(read_library_header(path, read_header), unrecognized_format);
    wxImage kept(4, 4);
    EXPECT_THROW(read_library_thumbnail(path, kept), unrecognized_format);
    std::filesystem::remove(path);
}

} // namespace
} // namespace dorevezuvi
