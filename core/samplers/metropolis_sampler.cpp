// The Metropolis chain: its making, the walk through the value table, large steps and mutations, and the
// acceptance that weights what the film receives.
#include "core/samplers/metropolis_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/samplers/metropolis_factory.h"

namespace quorvel {

namespace {

constexpr std::int32_t table_size = metropolis_factory_imp_t::table_size;

line_unique_ptr<pixel_sample_t> zeroed_sample(std::int32_t values_1d, std::int32_t values_2d)
{
    auto sample = make_line_unique<pixel_sample_t>();
    sample->sample_index = -1;
    sample->values_1d.assign(static_cast<std::size_t>(values_1d), 0.0f);
    sample->values_2d.assign(static_cast<std::size_t>(values_2d), sml::float2{{0.0f, 0.0f}});
    return sample;
}

// The contributions a record really has: none for a negative count or a missing array.
std::int32_t contribution_count(const film_sample_t& s)
{
    return s.contributions ? std::max(s.contribution_count, 0) : 0;
}

} // namespace

void film_sample_list_copy_t::assign(const film_sample_t* first)
{
    std::size_t records = 0, contributions = 0;
    for (const film_sample_t* s = first; s; s = s->next) {
        ++records;
        contributions += static_cast<std::size_t>(contribution_count(*s));
    }
    records_.resize(records);
    contributions_.resize(contributions);
    // the storage is settled: the links can point into it now
    std::size_t r = 0, c = 0;
    for (const film_sample_t* s = first; s; s = s->next, ++r) {
        film_sample_t& copy = records_[r];
        copy = *s;
        const std::int32_t count = contribution_count(*s);
        copy.contribution_count = count;
        copy.contributions = contributions_.data() + c;
        if (count > 0)
            std::copy_n(s->contributions, count, contributions_.data() + c);
        c += static_cast<std::size_t>(count);
        copy.next = r + 1 < records ? &records_[r + 1] : nullptr;
    }
}

float path_importance(const film_sample_t* first)
{
    float sum = 0.0f;
    for (const film_sample_t* s = first; s; s = s->next)
        for (std::int32_t i = 0; i < contribution_count(*s); ++i)
            sum += s->contributions[i].y;
    return std::isfinite(sum) && sum > 0.0f ? sum : 0.0f;
}

std::int32_t metropolis_dimensions(std::int32_t values_1d, std::int32_t values_2d)
{
    // image pair, lens pair, auxiliary pair and hero before the wavelength numbers
    const std::int64_t d = 7 + lanes + static_cast<std::int64_t>(values_1d) + 2 * static_cast<std::int64_t>(values_2d);
    if (d > std::numeric_limits<std::int32_t>::max())
        throw std::invalid_argument("the Metropolis sampler takes at most 2^31 - 1 dimensions");
    return static_cast<std::int32_t>(d);
}

metropolis_chain_t make_metropolis_chain(std::int32_t seed, std::int32_t values_1d, std::int32_t values_2d)
{
    metropolis_chain_t chain;
    const std::int32_t d = metropolis_dimensions(values_1d, values_2d);
    chain.values_1d = values_1d;
    chain.values_2d = values_2d;
    // |seed|, which for the most negative seed does not fit 32 bits: seed() reduces it like any other
    const std::int64_t magnitude = seed < 0 ? -static_cast<std::int64_t>(seed) : seed;
    chain.rng.seed(static_cast<std::int32_t>(magnitude % rng_t::modulus));
    chain.current = zeroed_sample(values_1d, values_2d);
    chain.proposal = zeroed_sample(values_1d, values_2d);
    chain.offsets.assign(static_cast<std::size_t>(d), 0.0f);
    chain.step = d < table_size ? d : d % (table_size - 1) + 1;
    chain.table_index = table_size - chain.step;
    return chain;
}

metropolis_sampler_t::metropolis_sampler_t(metropolis_factory_imp_t& factory) : owner_(factory)
{
    width = factory.resolution()[0];
    height = factory.resolution()[1];
    this->factory = &factory;
    sample.arrays_1d.reserve(factory.requests_1d().size());
    sample.arrays_2d.reserve(factory.requests_2d().size());
}

void metropolis_sampler_t::adopt(metropolis_chain_t&& chain) noexcept
{
    chain_ = std::move(chain);
    rng = chain_.rng;
}

metropolis_chain_t metropolis_sampler_t::release_chain() noexcept
{
    chain_.rng = rng;
    return std::move(chain_);
}

bool metropolis_sampler_t::next_tile()
{
    tile_bounds_t unused;
    if (!owner_.claim_tile(tile_number_, unused))
        return false;
    pass_index = owner_.current_pass();
    done = false;
    // the chain runs on across segments and passes; only the segment's schedule starts again
    segment_samples_ = 0;
    schedule_ = 0.0f;
    return true;
}

void metropolis_sampler_t::large_step(pixel_sample_t& proposal)
{
    dimension_values_t u(chain_, owner_.value_table().data());
    proposal.image_u = u.next();
    proposal.image_v = u.next();
    proposal.lens_u = u.next();
    proposal.lens_v = u.next();
    proposal.aux_u = u.next();
    proposal.aux_v = u.next();
    proposal.hero_u = u.next();
    for (int k = 0; k < lanes; ++k)
        proposal.wavelength_u[k] = u.next();
    for (float& v : proposal.values_1d)
        v = u.next();
    for (sml::float2& pair : proposal.values_2d) {
        pair[0] = u.next();
        pair[1] = u.next();
    }
    proposal.sample_index = -1;
}

void metropolis_sampler_t::mutate(pixel_sample_t& proposal, const pixel_sample_t& current)
{
    const float range = owner_.settings().mutation_range;
    // the dimensions in their order, each value h the random number of its dimension's step
    dimension_values_t u(chain_, owner_.value_table().data());
    const auto image = [&](float x) {
        const float h = u.next();
        return perturb(x, image_mutation_step(range, h), h);
    };
    const auto lens = [&](float x) {
        const float h = u.next();
        return perturb(x, lens_mutation_step(h), h);
    };
    const auto other = [&](float x) {
        const float h = u.next();
        return perturb(x, value_mutation_step(h), h);
    };
    proposal.image_u = image(current.image_u);
    proposal.image_v = image(current.image_v);
    proposal.lens_u = lens(current.lens_u);
    proposal.lens_v = lens(current.lens_v);
    proposal.aux_u = other(current.aux_u);
    proposal.aux_v = other(current.aux_v);
    proposal.hero_u = other(current.hero_u);
    // the wavelengths are drawn afresh for every sample
    for (int k = 0; k < lanes; ++k)
        proposal.wavelength_u[k] = u.next();
    for (std::size_t j = 0; j < proposal.values_1d.size(); ++j)
        proposal.values_1d[j] = other(current.values_1d[j]);
    for (std::size_t i = 0; i < proposal.values_2d.size(); ++i) {
        proposal.values_2d[i][0] = other(current.values_2d[i][0]);
        proposal.values_2d[i][1] = other(current.values_2d[i][1]);
    }
    proposal.sample_index = -1;
}

void metropolis_sampler_t::finish(pixel_sample_t& proposal)
{
    fill_spectral_sample(proposal);
    proposal.film_x = position_in_span(0, width - 1, proposal.image_u);
    proposal.film_y = position_in_span(0, height - 1, proposal.image_v);
    proposal.pixel_x = static_cast<std::int32_t>(proposal.film_x);
    proposal.pixel_y = static_cast<std::int32_t>(proposal.film_y);
}

bool metropolis_sampler_t::next_sample(float out[2])
{
    if (done)
        return false;
    chain_.table_index += chain_.step;
    if (chain_.table_index >= table_size)
        chain_.table_index -= table_size;
    if (chain_.table_index == 0)
        for (float& offset : chain_.offsets)
            offset = rng.next_float();

    const bool large = static_cast<std::int32_t>(schedule_) <= segment_samples_;
    chain_.proposal_is_large = large;
    pixel_sample_t& proposal = *chain_.proposal;
    if (large) {
        large_step(proposal);
        schedule_ += owner_.samples_per_large_step();
    } else {
        mutate(proposal, *chain_.current);
    }
    finish(proposal);

    copy_head(sample, proposal);
    sample.sample_index = -1;
    point_arrays(sample, proposal, owner_.requests_1d(), owner_.requests_2d());
    out[0] = sample.film_x;
    out[1] = sample.film_y;
    if (++segment_samples_ >= owner_.samples_per_segment())
        done = true;
    return true;
}

void metropolis_sampler_t::add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context)
{
    const film_sample_t* first = samples ? *samples : nullptr;
    const float importance = path_importance(first);
    if (chain_.proposal_is_large) {
        ++chain_.large_steps;
        chain_.importance_sum += importance;
    }
    const float mean = chain_.importance_sum > 0.0
                           ? static_cast<float>(chain_.importance_sum / static_cast<double>(chain_.large_steps))
                           : 1.0f;
    const float acceptance = chain_.current_importance > 0.0f &&
                                     chain_.consecutive_rejects < owner_.settings().max_rejects
                                 ? std::min(1.0f, importance / chain_.current_importance)
                                 : 1.0f;
    const float proposal_weight = chain_.proposal_is_large ? acceptance + 1.0f : acceptance;
    const float large_step_probability = owner_.large_step_probability();
    chain_.current_weight += 1.0f - acceptance;

    const bool accept = acceptance == 1.0f || acceptance > rng.next_float();
    if (!accept) {
        const float weight = proposal_weight / (importance / mean + large_step_probability);
        if (weight > 0.0f && first)
            film.add_samples(context.thread_index, samples, &context, weight);
        ++chain_.consecutive_rejects;
        return;
    }
    // the sample the chain leaves is splatted once, with all the weight it gathered
    const float weight = chain_.current_weight / (chain_.current_importance / mean + large_step_probability);
    film_sample_t* left = chain_.current_list.first();
    if (weight > 0.0f && left)
        film.add_samples(context.thread_index, &left, &context, weight);
    std::swap(chain_.current, chain_.proposal);
    // the worker reuses its own records after this call
    chain_.current_list.assign(first);
    chain_.current_weight = proposal_weight;
    chain_.current_importance = importance;
    chain_.consecutive_rejects = 0;
}

} // namespace quorvel
