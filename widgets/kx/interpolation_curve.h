// Keyed curves: keys with tangent rules joined by cubic segments (Bezier when weighted, Hermite otherwise),
// with rules before the first and after the last key. The builder is the stored form; build_curve makes the
// evaluable curve with its tangents and segment cache.
#pragma once

#include "widgets/kx/archive_forms.h"

#include <cstdint>
#include <vector>

namespace kx {
namespace numeric {

struct curve_key_t {
    double x = 0, y = 0, in_x = 0, in_y = 0, out_x = 0, out_y = 0;
};

struct InterpolationCurve {
    std::vector<curve_key_t> keys;
    bool weighted = false;
    int32_t pre_infinity = 0;
    int32_t post_infinity = 0;
    bool is_static = true;

    // Segment cache: the evaluation writes it, so a curve serves one thread at a time.
    bool has_last_key = false;
    int32_t last_key_index = 0;
    curve_key_t last_key;
    int32_t last_segment = -1;
    bool step = false;
    bool linear = false;
    double start = 0, end = 0;
    double x_cubic[4] = {0, 0, 0, 0}; // ascending powers of t
    double y_cubic[4] = {0, 0, 0, 0}; // ascending powers (of t when weighted, of x - start otherwise)

    void clear_cache();
};

enum tangent_type : int32_t {
    tangent_fixed = 0,
    tangent_linear = 1,
    tangent_flat = 2,
    tangent_step = 3,
    tangent_smooth = 6,
    tangent_clamped = 7,
};

enum infinity_mode : int32_t {
    infinity_constant = 0,
    infinity_linear = 1,
    infinity_cycle = 2,
    infinity_cycle_offset = 3,
    infinity_oscillate = 4,
};

template <class T>
struct InterpolationCurveBuilder {
    struct key_t {
        T x = 0;
        T y = 0;
        int32_t in_type = tangent_smooth;
        int32_t out_type = tangent_smooth;
        T in_angle = 0;
        T in_weight = T(0.2f);
        T out_angle = 0;
        T out_weight = T(0.2f);

        key_t() = default;
        key_t(T x_, T y_) : x(x_), y(y_) {}
        bool operator==(const key_t& o) const
        {
            return x == o.x && y == o.y && in_type == o.in_type && out_type == o.out_type && in_angle == o.in_angle &&
                   in_weight == o.in_weight && out_angle == o.out_angle && out_weight == o.out_weight;
        }
        template <class Archive>
        void serialize(Archive& archive, const unsigned int)
        {
            archive & x & y & in_type & out_type & in_angle & in_weight & out_angle & out_weight;
        }
    };

    std::vector<key_t> keys;
    bool weighted = false;
    int32_t pre_infinity = infinity_constant;
    int32_t post_infinity = infinity_constant;

    bool operator==(const InterpolationCurveBuilder& o) const
    {
        return keys == o.keys && weighted == o.weighted && pre_infinity == o.pre_infinity &&
               post_infinity == o.post_infinity;
    }

    // Fills the curve; rewrites the types 4, 5 and 7 in the keys to the types they stand for. Keys with a
    // coordinate that is not finite are left out and the rest are taken in ascending x.
    void build_curve(InterpolationCurve& curve);

    template <class Archive>
    void serialize(Archive& archive, const unsigned int)
    {
        archive & keys;
        archive::item(archive, weighted);
        archive & pre_infinity & post_infinity;
    }
};

double evaluate_curve(InterpolationCurve& curve, double x);
double evaluate_infinity(InterpolationCurve& curve, double x, bool left);
bool find_key(const InterpolationCurve& curve, double x, int32_t& index);
void set_bezier_segment(InterpolationCurve& curve, const double (&control_x)[4], const double (&control_y)[4]);
double evaluate_bezier_segment(InterpolationCurve& curve, double x);
void set_hermite_segment(InterpolationCurve& curve, const double (&control_x)[4], const double (&control_y)[4]);

// Root of c0·t³ + c1·t² + c2·t + c3 in [x1, x2], safeguarded Newton-Raphson; trouble is reported on the
// standard error stream and an exhausted search gives 0.
double newton_rapson(double c0, double c1, double c2, double c3, double x1, double x2, double accuracy,
                     int iteration_limit);

} // namespace numeric
} // namespace kx
