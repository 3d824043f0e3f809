// Commit decisions and slider maps of the attribute controls.
#include "app/attribute_editor/value_commits.h"

#include <algorithm>
#include <cmath>

#include "app/attribute_editor/value_text.h"

namespace dorevezuvi {

// Works out what a control should do with a typed text or a slider position, without touching any
// control. Each commit function parses or maps its input, applies the bounds it was given,
// compares the result with the current value and returns an action; the old and new values are
// filled in only for the two execute actions. The slider map converts between values and thumb
// positions in both directions, and the spin step is derived from the bounds.
float float_spin_step(const bounds_t<float>& bounds)
{
    // An end still at its default counts as unbounded. Bounds of 2 and 10 give a step of 8, while
    // a minimum of 0 with no maximum gives 1.
    if (bounds.min != lowest_float && bounds.max != highest_float) {
        const float range = bounds.max - bounds.min;
        // Two finite ends can still lie too far apart for a float: from -3e38 to 3e38 the
        // difference is infinite, and the step falls back to 1.
        if (std::isfinite(range))
            return range;
    }
    return 1.0f;
}

bool slider_map_t::usable() const
{
    // Both conversions rely on a positive, finite width, so equal or reversed ends, a NaN and a
    // width that overflows are all refused.
    return std::isfinite(low) && std::isfinite(high) && low < high && std::isfinite(high - low);
}

int slider_map_t::position_of(float value) const
{
    if (!usable())
        return 0;
    double t = (double(value) - low) / (double(high) - low);
    // Undoes the power in value_at by taking the root through logarithms. A value below the low
    // end has a negative ratio, whose logarithm is NaN.
    if (logarithmic)
        t = std::exp(std::log(float(t)) / log_exponent);
    // Written as a negation so that NaN is caught too; a plain t <= 0 would let it through to the
    // integer conversion below, which is undefined for NaN.
    if (!(t > 0.0)) // below the low end, the low end itself on the log scale, or no number
        return 0;
    if (t >= 1.0)
        return positions;
    return static_cast<int>(t * positions);
}

std::optional<float> slider_map_t::value_at(int position) const
{
    if (!usable())
        return std::nullopt;
    const float t = float(position) / float(positions);
    // On a linear map from 2 to 10, the halfway position has t = 0.5 and gives 2 + 0.5 * 8 = 6.
    const float value = logarithmic ? (t == 0.0f ? low : low + std::pow(t, log_exponent) * (high - low))
                                    : low + t * (high - low);
    return std::min(std::max(value, low), high); // rounding never leaves the range
}

namespace {

template <class T>
commit_t<T> scalar_commit(std::optional<T> parsed, T shown, T start, bool intermediate)
{
    commit_t<T> result;
    if (!parsed) {
        result.action = commit_action::restore;
        return result;
    }
    const T value = *parsed;
    // Both comparisons are needed. If live steps went from 1 to 5, a final 5 equals the shown
    // value but must still be recorded as 1 to 5, and a return to 1 equals the start but must
    // still replace the shown 5.
    if (value == shown && value == start) {
        result.action = commit_action::rewrite;
        return result;
    }
    result.action = intermediate ? commit_action::execute : commit_action::execute_and_push;
    // The old value is the start, not the shown value, so one recorded step spans all the live
    // ones.
    result.old_value = start;
    result.new_value = value;
    return result;
}

template <class T>
std::optional<T> parse_component(const std::string& text);

template <>
std::optional<float> parse_component<float>(const std::string& text)
{
    return parse_float_text(text);
}

// Integers are held to the int32 range before the bounds, which lie inside it.
template <>
std::optional<int> parse_component<int>(const std::string& text)
{
    const auto number = parse_integer_text(text);
    if (!number)
        return std::nullopt;
    return truncate_to_int32(double(*number));
}

std::optional<std::int32_t> parse_clamped_int(const std::string& text, const bounds_t<std::int32_t>& bounds)
{
    const auto number = parse_integer_text(text);
    if (!number)
        return std::nullopt;
    // The bounds are tested before the cast, so only a number between two int32 values is
    // narrowed. With bounds of 0 and 10, "25" gives 10.
    if (*number < bounds.min)
        return bounds.min;
    if (*number > bounds.max)
        return bounds.max;
    return static_cast<std::int32_t>(*number);
}

} // namespace

commit_t<float> commit_float_text(const std::string& text, float shown, float start, const bounds_t<float>& bounds,
                                  bool intermediate)
{
    std::optional<float> parsed = parse_float_text(text);
    // Clamped before the comparison, so with a maximum of 10 already shown and started from,
    // typing 25 changes nothing and only rewrites the field.
    if (parsed)
        parsed = bounds.clamp(*parsed);
    return scalar_commit(parsed, shown, start, intermediate);
}

commit_t<std::int32_t> commit_int_text(const std::string& text, std::int32_t shown, std::int32_t start,
                                       const bounds_t<std::int32_t>& bounds, bool intermediate)
{
    return scalar_commit(parse_clamped_int(text, bounds), shown, start, intermediate);
}

commit_t<float> commit_float_slider(const slider_map_t& map, int position, float shown, float start, slider_event event)
{
    commit_t<float> result;
    const auto value = map.value_at(position);
    // An unusable map has no value to offer and is treated like an unchanged one: nothing is
    // executed.
    if (!value || (*value == shown && *value == start)) {
        result.action = commit_action::leave;
        return result;
    }
    // Only a track event stays live; any other event ends in a recorded step.
    result.action = event == slider_event::track ? commit_action::execute : commit_action::execute_and_push;
    result.old_value = start;
    result.new_value = *value;
    return result;
}

template <class Value>
commit_t<Value> commit_vector_text(const vector_texts_t<Value>& texts, int index, const Value& shown,
                                   const Value& start, const vector_bounds_t<Value>* bounds, bool intermediate)
{
    using component = component_t<Value>;
    commit_t<Value> result;
    const auto parsed = parse_component<component>(texts[std::size_t(index)]);
    if (!parsed) {
        result.action = commit_action::restore;
        return result;
    }
    // The other components come from the shown value, not from their texts, so an unfinished entry
    // in another field can't spoil this commit.
    Value candidate = shown;
    candidate[index] = *parsed;
    // All components are clamped, not just the edited one. If (0, 3) is shown, the second minimum
    // is 5 and 7 is typed in the first field, the candidate is (7, 5).
    if (bounds)
        for (int i = 0; i < Value::rows; ++i)
            candidate[i] = (*bounds)[std::size_t(i)].clamp(candidate[i]);
    if (candidate == shown && candidate == start) {
        // With bounds, the typed number may have been clamped back to the shown one, so the text
        // is rewritten; without them it is left as typed.
        result.action = bounds ? commit_action::rewrite : commit_action::leave;
        return result;
    }
    result.action = intermediate ? commit_action::execute : commit_action::execute_and_push;
    result.old_value = start;
    result.new_value = candidate;
    return result;
}

template <class Value>
commit_t<Value> commit_vector_focus(const vector_texts_t<Value>& texts, const Value& shown,
                                    const vector_bounds_t<Value>* bounds)
{
    using component = component_t<Value>;
    commit_t<Value> result;
    Value parsed{};
    // Here all the fields are read, and a single unreadable one restores the control without
    // committing the others.
    for (int i = 0; i < Value::rows; ++i) {
        const auto value = parse_component<component>(texts[std::size_t(i)]);
        if (!value) {
            result.action = commit_action::restore;
            return result;
        }
        parsed[i] = bounds ? (*bounds)[std::size_t(i)].clamp(*value) : *value;
    }
    if (parsed == shown) {
        result.action = commit_action::leave;
        return result;
    }
    result.action = commit_action::execute_and_push;
    // There is no separate start value, so the recorded step begins at the shown one: with (1, 2)
    // shown and texts of 1 and 3, it goes from (1, 2) to (1, 3).
    result.old_value = shown;
    result.new_value = parsed;
    return result;
}

// The template bodies are in this source file, so a further vector type needs its own
// instantiation of both functions here.
template commit_t<sml::float2> commit_vector_text(const vector_texts_t<sml::float2>&, int, const sml::float2&,
                                                  const sml::float2&, const vector_bounds_t<sml::float2>*, bool);
template commit_t<sml::float3> commit_vector_text(const vector_texts_t<sml::float3>&, int, const sml::float3&,
                                                  const sml::float3&, const vector_bounds_t<sml::float3>*, bool);
template commit_t<sml::int2> commit_vector_text(const vector_texts_t<sml::int2>&, int, const sml::int2&,
                                                const sml::int2&, const vector_bounds_t<sml::int2>*, bool);
template commit_t<sml::int3> commit_vector_text(const vector_texts_t<sml::int3>&, int, const sml::int3&,
                                                const sml::int3&, const vector_bounds_t<sml::int3>*, bool);
template commit_t<sml::float2> commit_vector_focus(const vector_texts_t<sml::float2>&, const sml::float2&,
                                                   const vector_bounds_t<sml::float2>*);
template commit_t<sml::float3> commit_vector_focus(const vector_texts_t<sml::float3>&, const sml::float3&,
                                                   const vector_bounds_t<sml::float3>*);
template commit_t<sml::int2> commit_vector_focus(const vector_texts_t<sml::int2>&, const sml::int2&,
                                                 const vector_bounds_t<sml::int2>*);
template commit_t<sml::int3> commit_vector_focus(const vector_texts_t<sml::int3>&, const sml::int3&,
                                                 const vector_bounds_t<sml::int3>*);

commit_t<float> commit_intensity_text(const std::string& text, float shown, const bounds_t<float>& bounds)
{
    commit_t<float> result;
    const auto parsed = parse_float_text(text);
    if (!parsed) {
        result.action = commit_action::restore;
        return result;
    }
    const float value = bounds.clamp(*parsed);
    // Compared with the shown value alone, as there are no live steps to account for. With bounds
    // of 0 and 1 and 0.5 shown, "3" records 0.5 to 1; typing "3" again then only rewrites the
    // field.
    if (value == shown) {
        result.action = commit_action::rewrite;
        return result;
    }
    result.action = commit_action::execute_and_push;
    result.old_value = shown;
    result.new_value = value;
    return result;
}

} // namespace dorevezuvi
