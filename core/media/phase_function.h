// Phase functions: how a scattering medium redirects light at a scattering point. A phase-function node
// hands the integrators a scattering function made in the thread's pool, which they evaluate, sample and
// connect to lights like a surface vertex. Written once here: the interface, the scattering-function
// conventions every phase function shares and the node template with its "label" plug.
#pragma once

#include <cmath>

#include "core/framework/float_math.h"
#include <cstdint>

#include "core/framework/ids.h"
#include "core/framework/node.h"
#include "core/media/medium_math.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/single_bsdf.h"
#include "core/values/text.h"
#include "object_model/unknown.h"

namespace quorvel {

struct i_phase_function_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_phase_function_t;
    // A scattering function for a scattering event at `position`, placed in the context's pool.
    virtual bsdf_t* create_bsdf(const vector4_t& position, const render_context_t& context) const = 0;
};

// Volume scattering of diffuse kind: with neither side bit set, the light-path event "V".
constexpr std::uint32_t phase_lobe_flags = lobe_flags::volume | lobe_flags::diffuse;

// 1/(4 pi) and 2 pi in single precision.
constexpr float inverse_four_pi = 0.07957747f;
constexpr float two_pi_float = 6.2831855f;

// An orthonormal frame (t1, t2) around the unit direction e: t1 from the coordinate axis, x or y, whose
// cross product with e is longer (y on a tie), so that the same e always gives the same frame.
inline void frame_around(const vector4_t& e, vector4_t& t1, vector4_t& t2)
{
    const vector4_t from_x = cross(vector4_t{1.0f, 0.0f, 0.0f, 0.0f}, e);
    const vector4_t from_y = cross(vector4_t{0.0f, 1.0f, 0.0f, 0.0f}, e);
    t1 = normalize(length_squared3(from_x) > length_squared3(from_y) ? from_x : from_y);
    t2 = normalize(cross(e, t1));
}

// The direction at cosine `cos_theta` from the forward direction -wo and azimuth `phi` about it.
inline vector4_t direction_about_forward(const vector4_t& wo, float cos_theta, float phi)
{
    const vector4_t e = -wo;
    vector4_t t1, t2;
    frame_around(e, t1, t2);
    const float sin_theta = std::sqrt(lane_fmax(0.0f, 1.0f - cos_theta * cos_theta));
    float s, c;
    sin_cos(phi, s, c);
    return t1 * (sin_theta * c) + t2 * (sin_theta * s) + e * cos_theta;
}

// The scattering function of a phase function. `Phase` supplies `float value(float c) const` for
// c = dot(wo, wi) (the density as well: every phase function is sampled exactly) and
// `float draw(const vector4_t& wo, const sml::float2& u, vector4_t& wi) const`, which returns the density
// of the drawn wi. Its frame vectors are zero and unread; it depends only on the cosine of wo and wi.
template <class Phase>
class phase_bsdf_t : public bsdf_t {
public:
    explicit phase_bsdf_t(label_t label_)
    {
        Ng = Ns = S = T = vector4_t{0.0f, 0.0f, 0.0f, 0.0f};
        flags = phase_lobe_flags;
        label = label_;
    }

    static bool admits(std::uint32_t mask) { return (mask & phase_lobe_flags) == phase_lobe_flags; }

    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float, std::uint32_t mask,
                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                          render_context_t& context) const final
    {
        flags_out = phase_lobe_flags;
        label_out = label;
        return eval_pdf(wo, wi, mask, pdf, context);
    }
    spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                              render_context_t&) const final
    {
        pdf = admits(mask) ? phase().value(dot3(wo, wi)) : 0.0f;
        return spectral_value_t(pdf);
    }
    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const final
    {
        *tail = nullptr;
        if (!admits(mask))
            return;
        const float p = phase().value(dot3(wo, wi));
        append_lobe_record(spectral_value_t(scale * p), p, phase_lobe_flags, label, total, tail, context);
    }
    // A phase function is symmetric in wo and wi.
    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                  render_context_t& context) const final
    {
        return eval(wo, wi, u, mask, flags_out, label_out, pdf, context);
    }
    spectral_value_t eval_adjoint_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                      render_context_t& context) const final
    {
        return eval_pdf(wo, wi, mask, pdf, context);
    }
    spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                  std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                  spectral_value_t& reverse_weight, float& reverse_pdf,
                                  render_context_t& context) const final
    {
        const spectral_value_t weight = this->sample(wo, sample, u2, u1, mask, flags_out, label_out, context);
        reverse_weight = weight;
        reverse_pdf = sample.pdf;
        return weight;
    }
    // Exact sampling: the weight is 1 wherever a direction is drawn.
    spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float,
                            std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                            render_context_t&) const final
    {
        sample.pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        if (!matches(mask))
            return spectral_value_t(0.0f);
        const float pdf = phase().draw(wo, u2, sample.direction);
        // a direction the formulas could not place (NaN input) is no sample rather than NaN downstream
        if (!(pdf > 0.0f && pdf <= FLT_MAX) || !finite(sample.direction))
            return spectral_value_t(0.0f);
        sample.pdf = pdf;
        flags_out = phase_lobe_flags;
        label_out = label;
        return spectral_value_t(1.0f);
    }
    spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                          std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                          spectral_value_t& reverse_weight, float& reverse_pdf,
                                          render_context_t& context) const final
    {
        return sample_bidir(wo, sample, u2, u1, mask, flags_out, label_out, reverse_weight, reverse_pdf, context);
    }
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const final
    {
        return this->sample(wo, sample, u2, u1, mask, flags_out, label_out, context);
    }
    std::int32_t matches(std::uint32_t mask) const final { return admits(mask) ? 1 : 0; }

private:
    const Phase& phase() const { return static_cast<const Phase&>(*this); }
};

// The interfaces a phase-function class lists; the marker is listed, not answered.
iface::guid_set phase_function_interfaces();

// Class ids and names kept for phase functions that are declared but neither built nor registered: their
// class information exists so that the ids and names stay reserved, and nothing registers it.
namespace reserved_clsids {
using namespace iface::literals;
constexpr iface::guid_t MiePhaseFunction = "{AD74B630-8D9F-4B7D-B474-D65A06F15641}"_guid;
constexpr iface::guid_t SchlickPhaseFunction = "{F5E4CA8C-891A-47ED-94A6-E0943DD86F4C}"_guid;
} // namespace reserved_clsids
// "class_name", "ui-name", "supported_interfaces" and a metadata map of an empty "plug_info" alone.
struct reserved_class_t {
    iface::guid_t clsid;
    iface::any_map class_info;
    iface::any_map metadata;
};
const reserved_class_t& mie_phase_function_class();
const reserved_class_t& schlick_phase_function_class();

// The inner object of a phase-function node. `Class` supplies `class_data()`, the index `label_plug`,
// `cache_source(index)` for its other plugs and `make_bsdf(pool, label)`.
template <class Class>
class phase_function_node_t : public node_t<Class, i_phase_function_t> {
public:
    explicit phase_function_node_t(iface::i_unknown_t* controller) : node_t<Class, i_phase_function_t>(controller) {}

    label_t label() const { return label_; }

    bsdf_t* create_bsdf(const vector4_t&, const render_context_t& context) const final
    {
        return context.memory_pool ? static_cast<const Class*>(this)->make_bsdf(*context.memory_pool, label_)
                                   : nullptr;
    }

    // Plugs without a source were given their defaults by the update already.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        const std::int32_t index = plug->index();
        if (index == Class::label_plug) {
            const i_string_t* text = this->template source_as<i_string_t>(index);
            label_ = label_t::intern(text ? text->value() : std::string());
            return;
        }
        static_cast<Class*>(this)->cache_source(index);
    }
    void cache_source(std::int32_t) {}

private:
    // null until the first update reads the plug
    label_t label_;
};

} // namespace quorvel
