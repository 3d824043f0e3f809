// Spectrum text files without the toolkit: the two-column export and the reader of tables with a header
// line and columns of numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OstrandWidgets {

// Refused imports: larger files or longer columns are taken as not being spectra.
constexpr std::size_t max_spectrum_file_bytes = std::size_t(64) << 20;
constexpr std::size_t max_spectrum_points = 10'000'000;

struct spectrum_table {
    std::vector<std::string> header;          // words of the first non-empty line
    std::vector<std::vector<float>> columns;  // cut to the shortest column
    bool too_large = false;                   // over the limits above: nothing else is filled
};

// Reads a table: lines split at LF (a CR before it belongs to the break), empty lines skipped, the first
// non-empty line the header, then numbers read left to right per line until the first text that is not a
// finite 32-bit number. With `micrometres`, column 0 is multiplied by 1000.
spectrum_table read_spectrum_text(std::string_view text, bool micrometres);

// A number as the export writes it: 6 significant digits, general notation, "." whatever the locale.
std::string format_spectrum_number(float value);

// The export: "lambdas values", then one "wavelength value" line per point, every line ending in CR LF.
std::string format_spectrum_text(const std::vector<float>& lambdas, const std::vector<float>& values);

// Column names offered when a table has more than one value column: the header words after the first, at
// most one per value column.
std::vector<std::string> value_column_names(const spectrum_table& table);

// Whether a table can give points: two columns or more, none empty.
bool usable_spectrum_table(const spectrum_table& table);

// File access. Reading refuses files over the size limit (too_large) and gives no columns for a file that
// cannot be read. Writing goes to a temporary file beside the target, renamed over it only when every byte
// was written and the file closed; false on any failure, with the old file left whole.
spectrum_table read_spectrum_file(const std::string& path, bool micrometres);
bool write_spectrum_file(const std::string& path, const std::vector<float>& lambdas, const std::vector<float>& values);

} // namespace OstrandWidgets
