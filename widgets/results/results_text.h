// Texts the results charts share: values shown in the dialog's unit system and the unit names used as keys.
#pragma once

#include "widgets/params/param_descriptor_gui.h"

#include <string>

#include <wx/string.h>

namespace OstrandWidgets {

// The value as shown in the unit system, and its unit's label there; without a system both stay as stored.
double shown_value(const unit_system_ptr& units, double value, const std::wstring& unit, std::wstring& label);
// The value shown with a fixed printf format, followed by its unit's label.
wxString value_text(const unit_system_ptr& units, const char* format, double value, const std::wstring& unit);

// Unit keys, fixed on first use: "°C" and "W/m²" through the translation catalogue, "Pa" as it is.
const std::wstring& celsius_unit();
const std::wstring& flow_density_unit();
const std::wstring& pascal_unit();

} // namespace OstrandWidgets
