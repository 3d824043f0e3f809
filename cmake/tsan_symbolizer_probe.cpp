// A library that the symbolizer's test opens after the sanitizer has first symbolized (tsan_symbolizer_test.cpp).
#include <cstdint>

extern "C" __attribute__((visibility("default"), noinline)) std::uint32_t quorvel_symbolizer_probe(std::uint32_t x)
{
    // a few instructions, so that an address inside the function lies past its first
    std::uint32_t h = x * 2654435761u;
    h ^= h >> 16;
    return h * 2246822519u + 1;
}
