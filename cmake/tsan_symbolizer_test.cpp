// A ThreadSanitizer tree's reports name the functions and lines of a library opened after the sanitizer first
// symbolized a frame, as the core is for its hosts (tsan_symbolizer.cpp): the compiler's own reader had
// already listed the libraries then, and printed every frame of a later one as `<null>`.
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The frame the sanitizer would print for code at `address`.
std::string frame_of(const void* address)
{
    char text[1024] = {};
    // the sanitizer takes the address for a return address and names the instruction before it
    __sanitizer_symbolize_pc(const_cast<char*>(static_cast<const char*>(address)) + 4, "%f %s:%l", text,
                             sizeof(text));
    return text;
}

__attribute__((noinline)) int first_symbolized() { return 1; }

} // namespace

TEST(TsanSymbolizer, NamesTheFramesOfALibraryOpenedAfterTheFirstSymbolization)
{
    // the program's own frame first, as the first report of a run reads it
    EXPECT_NE(frame_of(reinterpret_cast<const void*>(&first_symbolized)).find("first_symbolized"), std::string::npos);
    void* library = ::dlopen(QUORVEL_SYMBOLIZER_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const void* probe = ::dlsym(library, "quorvel_symbolizer_probe");
    ASSERT_NE(probe, nullptr);
    const std::string frame = frame_of(probe);
    EXPECT_NE(frame.find("quorvel_symbolizer_probe "), std::string::npos) << frame;
    EXPECT_NE(frame.find("tsan_symbolizer_probe.cpp:"), std::string::npos) << frame;
    ::dlclose(library);
}
