// Shortening a tab caption to a width: as many leading characters as fit with "..." after them. Written
// over any text type with substr, length and +, and any width measure, so that it runs without a display.
#pragma once

#include <cstddef>

namespace dorevezuvi {

// The caption whole when `width(text)` is at most `max_width`; otherwise the longest prefix of at most
// length - 1 characters whose width with "..." after it fits, followed by "..." ("..." alone when not
// even one character fits).
template <class Text, class Width>
Text shorten_caption(const Text& text, int max_width, Width&& width)
{
    if (width(text) <= max_width)
        return text;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < text.length(); ++i) {
        if (width(text.substr(0, i) + Text("...")) > max_width)
            break;
        keep = i;
    }
    return text.substr(0, keep) + Text("...");
}

} // namespace dorevezuvi
