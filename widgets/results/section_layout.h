// The arithmetic of the section-line charts without the toolkit: layer groups, column widths, the value
// axis of the curves, the placement of samples inside a layer and of labels beside each other, and the
// slider's step. Every result is a finite pixel coordinate whatever the record holds.
#pragma once

#include "widgets/results/section_results.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kx {
namespace heat_conduction_2d {

// Half-open column range [first, end); a list starts with (0, 0), which every user skips.
using layer_group = std::pair<std::int32_t, std::int32_t>;

enum width_type_t : std::int32_t { width_equivalent_air = 0, width_even = 1, width_real = 2 };

// Groups runs of equal inner materials; the first and the last layer each stay a group of their own.
void group_layers(const std::vector<Material>& materials, std::vector<layer_group>& groups);
void group_layers(const SectionElementResultsInput& record, std::vector<layer_group>& groups);

// Integer weights and float scales of the columns (column 0 is never drawn) for a chart `chart_width`
// pixels wide showing a section `total_width` wide.
void compute_columns(int chart_width, double total_width, const std::vector<double>& values,
                     const std::vector<double>& real_widths, std::int32_t width_type, std::int32_t& sum,
                     const std::vector<layer_group>& groups, std::vector<std::int32_t>& weights,
                     std::vector<float>& scales);

// Drawn width of column k (0 outside the vectors).
double column_width(const std::vector<std::int32_t>& weights, const std::vector<float>& scales, std::size_t k);

// A pixel coordinate from a computed one: clamped far outside any window, a NaN reads as 0.
int to_pixel(double value);

// The vertical axis of a chart whose values span rows top + margin to top + height - margin - 1. NaN and
// infinite values take no part in the range and have no row (a gap); a flat range lies at mid-height.
struct value_axis_t {
    double min = 0;
    double max = 0;
    double scale = 0;
    bool flat = true;
    int bottom = 0;
    int middle = 0;

    // False for a value that has no row.
    bool row(double value, int& y) const;
};
value_axis_t make_value_axis(const std::vector<const std::vector<double>*>& series, int top, int height, int margin);

// x of the end of segment i of a layer of n samples spanning [a, b]; layers of fewer than 3 samples place
// their samples at the layer's ends.
int sample_x(int i, int n, double a, double b);

// Where a label of size (w, h) centred on `centre` at row y goes so that it does not overlap the previous
// one; the state (last right, last top, last bottom) is kept by the caller between labels.
struct label_state_t {
    int right = 0;
    int top = 0;
    int bottom = 0;
};
std::pair<int, int> place_label_box(int w, int h, int centre, int y, label_state_t& state, int rect_x, int rect_width);

// The step a slider position selects out of `steps`, and the fraction of the run it stands for.
int slider_step(int position, int minimum, int maximum, int steps, double* fraction = nullptr);

} // namespace heat_conduction_2d
} // namespace kx
