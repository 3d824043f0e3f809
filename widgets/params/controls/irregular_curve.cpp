#include "widgets/params/controls/irregular_curve.h"

namespace OstrandWidgets {

void ensure_spectrum_value(boost::any& value, const parameter_map& descriptor, const QorvIrregularSpectrum& fallback)
{
    if (boost::any_cast<QorvIrregularSpectrum>(&value))
        return;
    auto found = descriptor.find("default");
    if (found != descriptor.end()) {
        if (const auto* given = boost::any_cast<QorvIrregularSpectrum>(&found->second)) {
            value = *given;
            return;
        }
    }
    value = fallback;
}

} // namespace OstrandWidgets
