// The decisions of the attribute controls, apart from their windows: what a typed text, a spin step or a
// slider position does to the value a control shows (refused, only rewritten, applied without an undo
// entry, or applied and recorded), and the slider's mapping between values and its 256 positions.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "object_model/sml.h"

namespace dorevezuvi {

constexpr float lowest_float = -std::numeric_limits<float>::max();
constexpr float highest_float = std::numeric_limits<float>::max();

template <class T>
struct bounds_t {
    T min = std::numeric_limits<T>::lowest();
    T max = std::numeric_limits<T>::max();
    // min when below it, else the smaller of the value and max
    T clamp(T value) const { return value < min ? min : (value < max ? value : max); }
};

// The spin control's initial step of a float control: the range when both ends are bounded, else 1.
float float_spin_step(const bounds_t<float>& bounds);

// The slider of a float or colour control: 256 positions over [low, high], linear or with the low end
// given most of the travel (t to the fifth power).
struct slider_map_t {
    static constexpr int positions = 255;
    static constexpr float log_exponent = 5.0f;
    float low = lowest_float;
    float high = highest_float;
    bool logarithmic = false;

    // Two finite ends in order, a finite distance apart; without them the control has no slider.
    bool usable() const;
    // The thumb position of a value, held to [0, 255]; a value that is no number, or a map that is not
    // usable, gives the left end.
    int position_of(float value) const;
    // The value at a position, or nothing for a map that is not usable.
    std::optional<float> value_at(int position) const;
};

// What a commit asks of the control.
enum class commit_action {
    restore,          // the text was refused: show the shown value again, no command
    rewrite,          // nothing changes: show the value in the display format
    leave,            // nothing changes and the field keeps what was typed
    execute,          // apply without an undo entry (an intermediate step); the start value stays
    execute_and_push, // apply and record one undo step from the start value
};

template <class Value>
struct commit_t {
    commit_action action = commit_action::restore;
    Value old_value{};
    Value new_value{};
};

// A scalar field (float or integer control) committed by Enter, a spin step or focus loss.
// `intermediate` is the Enter event's integer (1 while a spin drag goes on); focus loss passes false.
commit_t<float> commit_float_text(const std::string& text, float shown, float start, const bounds_t<float>& bounds,
                                  bool intermediate);
commit_t<std::int32_t> commit_int_text(const std::string& text, std::int32_t shown, std::int32_t start,
                                       const bounds_t<std::int32_t>& bounds, bool intermediate);

// A float control's slider event: tracking executes, release and change record.
enum class slider_event { track, release, changed };
commit_t<float> commit_float_slider(const slider_map_t& map, int position, float shown, float start, slider_event event);

// Vector controls: component `index` committed by Enter or a spin step, and all fields by focus loss.
// Integer vectors clamp each component into its bounds; float vectors take any finite value.
template <class Value>
using vector_texts_t = std::array<std::string, Value::rows>;
template <class Value>
using component_t = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<Value>()[0])>>;
template <class Value>
using vector_bounds_t = std::array<bounds_t<component_t<Value>>, Value::rows>;

template <class Value>
commit_t<Value> commit_vector_text(const vector_texts_t<Value>& texts, int index, const Value& shown,
                                   const Value& start, const vector_bounds_t<Value>* bounds, bool intermediate);
template <class Value>
commit_t<Value> commit_vector_focus(const vector_texts_t<Value>& texts, const Value& shown,
                                    const vector_bounds_t<Value>* bounds);

// The colour control's intensity field: clamped, recorded at once when it differs from the shown one.
commit_t<float> commit_intensity_text(const std::string& text, float shown, const bounds_t<float>& bounds);

} // namespace dorevezuvi
