// RegularSPD: filling the table from the application (checked, since spectra arrive from files), its
// body, its scale input and its class data.
#include "core/values/regular_spd.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/rgb_color.h"

namespace quorvel {

namespace {

// Tests the upper bound only. A zero or negative number passes and is left to the callers, which
// clear the table for fewer than two samples and refuse fewer than two pairs.
void check_count(const char* operation, std::int32_t count, const char* what)
{
    if (count > api::max_spectrum_samples)
        throw std::invalid_argument(std::string(operation) + ": " + std::to_string(count) + " " + what +
                                    " are more than a spectrum takes (" +
                                    std::to_string(api::max_spectrum_samples) + ")");
}

// Reports the first offending index as the caller numbered it, so it has to run before the pairs
// are sorted. The caller must have checked the pointer and the number of values.
void check_finite(const char* operation, const float* values, std::int32_t n, const char* what)
{
    for (std::int32_t i = 0; i < n; ++i)
        if (!std::isfinite(values[i]))
            throw std::invalid_argument(std::string(operation) + ": " + what + " " + std::to_string(i) +
                                        " is not a finite number");
}

} // namespace

// With pairs (400, 0), (450, 10), (700, 35) and a count of 4, the step is 100. The sample at 500
// gets t = (500 - 450) / 250 = 0.2 and becomes 10 + 0.2 * 25 = 15, the one at 600 becomes 25, and
// both ends copy their pair's value.
void resample_pairs(std::int32_t count, std::int32_t n, const float* wavelengths, const float* values, float* out)
{
    const float lambda_min = wavelengths[0];
    const float lambda_max = wavelengths[n - 1];
    // `count` samples have count - 1 gaps between them, so a count of 1 would divide by zero here.
    const float step = (lambda_max - lambda_min) / static_cast<float>(count - 1);
    float x = lambda_min;
    // Never moves back, which is valid because both the running wavelength and the pairs ascend.
    std::int32_t j = 0;
    for (std::int32_t k = 0; k < count; ++k, x += step) {
        // the float additions may overshoot the last wavelength by a little
        const float at = x < lambda_max ? x : lambda_max;
        // the search goes on from where the previous sample left it
        while (j < n - 1 && wavelengths[j] < at)
            ++j;
        // The first sample equals wavelengths[0] and takes this branch with j at 0, so the other
        // branch never reads index -1. Where several pairs share a wavelength, a sample exactly on
        // it takes the first of them, while a sample just above interpolates from the last.
        if (wavelengths[j] == at) {
            out[k] = values[j];
        } else {
            // here wavelengths[j - 1] < at < wavelengths[j]
            const float t = (at - wavelengths[j - 1]) / (wavelengths[j] - wavelengths[j - 1]);
            out[k] = values[j - 1] + t * (values[j] - values[j - 1]);
        }
    }
}

// The description is built once, on the first call, and later calls return the same object. The
// scale plug asks for both spectrum interfaces because the node reads its source through both.
const node_class_data_t& regular_spd_imp_t::class_data()
{
    // i_surface_numeric_t is answered but not listed, so plugs that ask for it do not take this node
    static const node_class_data_t data(node_class_description_t{
        api::clsids::RegularSPD,
        node_class_info(api::clsids::RegularSPD,
                        {api::iids::i_node1_t, api::iids::i_spd_t, api::iids::i_regular_spd_t, iids::i_pspectrum_t,
                         iids::i_spectrum_t, iids::i_surface_spectrum_t, iids::i_2d_numeric_t, iids::i_2d_spectrum_t,
                         iids::i_y_samplable_2d_t, iids::i_latlong_spectrum_t, iids::i_y_samplable_latlong_t,
                         iface::i_serializable_t::iid}),
        "Generates a spectrum from tabulated data at regularly spaced wavelengths.",
        {"http://en.wikipedia.org/wiki/Spectral_power_distribution"},
        {
            {scale_plug, "scale", {iids::i_spectrum_t, iids::i_pspectrum_t}, false,
             rgb_spectrum_t::default_source_scaled(1.0f, {1.0f, 1.0f, 1.0f}),
             iface::any_map{{"desc", std::string("Overall scale applied to the data.")},
                            {"ui-name", std::string("Scale")}}},
        }});
    return data;
}

// Fewer than two samples empties the table before the other arguments are looked at, so null
// pointers are accepted in that case. Otherwise all checks come before table_ is touched, and a
// refused call keeps the old table. The unnamed last argument has no effect.
void regular_spd_imp_t::set_from_pairs(std::int32_t count, std::int32_t n, const float* wavelengths,
                                       const float* values, float)
{
    static const char operation[] = "RegularSPD set_from_pairs";
    if (count < 2) {
        table_.clear();
        return;
    }
    check_count(operation, count, "samples");
    check_count(operation, n, "pairs");
    // Zero and negative numbers of pairs end up here too, before either array is read.
    if (n < 2)
        throw std::invalid_argument(std::string(operation) + ": at least two wavelength-value pairs are needed, " +
                                    std::to_string(n) + " given");
    if (!wavelengths || !values)
        throw std::invalid_argument(std::string(operation) + ": no wavelengths or no values given");
    // Must come before the sort: a NaN compares false with everything, which breaks the ordering
    // that std::is_sorted and std::stable_sort rely on.
    check_finite(operation, wavelengths, n, "wavelength");
    check_finite(operation, values, n, "value");

    // Pairs out of order are taken in ascending order of wavelength (pairs of one wavelength keep theirs).
    std::vector<float> sorted_wavelengths, sorted_values;
    // Equal neighbours count as sorted, so input that already ascends is used in place without a
    // copy.
    if (!std::is_sorted(wavelengths, wavelengths + n)) {
        std::vector<std::pair<float, float>> pairs;
        pairs.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i)
            pairs.emplace_back(wavelengths[i], values[i]);
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& pair : pairs) {
            sorted_wavelengths.push_back(pair.first);
            sorted_values.push_back(pair.second);
        }
        // The vectors are declared outside this block so that the redirected pointers stay valid
        // until the resampling is done.
        wavelengths = sorted_wavelengths.data();
        values = sorted_values.data();
    }
    // With the pairs in order, comparing the two ends is enough: equal wavelengths in between are
    // fine, but a range of zero width would give a step of 0.
    if (!(wavelengths[0] < wavelengths[n - 1]))
        throw std::invalid_argument(std::string(operation) + ": the wavelengths span no range (all are " +
                                    std::to_string(wavelengths[0]) + " nm)");

    // Filled as a local and moved in at the end, so an exception during allocation leaves the old
    // table in place.
    regular_spectrum_table_t table;
    float* samples = table.allocate(count, wavelengths[0], wavelengths[n - 1]);
    resample_pairs(count, n, wavelengths, values, samples);
    table_ = std::move(table);
}

// `scale` is multiplied into the stored samples, unlike the scale input, which is applied at each
// evaluation. Values 1, 2, 3 with a scale of 2 are stored as 2, 4, 6.
void regular_spd_imp_t::set_regular(std::int32_t count, float lambda_min, float lambda_max, const float* values,
                                    float scale)
{
    static const char operation[] = "RegularSPD set_regular";
    if (count < 2) {
        table_.clear();
        return;
    }
    check_count(operation, count, "samples");
    if (!values)
        throw std::invalid_argument(std::string(operation) + ": no values given");
    if (!std::isfinite(lambda_min) || !std::isfinite(lambda_max) || !(lambda_min < lambda_max))
        throw std::invalid_argument(std::string(operation) + ": the wavelength range " + std::to_string(lambda_min) +
                                    " to " + std::to_string(lambda_max) +
                                    " nm is no range of ascending finite wavelengths");
    if (!std::isfinite(scale))
        throw std::invalid_argument(std::string(operation) + ": the scale is not a finite number");
    check_finite(operation, values, count, "value");
    // Two finite factors can still overflow: 3e38 times 10 exceeds the largest float, about
    // 3.4e38. The whole array is tested before the table is assigned.
    for (std::int32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i] * scale))
            throw std::invalid_argument(std::string(operation) + ": value " + std::to_string(i) +
                                        " times the scale is beyond float range");
    table_.assign(count, lambda_min, lambda_max, values, scale);
}

// Evaluation reads the scale through these two plain pointers, so a newly connected source takes
// effect only after an update has come through here. They hold no reference to the source.
void regular_spd_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    if (plug->index() != scale_plug)
        return;
    scale_spectrum_ = source_as<i_spectrum_t>(scale_plug);
    scale_pspectrum_ = source_as<i_pspectrum_t>(scale_plug);
}

// The order and widths must match read_fields: 12 bytes for count and range, then 4 bytes per
// value, so three samples take 24 bytes.
void regular_spd_imp_t::write_fields(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::write_value(serializer, table_.count());
    iface::write_value(serializer, table_.lambda_min());
    iface::write_value(serializer, table_.lambda_max());
    if (table_.count() > 0)
        serializer->write(table_.values(), sizeof(float) * static_cast<std::size_t>(table_.count()));
}

void regular_spd_imp_t::read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t)
{
    const auto count = iface::read_value<std::int32_t>(serializer);
    const auto lambda_min = iface::read_value<float>(serializer);
    const auto lambda_max = iface::read_value<float>(serializer);
    // Has to precede the size computation below, where a negative count converted to std::size_t
    // would become a huge number of bytes.
    if (count < 0 || count > api::max_spectrum_samples)
        throw std::runtime_error("RegularSPD body: the sample count " + std::to_string(count) + " is out of range");
    // A stored table is kept as it was written (one of fewer than two samples too); evaluation reads a
    // NaN or infinite value as 0.
    regular_spectrum_table_t table;
    // A null result from allocate skips the read, as there are no values to take from the stream.
    if (float* samples = table.allocate(count, lambda_min, lambda_max))
        serializer->read(samples, sizeof(float) * static_cast<std::size_t>(count));
    table_ = std::move(table);
}

QUORVEL_NODE_CLASS(node_class_of<regular_spd_t>());

} // namespace quorvel
