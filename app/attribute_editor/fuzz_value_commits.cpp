// Typed texts, stored values and plug bounds from anywhere through the commits and slider maps of the
// attribute controls: every value that comes out is finite and inside its bounds, or refused.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/attribute_editor/colour_math.h"
#include "app/attribute_editor/direction_math.h"
#include "app/attribute_editor/value_commits.h"
#include "app/attribute_editor/value_text.h"

using namespace dorevezuvi;

namespace {

struct reader_t {
    const std::uint8_t* data;
    std::size_t size;
    float next_float()
    {
        std::uint32_t bits = 0;
        const std::size_t n = size < 4 ? size : 4;
        std::memcpy(&bits, data, n);
        data += n;
        size -= n;
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
};

// Names the invariant that broke before the fuzzer reports the input.
void check_that(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
#define check(condition) check_that(condition, #condition)

bool applied(commit_action action)
{
    return action == commit_action::execute || action == commit_action::execute_and_push;
}

bool in_unit(float x) { return std::isfinite(x) && x >= 0.0f && x <= 1.0f; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reader_t reader{data, size};
    const float shown = reader.next_float(), start = reader.next_float();
    float a = reader.next_float(), b = reader.next_float();
    if (!std::isfinite(a) || !std::isfinite(b))
        a = 0.0f, b = 1.0f;
    const bounds_t<float> bounds{std::min(a, b), std::max(a, b)};
    const std::string text(reinterpret_cast<const char*>(reader.data), reader.size);

    // the float control: typed or spun
    for (bool intermediate : {false, true}) {
        const commit_t<float> commit = commit_float_text(text, shown, start, bounds, intermediate);
        if (applied(commit.action))
            check(std::isfinite(commit.new_value) && commit.new_value >= bounds.min && commit.new_value <= bounds.max);
    }
    // the integer control
    const auto to_int = [](float x) { return std::int32_t(std::min(1e9f, std::max(-1e9f, x))); };
    const bounds_t<std::int32_t> int_bounds{to_int(bounds.min), to_int(bounds.max)};
    const commit_t<std::int32_t> integer = commit_int_text(text, 0, 0, int_bounds, false);
    if (applied(integer.action))
        check(integer.new_value >= int_bounds.min && integer.new_value <= int_bounds.max);
    // a float vector takes any finite value
    const sml::float3 vector{{shown, start, a}};
    const commit_t<sml::float3> component = commit_vector_text<sml::float3>({text, text, text}, 1, vector, vector,
                                                                            nullptr, false);
    if (applied(component.action))
        check(std::isfinite(component.new_value[1]));
    // the colour control's intensity
    const commit_t<float> intensity = commit_intensity_text(text, shown, bounds);
    if (applied(intensity.action))
        check(std::isfinite(intensity.new_value) && intensity.new_value >= bounds.min && intensity.new_value <= bounds.max);

    // slider maps from stored values and the plug's slider range
    for (bool logarithmic : {false, true}) {
        const slider_map_t map{a, b, logarithmic};
        const int position = map.position_of(shown);
        check(position >= 0 && position <= slider_map_t::positions);
        if (const auto value = map.value_at(position & 255))
            check(std::isfinite(*value) && *value >= map.low && *value <= map.high);
    }

    // the colour picker's rows and hex field over a stored colour
    const colour_t colour{{shown, start, a}};
    for (int row = 0; row < colour_row_count; ++row) {
        const int number = colour_row_number(colour_row(row), colour);
        check(number >= 0 && number <= 360);
        const colour_commit_t commit = commit_colour_row(colour_row(row), text, colour);
        if (commit.kind == colour_commit_t::changed && std::isfinite(a) && in_unit(shown) && in_unit(start) && in_unit(a))
            for (int i = 0; i < 3; ++i)
                check(std::isfinite(commit.colour[i]));
    }
    const colour_commit_t hex = commit_colour_hex(text, colour);
    if (hex.kind == colour_commit_t::changed)
        for (int i = 0; i < 3; ++i)
            check(in_unit(hex.colour[i]));

    // the direction picker's angle and component rows over a stored direction
    const direction_t direction{{shown, start, a}};
    for (int row = 0; row < direction_row_count; ++row) {
        check(direction_slider_position(direction_row(row), direction) >= 0);
        if (const auto typed = parse_float_text(text); typed && std::isfinite(shown) && std::isfinite(start) &&
                                                       std::abs(shown) <= 1 && std::abs(start) <= 1 && std::abs(a) <= 1) {
            const direction_t next = direction_from_row(direction_row(row), *typed, direction);
            for (int i = 0; i < 3; ++i)
                check(!std::isnan(next[i]));
        }
    }
    const dome_marker_t marker = dome_marker(direction, 170, 170, 150, 150);
    check(marker.x >= 10 && marker.x <= 160 && marker.y >= 10 && marker.y <= 160);
    return 0;
}
