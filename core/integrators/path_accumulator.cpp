// Output sets of the path accumulator: one 64-byte aligned array per set, the output values followed by
// the background values.
#include "core/integrators/path_accumulator.h"

#include "core/framework/allocation.h"

namespace quorvel {

path_accumulator_t::path_accumulator_t(const AccumAutomata& automaton, int set_count)
    : automaton_(&automaton), output_count_(automaton.output_count()), sets_(static_cast<std::size_t>(set_count), nullptr),
      background_met_(static_cast<std::size_t>(set_count), 1) // the first clear clears the fresh memory too
{
    if (output_count_ == 0)
        return;
    try {
        for (spectral_value_t*& set : sets_)
            set = static_cast<spectral_value_t*>(
                aligned_allocate(sizeof(spectral_value_t) * 2 * static_cast<std::size_t>(output_count_)));
    } catch (...) {
        for (spectral_value_t* set : sets_)
            aligned_free(set);
        throw;
    }
    stack_.reserve(8);
}

path_accumulator_t::~path_accumulator_t()
{
    for (spectral_value_t* set : sets_)
        aligned_free(set);
}

} // namespace quorvel
