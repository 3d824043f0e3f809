// ImageSave: when it saves, what values reach the file, and where it may write.
#include "core/imaging/image_save.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <OpenEXR/ImfRgbaFile.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include "core/framework/core_log.h"
#include "core/imaging/extract_output_image.h"
#include "core/imaging/imaging_testing.h"
#include "core/imaging/linear_tone_mapping.h"
#include "core/imaging/save_path.h"
#include "image_files/writers.h"

namespace {

using namespace imaging_testing;
using ::testing::HasSubstr;
using boost::posix_time::ptime;
namespace fs = std::filesystem;

// Drives ImageSave nodes with notifications at made-up times and checks when they save, which
// bytes reach the file and which folders a path can reach. Each fixture test works in a folder
// tree and log of its own: make_save wires a node to a small image, notify hands it a
// notification, and the assertions read the file, the log or the node's last save time. The user
// folder has to be set before a node saves, since relative paths are looked for under it. One test
// starts the notification further up, at the extracting node, and the last one calls the path
// helpers without a node.
ptime at(double seconds)
{
    // Counting in microseconds keeps half seconds exact, so 0.5 becomes 500000; the date is
    // arbitrary, as the tests only compare times made here.
    return ptime(boost::gregorian::date(2026, 12, 17)) +
           boost::posix_time::microseconds(static_cast<std::int64_t>(seconds * 1e6));
}

// A user folder of the test's own (documents/QuorvelRT/RenderOutput), a folder beside it that saves must not
// reach, and the core log collected.
class ImageSaveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random suffix keeps test processes that run side by side out of each other's
        // folders, which TearDown deletes whole.
        root_ = fs::temp_directory_path() / ("quorvel-save-" + std::to_string(std::random_device{}()));
        documents_ = root_ / "documents";
        outside_ = root_ / "outside";
        // Made before any save, because files_under throws on a missing folder and some tests list
        // this one after nothing was written.
        fs::create_directories(documents_ / "QuorvelRT" / "RenderOutput");
        fs::create_directories(outside_);
        ::setenv("QUORVELRT_USER_DIR", documents_.c_str(), 1);
        previous_log_ = set_core_log([this](const std::string& message) { log_.push_back(message); });
    }
    void TearDown() override
    {
        // The collecting function holds this, so the former log has to be back before the fixture
        // is destroyed.
        set_core_log(previous_log_);
        ::unsetenv("QUORVELRT_USER_DIR");
        // Removes a symbolic link itself, not its target, so the link one test makes does no harm
        // here.
        fs::remove_all(root_);
    }

    fs::path render_output() const { return documents_ / "QuorvelRT" / "RenderOutput"; }

    // An ImageSave fed by a test image of 4 x 2 pixels.
    iptr<api::i_node1_t> make_save(const std::string& path, std::int32_t layout, pixel_function_t pixel,
                                   std::int32_t interval = 30)
    {
        auto node = make<image_save_t>();
        connect(node, "input image", make_image(4, 2, layout, std::move(pixel)));
        connect(node, "path", string_t::default_source(path)());
        connect(node, "interval(s)", int_t::default_source(interval)());
        // Comes after the three connections, so a node returned from here is ready to be notified.
        node->update(nullptr, false);
        return node;
    }
    static void notify(const iptr<api::i_node1_t>& node, double seconds, int kind = 0)
    {
        // Kind 0 is the one that leads to a save; a test passes 1 for a notification that is only
        // handed on.
        iface::query<quorvel::i_output_t>(node)->update(api::i_output_t::UpdateType(kind), at(seconds));
    }
    // Lists regular files at every depth. The iterator does not enter linked folders, so files
    // behind a link are counted only where they really are.
    std::vector<fs::path> files_under(const fs::path& folder) const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        return files;
    }

    fs::path root_, documents_, outside_;
    std::vector<std::string> log_;
    core_log_function_t previous_log_;
};

TEST_F(ImageSaveFixture, SavesAtTheFirstNotificationAndThenOncePerInterval)
{
    // passes and last_saves run in parallel: after the notification at passes[i] the last save
    // must be last_saves[i].
    struct row_t {
        std::int32_t interval;
        std::vector<double> passes;
        std::vector<double> last_saves;
    };
    // With 30 seconds the pass at 20 is too early, 40 saves, 60 is only 20 after that, and 80
    // saves again. Intervals of 0 and -5 act like one second: 0.5 is skipped and 1 saves, then 1.5
    // is skipped and 2.5 saves.
    const row_t rows[] = {
        {30, {0, 20, 40, 60, 80}, {0, 0, 40, 40, 80}},
        {0, {0, 0.5, 1, 1.5, 2.5}, {0, 0, 1, 1, 2.5}},
        {-5, {0, 0.5, 1}, {0, 0, 1}},
    };
    for (const row_t& row : rows) {
        auto node = make_save("image.png", api::layout_rgb, constant(0.5f, 0.5f, 0.5f, 1), row.interval);
        auto& save = imp_of<image_save_imp_t>(node);
        // Negative infinity lies before every time, which makes the first notification due
        // whatever its time.
        EXPECT_EQ(save.last_save(), ptime(boost::posix_time::neg_infin));
        for (std::size_t i = 0; i < row.passes.size(); ++i) {
            notify(node, row.passes[i]);
            EXPECT_EQ(save.last_save(), at(row.last_saves[i])) << row.interval << " pass " << i;
        }
    }
    EXPECT_TRUE(fs::exists(render_output() / "image.png"));
    // Failures go to the log, so an empty one shows that no save in any row failed.
    EXPECT_TRUE(log_.empty());
}

TEST_F(ImageSaveFixture, RepeatedPassesDoNothingAndOtherKindsOnlyNotify)
{
    auto node = make_save("image.png", api::layout_rgb, constant(0.5f, 0.5f, 0.5f, 1));
    auto downstream = make<linear_tone_mapping_t>();
    connect(downstream, "input image", node);
    downstream->update(nullptr, false);
    int calls = 0, downstream_calls = 0;
    iface::query<api::i_output_t>(node)->add_update_callback([&](api::i_output_t::UpdateType, const ptime&) { ++calls; });
    iface::query<api::i_output_t>(downstream)->add_update_callback(
        [&](api::i_output_t::UpdateType, const ptime&) { ++downstream_calls; });
    notify(node, 100);
    // Same kind and same time as the call before: it must reach neither callback, hence the counts
    // of 1.
    notify(node, 100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(downstream_calls, 1);
    // With the file gone, its absence later proves that nothing wrote it again. The next
    // notification comes 400 seconds after the save, far beyond the interval of 30, so only its
    // kind holds the save back.
    fs::remove(render_output() / "image.png");
    notify(node, 500, 1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(downstream_calls, 2);
    EXPECT_FALSE(fs::exists(render_output() / "image.png"));
    EXPECT_EQ(imp_of<image_save_imp_t>(node).last_save(), at(100));
    // The other kind leaves the time of the last update at 100 too, although it came at 500.
    EXPECT_EQ(imp_of<image_save_imp_t>(node).last_update(), at(100));
}

TEST_F(ImageSaveFixture, HighDynamicRangeFilesReceiveLinearValuesKeptFiniteAndNotNegative)
{
    // One pixel covers the cases: a negative value becomes 0, 1000 passes above 1 unchanged, and
    // NaN is replaced. 1000 and 0.25 are exact in half precision, so the comparisons need no
    // tolerance. The upper-case extension must still select the linear format.
    auto node = make_save("linear.EXR", api::layout_rgba, constant(-1.0f, 1000.0f, NAN, 0.25f));
    notify(node, 0);
    Imf::RgbaInputFile file((render_output() / "linear.EXR").c_str());
    const Imath::Box2i window = file.dataWindow();
    ASSERT_EQ(window.max.x - window.min.x + 1, 4);
    ASSERT_EQ(window.max.y - window.min.y + 1, 2);
    std::vector<Imf::Rgba> pixels(4 * 2);
    // OpenEXR finds pixel (x, y) at base + x * xStride + y * yStride, so the base is moved back by
    // the window's corner to make that corner land on pixels[0].
    file.setFrameBuffer(pixels.data() - window.min.x - window.min.y * 4, 1, 4);
    file.readPixels(window.min.y, window.max.y);
    for (const Imf::Rgba& pixel : pixels) {
        EXPECT_EQ(float(pixel.r), 0.0f);
        EXPECT_EQ(float(pixel.g), 1000.0f);
        EXPECT_TRUE(pixel.b.isInfinity()); // the largest float, beyond half's range
        EXPECT_EQ(float(pixel.a), 0.25f);
    }
}

TEST_F(ImageSaveFixture, OtherFilesReceiveGammaEncodedValuesLimitedToOne)
{
    struct row_t {
        std::int32_t layout;
        std::array<float, 4> pixel;
        std::vector<unsigned char> expected;
    };
    // The rounding expected of the writer: 0.25 to the power 1/2.2 is about 0.5325, times 255 is
    // 135.8, and adding 0.5 before the cut gives 136.
    const auto encoded = [](float v) { return static_cast<unsigned char>(255.0f * std::pow(v, 1.0f / 2.2f) + 0.5f); };
    // Alpha and gray are not gamma encoded: 0.5 gives 127.5 and so 128, and 0.25 gives 63.75 and
    // so 64. Colour above 1 and NaN end at 255, negative colour at 0.
    const row_t rows[] = {
        {api::layout_rgba, {0.25f, 2.0f, -1.0f, 0.5f}, {encoded(0.25f), 255, 0, 128}},
        {api::layout_rgb, {0.25f, NAN, 0.0f, 0.0f}, {encoded(0.25f), 255, 0}},
        {api::layout_gray, {0.25f, 0, 0, 0}, {64}},
    };
    for (const row_t& row : rows) {
        auto node = make_save("ldr.png", row.layout, constant(row.pixel[0], row.pixel[1], row.pixel[2], row.pixel[3]));
        notify(node, 0);
        png_image png{};
        // libpng's simplified interface refuses a structure whose version is not set first.
        png.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&png, (render_output() / "ldr.png").c_str()));
        // No other format is asked for, so the pixels come back with the channels stored in the
        // file.
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
        ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
        // The image is constant, so the bytes of its first pixel are enough.
        EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.begin() + row.expected.size()), row.expected);
    }
}

TEST_F(ImageSaveFixture, HostilePathsWriteNothingOutsideTheAllowedFolders)
{
    // By its text "escape/x.png" stays inside the output folder; only following the link shows
    // that it leads out.
    fs::create_symlink(outside_, render_output() / "escape");
    // The folder must exist so that "sub/../../x.png" is refused for going one level down and two
    // up, not for a missing folder.
    fs::create_directories(render_output() / "sub");
    const std::string outside_file = (outside_ / "x.png").string();
    struct row_t {
        std::string path;
        const char* reason;
    };
    const row_t rows[] = {
        {"../x.png", "may not leave the render output folder"},
        {"sub/../../x.png", "may not leave the render output folder"},
        {"escape/x.png", "may not leave the render output folder"},
        {"missing/x.png", "does not exist"},
        {std::string("bad\xff\xfe.png"), "not UTF-8"},
        {"", "empty"},
        {"sub/", "names no file"},
        {"image.gif", "Syntax error in file name or format not supported"},
    };
    for (const row_t& row : rows) {
        // Cleared for each row, so the size of 1 below means exactly one message for this path.
        log_.clear();
        auto node = make_save(row.path, api::layout_rgb, constant(1, 1, 1, 1));
        notify(node, 0);
        ASSERT_EQ(log_.size(), 1u) << row.path;
        EXPECT_THAT(log_[0], HasSubstr(row.reason)) << row.path;
        // Three characters are enough to recognise the path and stop before the bytes that are not
        // UTF-8; for the empty path this check holds trivially.
        EXPECT_THAT(log_[0], HasSubstr(row.path.substr(0, 3))) << row.path;
    }
    EXPECT_TRUE(files_under(outside_).empty());
    EXPECT_TRUE(files_under(render_output()).empty());
}

TEST_F(ImageSaveFixture, AbsolutePathsFromStoredFilesStayInsideTheUserFolderUntilEdited)
{
    const std::string outside_file = (outside_ / "x.bmp").string();
    const std::string inside_file = (documents_ / "QuorvelRT" / "inside.bmp").string();
    auto node = make_save(outside_file, api::layout_rgb, constant(1, 1, 1, 1));
    // set by the user (made in this session): written where it points
    notify(node, 0);
    EXPECT_TRUE(fs::exists(outside_file));
    // Removed so that a file found later can only come from the loaded node.
    fs::remove(outside_file);

    auto loaded = round_trip(node);
    // Connecting the image must not count as an edit of the path, which the check of
    // path_set_by_user confirms.
    connect(loaded, "input image", make_image(4, 2, api::layout_rgb, constant(1, 1, 1, 1)));
    loaded->update(nullptr, false);
    EXPECT_FALSE(imp_of<image_save_imp_t>(loaded).path_set_by_user());
    notify(loaded, 0);
    EXPECT_FALSE(fs::exists(outside_file));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_THAT(log_[0], HasSubstr(outside_file));
    EXPECT_THAT(log_[0], HasSubstr("until it is edited"));

    // inside the user folder a stored path is written
    auto path = source_of<api::i_string_t>(loaded, "path");
    // The node that is stored here is never notified, so the file must be written by the loaded
    // copy.
    auto inside = round_trip(make_save(inside_file, api::layout_rgb, constant(1, 1, 1, 1)));
    connect(inside, "input image", make_image(4, 2, api::layout_rgb, constant(1, 1, 1, 1)));
    inside->update(nullptr, false);
    notify(inside, 0);
    EXPECT_TRUE(fs::exists(inside_file));

    // an edit of the path is the user's
    path->set_value(outside_file);
    loaded->update(nullptr, false);
    EXPECT_TRUE(imp_of<image_save_imp_t>(loaded).path_set_by_user());
    // 100 seconds is past the interval of 30, so this save is due whether or not the refused one
    // at 0 counted.
    notify(loaded, 100);
    EXPECT_TRUE(fs::exists(outside_file));
}

// A stand-in output list feeding Extract, LinearToneMapping and ImageSave: one pass notification saves the
// tone-mapped image.
TEST_F(ImageSaveFixture, ChainFromAnOutputListToAFile)
{
    auto list = make<test_list_t>();
    auto beauty = make_image(4, 2, api::layout_rgb, constant(0.1f, 0.2f, 0.4f, 1));
    imp_of<test_list_imp_t>(list).outputs.emplace("beauty(rgb)", iface::query<api::i_output_t>(beauty));
    auto extract = make<extract_output_image_t>();
    connect(extract, "output list", list);
    connect(extract, "output id", string_t::default_source("beauty(rgb)")());
    auto linear = make<linear_tone_mapping_t>();
    connect(linear, "input image", extract);
    connect(linear, "gamma", quorvel::float_t::default_source(0.0f)());
    // With sensitivity and fstop at 1 the factors 10 and 0.65 cancel to a scale of 1, and the
    // input pixel should reach the file unchanged.
    connect(linear, "exposure", quorvel::float_t::default_source(10.0f / 0.65f)());
    connect(linear, "sensitivity", quorvel::float_t::default_source(1.0f)());
    connect(linear, "fstop", quorvel::float_t::default_source(1.0f)());
    auto save = make<image_save_t>();
    connect(save, "input image", linear);
    connect(save, "path", string_t::default_source("chain.hdr")());
    save->update(nullptr, false);
    // Only the extracting node is notified; the file appears only if the notification travels on
    // through the tone mapping to the save.
    iface::query<quorvel::i_output_t>(extract)->update(api::i_output_t::pass_finished, at(0));
    const fs::path file = render_output() / "chain.hdr";
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // scale 1: the pixel (0.1, 0.2, 0.4) as RGBE, last in the file
    std::uint8_t rgbe[4];
    image_files::float_to_rgbe(0.1f, 0.2f, 0.4f, rgbe);
    // Radiance run-length scanlines need at least 8 pixels, so this width of 4 is stored flat and
    // the last four bytes are one whole pixel.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(reinterpret_cast<const char*>(rgbe), 4));
    EXPECT_THAT(bytes, HasSubstr("-Y 2 +X 4\n"));
}

TEST(SavePath, HighDynamicRangeByTheLastComponentsExtension)
{
    // Dots in folder names do not count, and only the last extension decides. ".hdr" must count as
    // well, although std::filesystem sees a name without extension there.
    const std::pair<const char*, bool> rows[] = {{"a.hdr", true}, {"x.EXR", true}, {"dir.exr/x.png", false},
                                                 {"noextension", false}, {".hdr", true}, {"a.hdr.png", false}};
    for (const auto& row : rows)
        EXPECT_EQ(is_high_dynamic_range_path(row.first), row.second) << row.first;
    EXPECT_TRUE(is_valid_utf8("R\xC3\xA9nder.png"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF.png")); // an overlong "/"
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80.png")); // a surrogate
}

} // namespace
