// Test stand-ins for the integrators: a sampler factory that records requests, a per-thread sampler that
// draws every requested array afresh, and a small analytic world (a diffuse sphere under a uniform
// environment, seen by a pinhole) with the materials, emitters and camera it needs.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera.h"
#include "core/framework/memory_pool.h"
#include "core/integrators/integrator_factory.h"
#include "core/lights/emission.h"
#include "core/lights/emission_sampler.h"
#include "core/lights/light_bsdf.h"
#include "core/media/medium_stack.h"
#include "core/samplers/sampler.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/transform.h"

namespace quorvel::integrator_testing {

// A sampler factory that records requests and hands out a pass table of records with given arrays.
class recording_sampler_factory_t final : public i_sampler_factory_t {
public:
    // No interface is offered. The slot is still handed to release_slot before the refusal.
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    // References are not counted: the object belongs to the test that declares it and must outlive
    // everyone who holds a pointer to it.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    std::int32_t request_1d(std::int32_t count, std::int32_t flags) override
    {
        // The returned number is the request's place in the list, 0 for the first and 1 for the
        // second. The same number later picks the array in a sample's arrays_1d, so the order of
        // requests must not change.
        requests_1d_.push_back({0, count, flags});
        return static_cast<std::int32_t>(requests_1d_.size()) - 1;
    }
    std::int32_t request_2d(std::int32_t count, std::int32_t flags) override
    {
        requests_2d_.push_back({0, count, flags});
        return static_cast<std::int32_t>(requests_2d_.size()) - 1;
    }
    void clear_requests() override
    {
        // Numbering starts again at 0 afterwards, so indexes handed out earlier no longer fit.
        requests_1d_.clear();
        requests_2d_.clear();
    }
    void setup(const sml::int2&, const sml::int2&, i_scene_t*, i_camera_factory_t*) override {}
    // Every record's arrays hold (0.15 + 0.2 j, 0.5) pairs and 0.3 + 0.1 j values (j below 4; 0.5 beyond),
    // as many as the largest request.
    void prepare_pass(std::int32_t, float) override
    {
        values_1d_.clear();
        values_2d_.clear();
        // Starting at 4 keeps the resize below from cutting off the patterned values. With
        // requests for 2 and 6 numbers the size becomes 6, and the 1D values are 0.3, 0.4, 0.5,
        // 0.6, 0.5, 0.5.
        std::int32_t size = 4;
        for (const sample_request_t& r : requests_1d_)
            size = std::max(size, r.count);
        // One size serves both kinds, so a large 1D request lengthens the 2D array as well.
        for (const sample_request_t& r : requests_2d_)
            size = std::max(size, r.count);
        for (int j = 0; j < 4; ++j) {
            values_1d_.push_back(0.3f + 0.1f * static_cast<float>(j));
            values_2d_.push_back(sml::float2{{0.15f + 0.2f * static_cast<float>(j), 0.5f}});
        }
        // Both resizes must come before the records take data(), since growing a vector can move
        // its storage.
        values_1d_.resize(static_cast<std::size_t>(size), 0.5f);
        values_2d_.resize(static_cast<std::size_t>(size), sml::float2{{0.5f, 0.5f}});
        records_.assign(3, camera_sample_t());
        for (std::size_t i = 0; i < records_.size(); ++i) {
            records_[i].sample_index = static_cast<std::int32_t>(i);
            // Each request gets the same pointer, so two requests in one record read identical
            // numbers. The pointers hold until the next prepare_pass refills the vectors.
            records_[i].arrays_1d.assign(requests_1d_.size(), values_1d_.data());
            records_[i].arrays_2d.assign(requests_2d_.size(), values_2d_.data());
        }
    }
    // No sampler is handed out here. A test that needs one builds a drawing_sampler_t from the
    // recorded requests.
    sampler_t* take_sampler() override { return nullptr; }
    void return_sampler(sampler_t*) override {}
    std::int64_t total_samples() const override { return 0; }
    const std::vector<camera_sample_t>& pass_samples() const override { return records_; }
    sml::int2 resolution() const override { return sml::int2{{0, 0}}; }
    sml::int2 tile_size() const override { return sml::int2{{0, 0}}; }
    const std::vector<sample_request_t>& requests_1d() const override { return requests_1d_; }
    const std::vector<sample_request_t>& requests_2d() const override { return requests_2d_; }

private:
    std::vector<sample_request_t> requests_1d_, requests_2d_;
    std::vector<float> values_1d_;
    std::vector<sml::float2> values_2d_;
    std::vector<camera_sample_t> records_;
};

// A sampler for one thread whose current sample a test fills: film position, lens and second pairs, the
// wavelength set's colour matching (lane i: 1/p = 1, y = 1/N, so Y is the lanes' mean) and fresh uniform
// numbers in every requested array.
class drawing_sampler_t final : public sampler_t {
public:
    // The arrays are sized once, from the requests known at this moment, so the integrator's
    // requests must be made before this object is built. The buffers keep the order of the
    // requests, which keeps their indexes valid.
    drawing_sampler_t(const i_sampler_factory_t& requests, std::uint32_t seed) : random_(seed)
    {
        // A negative count becomes an empty array instead of turning into a huge unsigned size,
        // and it still takes up its index.
        for (const sample_request_t& r : requests.requests_1d())
            values_1d_.emplace_back(static_cast<std::size_t>(std::max(r.count, 0)));
        for (const sample_request_t& r : requests.requests_2d())
            values_2d_.emplace_back(static_cast<std::size_t>(std::max(r.count, 0)));
        // With these weights a spectrum of 2 in each lane gives Y = 2, so tests can compare
        // luminance with plain numbers.
        for (int i = 0; i < spectral_value_t::size; ++i) {
            sample.wavelengths.inv_pdf[i] = 1.0f;
            sample.wavelengths.cmf_weight[cie_row_y][i] = 1.0f / spectral_value_t::size;
            sample.wavelengths.basis[10][i] = 1.0f;
        }
        sample.sample_index = -1;
    }
    // There is no tile or sample loop to drive. The test calls draw for each sample, and these two
    // answer that nothing is left.
    bool next_tile() override { return false; }
    bool next_sample(float[2]) override { return false; }
    // Nothing goes to a film, because the render helper reads the film sample list itself.
    void add_sample(i_film_t&, film_sample_t* const*, render_context_t&) override {}

    // The next sample at the film position (x, y).
    void draw(float x, float y)
    {
        sample.film_x = x;
        sample.film_y = y;
        // All numbers come from one generator, so the order of these draws fixes the sequence. An
        // extra draw anywhere shifts every later value and with it the rendered estimates.
        sample.lens_u = uniform();
        sample.lens_v = uniform();
        sample.aux_u = uniform();
        sample.aux_v = uniform();
        sample.arrays_1d.clear();
        sample.arrays_2d.clear();
        // The buffers are refilled in place and only the lists of pointers are rebuilt. An array
        // from an earlier draw is therefore overwritten by the next one.
        for (auto& values : values_1d_) {
            for (float& v : values)
                v = uniform();
            sample.arrays_1d.push_back(values.data());
        }
        for (auto& values : values_2d_) {
            // Elements of a braced list are evaluated from left to right, so the first coordinate
            // takes the earlier number.
            for (sml::float2& v : values)
                v = sml::float2{{uniform(), uniform()}};
            sample.arrays_2d.push_back(values.data());
        }
    }
    // The upper bound is the largest float below 1, so a result rounded up to the bound still
    // stays under 1.
    float uniform() { return std::uniform_real_distribution<float>(0.0f, 0.99999994f)(random_); }

private:
    // The same seed gives the same sequence, which makes a failing render repeatable.
    std::mt19937 random_;
    std::vector<std::vector<float>> values_1d_;
    std::vector<std::vector<sml::float2>> values_2d_;
};

// An ideal diffuse reflector of the given albedo on the side of the geometric normal that wo lies on.
class lambert_bsdf_t final : public bsdf_t {
public:
    // Both bits are set together, and the mask tests below ask for both: a mask with diffuse but
    // without reflection selects nothing.
    explicit lambert_bsdf_t(float albedo) : albedo_(albedo) { flags = lobe_flags::reflection | lobe_flags::diffuse; }

    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float, std::uint32_t mask, std::uint32_t& flags_out,
                          label_t& label_out, float& pdf, render_context_t& context) const override
    {
        // The lobe's flags and label are reported even when the value is zero, so callers must
        // look at pdf to tell whether the pair of directions scatters.
        flags_out = flags;
        label_out = label;
        return eval_pdf(wo, wi, mask, pdf, context);
    }
    spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                              render_context_t&) const override
    {
        const float c = cosine(wo, wi);
        // The value already contains the cosine of wi. With albedo 0.5 and wi along the normal,
        // pdf is 1/pi = 0.318 and the value 0.159, so value over pdf is the albedo for each
        // direction that scatters.
        pdf = (mask & flags) == flags && c > 0.0f ? c / pi : 0.0f;
        return spectral_value_t(pdf * albedo_);
    }
    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const override
    {
        float pdf = 0.0f;
        const spectral_value_t value = eval_pdf(wo, wi, mask, pdf, context);
        // A pair that does not scatter adds no record and leaves both tail and total as they were.
        if (!(pdf > 0.0f))
            return;
        // The record lives in the context's pool and is gone at the pool's next reset, so the list
        // must not be kept beyond its sample.
        lobe_record_t* r = make_in_pool<lobe_record_t>(*context.memory_pool);
        *r = lobe_record_t{value, pdf, scale, flags, label, nullptr};
        *tail = r;
        // The tail now points at the new record's next field, so another scattering function can
        // append to the same list. The total grows by the scale and not by the value.
        tail = &r->next;
        total += scale;
    }
    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                  render_context_t& context) const override
    {
        // The reflectance is the same constant in both directions of travel, so the adjoint forms
        // can share the plain ones.
        return eval(wo, wi, u, mask, flags_out, label_out, pdf, context);
    }
    spectral_value_t eval_adjoint_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                      render_context_t& context) const override
    {
        return eval_pdf(wo, wi, mask, pdf, context);
    }
    spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& s, const sml::float2& u2, float u1,
                                  std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                  spectral_value_t& reverse_weight, float& reverse_pdf,
                                  render_context_t& context) const override
    {
        const spectral_value_t w = sample(wo, s, u2, u1, mask, flags_out, label_out, context);
        reverse_weight = w;
        // This is the density with which a path coming the other way would choose wo. With wo at
        // 60 degrees to the normal it is 0.5 / pi = 0.159. The reverse weight is again the albedo.
        reverse_pdf = std::fabs(dot3(wo, Ng)) / pi;
        return w;
    }
    // Cosine-weighted about the normal on wo's side: the weight is the albedo.
    spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& s, const sml::float2& u2, float, std::uint32_t mask,
                            std::uint32_t& flags_out, label_t& label_out, render_context_t&) const override
    {
        // The outputs are first set to describe failure, so the early return for a mask that does
        // not fit needs no clean-up: a pdf of 0 means no direction was chosen.
        s.pdf = 0.0f;
        flags_out = 0;
        label_out = label;
        if ((mask & flags) != flags)
            return spectral_value_t();
        // Turning the normal to wo's side makes the surface reflect on both faces. An exactly
        // grazing wo counts as being on the side of Ng.
        const vector4_t n = dot3(wo, Ng) >= 0.0f ? Ng : -Ng;
        // A uniform point on the unit disc is lifted to the hemisphere, which gives the cosine
        // density. For u2 = (0.25, 0), r is 0.5, z is 0.866 and the pdf 0.276.
        const float r = std::sqrt(u2[0]);
        const float phi = 2.0f * pi * u2[1];
        const float z = std::sqrt(std::max(0.0f, 1.0f - u2[0]));
        // The helper axis is chosen so that it is never close to parallel with n. Otherwise the
        // cross product could vanish and normalize would have no length to divide by.
        const vector4_t a = normalize(std::fabs(n.x) > 0.5f ? cross(vector4_t{0, 1, 0, 0}, n) : cross(vector4_t{1, 0, 0, 0}, n));
        const vector4_t b = cross(n, a);
        s.direction = normalize(a * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * z);
        s.pdf = z / pi;
        // With u2[0] = 1 the direction lies in the surface and has no density. The zero weight
        // goes back with pdf 0 and flags 0, like the failure above.
        if (!(s.pdf > 0.0f))
            return spectral_value_t();
        flags_out = flags;
        return spectral_value_t(albedo_);
    }
    spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& s, const sml::float2& u2, float u1,
                                          std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                          spectral_value_t& reverse_weight, float& reverse_pdf,
                                          render_context_t& context) const override
    {
        return sample_bidir(wo, s, u2, u1, mask, flags_out, label_out, reverse_weight, reverse_pdf, context);
    }
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& s, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override
    {
        return sample(wo, s, u2, u1, mask, flags_out, label_out, context);
    }
    // This uses the same test as eval_pdf, so a mask counted here is one that can also return a
    // value.
    std::int32_t matches(std::uint32_t mask) const override { return (flags & mask) == flags ? 1 : 0; }

    static constexpr float pi = 3.14159265f;

private:
    float cosine(const vector4_t& wo, const vector4_t& wi) const
    {
        // A positive product means that both directions lie on the same side, whichever face that
        // is. Transmission and exactly grazing directions give 0. The result is the cosine of wi
        // alone.
        const float side = dot3(wo, Ng) * dot3(wi, Ng);
        return side > 0.0f ? std::fabs(dot3(wi, Ng)) : 0.0f;
    }
    float albedo_;
};

// A material whose scattering is a Lambertian of the given albedo.
class lambert_material_t final : public i_material_t {
public:
    explicit lambert_material_t(float albedo) : albedo(albedo) {}
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    std::uint32_t material_flags() const override { return material_visible; }
    const material_settings_t* material_settings() const override { return &settings_; }
    // The parts a real material would be built from are all absent. Scattering comes from
    // create_bsdf alone, and the material neither emits nor encloses a medium.
    i_surface_scattering_t* scattering() const override { return nullptr; }
    i_surface_displacement_t* displacement() const override { return nullptr; }
    i_surface_area_emission_t* area_emission() const override { return nullptr; }
    i_surface_directional_emission_t* directional_emission() const override { return nullptr; }
    i_medium_t* medium() const override { return nullptr; }
    float emission_weight(const wavelength_quadrature_t&) const override { return 0.0f; }
    bsdf_t* create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const override
    {
        // The object lives in the sample's pool and takes its own copy of the albedo, so a change
        // to the public field affects only scattering functions made afterwards.
        lambert_bsdf_t* bsdf = make_in_pool<lambert_bsdf_t>(*context.memory_pool, albedo);
        // The Lambertian itself reads Ng only. The rest of the frame is copied for callers that
        // look at it.
        bsdf->Ng = hit.Ng;
        bsdf->Ns = hit.Ns;
        bsdf->S = hit.S;
        bsdf->T = hit.T;
        return bsdf;
    }
    float albedo;

private:
    material_settings_t settings_;
};

// The environment's light seen from its sphere: it sends radiance L inward, spread as a cosine about the
// inward normal when a light path starts there. `eval` leaves the cosine at the light out, as lights do.
class environment_bsdf_t final : public light_bsdf_t {
public:
    explicit environment_bsdf_t(const surface_hit_t& hit) : light_bsdf_t(hit, light_front_lobe, label_t()) {}
    spectral_value_t evaluate(const vector4_t&, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                              std::uint32_t& flags_out, label_t& label_out, float& pdf, render_context_t&) const override
    {
        flags_out = flags;
        label_out = label;
        // Ng points into the world here, so a direction leaving the sphere outwards has a negative
        // cosine and gets neither value nor density.
        const float c = dot3(wi, Ng);
        pdf = c > 0.0f && (mask & flags) == flags ? c / pi : 0.0f;
        // For a cosine of 0.5 the pdf is 0.159, the plain value 1 and the adjoint value 0.5. The
        // radiance is not included, because the instance returns it separately as the light
        // vertex's weight.
        return spectral_value_t(pdf > 0.0f ? (adjoint ? c : 1.0f) : 0.0f);
    }
    spectral_value_t sample_adjoint(const vector4_t&, bsdf_sample_t& s, const sml::float2& u2, float,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t&) const override
    {
        // The flags are reported whether or not the mask fits, so pdf 0 is what tells the caller
        // that no direction was drawn.
        s.pdf = 0.0f;
        flags_out = flags;
        label_out = label;
        if ((mask & flags) != flags)
            return spectral_value_t();
        // The same disc-to-hemisphere mapping as in the Lambertian, but about Ng without a flip,
        // since light starts inwards only.
        const float r = std::sqrt(u2[0]);
        const float phi = 2.0f * pi * u2[1];
        const float z = std::sqrt(std::max(0.0f, 1.0f - u2[0]));
        const vector4_t a = normalize(std::fabs(Ng.x) > 0.5f ? cross(vector4_t{0, 1, 0, 0}, Ng) : cross(vector4_t{1, 0, 0, 0}, Ng));
        const vector4_t b = cross(Ng, a);
        s.direction = normalize(a * (r * std::cos(phi)) + b * (r * std::sin(phi)) + Ng * z);
        s.pdf = z / pi;
        // The adjoint value c over the density c / pi leaves pi, so the weight is the same for
        // every direction that is drawn.
        return s.pdf > 0.0f ? spectral_value_t(pi) : spectral_value_t();
    }
    std::int32_t matches(std::uint32_t mask) const override { return (mask & flags) == flags ? 1 : 0; }

    static constexpr float pi = 3.14159265f;
};

// The radius of the environment's sphere about the origin: where eye rays that leave end and light paths start.
constexpr float environment_radius = 100.0f;

// Where a ray from inside the environment's sphere leaves it: the hit on the sphere, facing inward.
inline void leave_environment(const vector4_t& origin, const vector4_t& direction, surface_hit_t& hit)
{
    // This solves |origin + t direction| = radius for a unit direction and takes the larger root.
    // From (0, 0, -3) along +z, b is -3 and c is -9991, so t = 3 + 100 = 103 and P lands at z =
    // 100.
    const float b = dot3(origin, direction);
    const float c = dot3(origin, origin) - environment_radius * environment_radius;
    // Inside the sphere c is negative, so the root exceeds |b| and t is positive. The clamp keeps
    // a slightly negative value from giving NaN.
    hit.t = -b + std::sqrt(std::max(0.0f, b * b - c));
    hit.P = origin + direction * hit.t;
    // The sphere is centred on the origin, so the inward normal is the reversed position. The
    // light's cosines rely on that sign.
    hit.Ng = hit.Ns = normalize(-hit.P);
    set_frame_from_normal(hit, hit.Ng);
}

// A placed thing of the world: the sphere (not emitting) or the environment (emitting radiance L in
// every direction from a sphere of radius environment_radius, sampled uniformly over the sphere of
// directions for next-event estimation and uniformly over its area for light paths).
class world_instance_t final : public i_instance_t, public i_environment_emission_t {
public:
    explicit world_instance_t(bool environment, float radiance = 0.0f)
        : environment_(environment), radiance_(radiance)
    {
        record.owner = nullptr;
        // An environment with radiance 0 keeps its environment flag but is not marked as emissive,
        // in agreement with is_emissive.
        record.flags = environment ? shading_record_t::environment_flag | (radiance > 0.0f ? shading_record_t::emissive_flag : 0u)
                                   : 0u;
        elements_.push_back(light_element_t{{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 1.0f, radiance});
    }
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        // Each face is cast to its own base before it becomes a void pointer, because with two
        // base classes their addresses can differ. The emission faces are offered by the
        // environment only, so the sphere never passes for a light.
        void* found = nullptr;
        if (iid == i_instance_t::iid)
            found = static_cast<i_instance_t*>(this);
        else if (environment_ && iid == i_emission_t::iid)
            found = static_cast<i_emission_t*>(this);
        else if (environment_ && iid == i_environment_emission_t::iid)
            found = static_cast<i_environment_emission_t*>(this);
        *static_cast<void**>(out) = found;
        return found != nullptr;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    bool is_point() const override { return false; }
    bool is_emissive() const override { return environment_ && radiance_ > 0.0f; }
    bool is_environment() const override { return environment_; }
    std::uint32_t flags() const override { return record.flags; }
    const affine_matrix_t* transform() const override { return &identity_affine_matrix; }
    // Nothing is left to fill in, since the world's intersect already writes the complete hit.
    void fill_hit(const ray_t&, surface_hit_t&, const render_context_t&) const override {}
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return false; }

    const std::vector<light_element_t>& light_elements() const override { return elements_; }
    void emission_at_hit(const surface_hit_t&, const surface_hit_t&, float, float& weight_sum,
                         emission_record_t**& tail, render_context_t& context) const override
    {
        *tail = nullptr;
        // Radiance is the same in every direction, so the hits are not read. For radiance 1 the
        // selection weight is 4 pi = 12.57. The density 1 / (4 pi) must equal the one
        // sample_toward reports, or weights that combine both ways of reaching the light would not
        // add up to one.
        emission_record_t* r = make_in_pool<emission_record_t>(*context.memory_pool);
        *r = emission_record_t{spectral_value_t(radiance_), radiance_ * 4.0f * lambert_bsdf_t::pi,
                               1.0f / (4.0f * lambert_bsdf_t::pi), lobe_flags::diffuse, label_t(), nullptr};
        weight_sum += r->weight;
        *tail = r;
        tail = &r->next;
    }
    light_sample_t* prepare_light_sample(const float uv[2], float, std::int32_t, render_context_t& context) const override
    {
        // The direction is chosen before any receiver is known and is kept in the pool, so one
        // prepared sample can be used for several receivers until the pool is reset.
        auto* s = make_in_pool<direction_sample_t>(*context.memory_pool);
        s->direction = uniform_direction(uv[0], uv[1]);
        return s;
    }
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t& receiver, surface_hit_t& light_hit,
                                    light_ray_t& ray, std::uint32_t& lobe_flags_out, label_t& label, float& emission_density,
                                    float& distance, const light_sample_t* sample, render_context_t&) const override
    {
        // The cast is not checked, so the sample must be one that prepare_light_sample of this
        // class made, and not null.
        const auto* s = static_cast<const direction_sample_t*>(sample);
        ray.direction = s->direction;
        ray.density = 1.0f / (4.0f * lambert_bsdf_t::pi);
        // The light point depends on the receiver: it is where the stored direction, followed from
        // receiver.P, meets the environment's sphere.
        fill_light_hit(receiver.P, s->direction, light_hit);
        lobe_flags_out = light_front_lobe;
        label = label_t();
        // This is the density with which a light path starting at that point would leave towards
        // the receiver, the same c / pi that environment_bsdf_t reports. The minus sign turns the
        // ray round so that it points away from the light.
        emission_density = std::max(0.0f, -dot3(light_hit.Ng, ray.direction)) / lambert_bsdf_t::pi;
        distance = light_hit.t;
        // The weight is radiance over density, 12.57 for radiance 1. It holds neither the
        // receiver's cosine nor visibility, which remain for the caller to apply.
        return out = spectral_value_t(radiance_ / ray.density);
    }
    float emission_position_pdf(const surface_hit_t&, render_context_t&) const override { return area_density(); }
    // the uniform direction of sample_toward in area measure
    float direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                              render_context_t&) const override
    {
        // The density per solid angle becomes one per area by multiplying with the light's cosine
        // over the squared distance. From the origin that is 1 / (4 pi 10000) = 7.96e-6, which
        // equals area_density there. Coinciding points give 0 instead of a division by zero.
        const vector4_t d = light_hit.P - receiver.P;
        const float d2 = dot3(d, d);
        return d2 > 0.0f ? std::fabs(dot3(light_hit.Ng, d)) / std::sqrt(d2) / (4.0f * lambert_bsdf_t::pi * d2) : 0.0f;
    }
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit, bsdf_t*& bsdf,
                                        float& density, render_context_t& context) const override
    {
        // This serves a light point that is already known, so the radiance is returned undivided
        // next to its density, whereas sample_emission returns it divided.
        bsdf = make_in_pool<environment_bsdf_t>(*context.memory_pool, light_hit);
        density = area_density();
        return out = spectral_value_t(radiance_);
    }
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t& light_hit, bsdf_t*& bsdf, float& density,
                                      const float* uv, std::int32_t, render_context_t& context) const override
    {
        // A uniform direction from the centre gives a uniform point on the sphere, which is what
        // makes area_density the right density.
        const vector4_t w = uniform_direction(uv[0], uv[1]);
        fill_light_hit(vector4_t{0, 0, 0, 1}, w, light_hit);
        bsdf = make_in_pool<environment_bsdf_t>(*context.memory_pool, light_hit);
        density = area_density();
        // For radiance 1 this is about 125664, the sphere's area. Multiplied by the pi that
        // environment_bsdf_t returns when sampled, it gives the whole emitted power.
        return out = spectral_value_t(radiance_ / density);
    }

    // Hits store the address of this record, so the instance must outlive them. The world adds the
    // face groups after construction.
    shading_record_t record;

private:
    struct direction_sample_t : light_sample_t {
        // The vector keeps its 16-byte alignment inside the pool-made struct.
        alignas(16) vector4_t direction;
    };
    static vector4_t uniform_direction(float u0, float u1)
    {
        // Equal steps in z cover equal areas of a sphere, so a uniform z with a uniform angle is
        // uniform over directions. For (0.5, 0) z is 0, r is 1 and the result is the +x axis. The
        // last component stays 0, which marks a direction and not a point.
        const float z = 1.0f - 2.0f * u0;
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float phi = 2.0f * lambert_bsdf_t::pi * u1;
        return vector4_t{r * std::cos(phi), r * std::sin(phi), z, 0.0f};
    }
    static float area_density()
    {
        return 1.0f / (4.0f * lambert_bsdf_t::pi * environment_radius * environment_radius);
    }
    void fill_light_hit(const vector4_t& origin, const vector4_t& direction, surface_hit_t& hit) const
    {
        // The reset has to come first, because it would otherwise wipe the position and normal
        // that leave_environment writes.
        reset_hit(hit);
        leave_environment(origin, direction, hit);
        // Coordinates out here are as large as the radius, so offsets against rounding error are
        // scaled by it.
        hit.epsilon_scale = environment_radius;
        hit.face_group = 0;
        hit.shading = &record;
        // The hit holds a pointer to a non-const instance while this method is const, hence the
        // cast.
        hit.instance = const_cast<world_instance_t*>(this);
    }
    bool environment_;
    float radiance_;
    std::vector<light_element_t> elements_;
};

// A unit sphere at the origin with the given material, and the environment as the last instance.
class sphere_world_t final : public i_scene_t {
public:
    sphere_world_t(i_material_t* material, float environment_radiance)
        : sphere_(false), environment_(true, environment_radiance)
    {
        // Hits on either instance carry face group 0, so each record needs at least that one
        // entry. The environment's is left at its defaults.
        face_group_t group;
        group.material = material;
        sphere_.record.face_groups.push_back(group);
        environment_.record.face_groups.push_back(face_group_t{});
        // The order must match the ids that intersect writes, 0 for the sphere and 1 for the
        // environment. The list points at this object's own members, so a world has to stay where
        // it was built and is not to be copied.
        instances_ = {&sphere_, &environment_};
    }
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    // Both this list and emitters() stay empty. The only light is reached through environment().
    const std::vector<i_surface_instance_t*>& surface_instances() const override { return surfaces_; }
    const instance_list_t& instances() const override { return instances_; }
    const emitter_list_t& emitters() const override { return emitters_; }
    i_environment_emission_t* environment() const override { return const_cast<world_instance_t*>(&environment_); }
    // The bounds cover the sphere alone and leave out the environment's distant shell. The
    // bounding sphere encloses this box, hence its radius of sqrt(3) instead of 1.
    bounding_box_t bounds() const override { return bounding_box_t{{-1, -1, -1, 0}, {1, 1, 1, 0}}; }
    bounding_sphere_t bounding_sphere() const override { return bounding_sphere_t{{0, 0, 0, 0}, 1.7320508f}; }
    float total_area() const override { return 4.0f * lambert_bsdf_t::pi; }
    std::int32_t max_material_count_0() const override { return 1; }
    std::int32_t max_material_count_1() const override { return 1; }
    std::int32_t max_material_count_2() const override { return 1; }
    void intersect(const ray_t& ray, surface_hit_t& hit, const render_context_t&) const override
    {
        // Clearing first matters because hit objects are reused, and fields that are not set below
        // must not keep values from an earlier ray.
        reset_hit(hit);
        const float t = sphere_distance(ray);
        // Infinity stands for a miss. The sphere is tried first because it lies inside the
        // environment and hides it.
        if (t < INFINITY) {
            hit.instance_id = 0;
            hit.primitive_id = 0;
            hit.t = t;
            hit.P = ray.origin + ray.direction * t;
            // On a unit sphere about the origin the position is itself the normal. It points
            // outwards even for a ray that hits from the inside.
            hit.Ng = hit.Ns = normalize(hit.P);
            set_frame_from_normal(hit, hit.Ng);
            // From (0, 0, -3) along +z, t is 2 and P is (0, 0, -1), so the scale is 2. The larger
            // of coordinate and distance is taken because rounding error in P grows with both.
            hit.epsilon_scale = std::max(max_abs3(hit.P), t);
            hit.face_group = 0;
            hit.shading = &sphere_.record;
            hit.instance = const_cast<world_instance_t*>(&sphere_);
            return;
        }
        // A ray that misses the sphere ends on the environment whatever its t_far is, so this
        // method reports an instance for every ray.
        hit.instance_id = 1;
        hit.primitive_id = 0;
        leave_environment(ray.origin, ray.direction, hit);
        hit.face_group = 0;
        hit.shading = &environment_.record;
        hit.instance = const_cast<world_instance_t*>(&environment_);
    }
    void intersect_ids(const ray_t& ray, surface_hit_t& hit) const override
    {
        reset_hit_ids(hit);
        const float t = sphere_distance(ray);
        // Unlike intersect, a miss here leaves the ids as the reset set them, and the environment
        // is not reported.
        if (t < INFINITY) {
            hit.instance_id = 0;
            hit.primitive_id = 0;
            hit.t = t;
        }
    }
    // Only a crossing within the ray's interval blocks it. The environment never does, so a shadow
    // ray towards it needs no shortened t_far.
    bool occluded(const ray_t& ray) const override { return sphere_distance(ray) < INFINITY; }
    void intersect_environment(const ray_t&, surface_hit_t&, const render_context_t&) const override {}
    i_medium_t* medium() const override { return nullptr; }
    // The medium inside the sphere, which paths enter and leave by transmission through its surface.
    void set_sphere_medium(i_medium_t* medium) { sphere_.record.face_groups[0].medium = medium; }
    // The instance listed for the sphere in `instances`, where factories read the scene's media from;
    // hits still carry the sphere's own record.
    void list_sphere_as(i_instance_t* instance) { instances_[0] = instance; }

private:
    // The nearest crossing of the unit sphere within the ray's interval; infinity for none.
    static float sphere_distance(const ray_t& ray)
    {
        const vector4_t& o = ray.origin;
        const vector4_t& d = ray.direction;
        // Keeping a in the formula lets the direction have any length other than zero, and t is
        // then measured in units of that length.
        const float a = dot3(d, d), b = dot3(o, d), c = dot3(o, o) - 1.0f;
        const float disc = b * b - a * c;
        if (disc < 0.0f)
            return INFINITY;
        const float root = std::sqrt(disc);
        // The nearer root is tried first. From (0, 0, -3) along +z the roots are 2 and 4, and 2 is
        // returned. A ray that starts inside, or whose t_near lies beyond the first root, gets the
        // second.
        for (float t : {(-b - root) / a, (-b + root) / a})
            if (t >= ray.t_near && t <= ray.t_far)
                return t;
        return INFINITY;
    }

    // The instance list points to this member and the next, and hits carry the addresses of their
    // records.
    world_instance_t sphere_;
    world_instance_t environment_;
    instance_list_t instances_;
    std::vector<i_surface_instance_t*> surfaces_;
    emitter_list_t emitters_;
};

// A singular camera scattering function: the direction through the film position of a pinhole at the
// origin of its vertex, looking down +z with a 90 degree field of view.
class pinhole_bsdf_t final : public bsdf_t {
public:
    // The singular flag goes with the evaluations below returning zero: a pinhole sends each film
    // position in one exact direction, which a given pair of directions cannot be expected to
    // match.
    pinhole_bsdf_t() { flags = lobe_flags::reflection | lobe_flags::singular; }
    spectral_value_t eval(const vector4_t&, const vector4_t&, float, std::uint32_t, std::uint32_t& f, label_t& l,
                          float& pdf, render_context_t&) const override
    {
        f = 0;
        l = label_t();
        pdf = 0.0f;
        return spectral_value_t();
    }
    spectral_value_t eval_pdf(const vector4_t&, const vector4_t&, std::uint32_t, float& pdf, render_context_t&) const override
    {
        pdf = 0.0f;
        return spectral_value_t();
    }
    // No record is appended and the total is not touched, as befits a lobe with zero density for
    // any given pair.
    void eval_lobes(const vector4_t&, const vector4_t&, std::uint32_t, float, float&, lobe_record_t**&,
                    render_context_t&) const override
    {
    }
    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                  std::uint32_t& f, label_t& l, float& pdf, render_context_t& c) const override
    {
        return eval(wo, wi, u, mask, f, l, pdf, c);
    }
    spectral_value_t eval_adjoint_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                      render_context_t& c) const override
    {
        return eval_pdf(wo, wi, mask, pdf, c);
    }
    spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& s, const sml::float2& u2, float u1,
                                  std::uint32_t mask, std::uint32_t& f, label_t& l, spectral_value_t& rw, float& rp,
                                  render_context_t& c) const override
    {
        // The reverse weight and density are zero because this function cannot be sampled in the
        // other direction.
        rw = spectral_value_t();
        rp = 0.0f;
        return sample(wo, s, u2, u1, mask, f, l, c);
    }
    // `u2` is the film position in [0, 1)^2.
    spectral_value_t sample(const vector4_t&, bsdf_sample_t& s, const sml::float2& u2, float, std::uint32_t,
                            std::uint32_t& f, label_t& l, render_context_t&) const override
    {
        // The film centre (0.5, 0.5) gives (0, 0, 1) and the corner (0, 0) gives (-1, 1, 1) before
        // normalizing. Film y grows downwards, so it is flipped. The camera's generate_ray uses
        // the same formula, and the two must change together.
        s.direction = normalize(vector4_t{2.0f * u2[0] - 1.0f, 1.0f - 2.0f * u2[1], 1.0f, 0.0f});
        // The direction is a discrete choice, so density and weight are both 1 and the throughput
        // stays as it was.
        s.pdf = 1.0f;
        f = flags;
        l = label_t();
        return spectral_value_t(1.0f);
    }
    spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& s, const sml::float2& u2, float u1,
                                          std::uint32_t mask, std::uint32_t& f, label_t& l, spectral_value_t& rw,
                                          float& rp, render_context_t& c) const override
    {
        return sample_bidir(wo, s, u2, u1, mask, f, l, rw, rp, c);
    }
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& s, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& f, label_t& l, render_context_t& c) const override
    {
        return sample(wo, s, u2, u1, mask, f, l, c);
    }
    std::int32_t matches(std::uint32_t mask) const override { return (flags & mask) == flags ? 1 : 0; }
};

// A pinhole at `position` looking down +z; the film sample comes first. A camera weight of 0 can be asked for.
class pinhole_camera_t final : public i_camera_instance_t {
public:
    // The record marks the camera vertex as a point without surface area. Each path's first vertex
    // refers to it.
    explicit pinhole_camera_t(const vector4_t& position) : position_(position) { record_.flags = shading_record_t::point_flag; }
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    bool film_sample_first() const override { return false; }
    spectral_value_t& start_path(spectral_value_t& weight, surface_hit_t& vertex, float& density, bsdf_t*& bsdf,
                                 const camera_samples_t&, float, render_context_t& context) const override
    {
        reset_hit(vertex);
        vertex.P = position_;
        vertex.Ng = vertex.Ns = vector4_t{0, 0, 1, 0};
        set_frame_from_normal(vertex, vertex.Ng);
        vertex.epsilon_scale = max_abs3(position_);
        vertex.shading = &record_;
        // A blind camera reports density 0 while the weight below stays 1, so a test can see how
        // an integrator treats a camera vertex without density.
        density = blind ? 0.0f : 1.0f;
        // The scattering function belongs to the sample's pool and is made anew for each path.
        bsdf = make_in_pool<pinhole_bsdf_t>(*context.memory_pool);
        bsdf->Ng = bsdf->Ns = vector4_t{0, 0, 1, 0};
        return weight = spectral_value_t(1.0f);
    }
    // No point can be projected back onto the film, so contributions that would need a raster
    // position have none here.
    bool raster_position(const surface_hit_t&, const vector4_t&, sml::float2&) const override { return false; }
    bounding_sphere_t& enlarge_bounding_sphere(bounding_sphere_t& out, const bounding_sphere_t& in) const override
    {
        return out = in;
    }
    // `raster` is the film position in [0, 1)^2, as the pinhole scattering function takes it.
    void generate_ray(const sml::float2& raster, const sml::float2&, ray_t* out) const override
    {
        // A null output is accepted and ignored. The arithmetic repeats pinhole_bsdf_t::sample, so
        // both ways of starting an eye path agree on the direction.
        if (out)
            *out = make_ray(position_, normalize(vector4_t{2.0f * raster[0] - 1.0f, 1.0f - 2.0f * raster[1], 1.0f, 0.0f}));
    }
    void generate_ray_to_point(const vector4_t&, const sml::float2&, ray_t*) const override {}
    std::int32_t reserved_true() const override { return 1; }
    std::int32_t reserved_false() const override { return 0; }
    std::int32_t instance_kind() const override { return static_cast<std::int32_t>(camera_vertex_kind); }
    void reserved_hook() override {}

    // Set this before rendering, since start_path reads it for each path.
    bool blind = false;

private:
    vector4_t position_;
    // Vertices keep a pointer to this record, so the camera must outlive the paths it starts.
    shading_record_t record_;
};

// One pixel's estimate: the mean of its samples' luminance in output `output` and that mean's standard error.
struct pixel_estimate_t {
    double mean = 0.0;
    double error = 0.0;
    // This counts every film sample that the integrator lists for the pixel, whichever output it
    // belongs to, so it can differ from the number of samples traced.
    std::int32_t film_samples = 0;
};

// Renders `width` x `width` pixels of `world` with a factory made and prepared here (rule sets `rules`),
// `samples` per pixel, from a pinhole at `camera_position`; the estimates of output `output`, row after row.
struct world_render_t {
    std::vector<lpe_rule_set_t> rules{{"C<.>*L"}};
    std::int32_t output = 0;
    vector4_t camera_position{0.0f, 0.0f, -3.0f, 1.0f};
    bool blind_camera = false;
    // false leaves the medium stack to the integrator between samples, as the render loop does
    bool reset_medium_stack = true;
    i_2d_spectrum_t* background = nullptr;
    // Filled by run from the integrator instance just before that is deleted, and overwritten by
    // the next run.
    std::int64_t dropped = 0;

    std::vector<pixel_estimate_t> run(const iface::iptr<i_integrator_factory_t>& factory, i_scene_t& world,
                                      int width, int samples)
    {
        // The light sampler, the sample factory and the camera are locals whose addresses are
        // passed on, so the factory has to be prepared again before it is used after run returns.
        const emission_sampler_t lights(world);
        recording_sampler_factory_t samplers;
        factory->prepare(sml::int2{{width, width}}, rules, &samplers, nullptr, &world, background, nullptr, &lights);
        // The order matters: the factory is prepared, then asks for its arrays, and only then does
        // prepare_pass build records with one pointer for each request.
        factory->request_sample_arrays();
        samplers.prepare_pass(0, 1.0f);
        factory->begin_pass(0);
        i_integrator_instance_t* instance = factory->create_instance();

        // Built after the requests are recorded, because the constructor sizes its arrays from
        // them. The fixed seed makes two runs with equal settings draw the same numbers.
        drawing_sampler_t sampler(samplers, 1234);
        pinhole_camera_t camera(camera_position);
        camera.blind = blind_camera;
        memory_pool_t pool;
        render_context_t context(0, &world, nullptr, &pool, &camera, &sampler);
        std::vector<pixel_estimate_t> pixels(static_cast<std::size_t>(width * width));
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < width; ++x) {
                double sum = 0.0, sum2 = 0.0;
                pixel_estimate_t& pixel = pixels[static_cast<std::size_t>(y * width + x)];
                for (int s = 0; s < samples; ++s) {
                    // This frees everything the previous sample put in the pool, so that sample's
                    // film list must have been read by now. It has been, at the end of the loop
                    // body.
                    pool.reset();
                    sampler.draw(static_cast<float>(x) + sampler.uniform(), static_cast<float>(y) + sampler.uniform());
                    // The context is shared by all samples, so the lane weights are restored in
                    // case the last path changed them.
                    context.lane_weight = spectral_value_t(1.0f);
                    context.pixel_sample = &sampler.sample;
                    // When this is skipped, each sample starts with the medium stack the previous
                    // one left behind, so an integrator that does not restore it shows up in the
                    // estimates.
                    if (reset_medium_stack)
                        medium_stack_reset(context.medium_stack, 0, -1, nullptr, world.medium());
                    film_sample_list_t list;
                    instance->trace_sample(list, context);
                    double value = 0.0;
                    // One traced sample may list several film samples, each with several
                    // contributions. Those for the chosen output are added into one value, so the
                    // error estimate treats the whole path as a single draw.
                    for (const film_sample_t* f = list.head; f; f = f->next) {
                        ++pixel.film_samples;
                        for (std::int32_t k = 0; k < f->contribution_count; ++k) {
                            // Every contribution is checked, including those for other outputs.
                            // The failure is recorded and the render continues.
                            EXPECT_TRUE(std::isfinite(f->contributions[k].y));
                            if (f->contributions[k].output == output)
                                value += f->contributions[k].y;
                        }
                    }
                    sum += value;
                    sum2 += value * value;
                }
                pixel.mean = sum / samples;
                // The variance is the mean square minus the squared mean, and dividing by the
                // count gives that of the mean. Samples 0 and 2 give mean 1, variance 1 and error
                // sqrt(1/2) = 0.707. The clamp stops rounding from producing a negative root for
                // constant pixels. At least one sample is needed.
                pixel.error = std::sqrt(std::max(0.0, sum2 / samples - pixel.mean * pixel.mean) / samples);
            }
        // The cast assumes that the factory's instances derive from integrator_instance_base_t.
        // The counter must be read before the factory deletes the instance.
        dropped = static_cast<integrator_instance_base_t*>(instance)->dropped_values;
        factory->delete_instance(instance);
        return pixels;
    }
};

} // namespace quorvel::integrator_testing
