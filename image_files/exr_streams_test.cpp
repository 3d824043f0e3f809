/*
 * Exercises the two OpenEXR stream adapters over real files in a scratch folder. One test sends an
 * image through both adapters and compares bits; the others check positions, short reads, a
 * truncated image and a device that refuses data. The failure tests expect exceptions, since the
 * adapters do not report errors by return value.
 */
#include "image_files/exr_streams.h"

#include <gtest/gtest.h>

#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/Iex.h>

#include <vector>

#include "image_files/file_mgr.h"
#include "image_files/test_files.h"

namespace {

using boost::gil::detail::imfIStream;
using boost::gil::detail::imfOStream;
using image_files::testing::read_all;
using image_files::testing::scratch_folder;

// Pixel i holds red i and green -i. Half stores whole numbers up to 2048 exactly, so the 15 or 256
// pixels used here all differ and need no tolerance.
std::vector<Imf::Rgba> ramp(int width, int height)
{
    std::vector<Imf::Rgba> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Imf::Rgba(half(float(i)), half(-float(i)), half(0.5f), half(1.0f));
    return pixels;
}

TEST(ExrStreams, AFileWrittenThroughTheOutputStreamReadsBackThroughTheInputStream)
{
    scratch_folder folder;
    const std::string name = folder.file("ramp.exr");
    const auto pixels = ramp(5, 3);
    {
        // Declaration order matters: out is destroyed first and finishes the file through stream,
        // while the FILE is still open. The closing brace then flushes everything before the file
        // is reopened for reading.
        file_mgr file(name, "wb");
        imfOStream stream(file.get());
        EXPECT_STREQ(stream.fileName(), "");
        Imf::RgbaOutputFile out(stream, Imf::Header(5, 3), Imf::WRITE_RGBA);
        // Strides count pixels, so pixel (x, y) lies at x + 5 * y.
        out.setFrameBuffer(pixels.data(), 1, 5);
        out.writePixels(3);
    }
    file_mgr file(name, "rb");
    imfIStream stream(file.get());
    Imf::RgbaInputFile in(stream);
    std::vector<Imf::Rgba> read(15);
    in.setFrameBuffer(read.data(), 1, 5);
    // Both scan lines are included: 0 to 2 makes 3 rows.
    in.readPixels(0, 2);
    for (size_t i = 0; i < read.size(); ++i) {
        // Comparing bits also tells -0 from 0, which matters for the green of pixel 0.
        EXPECT_EQ(read[i].r.bits(), pixels[i].r.bits());
        EXPECT_EQ(read[i].g.bits(), pixels[i].g.bits());
    }
    // the adapter borrows the file: it is still open after the OpenEXR file has gone
    EXPECT_EQ(std::fseek(file.get(), 0, SEEK_SET), 0);
}

TEST(ExrStreams, PositionsFollowTheFile)
{
    scratch_folder folder;
    file_mgr file(folder.write("bytes.bin", "0123456789"), "rb");
    imfIStream stream(file.get());
    char bytes[4] = {};
    stream.seekg(6);
    EXPECT_EQ(stream.tellg(), 6u);
    EXPECT_TRUE(stream.read(bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "6789");
    // Position 6 plus the 4 bytes read.
    EXPECT_EQ(stream.tellg(), 10u);
}

TEST(ExrStreams, AShortReadThrowsInsteadOfReportingFalse)
{
    scratch_folder folder;
    file_mgr file(folder.write("short.bin", "0123"), "rb");
    imfIStream stream(file.get());
    char bytes[8] = {};
    // Asks for 8 bytes where the file has 4.
    EXPECT_THROW(stream.read(bytes, 8), Iex::BaseExc);
    // a seek clears the end-of-file state, so reading can go on
    stream.seekg(1);
    EXPECT_TRUE(stream.read(bytes, 3));
    EXPECT_EQ(std::string(bytes, 3), "123");
}

TEST(ExrStreams, ATruncatedFileFailsWithOpenExrsException)
{
    scratch_folder folder;
    const std::string name = folder.file("whole.exr");
    const auto pixels = ramp(16, 16);
    {
        // Written by the library's own file stream, so that only the input adapter is under test.
        Imf::RgbaOutputFile out(name.c_str(), Imf::Header(16, 16), Imf::WRITE_RGBA);
        out.setFrameBuffer(pixels.data(), 1, 16);
        out.writePixels(16);
    }
    auto bytes = read_all(name);
    bytes.resize(bytes.size() / 2);
    file_mgr file(folder.write("half.exr", bytes), "rb");
    imfIStream stream(file.get());
    // Opening and reading stand together because either may be the first to miss the lost bytes.
    EXPECT_ANY_THROW({
        Imf::RgbaInputFile in(stream);
        std::vector<Imf::Rgba> read(256);
        in.setFrameBuffer(read.data(), 1, 16);
        in.readPixels(0, 15);
    });
}

TEST(ExrStreams, AFullDiskIsReported)
{
    // On Linux, writes to this device fail as if the disk were full.
    file_mgr file("/dev/full", "wb");
    imfOStream stream(file.get());
    // 64 KiB is more than the usual stdio buffer holds, so fwrite has to reach the device instead
    // of just storing the bytes.
    std::vector<char> block(1 << 16, 'x');
    EXPECT_THROW(stream.write(block.data(), static_cast<int>(block.size())), Iex::BaseExc);
}

}  // namespace
