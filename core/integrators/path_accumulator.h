// The per-instance walker of the light-path automaton: the current state, a stack of saved states, the
// discard flag and the output sets into which matched path contributions are added. Beside each output
// set lies a background set: how often the camera's own ray met the background, kept apart from the light
// so that the film sample can give that background the white's known colour (append_film_sample).
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/allocation.h"
#include "core/integrators/accum_automata.h"

namespace quorvel {

class path_accumulator_t {
public:
    // `automaton` must be compiled and outlive the accumulator; `set_count` is 1 or 2.
    path_accumulator_t(const AccumAutomata& automaton, int set_count);
    path_accumulator_t(const path_accumulator_t&) = delete;
    path_accumulator_t& operator=(const path_accumulator_t&) = delete;
    ~path_accumulator_t();

    // Clears output set k and its background set; the latter only when the background was met since, so
    // that a path that never meets it costs nothing more.
    void clear_set(int k)
    {
        for (std::int32_t i = 0; i < output_count_; ++i)
            sets_[k][i] = spectral_value_t();
        if (background_met_[static_cast<std::size_t>(k)]) {
            for (std::int32_t i = output_count_; i < 2 * output_count_; ++i)
                sets_[k][i] = spectral_value_t();
            background_met_[static_cast<std::size_t>(k)] = 0;
        }
    }
    void push_state()
    {
        stack_.push_back(state_);
        discard_ = 0;
    }
    void pop_state()
    {
        state_ = stack_.back();
        stack_.pop_back();
    }

    // Advances by one vertex: its event, its scattering type, its custom labels (ended by the null
    // symbol; may be null) and the stop symbol.
    void move(lpe_symbol_t event, lpe_symbol_t scattering, const lpe_symbol_t* custom, lpe_symbol_t stop)
    {
        // a local state: stores to the member could alias the automaton's tables and force reloads
        std::int32_t state = state_;
        const AccumAutomata& automaton = *automaton_;
        if (state >= 0 && (state = automaton.get_transition(state, event)) >= 0 &&
            (state = automaton.get_transition(state, scattering)) >= 0) {
            if (custom)
                for (; !custom->is_null() && state >= 0; ++custom)
                    state = automaton.get_transition(state, *custom);
            if (state >= 0)
                state = automaton.get_transition(state, stop);
        }
        state_ = state;
    }

    // The same step as the kernels take it: the event and the scattering type by their standard numbers,
    // which need no lookup, and at most one custom label (null: none).
    void move(lpe_number_t event, lpe_number_t scattering, lpe_symbol_t label)
    {
        std::int32_t state = state_;
        const AccumAutomata& automaton = *automaton_;
        if (state >= 0 && (state = automaton.standard_transition(state, event)) >= 0 &&
            (state = automaton.standard_transition(state, scattering)) >= 0) {
            if (!label.is_null())
                state = automaton.get_transition(state, label);
            if (state >= 0)
                state = automaton.standard_transition(state, lpe_stop);
        }
        state_ = state;
    }

    void accumulate(const spectral_value_t& value, int k)
    {
        if (state_ >= 0)
            automaton_->accum(state_, value, sets_[k], discard_);
    }

    // The background met by the camera's own ray, through no event: counted (1 in every lane) in the
    // background sets of the outputs that the current state completes. A path whose events complete no
    // output leaves the background set as it was, unmet.
    void accumulate_background_seen_directly(int k)
    {
        if (state_ >= 0 && automaton_->completes_output(state_))
            automaton_->accum(state_, spectral_value_t(1.0f), background_set(k), discard_);
    }

    std::int32_t output_count() const { return output_count_; }
    // null when the output count is 0
    spectral_value_t* set(int k) const { return sets_[k]; }
    // Background set k to write into: it counts as met until the set is cleared.
    spectral_value_t* background_set(int k)
    {
        background_met_[static_cast<std::size_t>(k)] = 1;
        return sets_[k] ? sets_[k] + output_count_ : nullptr;
    }
    // Background set k as it stands; null when nothing was written into it since the set was cleared.
    const spectral_value_t* met_background_set(int k) const
    {
        return background_met_[static_cast<std::size_t>(k)] && sets_[k] ? sets_[k] + output_count_ : nullptr;
    }
    std::int32_t state() const { return state_; }
    std::uint8_t discard() const { return discard_; }

private:
    const AccumAutomata* automaton_;
    std::int32_t output_count_;
    // written by every sample, on lines of their own as the instance that holds them is
    line_vector<spectral_value_t*> sets_;
    // one flag per set: its background set may hold something
    line_vector<std::uint8_t> background_met_;
    line_vector<std::int32_t> stack_;
    std::int32_t state_ = 0;
    std::uint8_t discard_ = 0;
};

} // namespace quorvel
