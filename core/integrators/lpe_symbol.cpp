// The standard light-path symbols, interned on first use, and the table that numbers them.
#include "core/integrators/lpe_symbol.h"

#include <stdexcept>

namespace quorvel {

const lpe_symbols_t& lpe_symbols()
{
    static const lpe_symbols_t symbols{
        label_t::intern("C"), label_t::intern("L"), label_t::intern("B"), label_t::intern("R"),
        label_t::intern("T"), label_t::intern("V"), label_t::intern("O"), label_t::intern("D"),
        label_t::intern("G"), label_t::intern("S"), label_t::intern("s"), label_t::intern("__stop__")};
    return symbols;
}

lpe_symbol_t lpe_standard_symbol(int number)
{
    const lpe_symbols_t& s = lpe_symbols();
    const lpe_symbol_t all[lpe_standard_symbol_count] = {s.camera,  s.light,    s.background, s.reflect, s.transmit,
                                                         s.volume,  s.object,   s.diffuse,    s.glossy,  s.singular,
                                                         s.straight, s.stop,    lpe_symbol_t()};
    return all[number];
}

namespace {

// Interned texts are separate heap nodes at addresses that change from run to run; multiplicative hashing
// with a few candidate multipliers separates thirteen of them in a small table for any such addresses.
lpe_standard_table_t build_standard_table()
{
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (unsigned bits = 5; (1u << bits) <= static_cast<unsigned>(lpe_standard_table_t::size); ++bits) {
        for (int attempt = 0; attempt < 256; ++attempt) {
            // splitmix64 steps give well-mixed odd multipliers
            state += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            lpe_standard_table_t table;
            table.multiplier = z | 1u;
            table.shift = 64 - bits;
            for (int i = 0; i < lpe_standard_table_t::size; ++i) {
                table.ids[i] = 1; // odd: no text's address
                table.numbers[i] = -1;
            }
            bool separated = true;
            for (int n = 0; n < lpe_standard_symbol_count && separated; ++n) {
                const std::uintptr_t id = lpe_standard_symbol(n).id();
                const auto slot = static_cast<unsigned>((static_cast<std::uint64_t>(id) * table.multiplier) >> table.shift);
                separated = table.numbers[slot] < 0;
                table.ids[slot] = id;
                table.numbers[slot] = static_cast<std::int8_t>(n);
            }
            if (separated)
                return table;
        }
    }
    throw std::logic_error("light-path symbols cannot be numbered");
}

} // namespace

const lpe_standard_table_t& lpe_standard_table()
{
    static const lpe_standard_table_t table = build_standard_table();
    return table;
}

} // namespace quorvel
