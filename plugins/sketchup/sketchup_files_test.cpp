// The parts of the SketchUp extension that need no Ruby: the chunked layout of the stored data, the texture
// file names, bmp_image's readers and writer, and the matrix arithmetic.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "geometry.h"
#include "integration/testing/scratch_folder.h"
#include "integration/text.h"
#include "model_data.h"
#include "texture_files.h"

namespace {

using namespace QuorvelSketchUp;
namespace fs = std::filesystem;

// The standard fixes the sequence of mt19937, so one seed gives the same bytes on every run and a
// failing case can be repeated. The low eight bits of each draw are kept.
std::vector<unsigned char> random_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> out(count);
    for (auto& b : out)
        b = static_cast<unsigned char>(random());
    return out;
}

// The chunks of a stream as the model keeps them.
std::vector<stored_chunk_t> stored_chunks(const std::vector<unsigned char>& stream)
{
    // The writer's own chunk count decides the size, so the tests hand the decoder as many chunks
    // as a save would store, including a last chunk of 0 bytes.
    std::vector<stored_chunk_t> out(chunk_count_for_writing(stream.size()));
    std::vector<std::uint32_t> elements;
    for (std::size_t i = 0; i < out.size(); ++i) {
        chunk_elements(stream, i, elements);
        out[i].kind = stored_chunk_t::integers;
        out[i].elements.assign(elements.begin(), elements.end());
    }
    return out;
}

// Pins the stored layout by hand-worked values first, then at the sizes where the chunk count
// changes, and joins the chunks again to see that nothing was lost at the seams.
TEST(SketchUpData, ChunkLayout)
{
    const std::vector<unsigned char> five = {1, 2, 3, 4, 5};
    std::vector<std::uint32_t> elements;
    chunk_elements(five, 0, elements);
    // The first element is the byte count, 5. Each later one packs three bytes, the lowest first:
    // 1 + 512 + 196,608 = 197,121, then the two left over, 4 + 1,280 = 1,284.
    EXPECT_EQ((std::vector<std::uint32_t>{5, 1 + 256 * 2 + 65536 * 3, 4 + 256 * 5}), elements);

    struct case_t {
        std::size_t size;
        std::vector<std::size_t> element_counts;
        std::vector<std::uint32_t> byte_counts;
    };
    // A full chunk holds 10,000,000 bytes: 3,333,334 packed elements and the count make 3,333,335.
    // One byte more opens a second chunk of two elements. Exactly 10,000,000 bytes stay in one
    // chunk, while 20,000,000 bytes end with an empty third.
    const case_t cases[] = {
        {10'000'000, {3'333'335}, {10'000'000}},
        {10'000'001, {3'333'335, 2}, {10'000'000, 1}},
        {20'000'000, {3'333'335, 3'333'335, 2}, {10'000'000, 10'000'000, 0}},
    };
    for (const case_t& c : cases) {
        const auto stream = random_bytes(c.size, unsigned(c.size));
        ASSERT_EQ(c.element_counts.size(), chunk_count_for_writing(c.size)) << c.size;
        for (std::size_t i = 0; i < c.element_counts.size(); ++i) {
            chunk_elements(stream, i, elements);
            EXPECT_EQ(c.element_counts[i], elements.size()) << c.size << " chunk " << i;
            EXPECT_EQ(c.byte_counts[i], elements[0]) << c.size << " chunk " << i;
        }
        // the chunk of 0 bytes is [0, 0]; the last full chunk's last element carries the next chunk's bytes
        if (c.size == 20'000'000) {
            chunk_elements(stream, 2, elements);
            EXPECT_EQ((std::vector<std::uint32_t>{0, 0}), elements);
        }
        const auto assembled = assemble_stream(2, std::int64_t(c.size), stored_chunks(stream));
        ASSERT_TRUE(assembled) << c.size;
        // The comparison runs over the length of the original stream. The tail of the assembled
        // one is checked apart, on the next line, where the last four bytes must be zero.
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), assembled->begin())) << c.size;
        EXPECT_EQ(std::vector<unsigned char>(4, 0), std::vector<unsigned char>(assembled->end() - 4, assembled->end()));
    }
}

// Data that went through compression and chunks must come back unchanged, and each spoiled number
// or chunk must give no result at all instead of partly decoded data.
TEST(SketchUpData, RoundTripAndRefusals)
{
    for (std::size_t size : {std::size_t(1), std::size_t(16), std::size_t(100'000)}) {
        const auto data = random_bytes(size, 7);
        const auto stream = compress_project_data(data);
        ASSERT_TRUE(stream);
        const auto decoded = decode_project_data(2, std::int64_t(size), std::int64_t(stream->size()), stored_chunks(*stream));
        ASSERT_TRUE(decoded) << size;
        EXPECT_EQ(data, *decoded);
        // version 0 (missing) reads as 2
        EXPECT_TRUE(decode_project_data(0, std::int64_t(size), std::int64_t(stream->size()), stored_chunks(*stream)));
    }

    const auto data = random_bytes(1000, 3);
    const auto stream = *compress_project_data(data);
    const auto chunks = stored_chunks(stream);
    const auto c = std::int64_t(stream.size());
    // Each spoiled copy differs from the good chunks in one respect, so a refusal in the table can
    // be put down to that one change.
    auto malformed = chunks;
    malformed[0].kind = stored_chunk_t::malformed;
    auto missing = chunks;
    missing[0].kind = stored_chunk_t::missing;
    auto damaged = chunks;
    // Element 0 is the count, so element 5 holds stream bytes 12 to 14. The mask flips the lowest
    // bit of each of the three and leaves the count as it was, so the layout stays valid and the
    // damage lies in the compressed bytes.
    damaged[0].elements[5] ^= 0x10101;
    struct case_t {
        const char* what;
        std::int64_t version, buffer_size, compressed_size;
        const std::vector<stored_chunk_t>* chunks;
    };
    // The decoded length must equal the buffer size exactly, hence the cases of 999 and 1001 for
    // 1000 bytes. Deflate cannot expand data by much more than 1,000 to 1, so a claim of 2000
    // times the stream is false from the numbers alone.
    const case_t cases[] = {
        {"no buffer size", 2, 0, c, &chunks},
        {"no compressed size", 2, 1000, 0, &chunks},
        {"negative size", 2, -1000, c, &chunks},
        {"size of 2^31", 2, std::int64_t(1) << 31, c, &chunks},
        {"buffer size one short", 2, 999, c, &chunks},
        {"buffer size one long", 2, 1001, c, &chunks},
        {"more than zlib can inflate", 2, 2000 * c, c, &chunks},
        {"stream longer than the chunks", 2, 1000, c + 10, &chunks},
        {"stream of 2^31 - 1 bytes in one small chunk", 2, 1000, (std::int64_t(1) << 31) - 1, &chunks},
        {"malformed chunk", 2, 1000, c, &malformed},
        {"missing chunk", 2, 1000, c, &missing},
        {"damaged stream", 2, 1000, c, &damaged},
    };
    for (const case_t& k : cases)
        EXPECT_FALSE(decode_project_data(k.version, k.buffer_size, k.compressed_size, *k.chunks)) << k.what;
}

TEST(SketchUpData, ChunksReadPerVersion)
{
    struct case_t {
        std::int64_t version, compressed_size;
        std::size_t chunks;
    };
    // Version 1 counts the whole steps of 10,000,000 bytes, with one chunk as the least:
    // 15,000,000 gives 1 and 20,000,000 gives 2. Version 2 follows the writer and gives 2 and 3.
    // The versions 0 and 7 read like 2.
    const case_t cases[] = {{2, 5, 1},          {0, 5, 1},          {1, 5, 1},          {2, 10'000'000, 1},
                            {1, 10'000'000, 1}, {2, 15'000'000, 2}, {1, 15'000'000, 1}, {2, 20'000'000, 3},
                            {1, 20'000'000, 2}, {7, 20'000'000, 3}};
    for (const case_t& c : cases)
        EXPECT_EQ(c.chunks, chunk_count_for_reading(c.version, c.compressed_size)) << c.version << " " << c.compressed_size;

    // version 1 with 15,000,000 bytes reads chunk "0" alone, which cannot hold the stream
    const auto stream = random_bytes(15'000'000, 5);
    EXPECT_FALSE(assemble_stream(1, 15'000'000, stored_chunks(stream)));
    EXPECT_TRUE(assemble_stream(2, 15'000'000, stored_chunks(stream)));
}

// Checks first how a single name is built, with a fresh name table per case, and then how names
// that clash in one shared table are kept apart.
TEST(TextureFiles, Names)
{
    const std::wstring folder = L"/tmp/textures";
    struct case_t {
        std::wstring source, expected;
    };
    // A name is the file part without its last four characters, then the export number and the
    // ending. That is why wood.jpeg keeps its dot and becomes wood.42.png. The ending stays jpg
    // for a lower-case .jpg, and the other cases here get png.
    const case_t cases[] = {
        {L"wood.jpg", L"/tmp/textures/wood42.jpg"},        {L"wood.JPG", L"/tmp/textures/wood42.png"},
        {L"wood.bmp", L"/tmp/textures/wood42.png"},        {L"wood.tif", L"/tmp/textures/wood42.png"},
        {L"wood.jpeg", L"/tmp/textures/wood.42.png"},      {L"C:\\maps\\wood.jpg", L"/tmp/textures/wood42.jpg"},
        {L"/home/u/maps/stone.png", L"/tmp/textures/stone42.png"}, {L"ab", L"/tmp/textures/ab42.png"},
    };
    for (const case_t& c : cases) {
        material_record_t record;
        record.source_texture = c.source;
        // Several cases lead to wood42.png. With a table shared between them, the later ones would
        // get a counter in their names.
        texture_names_t names;
        assign_texture_file(record, names, folder, 42, 0);
        EXPECT_EQ(c.expected, record.output_texture) << QuorvelIntegration::wide_to_utf8(c.source);
    }

    // clashes: other sources with the same file part get a counter; the same source shares in pass 0
    texture_names_t names;
    // The fourth record repeats the source of the first, and the fifth keeps an empty source.
    std::vector<material_record_t> records(5);
    records[0].source_texture = L"a/wood.png";
    records[1].source_texture = L"b/wood.png";
    records[2].source_texture = L"c/wood.png";
    records[3].source_texture = L"a/wood.png";
    for (int i = 0; i < 4; ++i)
        assign_texture_file(records[std::size_t(i)], names, folder, 7, 0);
    EXPECT_EQ(L"/tmp/textures/wood7.png", records[0].output_texture);
    // The counter stands between the name and the export number, so counter 0 with export 7 reads
    // 07, and the next clash reads 17.
    EXPECT_EQ(L"/tmp/textures/wood07.png", records[1].output_texture);
    EXPECT_EQ(L"/tmp/textures/wood17.png", records[2].output_texture);
    EXPECT_EQ(L"/tmp/textures/wood7.png", records[3].output_texture);
    // pass 1 always names a new file; a record without source is left alone
    assign_texture_file(records[3], names, folder, 7, 1);
    // wood7, wood07 and wood17 are taken by now, so the forced new name gets counter 2.
    EXPECT_EQ(L"/tmp/textures/wood27.png", records[3].output_texture);
    assign_texture_file(records[4], names, folder, 7, 1);
    EXPECT_TRUE(records[4].output_texture.empty());
}

// A BMP file: rows bottom-up, BGR(A), rows padded to four bytes.
std::string bmp_file(int width, int height, int bits, std::uint32_t compression = 0, int keep_bytes = -1)
{
    const int channels = bits / 8;
    // Rounds the row up to a multiple of four: three pixels of 24 bits take 9 bytes, and (9 + 3) /
    // 4 * 4 gives 12.
    const int row = (width * channels + 3) / 4 * 4;
    // The 54 bytes are the 14 of the file header and the 40 of the info header. Fields that are
    // not set below stay zero.
    std::string out(54 + std::size_t(row * height), '\0');
    // BMP numbers are little-endian, so the lowest byte is written first.
    auto put = [&out](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + std::size_t(i)] = char(value >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, std::uint32_t(out.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, std::uint32_t(bits), 2);
    put(30, compression, 4);
    // The value tells row, column and channel apart: blue, green and red of column 2 in row 1 are
    // 12, 112 and 212. Alpha starts at 300, which wraps to 44 in a byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                out[54 + std::size_t(y * row + x * channels + c)] = char(10 * y + x + 100 * c);
    // The cut comes last, so the header of a shortened file still announces the full size. The
    // default of -1 keeps the whole file.
    if (keep_bytes >= 0)
        out.resize(std::size_t(keep_bytes));
    return out;
}

TEST(BmpImage, ReadsBmp)
{
    bmp_image image;
    std::istringstream odd(bmp_file(3, 2, 24));
    ASSERT_TRUE(image.read_bmp(odd));
    EXPECT_EQ(3, image.width);
    EXPECT_EQ(2, image.height);
    EXPECT_EQ(bmp_image::rgb, image.format);
    // 2 rows of 3 pixels with 3 bytes make 18. The file itself has 12 bytes a row, so the padding
    // must be gone.
    ASSERT_EQ(18u, image.pixels.size());
    // the second row's third pixel, blue-green-red turned to red-green-blue
    EXPECT_EQ((std::vector<unsigned char>{212, 112, 12}), std::vector<unsigned char>(image.pixels.begin() + 15, image.pixels.end()));

    // The same object is read into again, so the format and pixels of the first picture must be
    // replaced.
    std::istringstream with_alpha(bmp_file(2, 2, 32));
    ASSERT_TRUE(image.read_bmp(with_alpha));
    EXPECT_EQ(bmp_image::rgba, image.format);
    // The first pixel is stored as blue 0, green 100, red 200 and alpha 44. Red and blue change
    // places, while alpha stays fourth.
    EXPECT_EQ((std::vector<unsigned char>{200, 100, 0, 44}), std::vector<unsigned char>(image.pixels.begin(), image.pixels.begin() + 4));

    struct case_t {
        const char* what;
        std::string bytes;
    };
    std::string not_bmp = bmp_file(2, 2, 24);
    not_bmp[0] = 'X';
    std::string huge = bmp_file(2, 2, 24);
    // Bytes 18 to 20 make the width 0x0fffff, or 1,048,575 pixels, while the file has 16 bytes of
    // pixel data.
    huge[18] = char(0xff);
    huge[19] = char(0xff);
    huge[20] = char(0x0f);
    std::string negative = bmp_file(2, 2, 24);
    // Byte 25 is the highest byte of the height, so the height turns negative, which in a BMP
    // means rows stored from the top.
    negative[25] = char(0xff);
    const case_t cases[] = {
        {"8 bits", bmp_file(2, 2, 8)},           {"16 bits", bmp_file(2, 2, 16)},
        {"compressed", bmp_file(2, 2, 24, 1)},   {"no BM", not_bmp},
        {"a row short", bmp_file(3, 2, 24, 0, 54 + 12 + 5)}, {"header only", bmp_file(2, 2, 24, 0, 40)},
        {"larger than the file", huge},          {"top-down", negative},
    };
    for (const case_t& c : cases) {
        // A new object for each case, so that pixels left from an earlier read cannot hide what a
        // refused file leaves behind.
        bmp_image kept;
        std::istringstream in(c.bytes);
        EXPECT_FALSE(kept.read_bmp(in)) << c.what;
        EXPECT_TRUE(kept.pixels.empty()) << c.what;
    }
}

TEST(BmpImage, PngRoundTripAndEndings)
{
    QuorvelIntegration::scratch_folder_t scratch;
    const auto at = [&](const char* name) { return QuorvelIntegration::utf8_to_wide((scratch.path() / name).string()); };
    // two rows, bottom first: reading back gives the same rows, not flipped ones
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Both formats use the same 16 bytes: two rows of 2 pixels with 4 channels, or of 8 pixels
    // with 1.
    for (const auto format : {bmp_image::rgba, bmp_image::gray}) {
        bmp_image image;
        const int width = format == bmp_image::rgba ? 2 : 8;
        image.set(format, 1, width, 2, pixels);
        ASSERT_TRUE(image.save(at("picture.png")));
        bmp_image again;
        ASSERT_TRUE(again.load(at("picture.png")));
        EXPECT_EQ(image.pixels, again.pixels);
        EXPECT_EQ(format, again.format);
        EXPECT_EQ(width, again.width);
    }
    std::ofstream(scratch.path() / "picture.bmp", std::ios::binary) << bmp_file(2, 2, 24);
    bmp_image image;
    EXPECT_TRUE(image.load(at("picture.bmp")));
    // The copies have readable contents and differ from the accepted files in the case of their
    // ending alone, so the refusals below come from the name.
    fs::copy_file(scratch.path() / "picture.bmp", scratch.path() / "picture.Bmp");
    fs::copy_file(scratch.path() / "picture.png", scratch.path() / "picture.Png");
    EXPECT_FALSE(image.load(at("picture.Bmp")));
    EXPECT_FALSE(image.load(at("picture.Png")));
    EXPECT_FALSE(image.load(at("picture.gif")));
    EXPECT_FALSE(image.save(at("picture.bmp")));
    EXPECT_FALSE(image.load(at("png")));
    EXPECT_THROW(image.set(4, 1, 1, 1, pixels), std::runtime_error);
    EXPECT_THROW(image.set(1, 2, 1, 1, pixels), std::runtime_error);
    // The failed loads and the rejected calls of set must leave the picture that was read from
    // picture.bmp as it was.
    EXPECT_EQ(bmp_image::rgb, image.format);
}

TEST(SketchUpGeometry, Matrices)
{
    const rotation3_t r = axis_angle_rotation({1, 0, 0}, -1.5707963705062866f);
    // A quarter turn backwards about x, written row by row: it takes (0, 0, 1) to (0, 1, 0), so a
    // z-up model stands upright in a y-up scene.
    const rotation3_t expected = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(expected[i], r[i], 1e-6f) << i;

    // An eye at the origin that looks along -z with y up is the rest position, so no turn or shift
    // may remain.
    const matrix4_t view = look_at({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    const matrix4_t identity = widen({1, 0, 0, 0, 1, 0, 0, 0, 1});
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(identity[i], view[i], 1e-6f) << i;

    // A vector of length zero must come back as zeros, since dividing by its length would give
    // values that are not numbers.
    EXPECT_EQ((vector3_t{0, 0, 0}), normalize({0, 0, 0}));
    const vector3_t unit = normalize({3, 0, 4});
    EXPECT_NEAR(0.6f, unit[0], 1e-6f);
    EXPECT_NEAR(0.8f, unit[2], 1e-6f);

    // a SketchUp translation (elements 12 to 14) lands in elements 3, 7 and 11
    matrix4_t moved = identity;
    moved[12] = 5;
    moved[13] = 6;
    moved[14] = 7;
    const matrix4_t placed = transpose(moved);
    EXPECT_EQ(5, placed[3]);
    EXPECT_EQ(6, placed[7]);
    EXPECT_EQ(7, placed[11]);
    // Exact equality is fair here, because multiplying by ones and zeros and adding zeros does not
    // round these values.
    EXPECT_EQ(placed, matrix_multiply(identity, placed));
}

} // namespace
