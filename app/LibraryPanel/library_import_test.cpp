/*
 * Checks the image filter and the import walk on small folder trees in a temporary folder. The
 * walk tests build a source tree first, since the walk opens its source on construction, then
 * compare the files it returns and the target folder current at each return.
 */
#include "app/LibraryPanel/library_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/application/test_folder.h"

namespace fs = std::filesystem;

namespace dorevezuvi {
namespace {

using testing::temp_folder_t;

void touch(const fs::path& path)
{
    // Creates missing parents, so a test can name a nested file without preparing its folders.
    fs::create_directories(path.parent_path());
    std::ofstream(path).put('x');
}

TEST(ImageImport, NineExtensionsInAnyCaseAreImages)
{
    for (const char* image : {"a.png", "a.jpg", "a.jpeg", "a.bmp", "a.tif", "a.tiff", "a.hdr", "a.exr", "a.ies",
                              "A.PNG", "sky.HdR", "x.y.JPEG"})
        EXPECT_TRUE(is_importable_image(image)) << image;
    // ".png." ends in a dot, so its extension is "." alone; "png" has none, and "a.png.txt" counts
    // as ".txt".
    for (const char* other : {"x.tga", "x.qvn", "noextension", "png", "a.png.txt", ".png.", "a.gif"})
        EXPECT_FALSE(is_importable_image(other)) << other;
}

struct walk_fixture : ::testing::Test {
    temp_folder_t folder;
    fs::path source = folder.path / "src", library = folder.path / "L";

    void SetUp() override { fs::create_directories(library); }

    // every file the walk returns, with the target it was returned for
    std::set<std::pair<std::string, fs::path>> walk_all(image_import_walk_t& walk, int count)
    {
        // A set, because the order of a directory listing is unspecified.
        std::set<std::pair<std::string, fs::path>> seen;
        std::string name;
        // The count is tested first, so no further call is made after the last expected file and
        // the caller can still check that the next one reports the end.
        for (int i = 0; i < count && walk.next_file(name); ++i) {
            EXPECT_EQ(walk.current_file().filename(), name);
            seen.emplace(name, walk.current_target());
        }
        return seen;
    }
};

TEST_F(walk_fixture, SubfoldersAreMirroredBelowTheLibraryFolder)
{
    touch(source / "oak.jpg");
    touch(source / "x.tga");
    touch(source / "wood" / "pine.PNG");
    touch(source / "wood" / "grain" / "ash.tif");
    fs::create_directories(source / "empty");
    fs::create_directories(library / "wood"); // an existing folder is reused

    image_import_walk_t walk(source, library);
    const int count = walk.count_files(source);
    // oak.jpg, pine.PNG and ash.tif; x.tga is not accepted.
    EXPECT_EQ(count, 3);
    const auto seen = walk_all(walk, count);
    EXPECT_EQ(seen, (std::set<std::pair<std::string, fs::path>>{
                        {"oak.jpg", library}, {"pine.PNG", library / "wood"}, {"ash.tif", library / "wood" / "grain"}}));
    EXPECT_TRUE(fs::is_directory(library / "wood" / "grain"));
    std::string name;
    EXPECT_FALSE(walk.next_file(name));
}

TEST_F(walk_fixture, AFolderWithoutImagesCountsNothing)
{
    touch(source / "readme.txt");
    touch(source / "lib.qvn");
    image_import_walk_t walk(source, library);
    EXPECT_EQ(walk.count_files(source), 0);
}

TEST_F(walk_fixture, AMissingSourceThrows)
{
    // The listing is opened in the constructor, so the error comes before any call of next_file.
    EXPECT_THROW(image_import_walk_t(folder.path / "absent", library), fs::filesystem_error);
}

TEST_F(walk_fixture, ALinkLoopIsWalkedOnce)
{
    touch(source / "sub" / "a.png");
    // Points from inside the source back to it, so a.png could be reached again and again through
    // "loop".
    fs::create_directory_symlink(source, source / "sub" / "loop");
    image_import_walk_t walk(source, library);
    EXPECT_EQ(walk.count_files(source), 1);
    std::string name;
    int returned = 0;
    // Without the memory of entered folders this loop would go on through the link, returning
    // a.png more than once.
    while (walk.next_file(name))
        ++returned;
    EXPECT_EQ(returned, 1);
}

} // namespace
} // namespace dorevezuvi
