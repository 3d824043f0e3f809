// The type table of the descriptor controls: one row per "type" text, tried in order. A control class
// adds its include and its row here.
#include "widgets/params/controls/bool_control.h"
#include "widgets/params/controls/choice_control.h"
#include "widgets/params/controls/color_control.h"
#include "widgets/params/controls/float_vec_control.h"
#include "widgets/params/controls/numeric_control.h"
#include "widgets/params/controls/string_control.h"
#include "widgets/params/controls_creator.h"
#include "widgets/params/controls/grid_control.h"
#include "widgets/params/controls/multi_map_control.h"
#include "widgets/params/controls/parameter_vector_control.h"
#include "widgets/params/controls/string_list_control.h"
#include "widgets/params/controls/wavelength_curve_control.h"
#include "widgets/params/parameter_map_gui.h"
#include "widgets/plots/plot_descriptor_gui.h"
#include "widgets/results/results_controls.h"

namespace OstrandWidgets {
namespace {

// The constructor forms of the control classes, by the further arguments they take.
template <class Control>
control_ptr with_alternatives(const control_arguments& a)
{
    // The control is owned by the returned control_ptr from the moment it exists. The arguments
    // struct holds references, so it serves only for the length of this call and must not be
    // stored.
    return control_ptr(new Control(a.descriptor, a.on_value_changed, a.on_callback_button, a.units, a.alternatives));
}

// Adds a constant false after the alternatives. A control class used with this form therefore
// needs a sixth constructor parameter that takes a bool, and every row made with it gets the same
// setting.
template <class Control>
control_ptr with_alternatives_and_label(const control_arguments& a)
{
    return control_ptr(new Control(a.descriptor, a.on_value_changed, a.on_callback_button, a.units, a.alternatives, false));
}

// The folder comes after the alternatives here, so a class must declare its constructor parameters
// in that order to be usable in such a row.
template <class Control>
control_ptr with_alternatives_and_folder(const control_arguments& a)
{
    return control_ptr(new Control(a.descriptor, a.on_value_changed, a.on_callback_button, a.units, a.alternatives,
                                   a.working_folder));
}

// Leaves the number of alternatives out, so a control made by this form is not told how many
// alternatives its group has.
template <class Control>
control_ptr with_folder(const control_arguments& a)
{
    return control_ptr(new Control(a.descriptor, a.on_value_changed, a.on_callback_button, a.units, a.working_folder));
}

// Passes neither alternatives nor folder; both are dropped even when the caller filled them in.
template <class Control>
control_ptr plain(const control_arguments& a)
{
    return control_ptr(new Control(a.descriptor, a.on_value_changed, a.on_callback_button, a.units));
}

} // namespace

// Returns the table itself and not a copy, so a row pushed by the program stays for later lookups.
// Appending may move the vector's storage, so references and iterators to rows must not be kept
// across it.
std::vector<control_row>& descriptor_control_table()
{
    // Built once, on the first call. Each entry instantiates a constructor form for one class, so
    // a class whose constructor does not fit its form fails to compile here. Two texts may share a
    // class, as "point2" and "vec2" do. Order matters when a type text occurs twice, because an
    // appended row is tried after the rows listed here.
    static std::vector<control_row> table = {
        {"parameter_map", with_folder<ParameterMapDescriptorGUI>},
        {"string", with_alternatives_and_label<StringDescriptorGUI>},
        {"file", with_alternatives<FileDescriptorGUI>},
        {"float", with_alternatives_and_label<FloatDescriptorGUI>},
        {"double", with_alternatives_and_label<DoubleDescriptorGUI>},
        {"int", with_alternatives_and_label<IntDescriptorGUI>},
        {"bool", with_alternatives<BoolDescriptorGUI>},
        {"point2", with_alternatives<FloatVec2DescriptorGUI>},
        {"vec2", with_alternatives<FloatVec2DescriptorGUI>},
        {"vec3", with_alternatives<FloatVec3DescriptorGUI>},
        {"color", with_alternatives<ColorDescriptorGUI>},
        {"gained_color", with_alternatives<GainedColorDescriptorGUI>},
        {"blackbody", with_alternatives<BlackbodyDescriptorGUI>},
        {"choice", with_alternatives<ChoiceDescriptorGUI>},
        {"separator", plain<SeparatorDescriptorGUI>},
        {"string_list", with_folder<StringListDescriptorGUI>},
        {"grid", with_alternatives<GridDescriptorGUI>},
        {"parameter_vector", with_folder<ParameterVectorDescriptorGUI>},
        {"multi_map", with_folder<MultiMapDescriptorGUI>},
        {"irregular_spectrum", with_alternatives_and_folder<SpectrumDescriptorGUI>},
        {"plot", with_alternatives<PlotDescriptorGUI>},
        {"section_line_result_dlg", with_alternatives<SectionLineResultsDescriptorGUI>},
        {"hc2d_dynamic_lag_result_dlg", with_alternatives<HC2DDynamicLagResultsDescriptorGUI>},
    };
    // The static outlives the call, so handing out a reference is valid for the rest of the
    // program.
    return table;
}

} // namespace OstrandWidgets
