// Feeds section-line records of random lengths and values to the charts' arithmetic: the length checks,
// layer groups, column widths and scales, the value axis of the curves, the samples' and labels' places and
// the slider's step. Every coordinate must come out finite and inside the pixel limits.
#include "object_model/fuzz_bytes_testing.h"
#include "widgets/results/section_layout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace kx::heat_conduction_2d;

// Builds random section records and slider inputs from the fuzzer's bytes and aborts when the
// layout arithmetic breaks a rule. The first byte picks one of three paths: monthly records,
// sample records, or labels and slider. Both record paths fill their lists with independent
// lengths, let the record check turn away what does not fit, and pass the rest to
// columns_and_curves, which tests columns, axis and sample places. A rejected record is a normal
// end, not a finding.
struct input_t : iface::fuzz_bytes_t {
    std::size_t count(std::size_t limit) { return next<std::uint8_t>() % (limit + 1); }
    std::vector<double> values(std::size_t limit)
    {
        std::vector<double> out(count(limit));
        for (double& v : out)
            v = next<double>();
        return out;
    }
};

// The limit is 2^24 = 16777216 pixels in either direction.
void check_pixel(int p)
{
    if (std::abs(p) > (1 << 24))
        std::abort();
}

// Three kinds of material: a default one, one that differs by name, and one whose NaN emissivity
// is unequal even to itself, which tests how layers are compared for grouping.
const Material& material(int which)
{
    static const std::vector<Material> palette = [] {
        std::vector<Material> list(3);
        list[1].name = L"B";
        list[2].emissivity = std::nan("");
        return list;
    }();
    return palette[std::size_t(which) % palette.size()];
}

void columns_and_curves(input_t& in, const std::vector<Material>& materials, const std::vector<double>& values,
                        const std::vector<double>& real, const std::vector<std::vector<double>>& curves)
{
    std::vector<layer_group> groups;
    group_layers(materials, groups);
    // Holds for an empty material list too: there must be a first group and it must be (0, 0).
    if (groups.empty() || groups[0] != layer_group(0, 0))
        std::abort();
    std::int32_t sum = 0;
    std::vector<std::int32_t> weights;
    std::vector<float> scales;
    const int width = in.next<std::int16_t>();
    compute_columns(width, in.next<double>(), values, real, in.next<std::int8_t>() % 4, sum, groups, weights, scales);
    // Below two values nothing is demanded of the columns. From two on, the sum must be positive,
    // with one weight per value and one scale per weight.
    if (values.size() >= 2 && (sum <= 0 || weights.size() != values.size() || scales.size() != weights.size()))
        std::abort();
    double x = 0;
    // Runs one index past the last weight on purpose, so column_width must also answer for k equal
    // to the size.
    for (std::size_t k = 0; k <= weights.size(); ++k) {
        x += column_width(weights, scales, k);
        check_pixel(to_pixel(x));
    }
    std::vector<const std::vector<double>*> series;
    for (const auto& curve : curves)
        series.push_back(&curve);
    const value_axis_t axis = make_value_axis(series, in.next<std::int16_t>(), in.next<std::int16_t>(), in.count(60));
    for (const auto& curve : curves)
        for (double v : curve) {
            int y = 0;
            if (axis.row(v, y))
                check_pixel(y);
            else if (std::isfinite(v))
                std::abort();
        }
    const double a = in.next<double>(), b = in.next<double>();
    const int n = int(in.count(40));
    // Nothing is asked for n of 0 or 1, and the last index is left out: n = 5 tests samples 0 to
    // 3.
    for (int i = 0; i + 1 < n; ++i)
        check_pixel(sample_x(i, n, a, b));
}

void monthly(input_t& in)
{
    SectionElementResultsInputGlaser13788 m;
    const std::size_t layers = in.count(60);
    for (std::size_t i = 0; i < layers; ++i)
        m.materials.push_back(material(in.next<std::uint8_t>()));
    m.layer_widths = in.values(64);
    m.boundary_positions = in.values(2);
    const std::size_t months = in.count(13), interfaces = in.count(64);
    for (auto* per_month : {&m.interface_temperatures, &m.saturation_pressures, &m.partial_pressures, &m.month_amounts,
                            &m.accumulated_amounts}) {
        per_month->assign(months, {});
        // Each month repeats a single random value across its interfaces, which spends few input
        // bytes on long lists.
        for (auto& month : *per_month)
            month.resize(interfaces, in.next<double>());
    }
    m.month_totals.resize(in.count(13));
    m.layer_width_values = in.values(64);
    m.total_amounts.resize(in.count(64));
    m.max_amounts.resize(in.count(64));
    m.max_month = in.next<std::int8_t>();
    // The remainder keeps the sign, so month runs from -13 to 13. The record check has to turn
    // away negative months before the cast below makes an index of them.
    const int month = in.next<std::int8_t>() % 14;
    if (!monthly_record_problem(m, month).empty())
        return;
    // A record that passed its check must be fully indexable for the month.
    const std::size_t mo = std::size_t(month);
    if (m.saturation_pressures[mo].size() != m.materials.size() + 1 || m.layer_width_values.size() != m.materials.size() + 1)
        std::abort();
    columns_and_curves(in, m.materials, m.layer_width_values, m.layer_widths,
                       {m.saturation_pressures[mo], m.partial_pressures[mo]});
}

void sample(input_t& in)
{
    SectionElementResultsInputSample p;
    const std::size_t layers = in.count(40);
    for (std::size_t i = 0; i < layers; ++i) {
        p.materials.push_back(material(in.next<std::uint8_t>()));
        p.samples.push_back(in.values(30));
    }
    // An odd byte adds one more sample list, so both as many lists as materials and one more are
    // tried.
    if (in.next<std::uint8_t>() & 1)
        p.samples.push_back(in.values(30));
    p.layer_widths = in.values(40);
    p.boundary_positions = in.values(2);
    if (!sample_record_problem(p).empty())
        return;
    // The leading 0 makes the list one longer than the layer widths, the shape the column code
    // takes from monthly records as well.
    std::vector<double> values(1, 0.0);
    values.insert(values.end(), p.layer_widths.begin(), p.layer_widths.end());
    columns_and_curves(in, p.materials, values, p.layer_widths, p.samples);
}

void labels_and_slider(input_t& in)
{
    label_state_t state{in.next<int>(), in.next<int>(), in.next<int>()};
    const int rect_x = in.next<std::int16_t>(), rect_width = in.next<std::int16_t>();
    for (std::size_t i = in.count(20); i > 0; --i)
        place_label_box(in.next<std::int16_t>(), in.next<std::int8_t>(), in.next<std::int16_t>(),
                        in.next<std::int16_t>(), state, rect_x, rect_width);
    const int steps = in.next<int>();
    const int step = slider_step(in.next<int>(), in.next<std::int16_t>(), in.next<std::int16_t>(), steps);
    // A step is never negative, and with steps = 5 it must lie in 0 to 4. For steps of 0 or less
    // there is no upper bound to test.
    if (step < 0 || (steps > 0 && step >= steps))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    input_t in{{data, size}};
    // The remainder makes each byte value valid: 7 gives 1 and runs sample.
    switch (in.next<std::uint8_t>() % 3) {
    case 0:
        monthly(in);
        break;
    case 1:
        sample(in);
        break;
    default:
        labels_and_slider(in);
        break;
    }
    return 0;
}
