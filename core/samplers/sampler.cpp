// Handing a finished camera path to the film.
#include "core/samplers/sampler.h"

#include "core/cameras/film.h"

namespace quorvel {

void add_to_film(i_film_t& film, film_sample_t* const* samples, render_context_t& context, float weight_scale)
{
    if (samples)
        film.add_samples(context.thread_index, samples, &context, weight_scale);
}

} // namespace quorvel
