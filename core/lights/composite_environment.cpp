// CompositeEnvironment: class data, its sources and power, and how it combines their answers.
#include "core/lights/composite_environment.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/scattering/mix_bsdf.h"

namespace quorvel {

using namespace light_constants;

namespace {

// Answers for several environments at once by asking each source and weighting what it returns. A
// plug update fills sources_, and on_update then sums the powers and marks in lit_ and lit_count_
// which sources have any; the render-time choice relies on those marks matching the list. Light
// sampling takes two steps: prepare_light_sample picks one lit source and stores that source's
// sample in the slot of its index, and sample_toward finds the filled slot and asks the same
// source. Points on the sphere instead get a mix over the whole list, lit or not.
struct composite_light_sample_t : light_sample_t {
    float choice;
    light_sample_t* samples[composite_environment_imp_t::max_sources];
};

} // namespace

// The static is built on the first call and shared by later ones, so the returned reference stays
// valid after the call.
const node_class_data_t& composite_environment_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::CompositeEnvironment,
        node_class_info(api::clsids::CompositeEnvironment, listed_interfaces()),
        "Environment emission that adds together multiple environments.",
        {"http://en.wikipedia.org/wiki/Image-based_lighting"},
        {plug_declaration_t{sources_plug,
                            "sources",
                            {iids::i_environment_emission_t},
                            true,
                            {},
                            iface::any_map{{"desc", std::string("Source environments to be mixed together.")},
                                           {"ui-name", std::string("Sources")}}}}});
    return data;
}

// Rebuilds the list from nothing on each change of the plug, in the order of its connections. The
// marks in lit_ are not touched here, so on_update has to run before the next render-time call.
void composite_environment_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    if (plug->index() != sources_plug)
        return;
    sources_.clear();
    for (const auto& source : plug->connections()) {
        // The cap counts accepted sources, not connections: one that does not answer the interface
        // takes no place. It also keeps each index of sources_ inside lit_ and the sample's slots,
        // which have max_sources entries.
        if (sources_.size() == max_sources)
            break;
        // no reference is kept: the connection keeps the source alive
        if (quorvel::i_environment_emission_t* environment = iface::query<quorvel::i_environment_emission_t>(source).get())
            sources_.push_back(environment);
    }
}

void composite_environment_imp_t::on_update(update_context_t)
{
    float power = 0.0f;
    lit_count_ = 0;
    // Clears the places past the end of the list too, so a mark from an earlier, longer list
    // cannot survive.
    for (std::size_t i = 0; i < max_sources; ++i)
        lit_[i] = false;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        float own = 0.0f;
        for (const light_element_t& e : sources_[i]->light_elements())
            own += emitted_power_value(e.power);
        power += own;
        // A source whose power is zero or NaN compares false and stays out of the light choice.
        // Powers of 1, 0 and 1 mark the first and third and leave lit_count_ at 2.
        lit_[i] = own > 0.0f;
        lit_count_ += lit_[i] ? 1 : 0;
    }
    set_power(emitted_power_value(power));
}

// Lets each lit source append its own records to the one list, then rescales them to account for
// the choice between sources. With no lit source the list is simply ended.
void composite_environment_imp_t::emission_at_hit(const surface_hit_t& from, const surface_hit_t& light_hit,
                                                  float scale, float& weight_sum, emission_record_t**& tail,
                                                  render_context_t& context) const
{
    *tail = nullptr;
    // Returning here also keeps the division below from being 1 / 0.
    if (lit_count_ == 0)
        return;
    const float choice = 1.0f / static_cast<float>(lit_count_);
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (!chosen_ever(i))
            continue;
        // Remembers the link where this source's records begin, because the call moves tail past
        // them. The loop below then rescales this source's records and leaves earlier ones alone,
        // which were already scaled.
        emission_record_t** first = tail;
        // The source's own sum is taken before the rescaling, so it is dropped and weight_sum is
        // built from the final weights.
        float ignored = 0.0f;
        sources_[i]->emission_at_hit(from, light_hit, scale, ignored, tail, context);
        for (emission_record_t* record = *first; record; record = record->next) {
            // With two lit sources the density is halved and the weight doubled.
            record->density *= choice;
            record->weight *= static_cast<float>(lit_count_);
            weight_sum += record->weight;
        }
    }
}

// Maps the third number to one lit source and hands that source the rest of it. With two lit
// sources, 0.7 scales to 1.4: the second is picked and receives 0.4. Returns null when the context
// yields no memory for the sample.
light_sample_t* composite_environment_imp_t::prepare_light_sample(const float uv[2], float u3, std::int32_t element,
                                                                  render_context_t& context) const
{
    auto* sample = make_in_context<composite_light_sample_t>(context);
    if (!sample)
        return nullptr;
    sample->choice = u3;
    // sample_toward takes the first filled slot as the choice, so the others must be null.
    for (std::size_t i = 0; i < max_sources; ++i)
        sample->samples[i] = nullptr;
    // only the source the third number will choose needs its half of the sample
    if (lit_count_ == 0)
        return sample;
    // a number outside [0, 1) or NaN picks an end rather than an index no source has
    const float scaled = u3 >= 0.0f ? std::min(u3, 1.0f) * static_cast<float>(lit_count_) : 0.0f;
    std::int32_t pick = std::min(static_cast<std::int32_t>(scaled), lit_count_ - 1);
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (!chosen_ever(i))
            continue;
        // The countdown passes over lit sources only, while i stays the position in the full list.
        // For lit, dark, lit and a pick of 1, it drops to 0 at the first, skips the second and
        // stops at index 2.
        if (pick-- == 0) {
            // the choice's remaining share of the number, for the source's own use
            const float within = std::min(scaled - static_cast<float>(std::min(static_cast<std::int32_t>(scaled),
                                                                              lit_count_ - 1)),
                                          0x1.fffffep-1f);
            sample->samples[i] = sources_[i]->prepare_light_sample(uv, within, element, context);
            break;
        }
    }
    return sample;
}

// The sample must come from this class's prepare_light_sample, since the cast is unchecked. Value
// and densities are zeroed first, so a null sample, no lit source or an empty slot gives a result
// of density 0, with light_hit left as it was.
spectral_value_t& composite_environment_imp_t::sample_toward(spectral_value_t& out, const surface_hit_t& receiver,
                                                             surface_hit_t& light_hit, light_ray_t& ray,
                                                             std::uint32_t& lobe_flags, label_t& label,
                                                             float& emission_density, float& distance,
                                                             const light_sample_t* sample,
                                                             render_context_t& context) const
{
    out = spectral_value_t(0.0f);
    ray.density = 0.0f;
    lobe_flags = 0;
    label = label_t();
    emission_density = 0.0f;
    distance = 0.0f;
    const auto* own = static_cast<const composite_light_sample_t*>(sample);
    if (!own || lit_count_ == 0)
        return out;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (!own->samples[i])
            continue;
        sources_[i]->sample_toward(out, receiver, light_hit, ray, lobe_flags, label, emission_density, distance,
                                   own->samples[i], context);
        const float choice = 1.0f / static_cast<float>(lit_count_);
        // The value already carries a division by the density, so it grows by the factor the
        // density shrinks by and their product stays the same.
        ray.density *= choice;
        emission_density *= choice;
        out *= static_cast<float>(lit_count_);
        return out;
    }
    return out;
}

float composite_environment_imp_t::direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                                                       render_context_t& context) const
{
    if (lit_count_ == 0)
        return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (chosen_ever(i))
            sum += sources_[i]->direct_position_pdf(receiver, light_hit, context);
    // The mean over lit sources, matching the 1 / lit_count_ in sample_toward; the two must change
    // together. Densities of 0.2 and 0.6 give 0.4. A sum of zero or NaN gives 0.
    return sum > 0.0f ? sum / static_cast<float>(lit_count_) : 0.0f;
}

// Asks every source for its scattering function at the point and keeps just that, dropping the
// value and density. Dark sources are included, unlike in the light choice. Returns null if the
// mix cannot be allocated.
bsdf_t* composite_environment_imp_t::make_mix(const surface_hit_t& light_hit, render_context_t& context) const
{
    auto* mix = make_in_context<mix_bsdf<max_sources>>(context, light_hit);
    if (!mix)
        return nullptr;
    for (quorvel::i_environment_emission_t* source : sources_) {
        spectral_value_t ignored_value;
        bsdf_t* child = nullptr;
        float ignored_density = 0.0f;
        source->eval_light_vertex(ignored_value, light_hit, child, ignored_density, context);
        mix->add_child(child, 1.0f);
    }
    return mix;
}

// The value and area density depend on the sphere alone; what the sources emit enters through the
// mix.
spectral_value_t& composite_environment_imp_t::eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit,
                                                                 bsdf_t*& bsdf, float& area_density,
                                                                 render_context_t& context) const
{
    area_density = environment_area_density(environment_sphere(context));
    bsdf = make_mix(light_hit, context);
    return out = spectral_value_t(pi);
}

spectral_value_t& composite_environment_imp_t::sample_emission(spectral_value_t& out, surface_hit_t& light_hit,
                                                               bsdf_t*& bsdf, float& area_density, const float uv[2],
                                                               std::int32_t, render_context_t& context) const
{
    const bounding_sphere_t sphere = environment_sphere(context);
    const vector4_t d = uniform_sphere_direction(uv[0], uv[1]);
    // The point lies on the sphere with its normal toward the centre. It must be filled before
    // make_mix, which evaluates the sources at it.
    fill_light_hit(light_hit, sphere.centre + d * sphere.radius, -d, max_abs3(d));
    area_density = environment_area_density(sphere);
    bsdf = make_mix(light_hit, context);
    // The constant of eval_light_vertex over the density of the drawn point: for a sphere of
    // radius 1, pi / (1 / (4 pi)), about 39.5.
    return out = spectral_value_t(pi / area_density);
}

QUORVEL_NODE_CLASS(node_class_of<composite_environment_t>());

} // namespace quorvel
