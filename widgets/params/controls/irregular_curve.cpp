/*
 * Repairs a parameter value in place, leaving an existing spectrum untouched.
 */
#include "widgets/params/controls/irregular_curve.h"

#include "widgets/params/param_lookups.h"

namespace OstrandWidgets {

void ensure_spectrum_value(boost::any& value, const parameter_map& descriptor, const QorvIrregularSpectrum& fallback)
{
    if (boost::any_cast<QorvIrregularSpectrum>(&value))
        return;
    QorvIrregularSpectrum spectrum = fallback;
    // Spectrum keeps the fallback when the descriptor has no usable default.
    get_param_spectrum("default", descriptor, spectrum);
    value = spectrum;
}

} // namespace OstrandWidgets
