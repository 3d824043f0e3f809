// Stand-ins for what a sampler hands its samples to, shared by the samplers' tests and benchmarks: a film
// that records (or passes on) what it is given, camera paths to give it, and a worker's render context.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/cameras/film.h"
#include "core/framework/wavelengths.h"

namespace quorvel::testing {

// One `add_samples` call as the film saw it.
struct film_call_t {
    std::uint64_t thread_index;
    float weight_scale;
    std::vector<film_sample_t> records;
    std::vector<std::vector<film_contribution_t>> contributions;
};

// A film that only records; it is not reference counted (it lives on the test's stack).
class recording_film_t final : public i_film_t {
public:
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    void init(const sml::int2&, const sml::int2&, std::uint64_t, const std::vector<i_filter_t*>&,
              const std::vector<film_layer_t>&) override
    {
    }
    void begin_pass(std::int32_t) override {}
    void splat(std::int32_t, float, const std::atomic<std::int64_t>*) override {}
    bool finish_splat(const std::atomic<std::int64_t>*) override { return true; }
    void lock() override {}
    void read_rgba(std::int32_t, bool, std::int32_t, bool, const sml::int2&, const sml::int2&, std::int32_t,
                   float*) const override
    {
    }
    void read_rgb(std::int32_t, bool, const sml::int2&, const sml::int2&, std::int32_t, float*) const override {}
    void read_gray(std::int32_t, bool, const sml::int2&, const sml::int2&, std::int32_t, float*) const override {}
    void unlock() override {}
    sml::int2 resolution() const override { return sml::int2{{0, 0}}; }

    void add_samples(std::uint64_t thread_index, film_sample_t* const* samples, void*, float weight_scale) override
    {
        if (on_sample) {
            for (const film_sample_t* s = *samples; s; s = s->next)
                on_sample(*s, weight_scale);
            return;
        }
        film_call_t call{thread_index, weight_scale, {}, {}};
        for (const film_sample_t* s = *samples; s; s = s->next) {
            call.records.push_back(*s);
            call.contributions.emplace_back(s->contributions, s->contributions + s->contribution_count);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        calls.push_back(std::move(call));
    }

    std::vector<film_call_t> calls;
    // when set, each record is handed to it (with the call's weight scale) instead of being kept
    std::function<void(const film_sample_t&, float)> on_sample;

private:
    std::mutex mutex_;
};

// A camera path's film samples: records linked in order, each with its contributions.
class camera_path_t {
public:
    // One record at (x, y) whose contributions all carry luminance Y = y_value / count.
    camera_path_t(float x, float y, float y_value, std::int32_t contribution_count = 1)
        : contributions_(static_cast<std::size_t>(contribution_count))
    {
        trace(x, y, y_value);
    }
    // The same path traced again at (x, y) with luminance y_value: nothing is allocated.
    void trace(float x, float y, float y_value)
    {
        const auto count = static_cast<std::int32_t>(contributions_.size());
        for (std::int32_t i = 0; i < count; ++i)
            contributions_[static_cast<std::size_t>(i)] =
                film_contribution_t{0.5f * i, y_value / static_cast<float>(count), 2.0f * i, i};
        record_ = film_sample_t{x, y, 0.0f, 1.0f, 0, count, contributions_.data(), nullptr};
        head_ = &record_;
    }
    camera_path_t(const camera_path_t&) = delete;
    camera_path_t& operator=(const camera_path_t&) = delete;

    film_sample_t* const* list() { return &head_; }
    const std::vector<film_contribution_t>& contributions() const { return contributions_; }

private:
    std::vector<film_contribution_t> contributions_;
    film_sample_t record_;
    film_sample_t* head_;
};

// A render context for worker `thread_index` (nothing else of it is read by the samplers).
struct worker_context_t {
    explicit worker_context_t(std::uint64_t thread_index)
        : context(thread_index, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
    }
    render_context_t context;
};

} // namespace quorvel::testing
