// The pixel store: conversions, raw blocks against hand-built bytes, zlib and JPEG blocks checked by
// decoding, and damaged or forged blocks.
#include "core/framework/image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <jpeglib.h>
#include <zlib.h>

#include "object_model/basic_serializer.h"
#include "object_model/streams.h"
#include "object_model/test_bytes.h"

using namespace quorvel;
using test_bytes::hex;
using test_bytes::to_hex;

namespace {

using rgb8_image_t = ImageT<rgb8_pixel_t>;
using rgb32f_image_t = ImageT<rgb32f_pixel_t>;

// The write and read helpers below both pass this one number, so the two sides of a round trip
// agree on the version.
constexpr std::int32_t version = 66052;

// Returns the bytes that `image.write` puts on a fresh stream. The stream is held here as well as
// handed to the writer, so its text can be taken after the write. The mode goes through unchecked;
// the tests of unsupported modes do not use this helper, since they need the bytes left behind by
// a write that throws.
template <class Image>
std::string write_block(const Image& image, std::int32_t mode)
{
    auto stream = std::make_shared<std::stringstream>();
    image.write(iface::make_writer(stream, version), mode);
    return stream->str();
}

// Feeds the bytes to `image.read` and lets every exception through. The caller owns the store, so
// it can look at it after a failed read.
template <class Image>
void read_block(Image& image, const std::string& bytes, std::int32_t mode)
{
    image.read(iface::make_reader(test_bytes::stream_of(bytes), nullptr, version), mode);
}

// Pixels that differ in every channel, so that swapped rows, columns or channels show.
void number_pixels(rgb8_image_t& image)
{
    const std::uint64_t width = image.width(), height = image.height();
    for (std::uint64_t y = 0; y < height; ++y)
        for (std::uint64_t x = 0; x < width; ++x) {
            // The numbering wraps at 256: pixel 85 holds 255, 0, 1 and pixel 86 starts at 2. As 3
            // and 256 share no factor, a pixel value first repeats after 256 pixels, more than the
            // 17 x 9 and 33 x 7 stores that the tests number.
            const auto i = static_cast<unsigned char>((y * width + x) * 3);
            image.pixel(x, y) = {{i, static_cast<unsigned char>(i + 1), static_cast<unsigned char>(i + 2)}};
        }
}

// Smooth colour waves: what photographs hold, and what JPEG keeps within a few levels.
void paint_gradient(rgb8_image_t& image)
{
    for (std::uint64_t y = 0; y < image.height(); ++y)
        for (std::uint64_t x = 0; x < image.width(); ++x) {
            // The waves stay between 38 and 218, so the casts to `unsigned char` cannot overflow.
            // Red changes only along x and green only along y, which makes a swap of the axes
            // visible; pixel (0, 0) is 128, 218, 173.
            const double r = 128 + 90 * std::sin(x / 9.0), g = 128 + 90 * std::cos(y / 7.0);
            image.pixel(x, y) = {{static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                  static_cast<unsigned char>((r + g) / 2)}};
        }
}

// The block of a gradient of this size in mode 3.
std::string jpeg_block(std::uint64_t width, std::uint64_t height)
{
    // The result is the whole block, sizes and length included; callers that want the bare JPEG
    // cut off the first 12 bytes.
    rgb8_image_t image(width, height);
    paint_gradient(image);
    return write_block(image, compression_jpeg);
}

// Low byte first, whatever the host's byte order: 258 gives 02 01 00 00. The shifts bind tighter
// than the masks, so each byte is moved down before it is cut out.
std::string le32(std::uint32_t v)
{
    return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24 & 255)};
}

// Copying avoids an unaligned read. The four bytes are taken in the host's order, which matches
// `le32` on a little-endian host. The caller must have checked that four bytes exist at this
// offset.
std::uint32_t le32_at(const std::string& bytes, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The sizes are asserted first because the loop indexes both stores by the bounds of `a`. A failed
// ASSERT returns from this helper only; the calling test goes on.
template <class Image>
void expect_same_pixels(const Image& a, const Image& b)
{
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (std::uint64_t y = 0; y < a.height(); ++y)
        for (std::uint64_t x = 0; x < a.width(); ++x)
            ASSERT_TRUE(a.pixel(x, y) == b.pixel(x, y)) << "pixel " << x << ", " << y;
}

// ---- conversions ----

TEST(image_rgb8, set_rgb_clamps_then_truncates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Scaling is by 255 and the fraction is dropped: 0.5 gives 127.5, stored as 127, and 0.999
    // gives 254.7, stored as 254. The fourth float has no place in an rgb8 pixel, so the 9.0 in
    // the first row must leave no trace.
    struct case_t {
        Image::rgb_t in;
        rgb8_pixel_t stored;
    } cases[] = {
        {{{1.5f, -0.2f, 0.5f, 9.0f}}, {{255, 0, 127}}},
        {{{1.0f, 0.0f, 0.999f, 0.0f}}, {{255, 0, 254}}},
        {{{nan, -nan, 0.00393f, 0.0f}}, {{255, 255, 1}}}, // a NaN channel becomes 1
        {{{0.2f, 0.4f, 0.6f, 0.0f}}, {{51, 102, 153}}},
    };
    // Two pixels wide, so that a write to column 1 that spills to the left shows in column 0. The
    // store is shared by all cases, so a channel that is not written keeps the previous case's
    // value and fails.
    rgb8_image_t image(2, 1);
    for (const auto& c : cases) {
        image.set_rgb(1, 0, c.in);
        EXPECT_TRUE(image.pixel(1, 0) == c.stored)
            << int(image.pixel(1, 0)[0]) << " " << int(image.pixel(1, 0)[1]) << " " << int(image.pixel(1, 0)[2]);
        EXPECT_TRUE(image.pixel(0, 0) == rgb8_pixel_t{}) << "a neighbour changed";
    }
}

// Goes through the stored byte: 0.5 is kept as 127 and comes back as about 0.498. The 0.0 given as
// the fourth float is lost, and blue stands in its place.
TEST(image_rgb8, get_rgb_scales_by_1_over_255_and_repeats_blue)
{
    rgb8_image_t image(1, 1);
    image.set_rgb(0, 0, {{1.5f, -0.2f, 0.5f, 0.0f}});
    const Image::rgb_t rgb = image.get_rgb(0, 0);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[1], 0.0f);
    EXPECT_NEAR(rgb[2], 0.498f, 1e-3f);
    EXPECT_EQ(rgb[3], rgb[2]);
    // Exact equality, stricter than the tolerance above: the result must be this very float
    // product.
    EXPECT_EQ(rgb[2], 127 * 0.003921569f);
}

TEST(image_rgb32f, get_and_set_copy_four_floats_unchanged)
{
    rgb32f_image_t image(2, 2);
    // Red and green lie outside 0 to 1 and the fourth float differs from blue, so clamping, or
    // repeating blue as the rgb8 store does, would fail the comparison.
    const Image::rgb_t colour{{-3.5f, 1e20f, 0.25f, 7.0f}};
    image.set_rgb(1, 1, colour);
    EXPECT_TRUE(image.get_rgb(1, 1) == colour);
    EXPECT_TRUE(image.get_rgb(0, 1) == (Image::rgb_t{{0, 0, 0, 0}}));
}

// ---- construction and lifetime ----

TEST(image_store, construction_fills_every_pixel_in_aligned_storage)
{
    const rgb32f_pixel_t fill{{0.5f, 0.25f, 0.125f, 0.125f}};
    rgb32f_image_t image(3, 5, "label", fill);
    EXPECT_EQ(image.width(), 3u);
    EXPECT_EQ(image.height(), 5u);
    EXPECT_EQ(image.name(), "label");
    // The address must be a multiple of 64, a stronger demand than the pixel type's 16 bytes alone
    // would suggest.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.pixels()) % 64, 0u);
    EXPECT_EQ(sizeof(rgb32f_pixel_t), 16u);
    // No padding between rgb8 pixels: three of them take nine bytes.
    EXPECT_EQ(sizeof(rgb8_pixel_t), 3u);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(image.pixels()[i] == fill);
    // row after row: (column 2, row 1) is element 1 x 3 + 2
    EXPECT_EQ(&image.pixel(2, 1), image.pixels() + 5);
}

// The first size is 2^80 pixels, which wraps to 0 in 64 bits, so a plain product would pass for an
// empty store. The second wraps as well. Both must end in the allocation error and not in a store
// smaller than its sizes say.
TEST(image_store, sizes_that_cannot_be_held_fail_to_allocate)
{
    EXPECT_THROW((void)rgb32f_image_t(std::uint64_t(1) << 40, std::uint64_t(1) << 40), memory_allocation_failed);
    EXPECT_THROW((void)rgb8_image_t(UINT64_MAX, 2), memory_allocation_failed);
}

// A 1 x 1 store that reports its own destruction, so a test can see the moment without touching
// freed memory. It keeps a reference to the counter, which must therefore outlive it.
struct observed_image_t : rgb8_image_t {
    explicit observed_image_t(std::atomic<int>& destroyed) : rgb8_image_t(1, 1), destroyed(destroyed) {}
    ~observed_image_t() override { ++destroyed; }
    std::atomic<int>& destroyed;
};

TEST(image_store, last_release_destroys)
{
    std::atomic<int> destroyed{0};
    auto* image = new observed_image_t(destroyed);
    // `add_ref` returns the count as it was before the call, so a new store starts with no holders
    // and the first call gives 0.
    EXPECT_EQ(image->add_ref(), 0);
    EXPECT_EQ(image->add_ref(), 1);
    image->release();
    EXPECT_EQ(destroyed, 0);
    {
        // The holder takes the count from 1 to 2 and its end brings it back to 1, so the store
        // must survive this scope. The `release` after it drops the last reference, and `image`
        // may not be used from then on.
        iface::iptr<rgb8_image_t> holder(image); // a holder on the same count
    }
    EXPECT_EQ(destroyed, 0);
    image->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(image_store, holders_on_many_threads_keep_the_count)
{
    std::atomic<int> destroyed{0};
    auto* image = new observed_image_t(destroyed);
    // This reference keeps the count above zero while the threads run; without it, the first pair
    // of calls to finish would destroy the store under the other threads.
    image->add_ref();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([image] {
            for (int i = 0; i < 20000; ++i) {
                image->add_ref();
                image->release();
            }
        });
    // Every thread is joined before the count is looked at, so no call is still under way.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, 0);
    // The return value shows the count itself: exactly 1 must be left after 160,000 pairs, since a
    // lost update would leave it higher or lower. This call adds a second reference, hence the two
    // releases that follow.
    EXPECT_EQ(image->add_ref(), 1);
    image->release();
    image->release();
    EXPECT_EQ(destroyed, 1);
}

// ---- raw blocks, byte for byte ----

struct raw_case_t {
    const char* name;
    std::uint64_t width, height;
    std::vector<rgb8_pixel_t> rgb8; // or
    // The tests choose the pixel type by this list: where it is empty, the case runs on an rgb8
    // store.
    std::vector<rgb32f_pixel_t> rgb32f;
    const char* bytes;
};

// Shared by the writing and the reading test, so both directions are held to the same bytes: width
// and height as 32-bit little-endian numbers, then the pixels row by row. An rgb8 block of 3 x 2
// takes 8 + 18 = 26 bytes, an rgb32f block of 2 x 2 takes 8 + 4 x 12 = 56.
const raw_case_t raw_cases[] = {
    {"rgb8 0x0", 0, 0, {}, {}, "00000000 00000000"},
    {"rgb8 3x2 rows from row 0",
     3,
     2,
     {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}, {{10, 11, 12}}, {{13, 14, 15}}, {{255, 254, 253}}},
     {},
     "03000000 02000000 010203 040506 070809 0A0B0C 0D0E0F FFFEFD"},
    {"rgb8 1x3 column", 1, 3, {{{1, 0, 0}}, {{0, 2, 0}}, {{0, 0, 3}}}, {}, "01000000 03000000 010000 000200 000003"},
    // the fourth lane is not stored
    {"rgb32f 2x2",
     2,
     2,
     {},
     {{{1.0f, 2.0f, -0.5f, 99.0f}}, {{0.0f, 0.25f, 1.5f, 99.0f}}, {{-0.0f, 0.0f, 0.0f, 0.0f}}, {{3.0f, 4.0f, 5.0f, 5.0f}}},
     "02000000 02000000 0000803F 00000040 000000BF 00000000 0000803E 0000C03F 00000080 00000000 00000000"
     " 00004040 00008040 0000A040"},
    {"rgb32f 0x0", 0, 0, {}, {}, "00000000 00000000"},
};

TEST(image_raw_block, written_byte_for_byte)
{
    for (const auto& c : raw_cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        if (c.rgb32f.empty()) {
            rgb8_image_t image(c.width, c.height);
            std::copy(c.rgb8.begin(), c.rgb8.end(), image.pixels());
            written = write_block(image, compression_raw);
        } else {
            rgb32f_image_t image(c.width, c.height);
            std::copy(c.rgb32f.begin(), c.rgb32f.end(), image.pixels());
            written = write_block(image, compression_raw);
        }
        // The expected text goes through `hex` and back, so its grouping does not matter and a
        // mismatch is printed as readable bytes.
        EXPECT_EQ(to_hex(written), to_hex(hex(c.bytes)));
    }
}

TEST(image_raw_block, read_from_hand_built_bytes)
{
    for (const auto& c : raw_cases) {
        SCOPED_TRACE(c.name);
        if (c.rgb32f.empty()) {
            rgb8_image_t image(7, 7); // replaced by the block
            read_block(image, hex(c.bytes), compression_raw);
            ASSERT_EQ(image.width(), c.width);
            ASSERT_EQ(image.height(), c.height);
            for (std::size_t i = 0; i < c.rgb8.size(); ++i)
                EXPECT_TRUE(image.pixels()[i] == c.rgb8[i]) << "pixel " << i;
        } else {
            rgb32f_image_t image(7, 7);
            read_block(image, hex(c.bytes), compression_raw);
            ASSERT_EQ(image.width(), c.width);
            ASSERT_EQ(image.height(), c.height);
            for (std::size_t i = 0; i < c.rgb32f.size(); ++i) {
                // The table's fourth float is what was in memory before writing, and the block
                // does not carry it. For the first 2 x 2 pixel the 99 is therefore replaced by its
                // blue, -0.5.
                rgb32f_pixel_t expected = c.rgb32f[i];
                expected[3] = expected[2]; // a read sets the fourth lane to blue
                // Compared as bytes, since `==` takes -0.0 and 0.0 for equal and would miss a lost
                // sign.
                EXPECT_EQ(std::memcmp(&image.pixels()[i], &expected, sizeof expected), 0) << "pixel " << i;
            }
        }
    }
}

// ---- compressed blocks, checked by decoding ----

TEST(image_zlib_block, payload_inflates_to_the_raw_pixel_bytes)
{
    // A width of 17 gives rows of 51 bytes, so any padding of rows to a multiple of four would
    // show in the inflated bytes.
    rgb8_image_t rgb8(17, 9);
    number_pixels(rgb8);
    rgb32f_image_t rgb32f(5, 3);
    for (int i = 0; i < 15; ++i)
        rgb32f.pixels()[i] = {{i * 0.5f, -float(i), 1e-3f * i, 42.0f}};

    // Each store is written in both modes and the raw block serves as the reference; the raw
    // layout itself is pinned by the byte-for-byte tests above.
    const std::pair<std::string, std::string> blocks[] = {
        {write_block(rgb8, compression_zlib), write_block(rgb8, compression_raw)},
        {write_block(rgb32f, compression_zlib), write_block(rgb32f, compression_raw)},
    };
    for (const auto& [zlib, raw] : blocks) {
        // Eight bytes of sizes and four of payload length; the reads below rely on their presence.
        ASSERT_GE(zlib.size(), 12u);
        EXPECT_EQ(zlib.substr(0, 8), raw.substr(0, 8));
        const std::uint32_t length = le32_at(zlib, 8);
        // The length field must cover everything that follows, with nothing after the payload.
        ASSERT_EQ(zlib.size(), 12 + length);
        std::string inflated(raw.size() - 8, '\0');
        // `uncompress` takes the room available here and replaces it with the size produced. The
        // room is exactly the raw pixel bytes, 459 for the rgb8 store and 180 for the rgb32f one,
        // so a longer result fails and a shorter one shows in the check below.
        uLongf inflated_size = inflated.size();
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflated_size,
                             reinterpret_cast<const Bytef*>(zlib.data() + 12), length),
                  Z_OK);
        EXPECT_EQ(inflated_size, inflated.size());
        EXPECT_EQ(inflated, raw.substr(8));
    }
}

TEST(image_zlib_block, round_trips)
{
    rgb8_image_t rgb8(33, 7);
    number_pixels(rgb8);
    rgb8_image_t rgb8_read;
    read_block(rgb8_read, write_block(rgb8, compression_zlib), compression_zlib);
    expect_same_pixels(rgb8, rgb8_read);

    rgb32f_image_t rgb32f(4, 6);
    // The fourth float equals the third on purpose: a read fills it with blue, and any other value
    // would not come back.
    for (int i = 0; i < 24; ++i)
        rgb32f.pixels()[i] = {{float(i), i * 0.125f, -float(i) / 3, -float(i) / 3}};
    rgb32f_image_t rgb32f_read;
    read_block(rgb32f_read, write_block(rgb32f, compression_zlib), compression_zlib);
    expect_same_pixels(rgb32f, rgb32f_read);

    // an empty store compresses to an empty zlib stream and reads back empty
    rgb8_image_t empty_read(3, 3);
    read_block(empty_read, write_block(rgb8_image_t(0, 0), compression_zlib), compression_zlib);
    EXPECT_EQ(empty_read.width(), 0u);
    EXPECT_EQ(empty_read.height(), 0u);
}

TEST(image_jpeg_block, round_trips_within_jpeg_losses)
{
    // sizes that are and are not multiples of the 16-pixel coding unit
    const std::pair<std::uint64_t, std::uint64_t> sizes[] = {{64, 48}, {37, 23}, {1, 1}, {300, 2}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        rgb8_image_t image(width, height);
        paint_gradient(image);
        const std::string block = write_block(image, compression_jpeg);
        // Twelve bytes of header and the two 2-byte markers, so the slices below stay in range.
        ASSERT_GE(block.size(), 16u);
        EXPECT_EQ(le32_at(block, 0), width);
        EXPECT_EQ(le32_at(block, 4), height);
        EXPECT_EQ(block.size(), 12 + le32_at(block, 8));
        // A complete JPEG opens with the start-of-image marker and closes with the end-of-image
        // marker, so the payload is one whole image without padding.
        EXPECT_EQ(to_hex(block.substr(12, 2)), "FF D8");
        EXPECT_EQ(to_hex(block.substr(block.size() - 2)), "FF D9");

        rgb8_image_t read;
        read_block(read, block, compression_jpeg);
        ASSERT_EQ(read.width(), width);
        ASSERT_EQ(read.height(), height);
        // Two bounds work together: the worst single channel may be off by 12, the mean by 2.5. A
        // shift of 5 levels in all channels would pass the first and fail the second.
        int worst = 0;
        double total = 0;
        for (std::uint64_t i = 0; i < width * height; ++i)
            for (int c = 0; c < 3; ++c) {
                const int error = std::abs(int(read.pixels()[i][c]) - int(image.pixels()[i][c]));
                worst = std::max(worst, error);
                total += error;
            }
        EXPECT_LE(worst, 12);
        EXPECT_LE(total / double(width * height * 3), 2.5);
    }
}

// With no pixels to encode, the payload length is 0 and the block ends after 12 bytes, unlike zlib
// mode, where an empty store still has a stream. The height of 4 must survive although the store
// holds nothing.
TEST(image_jpeg_block, empty_store_has_an_empty_payload)
{
    const std::string block = write_block(rgb8_image_t(0, 4), compression_jpeg);
    EXPECT_EQ(to_hex(block), to_hex(hex("00000000 04000000 00000000")));
    rgb8_image_t read(2, 2);
    read_block(read, block, compression_jpeg);
    EXPECT_EQ(read.width(), 0u);
    EXPECT_EQ(read.height(), 4u);
}

// ---- modes a store does not support ----

TEST(image_block, unsupported_modes_fail_after_the_size)
{
    rgb8_image_t rgb8(2, 1);
    number_pixels(rgb8);
    const rgb32f_image_t rgb32f(2, 1);
    // Support depends on the pixel type: mode 3 is refused for rgb32f only, while 1 is refused for
    // both. The negative and large values show that the mode is not cut to a smaller range first.
    struct case_t {
        const Image* image;
        std::int32_t mode;
    } cases[] = {{&rgb8, 1}, {&rgb8, 4}, {&rgb8, -1}, {&rgb8, 255}, {&rgb32f, 1}, {&rgb32f, 3}, {&rgb32f, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto stream = std::make_shared<std::stringstream>();
        try {
            c.image->write(iface::make_writer(stream, version), c.mode);
            // Records a failure without leaving the test, so the bytes written are still checked.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "unsupported compression mode");
        }
        // The sizes, 2 x 1, are already on the stream when the mode is refused, and nothing may
        // follow them.
        EXPECT_EQ(to_hex(stream->str()), to_hex(hex("02000000 01000000")));
    }
}

// A height of 2^32 is one more than the field can hold and would be written as 0. Since the width
// is 0, a check of the pixel count alone would let it pass. The stream must stay empty, unlike
// after an unsupported mode, where the sizes are already out.
TEST(image_block, oversized_store_is_refused_before_writing)
{
    // no pixels, but a height that the stream's 32-bit field cannot carry
    const rgb8_image_t image(0, std::uint64_t(1) << 32);
    auto stream = std::make_shared<std::stringstream>();
    EXPECT_THROW(image.write(iface::make_writer(stream, version), compression_raw), pixel_block_error);
    EXPECT_TRUE(stream->str().empty());
}

// ---- damaged and forged blocks ----

std::string zlib_of(const std::string& bytes)
{
    // The upper bound for any input of this size; `compress` then sets it to the length really
    // used, and the string is cut to that.
    uLongf length = compressBound(bytes.size());
    std::string out(length, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
             bytes.size());
    out.resize(length);
    return out;
}

// libjpeg requires that its error handler does not return, and the default one ends the process.
// Throwing turns an encoder error into an ordinary test failure with the library's own text.
[[noreturn]] void test_jpeg_error(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw std::runtime_error(text);
}

// A JPEG of the test's own making: a grey level in `components` channels, progressive or not.
std::string jpeg_of(int width, int height, int components, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors;
    // The error manager must be in place before `jpeg_create_compress`, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = test_jpeg_error;
    jpeg_create_compress(&info);
    // Starting from null, the library allocates the output itself, and the caller has to `free`
    // it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that is set first. The progressive scan
    // script comes after them, as the defaults would reset it.
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width * components, 128);
    // `next_scanline` is moved on by the library. The same row is handed over each time, so all
    // pixels have the level 128.
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    // Only after this call do `buffer` and `size` describe the complete image, so the copy into
    // `out` has to wait for it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

std::string sized(std::uint32_t width, std::uint32_t height) { return le32(width) + le32(height); }
// Always a truthful length; blocks that lie about theirs put a bare `le32` in front of the payload
// instead.
std::string with_length(const std::string& payload) { return le32(std::uint32_t(payload.size())) + payload; }

struct bad_block_t {
    const char* name;
    bool rgb32f;
    std::int32_t mode;
    std::string bytes;
    const char* error; // the start of the error's text
};

std::vector<bad_block_t> bad_blocks()
{
    // Exactly the 2 x 2 x 3 bytes of an rgb8 block, so one byte fewer or more is already wrong.
    const std::string pixels_2x2(12, '\x40');
    const std::string zlib_2x2 = zlib_of(pixels_2x2);
    const std::string jpeg_8x8 = jpeg_block(8, 8).substr(12);
    const std::string jpeg_32x32 = jpeg_block(32, 32).substr(12);
    // the coded pixels follow the start-of-scan marker and its 12-byte header
    const std::size_t scan = jpeg_32x32.find("\xFF\xDA") + 14;
    std::string jpeg_damaged = jpeg_32x32;
    // The last two bytes are spared, so the end-of-image marker stays and only the coded pixels
    // are bad.
    for (std::size_t i = scan; i < jpeg_damaged.size() - 2; i += 5)
        jpeg_damaged[i] = '\xFF'; // markers where coded pixels should be
    // Ends halfway through the coded pixels, which leaves all the headers whole and drops the end
    // marker.
    const std::string jpeg_cut = jpeg_32x32.substr(0, (scan + jpeg_32x32.size()) / 2);
    // These 600 bytes match a 20 x 10 rgb8 block and inflate in full, so only the check sum at the
    // end of the stream can give the damage away.
    std::string zlib_damaged = zlib_of(std::string(300, 'a') + std::string(300, 'b'));
    zlib_damaged[zlib_damaged.size() - 1] ^= 1; // the check sum

    // Some rows pin which check speaks first. 65536 x 65536 is refused for its size, while 30000 x
    // 30000, 2.7 GB of rgb8 pixels, passes that limit and fails on the missing bytes. The modes
    // stand here as plain numbers: 0 raw, 2 zlib, 3 JPEG.
    return {
        {"header cut short", false, 0, hex("02000000 0100"), "unexpected end of stream"},
        {"raw pixels cut short", false, 0, sized(2, 2) + pixels_2x2.substr(1), "unexpected end of stream"},
        {"rgb32f raw pixels cut short", true, 0, sized(1, 1) + std::string(11, '\0'), "unexpected end of stream"},
        // 12 GB claimed, three bytes present: fails at the end of the stream, having allocated little
        {"raw size forged", false, 0, sized(65536, 65536) + "abc", "pixel block of 65536 x 65536 pixels exceeds"},
        {"raw size forged within the limit", false, 0, sized(30000, 30000) + "abc", "unexpected end of stream"},
        {"size beyond any block", true, 2, sized(0xFFFFFFFF, 0xFFFFFFFF) + le32(8), "pixel block of 4294967295"},
        {"zlib length cut short", false, 2, sized(2, 2) + le32(12), "unexpected end of stream"},
        {"zlib length forged", false, 2, sized(2, 2) + le32(0xFFFFFFF0) + zlib_2x2, "unexpected end of stream"},
        {"zlib data not zlib", false, 2, sized(2, 2) + with_length("this is not zlib data"),
         "corrupt zlib data in pixel block"},
        {"zlib check sum wrong", false, 2, sized(20, 10) + with_length(zlib_damaged),
         "corrupt zlib data in pixel block"},
        {"zlib data cut inside", false, 2, sized(2, 2) + with_length(zlib_2x2.substr(0, zlib_2x2.size() - 3)),
         "zlib data in pixel block does not inflate"},
        {"zlib data too short for the size", false, 2, sized(2, 2) + with_length(zlib_of(pixels_2x2.substr(1))),
         "zlib data in pixel block does not inflate"},
        {"zlib data too long for the size", false, 2, sized(2, 2) + with_length(zlib_of(pixels_2x2 + "x")),
         "zlib data in pixel block does not inflate"},
        {"zlib data with bytes after it", false, 2, sized(2, 2) + with_length(zlib_2x2 + "junk"),
         "zlib data in pixel block does not inflate"},
        {"zlib size forged beyond what its bytes can carry", false, 2, sized(30000, 30000) + with_length(zlib_2x2),
         "zlib data in pixel block does not inflate"},
        {"jpeg in an rgb32f block", true, 3, sized(8, 8) + with_length(jpeg_8x8), "unsupported compression mode"},
        {"mode 1", false, 1, sized(2, 2) + pixels_2x2, "unsupported compression mode"},
        {"mode 4", false, 4, sized(2, 2) + pixels_2x2, "unsupported compression mode"},
        {"negative mode", true, -2, sized(1, 1) + std::string(12, '\0'), "unsupported compression mode"},
        {"jpeg length forged", false, 3, sized(8, 8) + le32(0x7FFFFFFF) + jpeg_8x8, "unexpected end of stream"},
        {"jpeg data not jpeg", false, 3, sized(8, 8) + with_length(std::string(200, 'x')),
         "corrupt JPEG data in pixel block: Not a JPEG file"},
        {"jpeg empty for a non-empty block", false, 3, sized(8, 8) + le32(0), "corrupt JPEG data in pixel block"},
        {"jpeg cut inside", false, 3, sized(32, 32) + with_length(jpeg_cut),
         "corrupt JPEG data in pixel block"},
        {"jpeg entropy data damaged", false, 3, sized(32, 32) + with_length(jpeg_damaged),
         "corrupt JPEG data in pixel block"},
        {"jpeg of another size", false, 3, sized(8, 9) + with_length(jpeg_8x8),
         "JPEG image in pixel block is 8 x 8, expected 8 x 9"},
        {"jpeg for an empty block", false, 3, sized(0, 0) + with_length(jpeg_8x8),
         "JPEG image in pixel block is 8 x 8, expected 0 x 0"},
        {"jpeg size forged beyond what its bytes can carry", false, 3, sized(20000, 20000) + with_length(jpeg_8x8),
         "JPEG data in pixel block is too short"},
        {"jpeg grey", false, 3, sized(16, 16) + with_length(jpeg_of(16, 16, 1, false)),
         "JPEG image in pixel block has 1 components, expected 3"},
        {"jpeg progressive", false, 3, sized(16, 16) + with_length(jpeg_of(16, 16, 3, true)),
         "JPEG image in pixel block is not a single-scan"},
    };
}

TEST(image_block, bad_blocks_give_clear_errors_and_leave_the_store_as_it_was)
{
    for (const auto& c : bad_blocks()) {
        SCOPED_TRACE(c.name);
        // Stays empty when a read succeeds. As every expected text is non-empty, a block wrongly
        // accepted fails the comparison at the end.
        std::string error;
        try {
            if (c.rgb32f) {
                // No block in the table claims 1 x 2, so a store resized before the failure would
                // show. The inner handler inspects the store while it still exists, then rethrows
                // for the outer one to take the text.
                rgb32f_image_t image(1, 2, "", {{1, 2, 3, 3}});
                try {
                    read_block(image, c.bytes, c.mode);
                } catch (...) {
                    EXPECT_EQ(image.width(), 1u);
                    EXPECT_EQ(image.height(), 2u);
                    EXPECT_TRUE(image.pixel(0, 1) == (rgb32f_pixel_t{{1, 2, 3, 3}}));
                    throw;
                }
            } else {
                rgb8_image_t image(1, 2, "", {{1, 2, 3}});
                try {
                    read_block(image, c.bytes, c.mode);
                } catch (...) {
                    EXPECT_EQ(image.width(), 1u);
                    EXPECT_EQ(image.height(), 2u);
                    EXPECT_TRUE(image.pixel(0, 1) == (rgb8_pixel_t{{1, 2, 3}}));
                    throw;
                }
            }
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // Only the start is compared, because some messages go on with details such as the
        // decoder's own text.
        EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error) << error;
    }
}

// The test's own JPEGs are accepted where they fit the block, so the refusals above are about the
// property each names and not about who encoded the data.
TEST(image_jpeg_block, reads_baseline_rgb_jpeg_of_another_encoder)
{
    rgb8_image_t image;
    // Built by the same helper as the grey and progressive blocks, with only those two properties
    // changed. The pixels are all 128, and the tolerance of 2 allows for the losses of the coding.
    read_block(image, sized(16, 16) + with_length(jpeg_of(16, 16, 3, false)), compression_jpeg);
    ASSERT_EQ(image.width(), 16u);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(image.pixels()[i][c], 128, 2);
}

} // namespace
