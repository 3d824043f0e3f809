// Shown values and unit keys of the results charts.
#include "widgets/results/results_text.h"

#include <wx/intl.h>

namespace OstrandWidgets {

double shown_value(const unit_system_ptr& units, double value, const std::wstring& unit, std::wstring& label)
{
    // A null unit system skips the conversion, but the label must still be set, since value_text
    // appends it in either case.
    if (!units) {
        label = unit;
        return value;
    }
    return kx::convert_unit_value_with_label(*units, value, unit, label);
}

wxString value_text(const unit_system_ptr& units, const char* format, double value, const std::wstring& unit)
{
    std::wstring label;
    // This call fills label, so it has to finish before the text is put together.
    const double shown = shown_value(units, value, unit, label);
    return wxString::Format(format, shown) + wxString(label);
}

const std::wstring& celsius_unit()
{
    // A first call made before the catalogue is loaded would keep the untranslated text for the
    // whole run.
    static const std::wstring unit = wxGetTranslation(wxString::FromUTF8("°C")).ToStdWstring();
    return unit;
}

const std::wstring& flow_density_unit()
{
    static const std::wstring unit = wxGetTranslation(wxString::FromUTF8("W/m²")).ToStdWstring();
    return unit;
}

const std::wstring& pascal_unit()
{
    static const std::wstring unit = L"Pa";
    return unit;
}

} // namespace OstrandWidgets
