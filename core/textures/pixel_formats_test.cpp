// The image textures' own pixel stores: each conversion to and from RGB at the values that show its
// rules (clamps, NaN, truncation, the RGBE scale over 255, half rounding), and every store's block in the
// modes it may and may not be written in.
#include "core/textures/pixel_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "object_model/basic_serializer.h"
#include "object_model/test_bytes.h"

using namespace quorvel;

namespace {

constexpr std::int32_t version = 0x10204;
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// Runs the store's own writer over an in-memory stream. The stream is shared with the writer, and
// the local reference keeps it alive until its bytes are copied out; a pixel_block_error passes
// through to the caller.
template <class Store>
std::string write_block(const Store& store, std::int32_t mode)
{
    auto stream = std::make_shared<std::stringstream>();
    store.write(iface::make_writer(stream, version), mode);
    return stream->str();
}

template <class Store>
void read_block(Store& store, const std::string& bytes, std::int32_t mode)
{
    store.read(iface::make_reader(test_bytes::stream_of(bytes), nullptr, version), mode);
}

// The pixel that from_rgb makes of one colour, seen through a 1x1 store. The fourth lane can be 0
// because none of these formats' from_rgb reads it.
template <class Pixel>
Pixel stored(float r, float g, float b)
{
    ImageT<Pixel> store(1, 1);
    store.set_rgb(0, 0, Image::rgb_t{{r, g, b, 0.0f}});
    return store.pixel(0, 0);
}

template <class Pixel>
Image::rgb_t decoded(const Pixel& p)
{
    ImageT<Pixel> store(1, 1, {}, p);
    return store.get_rgb(0, 0);
}

// The spare lane is checked too: the decoders repeat blue there, or the gray value.
// EXPECT_FLOAT_EQ allows four units in the last place and fails on NaN.
void expect_lanes(const Image::rgb_t& c, float r, float g, float b, float spare)
{
    EXPECT_FLOAT_EQ(c[0], r);
    EXPECT_FLOAT_EQ(c[1], g);
    EXPECT_FLOAT_EQ(c[2], b);
    EXPECT_FLOAT_EQ(c[3], spare);
}

// Halves are compared by bits because -0 and 0 compare equal as numbers.
std::uint16_t bits_of(half h) { return h.bits(); }

} // namespace

TEST(PixelFormats, GrayStoresWeighAndClampTheColour)
{
    struct case_t {
        float r, g, b;
        unsigned char gray8;
        unsigned short gray16;
    };
    // For red 2 the sum is 2 * 0.212671 = 0.425342; times 255 that is 108.46, times 65535 it is
    // 27874.79, and the casts drop the fractions.
    const case_t cases[] = {
        {1.0f, 1.0f, 1.0f, 255, 65535},  // the weights sum to 1 and the clamp holds it there
        {2.0f, 0.0f, 0.0f, 108, 27874},  // 0.425342 of full scale, truncated
        {-1.0f, 0.2f, 0.0f, 0, 0},       // a negative sum stores 0
        {nan_value, 0.0f, 0.0f, 255, 65535}, // NaN takes the minimum with 1 first
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        EXPECT_EQ(stored<gray8_pixel_t>(c.r, c.g, c.b), c.gray8);
        EXPECT_EQ(stored<gray16_pixel_t>(c.r, c.g, c.b), c.gray16);
    }
    expect_lanes(decoded<gray16_pixel_t>(65535), 1.0f, 1.0f, 1.0f, 1.0f);
    expect_lanes(decoded<gray16_pixel_t>(0), 0.0f, 0.0f, 0.0f, 0.0f);
    expect_lanes(decoded<gray8_pixel_t>(128), 0.50196081f, 0.50196081f, 0.50196081f, 0.50196081f);
}

TEST(PixelFormats, Rgb16ClampsEachChannel)
{
    // Each channel is clamped by itself, so the NaN in red becomes full scale without reaching
    // green or blue, unlike in the gray stores, where it spoils the sum.
    const rgb16_pixel_t p = stored<rgb16_pixel_t>(nan_value, 1.5f, -0.2f);
    EXPECT_EQ(p[0], 65535);
    EXPECT_EQ(p[1], 65535);
    EXPECT_EQ(p[2], 0);
    expect_lanes(decoded<rgb16_pixel_t>({{65535, 0, 32768}}), 1.0f, 0.0f, 32768 * 1.5259022e-05f,
                 32768 * 1.5259022e-05f);
}

TEST(PixelFormats, RgbeScalesOver255AndBlackensTinyColours)
{
    // Exponent byte 129 gives the scale 2^(129 - 128) / 255, so 128 decodes to about 1.0039.
    // Encoding 1.0 and decoding it again therefore does not return exactly 1.
    expect_lanes(decoded<rgbe8_pixel_t>({{128, 64, 32, 129}}), 128 * 2 / 255.0f, 64 * 2 / 255.0f, 32 * 2 / 255.0f,
                 32 * 2 / 255.0f);
    // Exponent 0 returns early, while 1 yields an all-zero bit pattern; both scales are 0, so the
    // mantissa bytes do not matter.
    for (unsigned char e : {0, 1})
        expect_lanes(decoded<rgbe8_pixel_t>({{200, 100, 50, e}}), 0.0f, 0.0f, 0.0f, 0.0f);

    struct case_t {
        float r, g, b;
        rgbe8_pixel_t expected;
    };
    // For 3.0, frexp gives 0.75 and exponent 2, so the scale is 0.75 * 256 / 3 = 64: red becomes
    // 192 and the exponent byte 2 + 128 = 130.
    const case_t cases[] = {
        {1.0f, 0.5f, 0.25f, {{128, 64, 32, 129}}},
        {1e-33f, 1e-33f, 1e-33f, {{0, 0, 0, 0}}},
        {nan_value, nan_value, nan_value, {{0, 0, 0, 0}}},
        {3.0f, 0.0f, 0.0f, {{192, 0, 0, 130}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        EXPECT_EQ(stored<rgbe8_pixel_t>(c.r, c.g, c.b), c.expected);
    }
}

TEST(PixelFormats, HalfStoresRoundAsHalfDoes)
{
    // The sign of zero survives, and a value far above the largest finite half, 65504, becomes
    // infinity instead of being clamped.
    EXPECT_EQ(bits_of(stored<rgb16f_pixel_t>(-0.0f, 0.0f, 0.0f)[0]), 0x8000);
    EXPECT_EQ(bits_of(stored<rgb16f_pixel_t>(1e6f, 0.0f, 0.0f)[0]), 0x7C00);
    // 1 + 2^-11 lies halfway between two halves and rounds to the even one
    EXPECT_EQ(bits_of(stored<rgb16f_pixel_t>(1.0f + 0x1p-11f, 0.0f, 0.0f)[0]), 0x3C00);
    // 65504 and -2.5 are exact halves, but 0.1 is not, so its expected value is rounded through
    // half as well.
    const rgb16f_pixel_t p = stored<rgb16f_pixel_t>(0.1f, 65504.0f, -2.5f);
    expect_lanes(decoded(p), float(half(0.1f)), 65504.0f, -2.5f, -2.5f);
}

// Pixels whose every byte differs, so that a swapped channel, pixel or row shows.
template <class Pixel>
void number(ImageT<Pixel>& store)
{
    const std::uint64_t width = store.width(), height = store.height();
    auto* bytes = reinterpret_cast<unsigned char*>(store.pixels());
    // The factor 7 is odd, so values repeat only after 256 bytes; the largest store here has 15 *
    // 6 = 90. Writing through raw bytes relies on the pixels being packed.
    for (std::size_t i = 0; i < width * height * sizeof(Pixel); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
}

template <class Pixel>
void expect_blocks_round_trip()
{
    // Width and height differ so that exchanging them in the block would show.
    ImageT<Pixel> store(5, 3);
    number(store);
    const std::size_t bytes = pixel_format<Pixel>::stored_bytes;
    const std::string raw = write_block(store, compression_raw);
    // Eight bytes precede the pixels, so six-byte pixels make a block of 98. The check is fatal
    // because substr(8) throws on a shorter string.
    ASSERT_EQ(raw.size(), 8 + 15 * bytes);
    EXPECT_EQ(raw.substr(8), std::string(reinterpret_cast<const char*>(store.pixels()), 15 * bytes));
    for (std::int32_t mode : {std::int32_t(compression_raw), std::int32_t(compression_zlib)}) {
        ImageT<Pixel> read(1, 1);
        read_block(read, write_block(store, mode), mode);
        // The sizes must hold before the memcmp below, which would otherwise run past the end of a
        // smaller store.
        ASSERT_EQ(read.width(), 5u);
        ASSERT_EQ(read.height(), 3u);
        EXPECT_EQ(std::memcmp(read.pixels(), store.pixels(), 15 * sizeof(Pixel)), 0) << "mode " << mode;
    }
    // JPEG is among the refused modes since all five formats set jpeg to false. The bytes offered
    // to the reader are a valid raw block, so only the mode can cause the refusal.
    for (std::int32_t mode : {std::int32_t(1), std::int32_t(compression_jpeg), std::int32_t(4)}) {
        EXPECT_THROW(write_block(store, mode), pixel_block_error) << mode;
        ImageT<Pixel> read(1, 1);
        EXPECT_THROW(read_block(read, raw, mode), pixel_block_error) << mode;
        EXPECT_EQ(read.width(), 1u) << "a refused block leaves the store";
    }
}

TEST(PixelFormats, EveryStoreWritesRawAndZlibBlocksAndRefusesOtherModes)
{
    expect_blocks_round_trip<gray8_pixel_t>();
    expect_blocks_round_trip<gray16_pixel_t>();
    expect_blocks_round_trip<rgb16_pixel_t>();
    expect_blocks_round_trip<rgbe8_pixel_t>();
    expect_blocks_round_trip<rgb16f_pixel_t>();
}

TEST(PixelFormats, Rgb8StoreWritesBackTheJpegItReadWhilePixelsAreUnchanged)
{
    ImageT<rgb8_pixel_t> source(16, 16);
    for (std::uint64_t y = 0; y < 16; ++y)
        for (std::uint64_t x = 0; x < 16; ++x)
            source.pixel(x, y) = {{static_cast<unsigned char>(x * 15), static_cast<unsigned char>(y * 15), 90}};
    const std::string first = write_block(source, compression_jpeg);

    ImageT<rgb8_pixel_t> read;
    read_block(read, first, compression_jpeg);
    // JPEG is lossy, so only the kept payload can be relied on to give identical bytes.
    EXPECT_EQ(write_block(read, compression_jpeg), first) << "a second save re-encoded the JPEG";
    EXPECT_FALSE(read.kept_jpeg().empty());

    // a change of a pixel ends it: the payload no longer stands for the pixels
    read.set_rgb(0, 0, Image::rgb_t{{1.0f, 1.0f, 1.0f, 1.0f}});
    EXPECT_TRUE(read.kept_jpeg().empty());
    ImageT<rgb8_pixel_t> again;
    read_block(again, write_block(read, compression_jpeg), compression_jpeg);
    // White was written over a pixel whose red was 0, so a stale payload would decode far below
    // 200; the margin below 255 leaves room for JPEG loss.
    EXPECT_GE(again.pixel(0, 0)[0], 200);

    // a zlib block read afterwards leaves no payload behind
    read_block(read, write_block(source, compression_zlib), compression_zlib);
    EXPECT_TRUE(read.kept_jpeg().empty());
}
