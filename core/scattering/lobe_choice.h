// How composite and mixed scattering functions weigh their lobes or children and pick one of them with
// one uniform number: one rule for both, and the scaling of the chosen entry's results by the
// probability of the pick.
#pragma once

#include "core/framework/wavelengths.h"
#include "core/scattering/lobe.h"

namespace quorvel {

// The weight of a lobe in a choice made by evaluation: the mean of value / pdf times the context weight,
// raised to 0 when negative or NaN (a lobe of pdf 0 is never chosen).
inline float selection_weight(const spectral_value_t& value, float pdf, const spectral_value_t& context_weight)
{
    const float t = mean(value / pdf * context_weight);
    return t > 0.0f ? t : 0.0f;
}

// The weight of a lobe in a choice made by sampling: the mean of its sample weight times the context
// weight, unclamped, so that a NaN weight spoils the total and the choice gives nothing.
inline float selection_weight(const spectral_value_t& weight, const spectral_value_t& context_weight)
{
    return mean(weight * context_weight);
}

// The index of the entry that u in [0, 1) picks in proportion to the weights t[0..n) of total `total`:
// entries of weight not above 0 are skipped; rounding that walks past the end keeps the last positive
// entry. -1 when the total is not positive (or NaN).
inline int choose_lobe(const float* t, int n, float total, float u)
{
    if (!(total > 0.0f))
        return -1;
    float x = u * total;
    int candidate = -1;
    for (int i = 0; i < n; ++i) {
        if (!(t[i] > 0.0f))
            continue;
        candidate = i;
        x -= t[i];
        if (x < 0.0f)
            break;
    }
    return candidate;
}

// A one-sample choice among up to N entries (the lobes of a composite, the children of a mix): each
// entry's selection weight, forward and reverse, added to its total in entry order as the entry is
// asked; an entry never weighed keeps weight 0. After `choose`, the chosen entry's pdf is multiplied by
// the probability of the pick and its value or weight divided by it, the reverse ones by the probability
// the reverse weights give the same entry.
template <int N>
class one_sample_choice_t {
public:
    // An entry that was evaluated: its weight from value / pdf, clamped at 0.
    void weigh_evaluation(int i, const spectral_value_t& value, float pdf, const spectral_value_t& context_weight)
    {
        t_[i] = selection_weight(value, pdf, context_weight);
        total_ += t_[i];
    }
    // An entry that was sampled: its weight from the sample weight, unclamped.
    void weigh_sample(int i, const spectral_value_t& weight, const spectral_value_t& context_weight)
    {
        t_[i] = selection_weight(weight, context_weight);
        total_ += t_[i];
    }
    // The reverse weight of a sampled entry, unclamped; it takes no part in the choice.
    void weigh_reverse(int i, const spectral_value_t& reverse_weight, const spectral_value_t& context_weight)
    {
        r_[i] = selection_weight(reverse_weight, context_weight);
        reverse_total_ += r_[i];
    }

    // Picks among the first n entries with u; false when no entry can be chosen.
    bool choose(int n, float u)
    {
        chosen_ = choose_lobe(t_, n, total_, u);
        if (chosen_ < 0)
            return false;
        probability_ = t_[chosen_] / total_;
        return true;
    }

    int chosen() const { return chosen_; }
    // The chosen entry's pdf and value (or weight) as the one-sample estimate reports them.
    float pdf(float entry_pdf) const { return probability_ * entry_pdf; }
    spectral_value_t value(const spectral_value_t& entry_value) const
    {
        return approx_reciprocal(probability_) * entry_value;
    }
    // The reverse pdf and weight of the chosen entry; left as they are, and false, when the reverse weights
    // give the chosen entry nothing to divide by.
    bool reverse(float entry_reverse_pdf, const spectral_value_t& entry_reverse_weight, float& reverse_pdf,
                 spectral_value_t& reverse_weight) const
    {
        if (!(reverse_total_ > 0.0f && r_[chosen_] > 0.0f))
            return false;
        const float p = r_[chosen_] / reverse_total_;
        reverse_pdf = p * entry_reverse_pdf;
        reverse_weight = approx_reciprocal(p) * entry_reverse_weight;
        return true;
    }

private:
    float t_[N] = {};
    float r_[N] = {};
    float total_ = 0.0f;
    float reverse_total_ = 0.0f;
    int chosen_ = -1;
    float probability_ = 0.0f;
};

} // namespace quorvel
