// Pure pieces of the start-up and the event filter: the integration-mode layout and the host-mode key table.
#pragma once

#include <cstdint>

namespace dorevezuvi {

struct frame_rect_t {
    int x, y, width, height;
};

struct integration_layout_t {
    int W, H, X, Y, Y1, A, B, C;
    frame_rect_t frames[5]; // AttributeEditor, Library, GraphView, RenderView, Browser
};

// The client area of display 0 and the main window's height (outer minus client height plus tool bar).
integration_layout_t integration_layout(int x, int y, int w, int h, int main_window_height);

// The main-menu id a key press maps to while linked to a host, or 0. `key` is the key code (letters in
// either case; arrows as the toolkit's WXK_UP 315 and WXK_DOWN 317).
int host_key_command(int key, bool ctrl, bool shift);

} // namespace dorevezuvi
