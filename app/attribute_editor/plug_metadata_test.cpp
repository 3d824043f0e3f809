// Merging the metadata of the plugs a value node feeds.
#include "app/attribute_editor/plug_metadata.h"

#include <gtest/gtest.h>

namespace dorevezuvi {
namespace {

// Tests the merge functions on maps built by hand, without any nodes. float_plug makes a map with
// all the keys that the float merge reads, and the shorter literals drop or mistype a key to show
// where a reading ends or a default steps in. Plugs are passed as pointers in a chosen order,
// which matters because a merge that stops early keeps what came before.
any_map float_plug(float min, float max, float slider_min, float slider_max, const char* widget, const char* scale)
{
    // The two texts are wrapped in std::string because the lookup matches the exact stored type; a
    // bare const char* would count as absent.
    return {{"min", min},
            {"max", max},
            {"slider_min", slider_min},
            {"slider_max", slider_max},
            {"widget_type", std::string(widget)},
            {"slider_scale", std::string(scale)}};
}

TEST(MergeFloatMetadata, IntersectsRangesAndAgreesOnTheWidget)
{
    const any_map a = float_plug(0, 10, 0, 10, "edit+slider", "log");
    const any_map b = float_plug(2, 20, 1, 5, "edit", "log");
    const any_map c = float_plug(2, 20, 1, 5, "edit+slider", "linear");
    const any_map only_bounds{{"min", 0.0f}, {"max", 1.0f}};
    const any_map no_min{{"max", 1.0f}, {"widget_type", std::string("edit+slider")}};
    const any_map wrong_type{{"min", 0.0}, {"max", 1.0f}}; // a double, not a float

    // The bounds come from max(0, 2) = 2 and min(10, 20) = 10, the slider from max(0, 1) = 1 and
    // min(10, 5) = 5. Both plugs say "log", so the scale count reaches two while the widget count
    // stays at one.
    const float_metadata_t both = merge_float_metadata({&a, &b});
    EXPECT_EQ(both.bounds.min, 2.0f);
    EXPECT_EQ(both.bounds.max, 10.0f);
    EXPECT_EQ(both.slider.low, 1.0f);
    EXPECT_EQ(both.slider.high, 5.0f);
    EXPECT_FALSE(both.wants_slider); // only one of the two asks for it
    EXPECT_TRUE(both.slider.logarithmic);

    // The reverse case: both ask for the slider but only one for the log scale, which shows that
    // the two counts are independent.
    const float_metadata_t slider = merge_float_metadata({&a, &c});
    EXPECT_TRUE(slider.wants_slider);
    EXPECT_FALSE(slider.slider.logarithmic);

    // bounds without slider keys still clamp, and then the reading ends
    const float_metadata_t clamped = merge_float_metadata({&only_bounds});
    EXPECT_EQ(clamped.bounds.min, 0.0f);
    EXPECT_EQ(clamped.bounds.max, 1.0f);
    EXPECT_FALSE(clamped.wants_slider);

    for (const any_map* broken : {&no_min, &wrong_type}) {
        // The broken plug goes first so that the reading ends before it reaches a; in the other
        // order a's bounds of 0 and 10 would already be merged.
        const float_metadata_t none = merge_float_metadata({broken, &a});
        EXPECT_EQ(none.bounds.min, lowest_float);
        EXPECT_EQ(none.bounds.max, highest_float);
        EXPECT_FALSE(none.wants_slider);
    }
    // a missing plug entry ends the reading too
    EXPECT_FALSE(merge_float_metadata({&a, nullptr}).wants_slider);

    // no plug at all: the tests hold vacuously, but the default slider range gives no usable map
    const float_metadata_t vacuous = merge_float_metadata({});
    EXPECT_TRUE(vacuous.wants_slider);
    EXPECT_FALSE(vacuous.slider.usable());
}

TEST(MergeIntMetadata, TakesTheLargestMinimumAndSmallestMaximum)
{
    const any_map a{{"min", std::int32_t(0)}, {"max", std::int32_t(10)}};
    const any_map b{{"min", std::int32_t(2)}, {"max", std::int32_t(20)}};
    const any_map floats{{"min", 0.0f}, {"max", 1.0f}};
    const bounds_t<std::int32_t> merged = merge_int_metadata({&a, &b});
    EXPECT_EQ(merged.min, 2);
    EXPECT_EQ(merged.max, 10);
    // The float "min" is no int32, so the loop stops at the first plug and a's 0 and 10 are not
    // read.
    const bounds_t<std::int32_t> mistyped = merge_int_metadata({&floats, &a});
    EXPECT_EQ(mistyped.min, INT32_MIN);
    EXPECT_EQ(mistyped.max, INT32_MAX);

    const any_map v{{"min", sml::int2{{0, 5}}}, {"max", sml::int2{{100, 100}}}};
    const vector_bounds_t<sml::int2> per_component = merge_int_vector_metadata<sml::int2>({&v});
    EXPECT_EQ(per_component[0].min, 0);
    EXPECT_EQ(per_component[1].min, 5);
    EXPECT_EQ(per_component[1].max, 100);
    EXPECT_EQ(merge_int_vector_metadata<sml::int3>({&v})[0].min, INT32_MIN); // an int2 is no int3
}

TEST(EveryPlugIs, NeedsEveryPlugAndIsTrueForNone)
{
    const any_map hemi{{"widget_type", std::string("hemi")}};
    const any_map edit{{"widget_type", std::string("edit")}};
    // An empty map has no "widget_type" at all, which must count as a mismatch.
    const any_map absent;
    EXPECT_TRUE(every_plug_is({}, "hemi"));
    EXPECT_TRUE(every_plug_is({&hemi, &hemi}, "hemi"));
    EXPECT_FALSE(every_plug_is({&hemi, &edit}, "hemi"));
    EXPECT_FALSE(every_plug_is({&hemi, &absent}, "hemi"));
    EXPECT_FALSE(every_plug_is({nullptr}, "saveimagedialog"));
}

TEST(MergeRgbMetadata, ReadsEveryKeyWithItsDefault)
{
    const any_map max_only{{"max", 10.0f}};
    const any_map log{{"slider_scale", std::string("log")}};
    const any_map wide{{"min", -5.0f}, {"max", 50.0f}, {"slider_min", 0.0f}, {"slider_max", 20.0f},
                       {"slider_scale", std::string("log")}};

    const rgb_metadata_t none = merge_rgb_metadata({});
    EXPECT_EQ(none.bounds.min, 0.0f);
    EXPECT_EQ(none.bounds.max, 1.0f);
    EXPECT_FALSE(none.slider.logarithmic);

    // Only "max" is given, so the minimum falls back to 0 and the slider's high end to 1, although
    // the bound itself reaches 10.
    const rgb_metadata_t ten = merge_rgb_metadata({&max_only});
    EXPECT_EQ(ten.bounds.min, 0.0f);
    EXPECT_EQ(ten.bounds.max, 10.0f);
    EXPECT_EQ(ten.slider.high, 1.0f);

    EXPECT_FALSE(merge_rgb_metadata({&log, &max_only}).slider.logarithmic);
    EXPECT_TRUE(merge_rgb_metadata({&log, &wide}).slider.logarithmic);
    // The null entry counts as a plug with the range [0, 1], which narrows the wide one: max(-5,
    // 0) = 0 and min(50, 1) = 1.
    const rgb_metadata_t both = merge_rgb_metadata({&wide, nullptr});
    EXPECT_EQ(both.bounds.min, 0.0f);
    EXPECT_EQ(both.bounds.max, 1.0f);
}

} // namespace
} // namespace dorevezuvi
