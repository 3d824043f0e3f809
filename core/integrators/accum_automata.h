// The light-path automaton of one render set-up: the rules (expression and output index) and, once
// compiled, one deterministic automaton over the light-path symbols whose final states list the rules
// they complete, in the order the rules were added.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/framework/wavelength_value.h"
#include "core/integrators/lpe_parser.h"

namespace quorvel {

// A rule set whose automaton would take more states or work than its budget.
class lpe_too_complex_error : public std::runtime_error {
public:
    lpe_too_complex_error() : std::runtime_error("light-path expressions too complex to compile") {}
};

class AccumAutomata {
public:
    struct transition_t {
        lpe_symbol_t symbol;
        std::int32_t target;
    };
    struct state_t {
        std::uint32_t first_transition;
        std::uint32_t transition_count;
        std::uint32_t first_rule;
        std::uint32_t rule_count;
        std::int32_t wildcard; // the target of every symbol without a transition of its own; -1: none
        // how many of the transitions are on custom labels: with none, every custom label goes to the wildcard
        std::uint32_t custom_count = 0;
    };

    // Compiling stops beyond this many states, or this much work (in units of about one symbol visited
    // while building), rather than exhaust memory and time on a hostile rule set: a refused compilation
    // takes about a tenth of a second.
    static constexpr std::size_t default_max_states = 1 << 16;
    static constexpr std::uint64_t default_max_work = std::uint64_t(1) << 24;

    explicit AccumAutomata(std::size_t max_states = default_max_states, std::uint64_t max_work = default_max_work)
        : max_states_(max_states), max_work_(max_work)
    {
    }
    AccumAutomata(const AccumAutomata&) = delete;
    AccumAutomata& operator=(const AccumAutomata&) = delete;

    // Parses `expression` and keeps it as a pending rule for `output_index` (negative: a discard rule).
    // An expression that does not parse is reported on one standard-error line and left out: null.
    const std::int32_t* add_rule(const char* expression, std::int32_t output_index);
    // Builds the automaton from the pending rules and drops them. Throws lpe_too_complex_error as soon as
    // the rules need more states or work than the limits (the automaton is then left without rules).
    void compile();
    // The work the last compilation took, or had taken when it was refused.
    std::uint64_t work() const { return work_; }

    // Adds `value` to the outputs of the rules final in `state` (not -1), in rule order; a discard rule
    // sets `discard`, which suppresses every rule after it.
    void accum(std::int32_t state, const spectral_value_t& value, spectral_value_t* outputs,
               std::uint8_t& discard) const
    {
        const state_t& s = states_[static_cast<std::uint32_t>(state)];
        const std::int32_t* const* rule = rules_.data() + s.first_rule;
        for (std::uint32_t i = 0; i < s.rule_count; ++i) {
            const std::int32_t output = *rule[i];
            if (output < 0)
                discard = 1;
            else if (!discard)
                outputs[output] += value;
        }
    }

    // True when some rule ends in `state` (not -1), an output's or a discard rule that holds back the
    // outputs after it: only then does accum change anything.
    bool completes_output(std::int32_t state) const
    {
        return states_[static_cast<std::uint32_t>(state)].rule_count != 0;
    }

    // The state after `symbol`; -1 is the dead state.
    std::int32_t get_transition(std::int32_t state, lpe_symbol_t symbol) const
    {
        const int number = lpe_standard_number(symbol, standard_);
        if (number >= 0)
            return standard_transition(state, static_cast<lpe_number_t>(number));
        const state_t& s = states_[static_cast<std::uint32_t>(state)];
        return s.custom_count == 0 ? s.wildcard : search_transition(state, symbol);
    }

    // The state after the standard symbol of `number`: one table read.
    std::int32_t standard_transition(std::int32_t state, lpe_number_t number) const
    {
        return standard_targets_[static_cast<std::size_t>(state) * lpe_standard_symbol_count +
                                 static_cast<std::size_t>(number)];
    }

    // The same answer from the sorted transition run alone.
    std::int32_t search_transition(std::int32_t state, lpe_symbol_t symbol) const
    {
        const state_t& s = states_[static_cast<std::uint32_t>(state)];
        const transition_t* first = transitions_.data() + s.first_transition;
        std::uint32_t count = s.transition_count;
        // lower bound by halving; the runs are short, so this is a handful of steps
        while (count > 0) {
            const std::uint32_t half = count / 2;
            if (first[half].symbol < symbol) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        const transition_t* end = transitions_.data() + s.first_transition + s.transition_count;
        if (first != end && first->symbol == symbol)
            return first->target;
        return s.wildcard;
    }

    // One past the highest non-negative output index of the added rules; 0 when there is none.
    std::int32_t output_count() const;
    std::size_t state_count() const { return states_.size(); }
    const state_t& state(std::int32_t index) const { return states_[static_cast<std::uint32_t>(index)]; }

private:
    struct pending_rule_t {
        std::unique_ptr<lpe_node_t> tree;
        const std::int32_t* record;
    };

    void clear_automaton();

    std::size_t max_states_;
    std::uint64_t max_work_;
    std::uint64_t work_ = 0;
    std::vector<pending_rule_t> pending_;
    std::vector<transition_t> transitions_;
    std::vector<const std::int32_t*> rules_;
    // before compiling, state 0 is the dead initial state: moves and accumulations do nothing
    std::vector<state_t> states_{state_t{0, 0, 0, 0, -1}};
    // a deque never moves its elements, so rules refer to their records by address
    std::deque<std::int32_t> records_;
    // per state, the targets of the standard symbols (the kernels' every symbol but custom labels), so
    // that a path vertex costs three table reads
    std::vector<std::int32_t> standard_targets_ = std::vector<std::int32_t>(lpe_standard_symbol_count, -1);
    // a copy beside the rows: a lookup reads no pointer first
    lpe_standard_table_t standard_ = lpe_standard_table();
};

} // namespace quorvel
