// Keyed curves: building, tangents, evaluation, the rules outside the keys and the root finder.
#include "widgets/kx/interpolation_curve.h"

#include <gtest/gtest.h>
#include <cmath>

namespace kx {
namespace numeric {
namespace {

using builder_t = InterpolationCurveBuilder<double>;
using key_t = builder_t::key_t;

// Builds small curves by hand and compares tangents, rewritten key types and values with numbers
// worked out from the cubic formulas. key and build shorten the set-up, and fresh_value evaluates
// a copy with an empty cache, so that a result reached through the cache can be held against one
// that was not. The segment functions and the root finder are also called directly, with control
// points and coefficients that building from keys would not easily give.
key_t key(double x, double y, int32_t in_type = tangent_smooth, int32_t out_type = tangent_smooth)
{
    key_t k(x, y);
    k.in_type = in_type;
    k.out_type = out_type;
    return k;
}

// Takes the builder by reference because build_curve rewrites types in its keys, which some tests
// read afterwards.
InterpolationCurve build(builder_t& builder)
{
    InterpolationCurve curve;
    builder.build_curve(curve);
    return curve;
}

// Lets a test pass a builder written in place. The named parameter is an lvalue, so the call goes
// to the overload above and not back to this one.
InterpolationCurve build(builder_t&& builder) { return build(builder); }

// The value a curve gives at x when nothing is cached.
double fresh_value(const InterpolationCurve& curve, double x)
{
    // Evaluation writes to the curve, so the copy keeps the cache under test undisturbed.
    InterpolationCurve copy = curve;
    copy.clear_cache();
    return evaluate_curve(copy, x);
}

TEST(Curves, DefaultKeysAreStaticAndAnEmptyCurveIsZero)
{
    builder_t builder;
    builder.keys = {key_t(0, 0.5), key_t(10, 0.5)};
    // The default weight is the float 0.2 widened to double, which differs from the double 0.2.
    EXPECT_EQ(builder.keys[0].in_weight, double(0.2f));
    InterpolationCurve curve = build(builder);
    EXPECT_TRUE(curve.is_static);
    for (double x : {-5.0, 0.0, 3.0, 10.0, 20.0})
        EXPECT_EQ(evaluate_curve(curve, x), 0.5);

    // The lone smooth key gets horizontal tangents, so the curve is static and the cycle modes are
    // not consulted.
    InterpolationCurve one = build(builder_t{{key(4, 2)}, false, infinity_cycle, infinity_cycle});
    EXPECT_TRUE(one.is_static);
    EXPECT_EQ(evaluate_curve(one, -100), 2);

    InterpolationCurve empty;
    EXPECT_EQ(evaluate_curve(empty, 1), 0);
    // Building from no keys returns at once; the curve stays empty because it was empty before.
    builder_t none;
    none.build_curve(empty);
    EXPECT_TRUE(empty.keys.empty());
}

TEST(Curves, StepKeyHoldsItsValueUntilTheNextKey)
{
    // The step type leaves the out tangent at zero, which makes the whole segment hold 1. At x =
    // 10 the search hits the key itself and its own value wins.
    InterpolationCurve curve = build(builder_t{{key(0, 1, tangent_smooth, tangent_step), key(10, 5)}});
    EXPECT_FALSE(curve.is_static);
    EXPECT_EQ(evaluate_curve(curve, 5), 1);
    EXPECT_EQ(evaluate_curve(curve, 9.999), 1);
    EXPECT_EQ(evaluate_curve(curve, 10), 5);
}

TEST(Curves, ClampedKeysTurnFlatWithinFiveHundredths)
{
    // The limit is inclusive: a difference of exactly 0.05 is flat, 0.0501 is smooth.
    builder_t near{{key(0, 0.05), key(1, 0, tangent_clamped, tangent_clamped), key(2, 0.05)}};
    InterpolationCurve flat = build(near);
    EXPECT_EQ(near.keys[1].in_type, tangent_flat);
    EXPECT_EQ(near.keys[1].out_type, tangent_flat);
    EXPECT_EQ(flat.keys[1].in_y, 0);

    builder_t far{{key(0, 0.0501), key(1, 0, tangent_clamped, tangent_clamped), key(2, 0.0501)}};
    build(far);
    EXPECT_EQ(far.keys[1].in_type, tangent_smooth);
    EXPECT_EQ(far.keys[1].out_type, tangent_smooth);

    // Types 4 and 5 become smooth. The clamped last key differs by 1 on its in side and has no
    // neighbour on its out side, so both sides turn smooth as well.
    builder_t rewritten{{key(0, 0, 4, 5), key(1, 1, 7, 7)}};
    build(rewritten);
    for (const auto& k : rewritten.keys)
        for (int32_t type : {k.in_type, k.out_type})
            EXPECT_TRUE(type == 0 || type == 1 || type == 2 || type == 3 || type == 6) << type;
}

TEST(Curves, BackwardFixedTangentBecomesNearlyVertical)
{
    key_t k = key(0, 0, tangent_fixed, tangent_fixed);
    k.in_angle = k.out_angle = 2.0943951023931957; // 120 degrees: points backward and up
    k.in_weight = k.out_weight = 1;
    // The tangent starts as about (-1.5, 2.598), is cut to x = 0, scaled to (0, 1) and then
    // replaced by the upright pair. The pair is assigned, not computed, hence the exact
    // comparisons.
    InterpolationCurve curve = build(builder_t{{k, key(10, 0)}});
    EXPECT_EQ(curve.keys[0].out_x, 0.0001);
    EXPECT_EQ(curve.keys[0].out_y, 572.9577948511148);
    EXPECT_EQ(curve.keys[0].in_x, 0.0001);
}

TEST(Curves, SmoothCurvePassesThroughKeysAndCacheAgreesWithFreshLookups)
{
    InterpolationCurve curve = build(builder_t{{key(0, 0), key(1, 1), key(2, 0), key(5, 3), key(7, 3)}});
    EXPECT_EQ(evaluate_curve(curve, 1), 1);
    // Hermite cubics from the end slopes: 1 and 0 on the first segment, 0 and 0.5 on the second
    EXPECT_NEAR(evaluate_curve(curve, 0.5), 0.625, 1e-12);
    // On this segment dx = 1, dy = -1 and the slopes are 0 and (3 - 1) / (5 - 1) = 0.5, so the
    // cubic is 1 - 3.5u² + 2.5u³, which is 0.4375 at u = 0.5.
    EXPECT_NEAR(evaluate_curve(curve, 1.5), 0.4375, 1e-12);
    // The two walks reach a new segment differently: going up, x has passed the cached key's right
    // neighbour and find_key is used; going down, the segment left of the cached key is taken
    // directly. Equality is exact because the same coefficients must result either way.
    for (double x = -1; x < 8; x += 0.37)
        EXPECT_EQ(evaluate_curve(curve, x), fresh_value(curve, x)) << x;
    for (double x = 8; x > -1; x -= 0.29)
        EXPECT_EQ(evaluate_curve(curve, x), fresh_value(curve, x)) << x;
}

TEST(Curves, UnsortedAndNonFiniteKeysAreSortedAndDropped)
{
    // One key has a NaN x and another an infinite y; both go, and the remaining two are put in
    // ascending order.
    builder_t builder{{key(10, 1), key(NAN, 5), key(0, 0), key(5, INFINITY)}};
    InterpolationCurve curve = build(builder);
    ASSERT_EQ(curve.keys.size(), 2u);
    EXPECT_EQ(curve.keys[0].x, 0);
    EXPECT_EQ(curve.keys[1].x, 10);
    EXPECT_EQ(evaluate_curve(curve, 10), 1);
    EXPECT_TRUE(std::isnan(evaluate_curve(curve, NAN)));
}

TEST(Curves, InfinityModesRepeatMirrorOrContinueTheCurve)
{
    // The range is 10 and y rises by 1 across it, so the shift of the offset mode equals the
    // number of cycles, negative on the left.
    const std::vector<key_t> keys = {key(0, 0), key(4, 3), key(10, 1)};
    struct mode_case {
        int32_t mode;
        double x;
        double same_as; // the x inside the keys that gives the value
        double shift;   // added for cycles with offset
    } cases[] = {
        {infinity_cycle, 12, 2, 0},         {infinity_cycle, 24, 4, 0},
        {infinity_oscillate, 12, 8, 0},     {infinity_oscillate, 24, 4, 0},
        {infinity_cycle_offset, 12, 2, 1},  {infinity_cycle_offset, 24, 4, 2},
        {infinity_cycle, -2, 8, 0},         {infinity_cycle_offset, -2, 8, -1},
        {infinity_constant, 30, 10, 0},     {infinity_constant, -30, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x);
        InterpolationCurve curve = build(builder_t{keys, false, c.mode, c.mode});
        // same_as lies within the keys, where the infinity mode has no influence, so the curve can
        // serve as its own reference.
        const double expected = fresh_value(curve, c.same_as) + c.shift;
        EXPECT_NEAR(evaluate_curve(curve, c.x), expected, 1e-12);
    }

    // The angle atan(2) gives a slope of 2 that survives scaling to unit length, so 2 beyond the
    // last key adds 4.
    key_t rising = key(10, 1, tangent_fixed, tangent_fixed);
    rising.out_angle = rising.in_angle = std::atan(2.0);
    rising.in_weight = rising.out_weight = 1;
    InterpolationCurve linear = build(builder_t{{key(0, 0, tangent_flat, tangent_flat), rising}, false,
                                                infinity_linear, infinity_linear});
    EXPECT_NEAR(evaluate_curve(linear, 12), 1 + 2 * 2, 1e-9);
    EXPECT_EQ(evaluate_curve(linear, -3), 0) << "a flat first key continues flat";
}

TEST(Curves, BezierSegmentWithThirdsNeedsNoRootSearch)
{
    InterpolationCurve curve;
    curve.weighted = true;
    // The inner x values are exactly the thirds that set the linear flag, so evaluation uses the
    // fraction of x as t.
    set_bezier_segment(curve, {0, 1.0 / 3, 2.0 / 3, 1}, {0, 2, -1, 1});
    EXPECT_TRUE(curve.linear);
    // with x(t) = t the value is the Bezier polynomial at t = x
    const double t = 0.25;
    const double expected = 3 * (1 - t) * (1 - t) * t * 2 + 3 * (1 - t) * t * t * -1 + t * t * t;
    testing::internal::CaptureStderr();
    EXPECT_NEAR(evaluate_bezier_segment(curve, t), expected, 1e-14);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    set_bezier_segment(curve, {0, 0.1, 0.5, 1}, {0, 2, -1, 1});
    EXPECT_FALSE(curve.linear);
    // the root search finds the t whose x is 0.4; compare with bisection
    auto bezier_x = [](double u) { return 3 * (1 - u) * (1 - u) * u * 0.1 + 3 * (1 - u) * u * u * 0.5 + u * u * u; };
    // Halving the interval 200 times goes beyond what a double can resolve, so lo is an
    // independent reference for the t found by the root search.
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i)
        (bezier_x((lo + hi) / 2) < 0.4 ? lo : hi) = (lo + hi) / 2;
    const double u = lo;
    const double y = 3 * (1 - u) * (1 - u) * u * 2 + 3 * (1 - u) * u * u * -1 + u * u * u;
    EXPECT_NEAR(evaluate_bezier_segment(curve, 0.4), y, 1e-9);
}

TEST(Curves, MonotonicCorrectionStartsBelowMinusOneAsWritten)
{
    // The second inner control point left of the start: at -0.5 of the width it is kept, only below -1 is
    // it corrected (the condition reads "b < -1", not "b < 0").
    InterpolationCurve kept, corrected;
    set_bezier_segment(kept, {0, 0.2, -0.5, 1}, {0, 1, 2, 3});
    // With a = 0.2 and b = -0.5 unchanged, the coefficient is 3 * (-0.9) = -2.7.
    EXPECT_DOUBLE_EQ(kept.x_cubic[2], 3 * (-0.5 - 2 * 0.2));
    set_bezier_segment(corrected, {0, 0.2, -1.5, 1}, {0, 1, 2, 3});
    // Repeats the correction by hand: g = -1.8 and d is about 0.825, so e drops from 2.5 to about
    // 1.312 and b becomes about -0.312.
    const double g = 0.2 - 2, d = std::sqrt(g * g - 4 * (0.2 - 1) * (0.2 - 1));
    const double b = 1 - ((d - g) / 2 - 2.220446049250313e-16);
    EXPECT_NEAR(corrected.x_cubic[2], 3 * (b - 2 * 0.2), 1e-12);
}

TEST(Curves, WeightedCurveMatchesItsControlPolygon)
{
    // The tangents between the keys are (9, 9), which weighted building keeps at full length, so
    // the control points are (3, 3) and (6, 6).
    key_t a = key(0, 0, tangent_linear, tangent_linear), b = key(9, 9, tangent_linear, tangent_linear);
    InterpolationCurve curve = build(builder_t{{a, b}, true});
    // linear tangents put the control points on the chord: the curve is the straight line
    for (double x : {1.0, 4.5, 8.0})
        EXPECT_NEAR(evaluate_curve(curve, x), x, 1e-9);
}

TEST(Curves, FindKeyGivesExactHitsOrInsertionIndices)
{
    InterpolationCurve curve = build(builder_t{{key(0, 0), key(1, 1), key(3, 0)}});
    struct find_case {
        double x;
        bool exact;
        int32_t index;
    } cases[] = {{-1, false, 0}, {0, true, 0}, {0.5, false, 1}, {1, true, 1}, {2, false, 2}, {3, true, 2}, {4, false, 3}};
    for (const auto& c : cases) {
        // Starting from a value that is no valid result shows that index is written on a miss too.
        int32_t index = -5;
        EXPECT_EQ(find_key(curve, c.x, index), c.exact) << c.x;
        EXPECT_EQ(index, c.index) << c.x;
    }
    int32_t index = 7;
    EXPECT_FALSE(find_key(InterpolationCurve{}, 1, index));
    EXPECT_EQ(index, -1);
}

TEST(NewtonRaphson, FindsRootsAndReportsTrouble)
{
    // (t - 0.3)(t² + 1) = t³ - 0.3t² + t - 0.3
    EXPECT_NEAR(newton_rapson(1, -0.3, 1, -0.3, 0, 1, 1e-13, 50), 0.3, 1e-12);
    // The function is 0 at x1, which is returned before any iteration.
    EXPECT_EQ(newton_rapson(1, 0, 0, 0, 0, 1, 1e-13, 10), 0) << "a root at the bracket's end";

    testing::internal::CaptureStderr();
    // t + 5 is positive on the whole interval. The search still runs, halving towards 1 until its
    // ten rounds are used up, so a second message follows the first; the checks below therefore
    // look at positions and not at the whole output.
    const double unbracketed = newton_rapson(0, 0, 1, 5, 0, 1, 1e-13, 10);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::isfinite(unbracketed));
    EXPECT_EQ(messages.find("Root must be bracketed in newton_rapson\n"), 0u);
    EXPECT_EQ(messages.find("Root must be bracketed", 1), std::string::npos) << "said once";

    testing::internal::CaptureStderr();
    // With a limit of 0 the loop body does not run, so even a bracketed root ends in the message
    // and 0.
    EXPECT_EQ(newton_rapson(1, -0.3, 1, -0.3, 0, 1, 1e-13, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Maximum number of iterations exceeded in newton_rapson\n");
}

} // namespace
} // namespace numeric
} // namespace kx
