// Feeds arbitrary text to the light-path-expression parser and compiler as an output's expression list
// arrives from a project, beside the discard and beauty rules: every outcome is a rule left out with its
// error line, a rule set refused at once for its states or work, or an automaton whose walk over any
// vertex sequence stays among its states. CI runs it with a time limit per input, so an input that the
// budget lets run long fails there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/integrators/path_accumulator.h"
#include "core/renderer/label_list.h"

namespace {

using namespace quorvel;

// Expressions of projects are short; longer ones only slow the search without reaching new code.
constexpr std::size_t longest = 512;

// CI's limit per input is wall time on a shared machine. The core's own work budget is refused after some
// 0.8 s of this target's instrumented code (an alternation of counted tails, fuzz_corpus/'s counted_tails),
// which a loaded machine stretches past that limit. A sixteenth of it takes some 50 ms: every step of the
// construction still draws on the budget and is refused the same way, and an input that runs long despite
// the budget, the fault this target looks for, still meets the limit with a margin that no load eats.
constexpr std::uint64_t work_budget = AccumAutomata::default_max_work / 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > longest)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    AccumAutomata automaton(4096, work_budget);
    automaton.add_rule("C<.>*SDS<.>*L", -1);
    bool negated = false;
    for (const std::string& expression : parse_label_list(text, negated))
        automaton.add_rule(expression.c_str(), 0);
    automaton.add_rule("C<.>*L", 1);
    try {
        automaton.compile();
    } catch (const lpe_too_complex_error&) {
        return 0;
    }
    path_accumulator_t accumulator(automaton, 1);
    accumulator.clear_set(0);
    accumulator.push_state();
    const lpe_symbols_t& s = lpe_symbols();
    // the input's bytes again, as a walk over the standard symbols and one custom label
    const lpe_symbol_t custom[2] = {label_t::intern("glass"), lpe_symbol_t()};
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const int event = data[i] % lpe_standard_symbol_count;
        const int scattering = data[i + 1] % lpe_standard_symbol_count;
        accumulator.push_state();
        accumulator.move(lpe_standard_symbol(event), lpe_standard_symbol(scattering), data[i] & 0x80 ? custom : nullptr,
                         s.stop);
        if (accumulator.state() < -1 || accumulator.state() >= static_cast<std::int32_t>(automaton.state_count()))
            std::abort();
        accumulator.accumulate(spectral_value_t(1.0f), 0);
        accumulator.pop_state();
        accumulator.move(lpe_standard_symbol(event), lpe_standard_symbol(scattering), nullptr, s.stop);
    }
    accumulator.pop_state();
    if (accumulator.state() != 0)
        std::abort();
    return 0;
}
