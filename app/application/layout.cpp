// Integration layout and host-mode keys.
#include "app/application/layout.h"

#include <algorithm>
#include <cctype>

namespace dorevezuvi {

integration_layout_t integration_layout(int x, int y, int w, int h, int main_window_height)
{
    integration_layout_t l{};
    l.W = std::min(w - 12, 1700);
    l.H = main_window_height;
    l.X = (w - l.W) / 2;
    l.Y = y + 6;
    const float F = float(h - l.H - 24);
    l.A = int(F * 0.4f);
    l.B = int(F * 0.35f);
    l.C = int(F * 0.25f);
    l.Y1 = l.Y + 6 + l.H;
    l.frames[0] = {l.X, l.Y1, 620, l.A};
    l.frames[1] = {l.X, l.Y1 + l.A + 6, 620, l.B};
    l.frames[2] = {l.X, l.Y1 + l.A + l.B + 12, 620, l.C};
    l.frames[3] = {l.X + 626, l.Y1, l.W - 626, l.A + l.B + 6};
    l.frames[4] = {l.X + 626, l.Y1 + l.A + l.B + 12, l.W - 626, l.C};
    (void)x;
    return l;
}

int host_key_command(int key, bool ctrl, bool shift)
{
    constexpr int key_up = 315, key_down = 317;
    if (key == key_up)
        return 1016;
    if (key == key_down)
        return 1017;
    if (key < 0 || key > 255)
        return 0;
    switch (std::tolower(key)) {
    case 'z': return ctrl ? 1006 : 0;
    case 'y': return ctrl ? 1007 : 0;
    case 'h': return ctrl ? (shift ? 1009 : 1008) : 0;
    case 'p': return 1010;
    case 'g': return 1013;
    case 'i': return 1014;
    default: return 0;
    }
}

} // namespace dorevezuvi
