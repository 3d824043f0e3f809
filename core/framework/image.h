// The reference-counted pixel store of image textures: one template over the pixel type, written to and
// read from a node body as a pixel block (raw, zlib-deflated or, for 8-bit RGB, JPEG).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/framework/allocation.h"
#include "object_model/interfaces.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel blocks are stored in the machine's byte order");

namespace sys {

// An intrusive count: 0 after construction, each holder adds one; the release that takes it from 1
// to 0 destroys the object. Holders may be on different threads.
class RefCount {
public:
    RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;
    virtual ~RefCount() = default;

    // Returns the count as it was before the call.
    virtual std::int64_t add_ref() { return ref_count_.fetch_add(1, std::memory_order_relaxed); }
    virtual void release()
    {
        if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    std::atomic<std::int64_t> ref_count_{0};
};

} // namespace sys

namespace math {

struct use_simd {};

// A small fixed vector, elements packed tightly.
template <class T, int N, class Tag = void>
struct vec {
    T v[N];
    T& operator[](int i) { return v[i]; }
    const T& operator[](int i) const { return v[i]; }
};

// With the SIMD tag, three and four floats both fill one 16-byte register; the fourth lane of a
// three-float vector carries no colour.
template <>
struct alignas(16) vec<float, 3, use_simd> {
    float v[4];
    float& operator[](int i) { return v[i]; }
    const float& operator[](int i) const { return v[i]; }
};
template <>
struct alignas(16) vec<float, 4, use_simd> {
    float v[4];
    float& operator[](int i) { return v[i]; }
    const float& operator[](int i) const { return v[i]; }
};

template <class T, int N, class Tag>
bool operator==(const vec<T, N, Tag>& a, const vec<T, N, Tag>& b)
{
    for (std::size_t i = 0; i < sizeof a.v / sizeof a.v[0]; ++i)
        if (!(a.v[i] == b.v[i]))
            return false;
    return true;
}
template <class T, int N, class Tag>
bool operator!=(const vec<T, N, Tag>& a, const vec<T, N, Tag>& b)
{
    return !(a == b);
}

} // namespace math

namespace quorvel {

using rgb8_pixel_t = math::vec<unsigned char, 3, math::use_simd>;
using rgb32f_pixel_t = math::vec<float, 3, math::use_simd>;

// Compression modes of a pixel block; the owner stores the mode beside the block.
enum compression_mode : std::int32_t {
    compression_raw = 0,
    compression_zlib = 2,
    compression_jpeg = 3,
};

// A pixel block that cannot be written or read. The text says why.
struct pixel_block_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Packed pixel bytes a block may hold, written or read: the 32-bit byte counts of compressed blocks
// allow no more. Blocks are read as their bytes arrive, so a forged size costs no more memory than
// the data that really follows it.
constexpr std::uint64_t max_block_bytes = 0xFFFFFFFFu;

// Size, name and the block codec shared by every pixel type.
class Image : public ::sys::RefCount, public aligned_object_t {
public:
    // A pixel as linear R, G, B and a fourth lane.
    using rgb_t = math::vec<float, 4, math::use_simd>;

    std::uint64_t width() const { return width_; }
    std::uint64_t height() const { return height_; }
    const std::string& name() const { return name_; }

    virtual rgb_t get_rgb(std::uint64_t column, std::uint64_t row) const = 0;
    virtual void set_rgb(std::uint64_t column, std::uint64_t row, const rgb_t& rgb) = 0;
    virtual void write(const iface::iptr<iface::i_serializer_t>& serializer, std::int32_t mode) const = 0;
    virtual void read(const iface::iptr<iface::i_serializer_t>& serializer, std::int32_t mode) = 0;

    // The mode-2 payload: uint32 length and the zlib stream of `size` packed bytes.
    static void write_deflated(const iface::iptr<iface::i_serializer_t>& serializer, const unsigned char* packed,
                               std::size_t size);
    // Reads a mode-2 payload that must inflate to exactly `size` bytes.
    static std::vector<unsigned char> read_deflated(const iface::iptr<iface::i_serializer_t>& serializer,
                                                    std::size_t size);

    // width x height x `pixel_bytes`; a pixel_block_error when a block cannot carry that many.
    static std::size_t block_size(std::uint64_t width, std::uint64_t height, std::size_t pixel_bytes);

    // The JPEG payload this store was read from, while its pixels are still the ones it decoded to: a
    // mode-3 write gives it back unchanged instead of encoding (and losing quality) again.
    const std::vector<unsigned char>& kept_jpeg() const { return kept_jpeg_; }

protected:
    Image(std::uint64_t width, std::uint64_t height, std::string name)
        : width_(width), height_(height), name_(std::move(name))
    {
    }

    // Writes width, height and the payload of the packed pixels in `mode`. Mode 3 needs three bytes
    // a pixel and `jpeg` set.
    void write_block(const iface::iptr<iface::i_serializer_t>& serializer, std::int32_t mode,
                     const std::vector<unsigned char>& packed, std::size_t pixel_bytes, bool jpeg) const;
    // Reads a block into `packed` (exactly width x height x `pixel_bytes` bytes) and its size; the
    // store itself is not touched, so a bad block leaves it as it was. A mode-3 payload is left in
    // `jpeg_payload`, emptied otherwise.
    static void read_block(const iface::iptr<iface::i_serializer_t>& serializer, std::int32_t mode,
                           std::size_t pixel_bytes, bool jpeg, std::uint64_t& width, std::uint64_t& height,
                           std::vector<unsigned char>& packed, std::vector<unsigned char>& jpeg_payload);

    std::uint64_t width_;
    std::uint64_t height_;
    std::string name_;
    std::vector<unsigned char> kept_jpeg_;
};

// How one pixel type converts to and from linear RGB and packs into the stream. The image textures
// add their formats by specialising this template.
template <class T>
struct pixel_format;

template <>
struct pixel_format<rgb8_pixel_t> {
    static constexpr std::size_t stored_bytes = 3;
    static constexpr bool jpeg = true;

    [[gnu::always_inline]] static Image::rgb_t to_rgb(const rgb8_pixel_t& p)
    {
        constexpr float scale = 1.0f / 255.0f;
        return {{p[0] * scale, p[1] * scale, p[2] * scale, p[2] * scale}};
    }
    static rgb8_pixel_t from_rgb(const Image::rgb_t& c)
    {
        return {{to_byte(c[0]), to_byte(c[1]), to_byte(c[2])}};
    }
    static void pack(const rgb8_pixel_t& p, unsigned char* out) { std::memcpy(out, p.v, 3); }
    static rgb8_pixel_t unpack(const unsigned char* in) { return {{in[0], in[1], in[2]}}; }

private:
    // Minimum with 1 first, so that NaN becomes 1, then maximum with 0; truncated toward zero.
    static unsigned char to_byte(float c)
    {
        c = c < 1.0f ? c : 1.0f;
        c = c > 0.0f ? c : 0.0f;
        return static_cast<unsigned char>(c * 255.0f);
    }
};

template <>
struct pixel_format<rgb32f_pixel_t> {
    static constexpr std::size_t stored_bytes = 12;
    static constexpr bool jpeg = false;

    [[gnu::always_inline]] static Image::rgb_t to_rgb(const rgb32f_pixel_t& p) { return {{p[0], p[1], p[2], p[3]}}; }
    static rgb32f_pixel_t from_rgb(const Image::rgb_t& c) { return {{c[0], c[1], c[2], c[3]}}; }
    static void pack(const rgb32f_pixel_t& p, unsigned char* out) { std::memcpy(out, p.v, 12); }
    static rgb32f_pixel_t unpack(const unsigned char* in)
    {
        rgb32f_pixel_t p;
        std::memcpy(p.v, in, 12);
        p[3] = p[2];
        return p;
    }
};

template <class T>
class ImageT : public Image {
public:
    using pixel_t = T;
    using format = pixel_format<T>;

    // Every pixel set to `fill`.
    ImageT(std::uint64_t width = 0, std::uint64_t height = 0, std::string name = {}, const T& fill = T{})
        : Image(width, height, std::move(name)), pixels_(allocate(width, height))
    {
        const std::uint64_t count = width * height;
        for (std::uint64_t i = 0; i < count; ++i)
            pixels_[i] = fill;
    }
    ~ImageT() override
    {
        aligned_free(pixels_);
        width_ = height_ = 0;
    }

    // Row after row from row 0; no gap between rows. 64-byte aligned. Writable access means new pixels:
    // a JPEG payload kept from reading no longer stands for them.
    T* pixels()
    {
        kept_jpeg_.clear();
        return pixels_;
    }
    const T* pixels() const { return pixels_; }
    // Coordinates are not checked: column < width and row < height is the caller's duty.
    T& pixel(std::uint64_t column, std::uint64_t row)
    {
        kept_jpeg_.clear();
        return pixels_[row * width_ + column];
    }
    const T& pixel(std::uint64_t column, std::uint64_t row) const { return pixels_[row * width_ + column]; }

    rgb_t get_rgb(std::uint64_t column, std::uint64_t row) const override
    {
        return format::to_rgb(pixel(column, row));
    }
    void set_rgb(std::uint64_t column, std::uint64_t row, const rgb_t& rgb) override
    {
        pixel(column, row) = format::from_rgb(rgb);
    }

    void write(const iface::iptr<iface::i_serializer_t>& serializer, std::int32_t mode) const override
    {
        std::vector<unsigned char> packed(block_size(width_, height_, format::stored_bytes));
        const std::uint64_t count = width_ * height_;
        for (std::uint64_t i = 0; i < count; ++i)
            format::pack(pixels_[i], packed.data() + i * format::stored_bytes);
        write_block(serializer, mode, packed, format::stored_bytes, format::jpeg);
    }

    // Replaces size and pixels only once the whole block has decoded; a bad block throws and leaves the
    // store as it was.
    void read(const iface::iptr<iface::i_serializer_t>& serializer, std::int32_t mode) override
    {
        std::uint64_t width = 0, height = 0;
        std::vector<unsigned char> packed, jpeg_payload;
        read_block(serializer, mode, format::stored_bytes, format::jpeg, width, height, packed, jpeg_payload);
        T* pixels = allocate(width, height);
        const std::uint64_t count = width * height;
        for (std::uint64_t i = 0; i < count; ++i)
            pixels[i] = format::unpack(packed.data() + i * format::stored_bytes);
        aligned_free(pixels_);
        pixels_ = pixels;
        width_ = width;
        height_ = height;
        kept_jpeg_ = std::move(jpeg_payload);
    }

private:
    static T* allocate(std::uint64_t width, std::uint64_t height)
    {
        std::uint64_t count = 0, bytes = 0;
        if (__builtin_mul_overflow(width, height, &count) || __builtin_mul_overflow(count, sizeof(T), &bytes) ||
            bytes > SIZE_MAX)
            throw memory_allocation_failed();
        return static_cast<T*>(aligned_allocate(static_cast<std::size_t>(bytes)));
    }

    T* pixels_;
};

extern template class ImageT<rgb8_pixel_t>;
extern template class ImageT<rgb32f_pixel_t>;

} // namespace quorvel
