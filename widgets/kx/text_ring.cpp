// The translated text ring.
#include "widgets/kx/text_ring.h"

#include "widgets/kx/text_codec.h"

namespace kx {

text_ring_t& text_ring()
{
    static text_ring_t ring;
    return ring;
}

std::wstring translate_text(const char* text)
{
    constexpr int32_t slot_count = 64;
    text_ring_t& ring = text_ring();
    if (ring.slots.empty())
        ring.slots.resize(slot_count);
    ++ring.index;
    if (ring.index >= int32_t(ring.slots.size()) || ring.index < 0)
        ring.index = 0;
    std::wstring& slot = ring.slots[size_t(ring.index)];
    if (ring.converter)
        ring.converter(text, slot);
    else
        slot = utf8_to_wide(text ? text : ""); // an untranslated text rather than what the slot held before
    return slot;
}

} // namespace kx
