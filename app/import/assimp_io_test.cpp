/*
 * Runs the importer's file access on real files, a pipe and a device made or named for the
 * purpose. Streams are opened through the system object and handed back to it, as the library
 * would do. The checks cover which paths and modes are refused, how a stream counts and moves, and
 * which paths count as equal. A stream without a file is built directly, since Open never returns
 * one.
 */
#include "app/import/assimp_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "app/import/import_testing.h"

namespace dorevezuvi::testing {
namespace {

struct assimp_io_test : ::testing::Test {
    temp_folder_t folder;
    assimp_io_system_t io;
    // The deleter returns the stream through io.Close and captures the fixture, so the pointer
    // must not outlive the test. A null stream tests false, which is how refusals are checked.
    std::unique_ptr<Assimp::IOStream, std::function<void(Assimp::IOStream*)>> open(const std::string& path,
                                                                                  const char* mode = "rb")
    {
        return {io.Open(path.c_str(), mode), [this](Assimp::IOStream* s) { io.Close(s); }};
    }
};

TEST_F(assimp_io_test, OnlyRegularFilesOpenAndOnlyForReading)
{
    const auto file = folder.write("model.obj", "v 0 0 0\n").string();
    const auto fifo = (folder.path / "pipe.obj").string();
    // Nothing ever writes to this pipe, so a blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto device = std::string("/dev/zero");

    EXPECT_TRUE(io.Exists(file.c_str()));
    EXPECT_TRUE(open(file));
    // neither blocks on the pipe nor reads a device or a folder
    for (const std::string& refused : {fifo, device, folder.path.string(), (folder.path / "none.obj").string()}) {
        EXPECT_FALSE(io.Exists(refused.c_str())) << refused;
        EXPECT_FALSE(open(refused)) << refused;
    }
    // "r+b" is the case that passes the check of the first letter and is refused for its plus
    // sign.
    for (const char* mode : {"wb", "r+b", "ab", "w"})
        EXPECT_FALSE(open(file, mode)) << mode;
    EXPECT_EQ(io.getOsSeparator(), '/');
    // Closing null must do nothing.
    io.Close(nullptr);
}

TEST_F(assimp_io_test, UTF8NamesOpen)
{
    // The names are spelled as bytes, so the test does not depend on the encoding of the source
    // file.
    for (const char* name : {"\xd0\xba\xd1\x80\xd0\xb5\xd1\x81\xd0\xbb\xd0\xbe.obj", "\xe6\xa4\x85\xe5\xad\x90.obj"}) {
        const auto file = folder.write(name, "v 0 0 0\n").string();
        EXPECT_TRUE(io.Exists(file.c_str())) << name;
        EXPECT_TRUE(open(file)) << name;
    }
}

TEST_F(assimp_io_test, StreamsReadSeekAndKeepTheirFirstSize)
{
    const auto path = folder.write("data.bin", "0123456789");
    auto stream = open(path.string());
    ASSERT_TRUE(stream);
    // This first call must come before the append, because it is what stores the size of 10.
    EXPECT_EQ(stream->FileSize(), 10u);
    // The temporary stream is destroyed at the end of the statement, so the four new bytes are in
    // the file before the next check.
    std::ofstream(path, std::ios::app) << "more";
    EXPECT_EQ(stream->FileSize(), 10u);
    char buffer[4] = {};
    // Two items of two bytes: the result is 2 items, while the position moves on by 4.
    EXPECT_EQ(stream->Read(buffer, 2, 2), 2u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(stream->Tell(), 4u);
    EXPECT_EQ(stream->Seek(0, aiOrigin_END), aiReturn_SUCCESS);
    // Seeking uses the real end, 10 + 4 = 14, although FileSize still answers 10.
    EXPECT_EQ(stream->Tell(), 14u);
    EXPECT_EQ(stream->Seek(2, aiOrigin_SET), aiReturn_SUCCESS);
    EXPECT_EQ(stream->Read(buffer, 1, 1), 1u);
    EXPECT_EQ(buffer[0], '2');
    EXPECT_EQ(stream->Write("x", 1, 1), 0u);

    // With no file, each call must return its failure value instead of passing null to the C
    // library.
    assimp_io_stream_t empty(nullptr, "");
    EXPECT_EQ(empty.Read(buffer, 1, 1), 0u);
    EXPECT_EQ(empty.Seek(0, aiOrigin_SET), aiReturn_FAILURE);
    EXPECT_EQ(empty.Tell(), 0u);
    EXPECT_EQ(empty.FileSize(), 0u);
    empty.Flush();
}

TEST_F(assimp_io_test, PathsCompareWithCaseAndAgainstTheWorkingFolder)
{
    // Read at run time, since the relative cases are resolved against whatever folder the test
    // runs in.
    const std::string here = std::filesystem::current_path().string();
    const struct {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"/models/A.obj", "/models/A.obj", true},
        {"/models/A.obj", "/models/a.OBJ", false},
        {"a.obj", here + "/a.obj", true},
        {"x/../a.obj", "a.obj", false},
        {"a.obj", "b.obj", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(io.ComparePaths(c.a.c_str(), c.b.c_str()), c.equal) << c.a << " " << c.b;
}

} // namespace
} // namespace dorevezuvi::testing
