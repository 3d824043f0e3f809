// Test helpers for scattering functions: a render context with its pool, hits with tilted shading frames,
// directions by angle, the chi-square test of a sampler over the sphere against its density, and the
// albedo of a function by quadrature.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/memory_pool.h"
#include "core/framework/testing/chi2.h"
#include "core/api/ids.h"
#include "core/api/node.h"
#include "core/framework/node.h"
#include "core/scattering/lobe.h"
#include "core/scattering/material.h"
#include "core/values/evaluation.h"
#include "core/values/wavelength_node_testing.h"

namespace scattering_testing {

using namespace quorvel;

// A render context with its own pool and a lane weight of 1.
struct context_fixture_t {
    context_fixture_t() { context.lane_weight = spectral_value_t(1.0f); }
    memory_pool_t pool;
    render_context_t context{0, nullptr, nullptr, &pool, nullptr, nullptr};
};

// A context at a few wavelengths with its own pool: colour nodes convert to spectra through it.
struct node_context_t {
    node_context_t() : at(spectrum_testing::spread(420.0f, 680.0f))
    {
        at.context.memory_pool = &pool;
        at.context.lane_weight = spectral_value_t(1.0f);
    }
    memory_pool_t pool;
    spectrum_testing::context_at_t at;
    render_context_t& context() { return at.context; }
};

inline vector4_t v3(float x, float y, float z) { return vector4_t{x, y, z, 0.0f}; }

// A hit whose geometric normal is +z and whose shading normal leans `tilt` radians towards +x; S and T
// complete a right-handed frame.
inline surface_hit_t hit_with_tilt(float tilt)
{
    surface_hit_t hit{};
    hit.Ng = v3(0, 0, 1);
    hit.Ns = v3(std::sin(tilt), 0, std::cos(tilt));
    hit.S = v3(std::cos(tilt), 0, -std::sin(tilt));
    hit.T = cross(hit.Ns, hit.S);
    return hit;
}

// The unit direction at polar angle theta from +z and azimuth phi.
inline vector4_t direction_at(float theta, float phi)
{
    return v3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
}

inline float lane_mean(const spectral_value_t& v) { return mean(v); }

// One sample of a sampler: a direction, or none (a rejected sample).
struct drawn_t {
    bool valid = false;
    vector4_t direction{};
};

// The chi-square test over the sphere (sampling_test::chi2_test_sphere) for draws and densities in the
// core's vector type.
inline sampling_test::chi2_result_t chi2_sphere(const std::function<drawn_t(double, double, double)>& draw,
                                               const std::function<double(const vector4_t&)>& pdf,
                                               int count = 200000, int cos_bins = 40, int phi_bins = 80,
                                               unsigned seed = 1, int steps = 4)
{
    return sampling_test::chi2_test_sphere(
        [&](double a, double b, double c) {
            const drawn_t d = draw(a, b, c);
            return sampling_test::sphere_draw_t{d.valid, {static_cast<double>(d.direction.x), static_cast<double>(d.direction.y),
                                                          static_cast<double>(d.direction.z)}};
        },
        [&](const std::array<double, 3>& w) {
            return pdf(v3(static_cast<float>(w[0]), static_cast<float>(w[1]), static_cast<float>(w[2])));
        },
        count, cos_bins, phi_bins, seed, steps);
}

// The integral over the sphere of `value`(w) (a value that carries its cosine), by the midpoint rule on
// a cos(theta) by phi grid: the albedo of a function for a fixed first direction.
inline double integrate_sphere(const std::function<double(const vector4_t&)>& value, int cos_bins = 400,
                               int phi_bins = 400)
{
    double sum = 0.0;
    const double dz = 2.0 / cos_bins, dphi = 2.0 * M_PI / phi_bins;
    for (int i = 0; i < cos_bins; ++i) {
        const double z = -1.0 + dz * (i + 0.5);
        const double r = std::sqrt(1.0 - z * z);
        for (int j = 0; j < phi_bins; ++j) {
            const double phi = dphi * (j + 0.5);
            sum += value(v3(static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
                            static_cast<float>(z)));
        }
    }
    return sum * dz * dphi;
}

// Expects `a` within a relative tolerance of `b` in every lane.
inline void expect_lanes_near(const spectral_value_t& a, const spectral_value_t& b, float relative, const char* what)
{
    for (int i = 0; i < lanes; ++i)
        EXPECT_NEAR(a[i], b[i], relative * std::fmax(1.0f, std::fabs(b[i]))) << what << " lane " << i;
}

// The checks every sampled function passes for a first direction `wo`: the directions that `sample`
// draws follow the density that `eval_pdf` reports (chi-square), each accepted sample reports that
// density and the weight value / pdf, and `sample_bidir` reports as reverse density and weight what the
// reversed pair evaluates to. For functions whose lobe choice does not depend on the sample.
inline void check_sampling(const bsdf_t& bsdf, const vector4_t& wo, render_context_t& context,
                           std::uint32_t mask = lobe_flags::all, int count = 200000,
                           bool check_reverse = true, int integration_steps = 4)
{
    int checked = 0;
    const auto draw = [&](double a, double b, double c) {
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        const sml::float2 u2{{static_cast<float>(a), static_cast<float>(b)}};
        const spectral_value_t weight = bsdf.sample(wo, s, u2, static_cast<float>(c), mask, flags, label, context);
        drawn_t d;
        d.valid = mean(weight) != 0.0f;
        d.direction = s.direction;
        if (d.valid && checked < 200) {
            ++checked;
            float pdf = 0.0f;
            const spectral_value_t value = bsdf.eval_pdf(wo, s.direction, mask, pdf, context);
            EXPECT_NEAR(s.pdf, pdf, 2e-3f * std::fmax(1.0f, pdf));
            expect_lanes_near(weight, value / pdf, 2e-3f, "weight");
            bsdf_sample_t sb;
            spectral_value_t reverse_weight;
            float reverse_pdf = 0.0f;
            const spectral_value_t wb = bsdf.sample_bidir(wo, sb, u2, static_cast<float>(c), mask, flags, label,
                                                          reverse_weight, reverse_pdf, context);
            if (check_reverse && mean(wb) != 0.0f) {
                float back_pdf = 0.0f;
                const spectral_value_t back = bsdf.eval_adjoint_pdf(sb.direction, wo, mask, back_pdf, context);
                float forward_back_pdf = 0.0f;
                bsdf.eval_pdf(sb.direction, wo, mask, forward_back_pdf, context);
                EXPECT_NEAR(reverse_pdf, forward_back_pdf, 2e-3f * std::fmax(1.0f, forward_back_pdf));
                if (back_pdf > 0.0f)
                    expect_lanes_near(reverse_weight, back / back_pdf, 2e-3f, "reverse weight");
            }
        }
        return d;
    };
    const auto density = [&](const vector4_t& wi) {
        float pdf = 0.0f;
        bsdf.eval_pdf(wo, wi, mask, pdf, context);
        return static_cast<double>(pdf);
    };
    const sampling_test::chi2_result_t result = chi2_sphere(draw, density, count, 40, 80, 1, integration_steps);
    EXPECT_GT(result.p_value, 1e-4) << "chi-square " << result.statistic << " with " << result.degrees_of_freedom
                                    << " degrees of freedom";
}

// The albedo of a function for `wo`: the integral of its summed value over the sphere.
inline double albedo(const bsdf_t& bsdf, const vector4_t& wo, render_context_t& context, int bins = 400)
{
    return integrate_sphere(
        [&](const vector4_t& wi) {
            float pdf = 0.0f;
            return static_cast<double>(mean(bsdf.eval_pdf(wo, wi, lobe_flags::all, pdf, context)));
        },
        bins, bins);
}

// The mean and standard error of the summed sample weights of `count` draws for `wo` under `mask`:
// the Monte Carlo estimate of the albedo that quadrature of the evaluation gives.
struct weight_estimate_t {
    double mean = 0.0;
    double standard_error = 0.0;
};

inline weight_estimate_t mean_sample_weight(const bsdf_t& bsdf, const vector4_t& wo, std::uint32_t mask,
                                            render_context_t& context, int count = 100000, unsigned seed = 3)
{
    const std::vector<double> u = sampling_test::uniform_numbers(static_cast<std::size_t>(count) * 3, seed);
    double sum = 0.0, squares = 0.0;
    for (std::size_t k = 0; k < u.size(); k += 3) {
        bsdf_sample_t s;
        std::uint32_t flags;
        label_t label;
        const double w = mean(bsdf.sample(wo, s, {{static_cast<float>(u[k]), static_cast<float>(u[k + 1])}},
                                          static_cast<float>(u[k + 2]), mask, flags, label, context));
        sum += w;
        squares += w * w;
    }
    weight_estimate_t e;
    e.mean = sum / count;
    e.standard_error = std::sqrt(std::fmax(0.0, squares / count - e.mean * e.mean) / count);
    return e;
}

// A colour source that is the same number in every lane whatever the wavelengths: exact unit colours,
// NaN and out-of-range numbers, which a colour node does not give.
class uniform_colour_imp_t final : public node_t<uniform_colour_imp_t, i_surface_spectrum_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            iface::guid_t::parse(std::string("{3B8E1F5A-77C2-4D0B-9E61-2A4C5D6E7F80}")),
            iface::make_class_info("UniformColour", answered_interfaces())});
        return data;
    }
    spectral_value_t evaluate_illuminant(const surface_hit_t&, const render_context_t&) const override
    {
        return spectral_value_t(value);
    }
    spectral_value_t evaluate_reflectance(const surface_hit_t&, const render_context_t&) const override
    {
        return spectral_value_t(value);
    }
    float value = 0.0f;
};

class uniform_colour_t final : public node_object_t<uniform_colour_imp_t> {
public:
    using uniform_colour_imp_t = scattering_testing::uniform_colour_imp_t;
    using core_object_t::core_object_t;
};

// Replaces the source of a node's colour plug by a uniform colour.
inline void connect_uniform(const iface::iptr<api::i_node1_t>& node, const char* name, float value)
{
    iface::iptr<api::i_node1_t> source;
    ASSERT_TRUE(create_node<uniform_colour_t>(nullptr, api::i_node1_t::iid, source.slot()));
    dynamic_cast<uniform_colour_imp_t&>(*source).value = value;
    const iface::iptr<api::i_plug1_t> plug = node->find_plug(name);
    ASSERT_TRUE(node->disconnect(plug, *plug->connections().begin()));
    ASSERT_TRUE(node->connect(plug, source));
}

// One plug of a stored node: index, name and the one interface it accepts.
struct stored_plug_t {
    std::uint32_t index;
    std::string name;
    iface::guid_t accepted;
};

inline std::string le32(std::uint32_t v)
{
    return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff), static_cast<char>(v >> 16 & 0xff),
                       static_cast<char>(v >> 24 & 0xff)};
}

// A never-updated node's stream as a writer of body version `version` stores it: object header; node body
// with each plug in full in the plug map (owner a back-reference to object 0, index, type, name, one
// accepted id, no sources, changed, single) and as back-references in the plug table; no dependents;
// dirty; then `fields`, the class's own.
inline std::string stored_node(const iface::guid_t& clsid, const std::vector<stored_plug_t>& plugs,
                               std::uint32_t version = 0x10002, const std::string& fields = {})
{
    const auto bytes_of = [](const iface::guid_t& g) { return std::string(reinterpret_cast<const char*>(g.data), 16); };
    // the type id every plug of a node body carries
    const iface::guid_t plug_type = iface::guid_t::parse(std::string("{69E081A6-D654-4336-817E-4433BF505C5D}"));
    const auto count = static_cast<std::uint32_t>(plugs.size());
    std::string s = le32(2) + le32(0) + bytes_of(clsid) + le32(version) + le32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const stored_plug_t& plug = plugs[i];
        s += le32(plug.index) + le32(2) + le32(i + 1) + bytes_of(api::clsids::plug);
        s += le32(0x10002) + le32(1) + le32(0) + le32(plug.index) + bytes_of(plug_type) + le32(plug.name.size()) + plug.name;
        s += le32(1) + bytes_of(plug.accepted) + le32(0) + le32(1) + le32(0);
    }
    s += le32(count);
    for (std::uint32_t i = 0; i < count; ++i)
        s += le32(plugs[i].index) + le32(1) + le32(i + 1);
    return s + le32(0) + le32(1) + fields;
}

// The plugs of `node` as a stored node lists them, by index.
inline std::vector<stored_plug_t> stored_plugs_of(const iface::iptr<api::i_node1_t>& node)
{
    std::vector<stored_plug_t> plugs;
    for (const auto& entry : node->plugs())
        plugs.push_back({static_cast<std::uint32_t>(entry.first), entry.second->name(),
                         *entry.second->accepted_interfaces().begin()});
    return plugs;
}

} // namespace scattering_testing
