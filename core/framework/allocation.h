// Aligned allocation for the render core. Every block starts on a cache line and fills whole lines, so
// that what one render thread writes during a pass never shares a line with what another thread reads or
// writes: a line that one core writes is taken from every other core that holds it, and a face group or a
// memory pool beside it makes every sample of every thread miss.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel {

// The cache line of the x86-64 processors the core runs on (what the standard library calls the
// destructive interference size); also the alignment of every object, so that SIMD members are aligned.
constexpr std::size_t cache_line_size = 64;

// `size` rounded up to whole cache lines.
constexpr std::size_t whole_lines(std::size_t size)
{
    return (size + cache_line_size - 1) / cache_line_size * cache_line_size;
}

// A block of at least `size` bytes, aligned to `alignment` (a power of two) and never less than a cache
// line, that owns every line it touches; one line for a size of 0.
void* aligned_allocate(std::size_t size, std::size_t alignment = cache_line_size);
void aligned_free(void* p) noexcept;

struct memory_allocation_failed : std::runtime_error {
    memory_allocation_failed() : std::runtime_error("memory allocation failed") {}
};

// A base whose operator new and delete give every derived object lines of its own.
struct aligned_object_t {
    static void* operator new(std::size_t size) { return aligned_allocate(size); }
    static void* operator new(std::size_t size, std::align_val_t alignment)
    {
        return aligned_allocate(size, static_cast<std::size_t>(alignment));
    }
    static void operator delete(void* p) noexcept { aligned_free(p); }
    static void operator delete(void* p, std::align_val_t) noexcept { aligned_free(p); }
};

// The standard containers' allocator over aligned_allocate: a vector's elements own their lines.
template <class T>
struct line_allocator {
    using value_type = T;

    line_allocator() = default;
    template <class U>
    line_allocator(const line_allocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        constexpr std::size_t alignment = alignof(T) > cache_line_size ? alignof(T) : cache_line_size;
        return static_cast<T*>(aligned_allocate(n * sizeof(T), alignment));
    }
    void deallocate(T* p, std::size_t) noexcept { aligned_free(p); }

    template <class U>
    bool operator==(const line_allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const line_allocator<U>&) const noexcept
    {
        return false;
    }
};

// What a render thread writes while a pass runs (a per-thread sampler's arrays, a path's stack) and the
// tables every thread reads then (face groups, the scene's instances and lights).
template <class T>
using line_vector = std::vector<T, line_allocator<T>>;

// Frees what make_line_unique made.
template <class T>
struct line_deleter_t {
    void operator()(T* p) const noexcept
    {
        p->~T();
        aligned_free(p);
    }
};

template <class T>
using line_unique_ptr = std::unique_ptr<T, line_deleter_t<T>>;

// An object on lines of its own that starts at a multiple of `alignment` (a power of two; never less
// than the object's own alignment or a line).
template <class T, class... Args>
line_unique_ptr<T> make_line_unique_aligned(std::size_t alignment, Args&&... args)
{
    if (alignment < alignof(T))
        alignment = alignof(T);
    void* block = aligned_allocate(sizeof(T), alignment);
    try {
        return line_unique_ptr<T>(new (block) T(std::forward<Args>(args)...));
    } catch (...) {
        aligned_free(block);
        throw;
    }
}

// An object on lines of its own, for what std::make_unique would put on the heap beside anything.
template <class T, class... Args>
line_unique_ptr<T> make_line_unique(Args&&... args)
{
    return make_line_unique_aligned<T>(cache_line_size, std::forward<Args>(args)...);
}

// The same for std::make_shared: the object starts its block, and its count lives apart (no pass
// changes it).
template <class T, class... Args>
std::shared_ptr<T> make_line_shared(Args&&... args)
{
    return std::shared_ptr<T>(make_line_unique<T>(std::forward<Args>(args)...));
}

template <class T, class... Args>
std::shared_ptr<T> make_line_shared_aligned(std::size_t alignment, Args&&... args)
{
    return std::shared_ptr<T>(make_line_unique_aligned<T>(alignment, std::forward<Args>(args)...));
}

// A member on lines of its own inside an object that starts on a line (every aligned_object_t): a counter
// or a lock that threads write during a pass, kept off the lines of the fields they read beside it.
template <class T>
class alignas(cache_line_size) own_lines_t {
public:
    template <class... Args, class = std::enable_if_t<std::is_constructible_v<T, Args&&...>>>
    explicit own_lines_t(Args&&... args) : value_(std::forward<Args>(args)...)
    {
    }

    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    T* get() { return &value_; }
    const T* get() const { return &value_; }

private:
    T value_;
};

// Where a member lies: its address, and the bytes and alignment of its type. A class that keeps members on
// lines of their own lists them so (tests see that each starts a line and fills whole lines, which no other
// member then shares).
struct member_place_t {
    const char* what;
    const void* at;
    std::size_t bytes;
    std::size_t alignment;
};

template <class Member>
member_place_t place_of(const char* what, const Member& member)
{
    return member_place_t{what, &member, sizeof(Member), alignof(Member)};
}

} // namespace quorvel
