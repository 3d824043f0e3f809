// Feeds arbitrary sizes, positions and mouse coordinates to the owner-drawn controls' geometry.
#include <cstdint>
#include <cstring>

#include "widgets/scroll_bar_geometry.h"

namespace {

// Reads the input as a stream of values; past its end every value is 0.
struct input_t {
    const std::uint8_t* data;
    std::size_t size;
    template <typename T> T next()
    {
        T value{};
        const std::size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

void scroll_bar(input_t& in)
{
    using namespace OstrandWidgets;
    scroll_geometry_t geometry;
    const bool vertical = in.next<std::uint8_t>() & 1;
    const int width = in.next<int>(), height = in.next<int>();
    geometry.lay_out(vertical ? height : width, in.next<int>(), in.next<int>());
    for (int step = 0; step < 4 && in.size; ++step) {
        geometry.move(in.next<int>(), geometry.thumb_start, in.next<int>());
        (void)geometry.content_offset();
        (void)geometry.on_thumb(in.next<int>());
        int view_start = 0;
        (void)target_view_start(geometry, in.next<int>(), view_start);
        (void)scroll_bar_paint(geometry, vertical, in.next<int>(), in.next<int>(), width, height,
                               in.next<std::uint8_t>() & 1, in.next<std::uint8_t>() & 1, in.next<double>());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    input_t in{data, size};
    switch (in.next<std::uint8_t>() % 1) {
    case 0:
        scroll_bar(in);
        break;
    }
    return 0;
}
