// Arbitrary bytes through the spectrum text reader, both ways of reading column 0.
#include "widgets/wavelength_curves/curve_text.h"

#include <cstdint>
#include <string_view>

// A usable table must have columns of one length; otherwise the trap ends the run and the fuzzer
// keeps the input. The names and the export are computed only to exercise their indexing, so their
// results are dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool micrometres : {false, true}) {
        const auto table = OstrandWidgets::read_spectrum_text(text, micrometres);
        if (OstrandWidgets::usable_spectrum_table(table)) {
            const size_t length = table.columns[0].size();
            for (const auto& column : table.columns)
                if (column.size() != length)
                    __builtin_trap();
            OstrandWidgets::value_column_names(table);
            OstrandWidgets::format_spectrum_text(table.columns[0], table.columns[1]);
        }
    }
    return 0;
}
