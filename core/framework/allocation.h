// 64-byte aligned allocation for every object of the render core, so that SIMD members are aligned.
#pragma once

#include <cstddef>
#include <stdexcept>

namespace quorvel {

constexpr std::size_t object_alignment = 64;

void* aligned_allocate(std::size_t size, std::size_t alignment = object_alignment);
void aligned_free(void* p) noexcept;

struct memory_allocation_failed : std::runtime_error {
    memory_allocation_failed() : std::runtime_error("memory allocation failed") {}
};

// A base whose operator new and delete give every derived object 64-byte alignment.
struct aligned_object_t {
    static void* operator new(std::size_t size) { return aligned_allocate(size); }
    static void operator delete(void* p) noexcept { aligned_free(p); }
};

} // namespace quorvel
