// The parameter-vector control: the elements of a list that share one element descriptor, each a row of
// a nested panel labelled with the descriptor's name and the element's own; an edit commits the whole list
// as the elements' values in order.
#pragma once

#include <boost/function.hpp>
#include <string>

#include <wx/string.h>
#include <wx/weakref.h>

#include "widgets/params/param_descriptor_gui.h"

namespace OstrandWidgets {

// Keyed lookups that take exactly their type; false and the output untouched otherwise.
bool get_param_wstring_ptr(const char* key, const parameter_map& map, const std::wstring*& out);
using swap_callback = boost::function<void(const std::string&, const std::string&)>;
using list_name_callback = boost::function<bool(const std::string&, int, const boost::any&, std::wstring&)>;
bool get_param_swap_callback(const char* key, const parameter_map& map, swap_callback& out);
bool get_param_list_name_callback(const char* key, const parameter_map& map, list_name_callback& out);

// The nested panel's rows for a list of element maps ("name", "value"): one copy of the element
// descriptor per element, bound to "0", "1", ... and named "<descriptor name> - <element name>"; the
// element values go into `values` under the same keys.
void parameter_vector_rows(const any_vector& elements, const parameter_map& element_descriptor,
                           descriptor_vector& rows, parameter_map& values);
// Whether two element lists show the same rows (names equal, values equal where both have one); lists
// holding anything but element maps never match.
bool parameter_vectors_match(const any_vector& a, const any_vector& b, const parameter_map& element_descriptor);
// The nested panel's values as a list ordered by the number in each key; keys that are not a number
// below the entry count are left out.
any_vector parameter_vector_from_values(const parameter_map& values);

class ParameterVectorDescriptorGUI : public ParamDescriptorGUI {
public:
    ParameterVectorDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                 callback_button_function on_callback_button, unit_system_ptr units,
                                 const wxString& resources_folder);
    ~ParameterVectorDescriptorGUI() override;

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    // Takes the nested panel's values as the list, then reports it.
    void notify_changed() override;

    OstraParamsPanel* panel() const { return panel_; }

private:
    void report_nested_change();

    wxString resources_folder_;
    wxWeakRef<OstraParamsPanel> panel_;
};

} // namespace OstrandWidgets
