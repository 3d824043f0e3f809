// Feeds arbitrary sizes, values, steps, times and mouse coordinates to the owner-drawn controls' geometry
// and mouse rules, and arbitrary captions and widths to the tabs' caption shortening. The first byte picks
// which.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "app/main_window/caption_shortening.h"
#include "object_model/fuzz_bytes_testing.h"
#include "widgets/scroll_bar_geometry.h"
#include "widgets/slider_geometry.h"
#include "widgets/spin_geometry.h"

namespace {

using namespace OstrandWidgets;

// Drives one control's geometry code with arguments drawn in turn from a single shared input_t.
// The scroll bar, slider and spin runs keep one state object through up to four rounds, so a later
// round meets whatever the earlier ones left behind. Most results are dropped, because the calls
// only have to finish without a crash. The caption run is the exception: it checks the length of
// its result and traps when it is too long.
struct input_t : iface::fuzz_bytes_t {
    bool flag() { return next<std::uint8_t>() & 1; }
    // The count is signed, so times reach about 24 days either side of the clock's epoch and may
    // run backwards from one call to the next.
    time_point_t time() { return time_point_t{} + std::chrono::milliseconds(next<std::int32_t>()); }
};

void scroll_bar(input_t& in)
{
    scroll_geometry_t geometry;
    const bool vertical = in.flag();
    const int width = in.next<int>(), height = in.next<int>();
    // The bar is laid out along its long axis as the flag has it: a vertical bar 20 wide and 300
    // high gets 300.
    geometry.lay_out(vertical ? height : width, in.next<int>(), in.next<int>());
    // Ends early once the input is used up; the limit of four keeps a long input from making a
    // long run.
    for (int step = 0; step < 4 && in.size; ++step) {
        geometry.move(in.next<int>(), geometry.thumb_start, in.next<int>());
        (void)geometry.content_offset();
        (void)geometry.on_thumb(in.next<int>());
        int view_start = 0;
        (void)target_view_start(geometry, in.next<int>(), view_start);
        (void)scroll_bar_paint(geometry, vertical, in.next<int>(), in.next<int>(), width, height, in.flag(), in.flag(),
                               in.next<double>());
    }
}

void slider(input_t& in)
{
    slider_state_t state(in.next<int>(), in.next<int>(), in.next<int>());
    state.set_page_size(in.next<int>());
    // The knob sizes go straight into the fields, so zero, negative and huge ones reach the
    // geometry too.
    state.knob_length = in.next<int>();
    state.knob_thickness = in.next<int>();
    const int width = in.next<int>(), height = in.next<int>();
    for (int step = 0; step < 4 && in.size; ++step) {
        state.set_value(in.next<int>());
        const slider_geometry_t g = state.geometry(width, height, in.next<int>(), in.next<int>());
        const box_t knob = g.knob(state.value);
        (void)g.pointer(knob);
        (void)g.track();
        (void)g.left_arrow();
        (void)g.right_arrow();
        (void)g.value_at(in.next<int>());
        state.hover = in.flag();
        (void)state.highlighted(in.next<int>(), width, height);
        // A drag is tried only after a press that was accepted, while the release below comes
        // every round, also without a press.
        if (state.press(in.next<int>(), width, height))
            (void)state.drag(in.next<int>(), width, height, in.time());
        (void)state.release(in.next<int>(), in.next<int>(), width, height);
    }
}

void spin(input_t& in)
{
    const int width = in.next<int>(), height = in.next<int>();
    spin_state_t state(in.next<float>(), in.next<float>(), in.next<float>(), in.next<float>());
    for (int step = 0; step < 4 && in.size; ++step) {
        (void)spin_buttons(width, height);
        (void)state.update_hover(width, height, in.next<int>(), in.next<int>());
        (void)step_label(state.step, in.flag());
        if (state.press(in.next<int>(), in.next<float>(), in.time()))
            (void)state.captured_motion(in.next<int>(), in.time());
        (void)state.drag_value(in.next<int>());
        (void)state.click();
        // Cleared by hand, so the next round's press starts with no drag under way.
        state.dragging = false;
    }
}

// A tab caption of the remaining bytes (at most 256) shortened to a width, each character as wide as its
// byte's low four bits.
void caption(input_t& in)
{
    const int max_width = in.next<int>();
    // The length is given explicitly, so zero bytes stay part of the caption.
    const std::string text(reinterpret_cast<const char*>(in.data), in.size < 256 ? in.size : 256);
    const std::string shown = dorevezuvi::shorten_caption(text, max_width, [](const std::string& part) {
        // Widths are easy to work out: "ab" (0x61, 0x62) measures 1 + 2 = 3, and "p" (0x70)
        // measures 0, which also tries characters without width.
        int width = 0;
        for (unsigned char c : part)
            width += c & 15;
        return width;
    });
    // Shortening may add at most three bytes: for a caption of 10, a result of 13 passes and 14
    // traps.
    if (shown.size() > text.size() + 3)
        __builtin_trap();
}

// The order matters: changing it or adding an entry changes which control a saved input runs.
void (*const controls[])(input_t&) = {scroll_bar, slider, spin, caption};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    input_t in{{data, size}};
    // With four entries, a first byte of 6 gives 6 % 4 = 2, the spin run.
    controls[in.next<std::uint8_t>() % std::size(controls)](in);
    return 0;
}
