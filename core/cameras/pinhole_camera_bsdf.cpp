// The pinhole camera's scattering function: importance, its lobe list and sampling through the raster.
#include "core/cameras/pinhole_camera_bsdf.h"

namespace quorvel {

// Answers queries about a camera vertex from one number, the instance's importance for `wi`, which
// serves as both value and density. The evaluating methods go from a direction to that number and
// get zero when the mask does not match; sample goes the other way, from a raster position to a
// direction. The lens point is fixed at construction, so calls share no changing state.
spectral_value_t pinhole_camera_bsdf_t::eval(const vector4_t&, const vector4_t& wi, float, std::uint32_t mask,
                                             std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                             render_context_t&) const
{
    flags_out = flags;
    label_out = label;
    pdf = importance(wi, mask);
    return spectral_value_t(pdf);
}

spectral_value_t pinhole_camera_bsdf_t::eval_pdf(const vector4_t&, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                                 render_context_t&) const
{
    pdf = importance(wi, mask);
    return spectral_value_t(pdf);
}

void pinhole_camera_bsdf_t::eval_lobes(const vector4_t&, const vector4_t& wi, std::uint32_t mask, float scale,
                                       float& total, lobe_record_t**& tail, render_context_t& context) const
{
    *tail = nullptr;
    const float density = importance(wi, mask);
    // Written so that NaN ends here too, with the list already terminated and total unchanged.
    if (!(density > 0.0f))
        return;
    const spectral_value_t value(scale * density);
    // value / density is the scale in every lane: the weight is the scale times the mean context weight
    const float weight = scale * mean(context.lane_weight);
    if (!(weight > 0.0f))
        return;
    lobe_record_t* record = make_in_pool<lobe_record_t>(*context.memory_pool);
    record->value = value;
    record->pdf = density;
    record->weight = weight;
    record->flags = flags;
    record->label = label;
    record->next = nullptr;
    *tail = record;
    // The caller's tail moves to the new record's link, so whatever is appended next follows this
    // lobe.
    tail = &record->next;
    total += weight;
}

spectral_value_t pinhole_camera_bsdf_t::sample(const vector4_t&, bsdf_sample_t& sample_out, const sml::float2& u2,
                                               float, std::uint32_t mask, std::uint32_t& flags_out,
                                               label_t& label_out, render_context_t&) const
{
    sample_out.pdf = 0.0f;
    flags_out = 0;
    label_out = label_t();
    if (!matches(mask))
        return spectral_value_t(0.0f);
    // The direction is written only once the mask has matched; before that the caller's value
    // stays.
    sample_out.direction = instance_->direction_through(u2, lens_point_, sample_out.pdf);
    flags_out = flags;
    label_out = label;
    // The weight is value over density, and direction_through returns the same 1 / (A cos^3) that
    // importance evaluates.
    return spectral_value_t(1.0f);
}

} // namespace quorvel
