// The vector controls ("point2", "vec2", "vec3"): one labelled row of float fields "X", "Y", "Z", each with
// its own bounds where "min" and "max" hold vectors; any component's edit commits the whole vector.
#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "widgets/params/controls/numeric_control.h"

namespace OstrandWidgets {

class FloatVecDescriptorGUI : public ParamDescriptorGUI {
public:
    FloatVecDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                          callback_button_function on_callback_button, unit_system_ptr units, int alternatives,
                          int component_count);

    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    void notify_changed() override;

    const std::vector<boost::shared_ptr<FloatDescriptorGUI>>& components() const { return components_; }

protected:
    // The vector's elements from a value of the control's type.
    virtual std::vector<float> elements(const boost::any& value) const = 0;
    virtual boost::any make_vector(const std::vector<float>& elements) const = 0;
    virtual std::vector<float> default_elements() const = 0;

    std::vector<boost::shared_ptr<FloatDescriptorGUI>> components_;
    int component_count_;
    wxStaticText* label_ = nullptr;
};

// The component descriptors of a vector: type "float", bind "0".., name "X".., per-component "min"/"max".
std::vector<parameter_map> vector_component_descriptors(const parameter_map& descriptor, int component_count);

class FloatVec2DescriptorGUI : public FloatVecDescriptorGUI {
public:
    FloatVec2DescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                           callback_button_function on_callback_button, unit_system_ptr units, int alternatives);
    void ensure_value(boost::any& value) override;

protected:
    std::vector<float> elements(const boost::any& value) const override;
    boost::any make_vector(const std::vector<float>& elements) const override;
    std::vector<float> default_elements() const override;
};

class FloatVec3DescriptorGUI : public FloatVecDescriptorGUI {
public:
    FloatVec3DescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                           callback_button_function on_callback_button, unit_system_ptr units, int alternatives);
    void ensure_value(boost::any& value) override;

protected:
    std::vector<float> elements(const boost::any& value) const override;
    boost::any make_vector(const std::vector<float>& elements) const override;
    std::vector<float> default_elements() const override;
};

} // namespace OstrandWidgets
