// Stream objects: short reads, failed writes, shared ownership of the stream.
#include "object_model/streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "object_model/test_bytes.h"

using namespace iface;

namespace {

// Drives the stream objects through the interface pointers that their create functions fill, over
// in-memory streams and one temporary file. Each test keeps its own handle on the underlying
// stream, strong or weak, so that it can check the stream's state, content or lifetime from
// outside the object.
iptr<i_istream_t> input_over(const std::shared_ptr<std::istream>& stream)
{
    iptr<i_istream_t> input;
    EXPECT_TRUE(basic_istream_t::create(nullptr, stream, i_istream_t::iid, input.slot()));
    return input;
}

} // namespace

TEST(ByteStreams, ShortReadFillsWhatIsThereAndThrows)
{
    auto stream = test_bytes::stream_of("ab");
    auto input = input_over(stream);
    // Four distinct bytes show which ones a read of two available bytes leaves alone: 'y' and 'z'.
    char buffer[4] = {'w', 'x', 'y', 'z'};
    EXPECT_THROW(input->read(buffer, 4), end_of_stream);
    EXPECT_EQ(std::string(buffer, 4), "abyz");
    EXPECT_TRUE(stream->eof());
    EXPECT_TRUE(stream->fail());
    // The stream is already in a failed state, so this read throws before it reaches the buffer.
    EXPECT_THROW(input->read(buffer, 1), end_of_stream);
    input->read(buffer, 0); // nothing asked, nothing to fail
}

TEST(ByteStreams, FailedWriteThrows)
{
    auto stream = std::make_shared<std::ostringstream>();
    iptr<i_ostream_t> output;
    ASSERT_TRUE(basic_ostream_t::create(nullptr, stream, i_ostream_t::iid, output.slot()));
    output->write("ok", 2);
    EXPECT_EQ(stream->str(), "ok");
    // Sets the failure from outside: the string buffer itself would still accept the byte.
    stream->setstate(std::ios::badbit);
    EXPECT_THROW(output->write("x", 1), write_failed);
}

TEST(ByteStreams, NotMadeInsideAnOuterObjectForTheirOwnInterface)
{
    // The outer object is itself an input stream, held through its root interface.
    iptr<i_unknown_t> outer;
    basic_istream_t::create(nullptr, test_bytes::stream_of(""), i_unknown_t::iid, outer.slot());
    iptr<i_ostream_t> output;
    EXPECT_FALSE(basic_ostream_t::create(outer, std::make_shared<std::ostringstream>(), i_ostream_t::iid,
                                         output.slot()));
    iptr<i_istream_t> input;
    EXPECT_FALSE(basic_istream_t::create(outer, test_bytes::stream_of(""), i_istream_t::iid, input.slot()));
    EXPECT_FALSE(output);
    EXPECT_FALSE(input);
}

TEST(ByteStreams, LastReferenceClosesTheFile)
{
    const std::string path = ::testing::TempDir() + "/quorvel_stream_close.bin";
    std::weak_ptr<std::ofstream> watch;
    {
        auto file = std::make_shared<std::ofstream>(path, std::ios::binary);
        watch = file;
        iptr<i_ostream_t> output;
        basic_ostream_t::create(nullptr, file, i_ostream_t::iid, output.slot());
        // From here the stream object is the sole owner of the file.
        file.reset();
        output->write("data", 4);
        EXPECT_FALSE(watch.expired()); // the stream object holds its share
    }
    // Both owners are gone, so the file is flushed and closed before it is read back.
    EXPECT_TRUE(watch.expired());
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "data");
    std::remove(path.c_str());
}
