// A function of one variable given by samples at non-decreasing positions, read by linear interpolation
// (the end intervals extend linearly beyond the first and last positions).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace quorvel {

template <typename Position, typename Value>
class sparse_sample_data_1d {
public:
    sparse_sample_data_1d() = default;
    sparse_sample_data_1d(const sparse_sample_data_1d&) = delete;
    sparse_sample_data_1d& operator=(const sparse_sample_data_1d&) = delete;

    // count >= 2; both arrays are copied into 64-byte aligned storage.
    void set_samples(int count, const Position* positions, const Value* values)
    {
        if (count < 2)
            throw std::invalid_argument("sparse_sample_data_1d: at least two samples are needed");
        positions_ = allocate<Position>(count);
        values_ = allocate<Value>(count);
        std::copy(positions, positions + count, positions_.get());
        std::copy(values, values + count, values_.get());
        count_ = count;
        first_position_ = positions_[0];
        last_position_ = positions_[count - 1];
        span_ = last_position_ - first_position_;
        inverse_span_ = Position(1) / span_;
    }

    Value evaluate(Position t) const
    {
        const Position* found = std::lower_bound(positions_.get(), positions_.get() + count_, t);
        int c = int(found - positions_.get()) - 1;
        c = std::min(std::max(c, 0), count_ - 2);
        const Position width = positions_[c + 1] - positions_[c];
        // a zero-width interval (repeated positions) has no slope: its left value holds
        if (width == Position(0))
            return values_[c];
        return values_[c] + (t - positions_[c]) / width * (values_[c + 1] - values_[c]);
    }

    int count() const { return count_; }

private:
    struct aligned_free {
        void operator()(void* p) const { std::free(p); }
    };
    template <typename T>
    using aligned_array = std::unique_ptr<T[], aligned_free>;

    template <typename T>
    static aligned_array<T> allocate(int count)
    {
        const std::size_t bytes = (std::size_t(count) * sizeof(T) + 63) / 64 * 64;
        void* memory = std::aligned_alloc(64, bytes);
        if (!memory)
            throw std::runtime_error("memory allocation failed");
        return aligned_array<T>(static_cast<T*>(memory));
    }

    aligned_array<Position> positions_;
    aligned_array<Value> values_;
    int count_ = 0;
    Position first_position_{};
    Position last_position_{};
    Position span_{};
    Position inverse_span_{};
};

}  // namespace quorvel
