// The symbols integrators feed to the light-path automaton: one vertex is its event, its scattering type,
// its custom labels and the stop symbol.
#pragma once

#include <cstdint>

#include "core/scattering/label.h"

namespace quorvel {

using lpe_symbol_t = label_t;

struct lpe_symbols_t {
    // events
    lpe_symbol_t camera, light, background, reflect, transmit, volume, object;
    // scattering types
    lpe_symbol_t diffuse, glossy, singular, straight;
    lpe_symbol_t stop;
};

// Interned once for the process; read without a lock afterwards.
const lpe_symbols_t& lpe_symbols();

// The standard symbols above and the null symbol, numbered 0..12 in that order, so that an automaton can
// keep one direct row of targets for them: the kernels feed nothing else but custom labels.
constexpr int lpe_standard_symbol_count = 13;

// The standard symbols by their numbers, for kernels that know at compile time which one a vertex feeds.
enum lpe_number_t : int {
    lpe_camera, lpe_light, lpe_background, lpe_reflect, lpe_transmit, lpe_volume, lpe_object,
    lpe_diffuse, lpe_glossy, lpe_singular, lpe_straight, lpe_stop, lpe_none
};
static_assert(lpe_none + 1 == lpe_standard_symbol_count, "one number per standard symbol");

// A collision-free table from a symbol's id to its standard number, found once for the interned texts: the
// slot is the top bits of the id times an odd multiplier, which spreads any heap addresses.
struct lpe_standard_table_t {
    static constexpr int size = 256;
    std::uint64_t multiplier;
    unsigned shift;
    std::uintptr_t ids[size];
    std::int8_t numbers[size];
};
const lpe_standard_table_t& lpe_standard_table();

// The standard number of `symbol`, or -1 for a custom label.
inline int lpe_standard_number(lpe_symbol_t symbol, const lpe_standard_table_t& table)
{
    const std::uintptr_t id = symbol.id();
    const unsigned slot = static_cast<unsigned>((static_cast<std::uint64_t>(id) * table.multiplier) >> table.shift);
    return table.ids[slot] == id ? table.numbers[slot] : -1;
}

lpe_symbol_t lpe_standard_symbol(int number);

} // namespace quorvel
