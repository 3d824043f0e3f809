// Test helpers for the image film: a film, sample lists that own their records, whole-image reads, and a
// filter of the tests' own that counts its span computations.
#pragma once

#include <atomic>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/film_node.h"
#include "core/cameras/filter_testing.h"

namespace quorvel::testing {

inline iface::iptr<i_film_t> make_film()
{
    iface::iptr<i_film_t> film;
    EXPECT_TRUE(image_film_t::create(nullptr, iids::i_film_t, film.slot()));
    return film;
}

inline image_film_imp_t& film_imp(const iface::iptr<i_film_t>& film) { return static_cast<image_film_imp_t&>(*film); }

inline const film_layer_t eye_layer{"eye", film_layer_weight_normalised};
inline const film_layer_t light_layer{"light", 0};

// Samples with their contributions, linked when handed to the film.
class sample_list_t {
public:
    void add(float x, float y, float weight, std::int32_t layer, std::vector<film_contribution_t> contributions)
    {
        film_sample_t s{};
        s.raster_x = x;
        s.raster_y = y;
        s.integrator_value = 1.0f;
        s.weight = weight;
        s.layer = layer;
        s.contribution_count = static_cast<std::int32_t>(contributions.size());
        samples_.push_back(s);
        contributions_.push_back(std::move(contributions));
    }
    // One contribution of (x, y, z) to `output`.
    void add(float x, float y, float weight, std::int32_t layer, std::int32_t output, float cx, float cy, float cz)
    {
        add(x, y, weight, layer, {film_contribution_t{cx, cy, cz, output}});
    }

    film_sample_t* link()
    {
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            samples_[i].contributions = contributions_[i].data();
            samples_[i].next = i + 1 < samples_.size() ? &samples_[i + 1] : nullptr;
        }
        head_ = samples_.empty() ? nullptr : &samples_[0];
        return head_;
    }

    // Hands the whole list to the film in one call.
    void add_to(const iface::iptr<i_film_t>& film, std::uint64_t thread, float weight_scale = 1.0f)
    {
        link();
        film->add_samples(thread, &head_, nullptr, weight_scale);
    }

    std::size_t size() const { return samples_.size(); }
    const film_sample_t& operator[](std::size_t i) const { return samples_[i]; }
    const std::vector<film_contribution_t>& contributions(std::size_t i) const { return contributions_[i]; }

private:
    std::vector<film_sample_t> samples_;
    std::vector<std::vector<film_contribution_t>> contributions_;
    film_sample_t* head_ = nullptr;
};

// The whole image of an output, one float per pixel.
inline std::vector<float> read_gray_image(const iface::iptr<i_film_t>& film, std::int32_t output, bool invert = false)
{
    const sml::int2 size = film->resolution();
    std::vector<float> image(std::size_t(size[0]) * std::size_t(size[1]));
    if (!image.empty())
        film->read_gray(output, invert, {{0, 0}}, {{size[0] - 1, size[1] - 1}}, size[0] * 4, image.data());
    return image;
}

// A box-like filter of the tests' own class that counts its span computations.
class counting_filter_t final : public filter_imp_t {
public:
    explicit counting_filter_t(float size) { set_extent({{size, size}}); }

    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        if (iid != iface::i_unknown_t::iid && iid != i_filter_t::iid)
            return false;
        *static_cast<i_filter_t**>(out) = this;
        add_ref();
        return true;
    }
    // owned by the test: no counting of references
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }

    void span_weights(const sml::int2& lo, const sml::int2& hi, const sml::float2&, float* scratch, float** x_weights,
                      float** y_weights) const override
    {
        ++calls;
        float* out = scratch;
        *x_weights = out;
        for (std::int64_t i = 0; i < span_length(lo[0], hi[0]); ++i)
            *out++ = inverse_width_;
        *y_weights = out;
        for (std::int64_t i = 0; i < span_length(lo[1], hi[1]); ++i)
            *out++ = inverse_height_;
    }
    float weight(const sml::float2&) const override { return inverse_width_ * inverse_height_; }
    bool less(const i_filter_t* other) const override
    {
        const auto* counting = dynamic_cast<const counting_filter_t*>(other);
        return counting ? extent_less(*counting) : address_less(other);
    }

    mutable std::atomic<int> calls{0};
};

} // namespace quorvel::testing
