/*
 * Checks the exception that stream failures throw and the shared ownership in file_mgr. Files live
 * in scratch folders, and buffered data serves as the probe: what is on disk, and when, shows who
 * still holds the stream open.
 */
#include "image_files/file_mgr.h"

#include <gtest/gtest.h>

#include <system_error>

#include "image_files/stream_failure.h"
#include "image_files/test_files.h"

namespace {

using image_files::testing::read_all;
using image_files::testing::scratch_folder;

TEST(StreamFailure, IsAStreamFailureOfTheStreamCategoryWithTheExactText)
{
    try {
        image_files::throw_stream_failure("tga_check_validity: invalid tga file");
        // Reached only when nothing was thrown; it records the failure and returns from the test.
        FAIL();
    } catch (const std::ios_base::failure& failure) {
        EXPECT_STREQ(failure.what(), "tga_check_validity: invalid tga file");
        EXPECT_EQ(failure.code(), std::make_error_code(std::io_errc::stream));
        EXPECT_EQ(failure.code().value(), 1);
    }
}

TEST(FileMgr, MissingFileFailsWithItsText)
{
    scratch_folder folder;
    try {
        file_mgr missing(folder.file("absent.tga"), "rb");
        FAIL();
    } catch (const std::ios_base::failure& failure) {
        EXPECT_STREQ(failure.what(), "file_mgr: failed to open file");
    }
}

TEST(FileMgr, NamesOutsideAsciiOpen)
{
    scratch_folder folder;
    // A hex escape runs on through any hex digits that follow, so a letter from a to f right after
    // one would change the name.
    const std::string name = folder.write("\xe6\x9c\xa8\xe7\x9b\xae-\xc3\xa9t\xc3\xa9.tga", "abc");
    file_mgr file(name, "rb");
    char bytes[3] = {};
    ASSERT_EQ(std::fread(bytes, 1, 3, file.get()), 3u);
    EXPECT_EQ(std::string(bytes, 3), "abc");
}

TEST(FileMgr, CopiesShareTheFileUntilTheLastGoes)
{
    scratch_folder folder;
    const std::string name = folder.file("shared.bin");
    {
        file_mgr kept(name, "wb");
        {
            file_mgr first(name, "wb");
            // The assignment drops the last owner of the stream kept had opened, which closes it;
            // both objects now share the stream of first.
            kept = first;
            std::fputs("one", first.get());
        }
        // the first owner is gone; the stream still writes through the copy
        std::fputs("two", kept.get());
        // The six bytes are still in the stdio buffer, which shows that the end of first did not
        // close the file.
        EXPECT_TRUE(read_all(name).empty()) << "nothing flushed before the last owner closes";
    }
    const auto bytes = read_all(name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "onetwo");
}

TEST(FileMgr, CloseReachesEveryCopyAndReportsAFailedFlush)
{
    scratch_folder folder;
    file_mgr file(folder.file("closed.bin"), "wb");
    file_mgr copy = file;
    file.close();
    // Copies share one open_file, so the null is seen through each, and a second close returns
    // early.
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_NO_THROW(copy.close());

    file_mgr full("/dev/full", "wb");
    // This only fills the buffer; the device refuses the bytes when close() flushes them.
    std::fputs("a few buffered bytes", full.get());
    try {
        full.close();
        FAIL();
    } catch (const std::ios_base::failure& failure) {
        EXPECT_STREQ(failure.what(), "file_mgr: failed to close file");
    }
}

}  // namespace
