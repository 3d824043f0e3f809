// A scattering function that mixes up to N children by weight: evaluations with a lobe choice pick one
// child in proportion to its contribution and correct by that probability; plain evaluations average the
// children by weight; lobe lists hold every child's lobes. The same code serves every N (two places for
// the mix scattering node, four for the composite environment's points).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/scattering/bsdf.h"

namespace quorvel {

namespace mix_detail {

// The first index whose running sum of positive weights exceeds u x total, or the last positive one; a
// weight that is not positive is never chosen.
template <int N>
std::int32_t choose(float u, const float (&h)[N], std::int32_t count, float total)
{
    float t = u * total;
    std::int32_t chosen = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!(h[i] > 0.0f))
            continue;
        chosen = i;
        t -= h[i];
        if (t < 0.0f)
            break;
    }
    return chosen;
}

// What a child's value weighs in a choice: its mean over lanes with the context's lane weight; 0 when
// that is not a positive number.
inline float contribution(const spectral_value_t& value, const render_context_t& context)
{
    const float h = mean(value * context.lane_weight);
    return h > 0.0f && h <= 3.4028235e38f ? h : 0.0f;
}

} // namespace mix_detail

template <int N>
class mix_bsdf : public bsdf_t {
public:
    mix_bsdf(const vector4_t& ng, const vector4_t& ns, const vector4_t& s, const vector4_t& t)
    {
        Ng = ng;
        Ns = ns;
        S = s;
        T = t;
    }

    bsdf_t* children[N] = {};
    float weights[N] = {};
    std::int32_t count = 0;
    float weight_sum = 0.0f;

    // False when all places are taken or there is no child (a pool that ran dry).
    bool add(bsdf_t* child, float weight)
    {
        if (!child || count >= N)
            return false;
        children[count] = child;
        weights[count] = weight;
        ++count;
        weight_sum += weight;
        flags |= child->flags;
        return true;
    }

    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                          render_context_t& context) const override
    {
        return eval_chosen(false, wo, wi, u, mask, flags_out, label_out, pdf, context);
    }
    spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                              render_context_t& context) const override
    {
        return eval_mean(false, wo, wi, mask, pdf, context);
    }
    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const override
    {
        *tail = nullptr;
        if (weight_sum == 0.0f)
            return;
        const float inverse = 1.0f / weight_sum;
        for (std::int32_t i = 0; i < count; ++i)
            if (weights[i] > 0.0f)
                children[i]->eval_lobes(wo, wi, mask, scale * weights[i] * inverse, total, tail, context);
    }
    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                  render_context_t& context) const override
    {
        return eval_chosen(true, wo, wi, u, mask, flags_out, label_out, pdf, context);
    }
    spectral_value_t eval_adjoint_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                      render_context_t& context) const override
    {
        return eval_mean(true, wo, wi, mask, pdf, context);
    }
    spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                  std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                  spectral_value_t& reverse_weight, float& reverse_pdf,
                                  render_context_t& context) const override
    {
        return sample_chosen(false, true, wo, sample, u2, u1, mask, flags_out, label_out, &reverse_weight,
                             &reverse_pdf, context);
    }
    spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                            std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                            render_context_t& context) const override
    {
        return sample_chosen(false, false, wo, sample, u2, u1, mask, flags_out, label_out, nullptr, nullptr, context);
    }
    spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                          std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                          spectral_value_t& reverse_weight, float& reverse_pdf,
                                          render_context_t& context) const override
    {
        return sample_chosen(true, true, wo, sample, u2, u1, mask, flags_out, label_out, &reverse_weight,
                             &reverse_pdf, context);
    }
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override
    {
        return sample_chosen(true, false, wo, sample, u2, u1, mask, flags_out, label_out, nullptr, nullptr, context);
    }
    std::int32_t matches(std::uint32_t mask) const override
    {
        std::int32_t sum = 0;
        for (std::int32_t i = 0; i < count; ++i)
            sum += children[i]->matches(mask);
        return sum;
    }

private:
    // One child chosen by u in proportion to value over density; its value over the choice's probability.
    spectral_value_t eval_chosen(bool adjoint, const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                 std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                 render_context_t& context) const
    {
        pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        spectral_value_t v[N];
        float p[N] = {}, h[N] = {};
        std::uint32_t f[N] = {};
        label_t l[N];
        float total = 0.0f;
        for (std::int32_t i = 0; i < count; ++i) {
            const spectral_value_t value = adjoint ? children[i]->eval_adjoint(wo, wi, u, mask, f[i], l[i], p[i], context)
                                                   : children[i]->eval(wo, wi, u, mask, f[i], l[i], p[i], context);
            v[i] = value * weights[i];
            // a child without density cannot be chosen (its share would divide by zero)
            h[i] = p[i] > 0.0f ? mix_detail::contribution(v[i] * (1.0f / p[i]), context) : 0.0f;
            total += h[i];
        }
        if (!(total > 0.0f))
            return spectral_value_t(0.0f);
        const std::int32_t b = mix_detail::choose(u, h, count, total);
        const float q = h[b] / total;
        flags_out = f[b];
        label_out = l[b];
        pdf = q * p[b];
        return v[b] * (1.0f / q);
    }

    spectral_value_t eval_mean(bool adjoint, const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                               render_context_t& context) const
    {
        pdf = 0.0f;
        if (weight_sum == 0.0f)
            return spectral_value_t(0.0f);
        spectral_value_t sum(0.0f);
        float density = 0.0f;
        for (std::int32_t i = 0; i < count; ++i) {
            float p = 0.0f;
            const spectral_value_t value = adjoint ? children[i]->eval_adjoint_pdf(wo, wi, mask, p, context)
                                                   : children[i]->eval_pdf(wo, wi, mask, p, context);
            sum += value * weights[i];
            density += weights[i] * p;
        }
        const float inverse = 1.0f / weight_sum;
        pdf = density * inverse;
        return sum * inverse;
    }

    spectral_value_t sample_chosen(bool adjoint, bool bidirectional, const vector4_t& wo, bsdf_sample_t& sample,
                                   const sml::float2& u2, float u1, std::uint32_t mask, std::uint32_t& flags_out,
                                   label_t& label_out, spectral_value_t* reverse_weight, float* reverse_pdf,
                                   render_context_t& context) const
    {
        sample.pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        if (bidirectional) {
            *reverse_weight = spectral_value_t(0.0f);
            *reverse_pdf = 0.0f;
        }
        spectral_value_t v[N], g[N];
        bsdf_sample_t s[N];
        float rho[N] = {}, h[N] = {}, k[N] = {};
        std::uint32_t f[N] = {};
        label_t l[N];
        float total = 0.0f, reverse_total = 0.0f;
        for (std::int32_t i = 0; i < count; ++i) {
            spectral_value_t value, reverse(0.0f);
            const bsdf_t& c = *children[i];
            if (bidirectional)
                value = adjoint ? c.sample_adjoint_bidir(wo, s[i], u2, u1, mask, f[i], l[i], reverse, rho[i], context)
                                : c.sample_bidir(wo, s[i], u2, u1, mask, f[i], l[i], reverse, rho[i], context);
            else
                value = adjoint ? c.sample_adjoint(wo, s[i], u2, u1, mask, f[i], l[i], context)
                                : c.sample(wo, s[i], u2, u1, mask, f[i], l[i], context);
            v[i] = value * weights[i];
            g[i] = reverse * weights[i];
            h[i] = s[i].pdf > 0.0f ? mix_detail::contribution(v[i], context) : 0.0f;
            k[i] = mix_detail::contribution(g[i], context);
            total += h[i];
            reverse_total += k[i];
        }
        if (!(total > 0.0f))
            return spectral_value_t(0.0f);
        const std::int32_t b = mix_detail::choose(u1, h, count, total);
        if (bidirectional && k[b] > 0.0f) {
            const float q = k[b] / reverse_total;
            *reverse_pdf = q * rho[b];
            *reverse_weight = g[b] * (1.0f / q);
        }
        const float q = h[b] / total;
        sample.direction = s[b].direction;
        sample.pdf = q * s[b].pdf;
        flags_out = f[b];
        label_out = l[b];
        return v[b] * (1.0f / q);
    }
};

} // namespace quorvel
