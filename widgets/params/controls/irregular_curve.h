// A spectrum sampled at freely chosen wavelengths: the value of "irregular_spectrum" parameters.
#pragma once

#include <string>
#include <vector>

#include "widgets/params/param_descriptors.h"

namespace OstrandWidgets {

struct QorvIrregularSpectrum {
    std::vector<float> lambdas; // nanometres
    std::vector<float> values;  // value at the wavelength of the same index
    float gain = 1.0f;
    std::wstring name;
    std::string bind; // the parameter whose control last confirmed an edit
};

// A value that holds no spectrum becomes the descriptor's "default" when that holds one, else `fallback`.
void ensure_spectrum_value(boost::any& value, const parameter_map& descriptor, const QorvIrregularSpectrum& fallback);

} // namespace OstrandWidgets
