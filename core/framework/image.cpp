// The pixel block codec: raw bytes, zlib streams and JPEG images, each checked against the block's
// stored size before its pixels are accepted.
#include "core/framework/image.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <zlib.h>

namespace quorvel {

// image.h declares these two instantiations extern, so its users rely on the members generated
// here. The two lists must stay in step: an extern declaration without its definition leads to
// unresolved symbols at link time.
template class ImageT<rgb8_pixel_t>;
template class ImageT<rgb32f_pixel_t>;

namespace {

// Deflate cannot expand data more than 1032 times; a baseline Huffman JPEG spends at least two bits
// on every 8 x 8 block and holds at most ten blocks in a 32 x 16 pixel unit (under 620 times). A block
// that claims more pixels than its bytes can carry is refused before its output is allocated.
constexpr std::size_t max_deflate_ratio = 1032;
constexpr std::size_t max_jpeg_ratio = 1024;

[[noreturn]] void unsupported_mode() { throw pixel_block_error("unsupported compression mode"); }

std::string size_text(std::uint64_t width, std::uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Reads `size` bytes in growing steps, so that a forged count ends at the end of the stream rather
// than in one huge allocation.
std::vector<unsigned char> read_bytes(const iface::iptr<iface::i_serializer_t>& serializer, std::size_t size)
{
    constexpr std::size_t first_step = std::size_t(1) << 20;
    std::vector<unsigned char> bytes;
    // After the first step, each one at most doubles what has arrived: 5 MiB come in steps of 1,
    // 1, 2 and 1 MiB. A size of 0 returns an empty vector without touching the serializer.
    while (bytes.size() < size) {
        const std::size_t done = bytes.size();
        const std::size_t step = std::min(size - done, std::max(first_step, done));
        bytes.resize(done + step);
        serializer->read(bytes.data() + done, step);
    }
    return bytes;
}

void write_length(const iface::iptr<iface::i_serializer_t>& serializer, std::size_t length)
{
    // The check has to come before the cast, which would wrap: a length of 4294967296 would be
    // stored as 0.
    if (length > UINT32_MAX)
        throw pixel_block_error("compressed pixel block exceeds 4 GiB");
    iface::write_value(serializer, static_cast<std::uint32_t>(length));
}

// libjpeg reports through these: a fatal error or any warning (a block of ours never warns) becomes
// an exception, never an exit.
[[noreturn]] void jpeg_throw(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw pixel_block_error((info->is_decompressor ? "corrupt JPEG data in pixel block: "
                                                   : "JPEG compression of pixel block failed: ") +
                            std::string(text));
}

void jpeg_message(j_common_ptr info, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for trace messages, which are dropped.
    // Warnings must throw because libjpeg otherwise carries on: on truncated input it warns,
    // supplies an end marker and still delivers rows.
    if (level < 0)
        jpeg_throw(info);
}

jpeg_error_mgr* throwing_errors(jpeg_error_mgr& errors)
{
    // jpeg_std_error fills in the whole table, so the two replacements must follow it. Callers set
    // info.err before creating the codec object, as creation itself can already report an error.
    jpeg_std_error(&errors);
    errors.error_exit = jpeg_throw;
    errors.emit_message = jpeg_message;
    return &errors;
}

// JPEG output into a vector that grows as libjpeg fills it; nothing to free by hand if it throws.
struct vector_destination_t : jpeg_destination_mgr {
    std::vector<unsigned char> bytes;

    vector_destination_t()
    {
        init_destination = [](j_compress_ptr info) {
            auto& self = *static_cast<vector_destination_t*>(info->dest);
            self.bytes.resize(std::size_t(1) << 16);
            self.next_output_byte = self.bytes.data();
            self.free_in_buffer = self.bytes.size();
        };
        empty_output_buffer = [](j_compress_ptr info) -> boolean {
            auto& self = *static_cast<vector_destination_t*>(info->dest);
            // libjpeg expects the entire buffer to be taken here, whatever free_in_buffer says, so
            // the vector's full size counts as used. The resize may move the storage, so
            // next_output_byte is set again from data(): after 65536 bytes the buffer grows to
            // 131072 and writing goes on at offset 65536.
            const std::size_t used = self.bytes.size();
            self.bytes.resize(used * 2);
            self.next_output_byte = self.bytes.data() + used;
            self.free_in_buffer = self.bytes.size() - used;
            return TRUE;
        };
        term_destination = [](j_compress_ptr info) {
            auto& self = *static_cast<vector_destination_t*>(info->dest);
            // Drops the unwritten tail: a buffer of 131072 bytes with 31072 free leaves a stream
            // of 100000 bytes.
            self.bytes.resize(self.bytes.size() - self.free_in_buffer);
        };
    }
};

std::vector<unsigned char> encode_jpeg(const std::vector<unsigned char>& packed, std::uint64_t width,
                                       std::uint64_t height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors;
    info.err = throwing_errors(errors);
    jpeg_create_compress(&info);
    struct destroy_t {
        jpeg_compress_struct* info;
        ~destroy_t() { jpeg_destroy_compress(info); }
    } destroy{&info};

    vector_destination_t destination;
    info.dest = &destination;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults depends on in_color_space and resets the quality, so it must stand between
    // the two. The TRUE passed with the quality keeps quantisation values within the 8 bits that
    // baseline JPEG allows.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes non-const rows but only reads them
        JSAMPROW row = const_cast<unsigned char*>(packed.data()) + std::size_t(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return std::move(destination.bytes);
}

// Decodes a JPEG that must be a single-scan three-component image of exactly width x height.
std::vector<unsigned char> decode_jpeg(const std::vector<unsigned char>& data, std::uint64_t width,
                                       std::uint64_t height)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors;
    info.err = throwing_errors(errors);
    jpeg_create_decompress(&info);
    struct destroy_t {
        jpeg_decompress_struct* info;
        ~destroy_t() { jpeg_destroy_decompress(info); }
    } destroy{&info};

    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // The header is compared before decoding starts, so the pixel buffer below is sized only from
    // dimensions that read_block has already passed through block_size.
    if (info.image_width != width || info.image_height != height)
        throw pixel_block_error("JPEG image in pixel block is " + size_text(info.image_width, info.image_height) +
                                ", expected " + size_text(width, height));
    if (info.num_components != 3)
        throw pixel_block_error("JPEG image in pixel block has " + std::to_string(info.num_components) +
                                " components, expected 3");
    // Progressive and multi-scan images buffer the whole image's coefficients before the first row and
    // arithmetic coding has no useful bound on its expansion; none of them is written here.
    if (info.progressive_mode || info.arith_code || jpeg_has_multiple_scans(&info))
        throw pixel_block_error("JPEG image in pixel block is not a single-scan Huffman-coded image");
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || info.output_width != width || info.output_height != height)
        throw pixel_block_error("JPEG image in pixel block does not decode to " + size_text(width, height) +
                                " RGB pixels");

    std::vector<unsigned char> packed(static_cast<std::size_t>(width * height * 3));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = packed.data() + std::size_t(info.output_scanline) * width * 3;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            throw pixel_block_error("corrupt JPEG data in pixel block: rows missing");
    }
    jpeg_finish_decompress(&info);
    return packed;
}

} // namespace

std::size_t Image::block_size(std::uint64_t width, std::uint64_t height, std::size_t pixel_bytes)
{
    std::uint64_t pixels = 0, bytes = 0;
    // The order counts: the byte product uses the pixel product computed just before it. 40000 x
    // 40000 pixels of 3 bytes need 4800000000 bytes and are refused; 30000 x 30000 need 2700000000
    // and pass. A side of 0 gives 0 bytes and is accepted.
    if (width > UINT32_MAX || height > UINT32_MAX || __builtin_mul_overflow(width, height, &pixels) ||
        __builtin_mul_overflow(pixels, std::uint64_t(pixel_bytes), &bytes) || bytes > max_block_bytes)
        throw pixel_block_error("pixel block of " + size_text(width, height) + " pixels exceeds the 4 GiB limit");
    return static_cast<std::size_t>(bytes);
}

void Image::write_deflated(const iface::iptr<iface::i_serializer_t>& serializer, const unsigned char* packed,
                           std::size_t size)
{
    // compressBound gives the worst-case size. compress takes length as the buffer's capacity and
    // leaves the real size in it, and only that many bytes are written.
    uLongf length = compressBound(size);
    std::vector<unsigned char> compressed(length);
    const int result = compress(compressed.data(), &length, packed, size);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result != Z_OK)
        throw pixel_block_error(std::string("zlib compression of pixel block failed: ") + zError(result));
    write_length(serializer, length);
    serializer->write(compressed.data(), length);
}

std::vector<unsigned char> Image::read_deflated(const iface::iptr<iface::i_serializer_t>& serializer,
                                                std::size_t size)
{
    const auto length = iface::read_value<std::uint32_t>(serializer);
    const std::string mismatch = "zlib data in pixel block does not inflate to its " + std::to_string(size) +
                                 " bytes of pixels";
    // Division rounds down, so the limit errs on the lenient side. For 1032000 bytes of pixels,
    // 1000 compressed bytes are the least accepted; 999 are refused before the payload is read.
    if (size / max_deflate_ratio > length)
        throw pixel_block_error(mismatch);
    const std::vector<unsigned char> compressed = read_bytes(serializer, length);

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw std::bad_alloc();
    struct end_t {
        z_stream* stream;
        ~end_t() { inflateEnd(stream); }
    } end{&stream};

    // One spare byte shows data that inflates to more than the block holds.
    std::vector<unsigned char> packed(size + 1);
    stream.next_in = const_cast<unsigned char*>(compressed.data());
    stream.avail_in = length;
    stream.next_out = packed.data();
    std::size_t output_left = packed.size();
    int result = Z_OK;
    while (result == Z_OK) {
        // avail_out is 0 on the first pass and again whenever a window is full. It is an unsigned
        // int, while the buffer can reach 4294967296 bytes with the spare one; that takes windows
        // of 4294967295 and 1. next_out needs no reset, since inflate advances it through the one
        // buffer.
        if (stream.avail_out == 0) {
            if (output_left == 0)
                break;
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(output_left, UINT_MAX));
            output_left -= stream.avail_out;
        }
        result = inflate(&stream, Z_NO_FLUSH);
    }
    // The stream must have ended, given exactly size bytes and left no compressed byte over. One
    // cut short stops the loop with Z_BUF_ERROR and falls through to the mismatch error, as does
    // one that yields too many bytes.
    if (result == Z_STREAM_END && stream.total_out == size && stream.avail_in == 0) {
        packed.resize(size);
        return packed;
    }
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR)
        throw pixel_block_error(std::string("corrupt zlib data in pixel block: ") +
                                (stream.msg ? stream.msg : zError(result)));
    throw pixel_block_error(mismatch);
}

void Image::write_block(const iface::iptr<iface::i_serializer_t>& serializer, std::int32_t mode,
                        const std::vector<unsigned char>& packed, std::size_t pixel_bytes, bool jpeg) const
{
    iface::write_value(serializer, static_cast<std::uint32_t>(width_));
    iface::write_value(serializer, static_cast<std::uint32_t>(height_));
    switch (mode) {
    // Raw pixels carry no length field, because read_block derives it from the two sides: a 2 x 2
    // block of 3-byte pixels takes 4 + 4 + 12 bytes.
    case compression_raw:
        if (!packed.empty())
            serializer->write(packed.data(), packed.size());
        return;
    case compression_zlib:
        write_deflated(serializer, packed.data(), packed.size());
        return;
    case compression_jpeg: {
        if (!jpeg || pixel_bytes != 3)
            unsupported_mode();
        // An image without pixels has no JPEG form; its payload is empty.
        if (packed.empty()) {
            write_length(serializer, 0);
            return;
        }
        // The kept bytes replace packed altogether, which holds only while the pixels are those
        // they decoded to. ImageT drops them in its writable accessors, and a new way to change
        // pixels must do the same.
        if (!kept_jpeg_.empty()) {
            write_length(serializer, kept_jpeg_.size());
            serializer->write(kept_jpeg_.data(), kept_jpeg_.size());
            return;
        }
        const std::vector<unsigned char> encoded = encode_jpeg(packed, width_, height_);
        write_length(serializer, encoded.size());
        serializer->write(encoded.data(), encoded.size());
        return;
    }
    default:
        unsupported_mode();
    }
}

void Image::read_block(const iface::iptr<iface::i_serializer_t>& serializer, std::int32_t mode,
                       std::size_t pixel_bytes, bool jpeg, std::uint64_t& width, std::uint64_t& height,
                       std::vector<unsigned char>& packed, std::vector<unsigned char>& jpeg_payload)
{
    // Clearing first means a raw or zlib block hands back an empty payload, so ImageT::read also
    // forgets a JPEG kept from an earlier read.
    jpeg_payload.clear();
    width = iface::read_value<std::uint32_t>(serializer);
    height = iface::read_value<std::uint32_t>(serializer);
    const std::size_t size = block_size(width, height, pixel_bytes);
    switch (mode) {
    case compression_raw:
        packed = read_bytes(serializer, size);
        return;
    case compression_zlib:
        packed = read_deflated(serializer, size);
        return;
    case compression_jpeg: {
        if (!jpeg || pixel_bytes != 3)
            unsupported_mode();
        const auto length = iface::read_value<std::uint32_t>(serializer);
        // Matches the empty payload that write_block stores for an image without pixels. If only
        // one of the two is 0, the block goes on to the checks below.
        if (size == 0 && length == 0) {
            packed.clear();
            return;
        }
        // 1024 x 1024 pixels are 3145728 bytes, so at least 3072 bytes of JPEG are required. Under
        // 1024 bytes of pixels the quotient is 0 and the decoder alone judges the data.
        if (size / max_jpeg_ratio > length)
            throw pixel_block_error("JPEG data in pixel block is too short for " + size_text(width, height) +
                                    " pixels");
        jpeg_payload = read_bytes(serializer, length);
        packed = decode_jpeg(jpeg_payload, width, height);
        return;
    }
    default:
        unsupported_mode();
    }
}

} // namespace quorvel
